#include "reply_queue.hpp"

#include <algorithm>

#include "invocation.hpp"
#include "path_decoding.hpp"

namespace shell {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// What a piece costs beyond its text (its id and marks), so that a batch of
// many tiny answers stays bounded too.
constexpr std::size_t piece_overhead = 64;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a piece of at most `room` bytes from `from` may end: never inside a
// character, and never empty.
std::size_t cut_at(const std::string& text, std::size_t from, std::size_t room) {
    std::size_t end = from + std::min(room, text.size() - from);
    if (end == text.size()) return end;
    std::size_t back = end;
    while (back > from && continuation(text[back])) --back;
    if (back > from) return back;
    // Less room than one character: the whole character goes.
    while (end < text.size() && continuation(text[end])) ++end;
    return end;
}

}  // namespace

std::string bridge_text(std::string text) {
    const bool has_nul = text.find('\0') != std::string::npos;
    if (!has_nul && orvane::utf8_well_formed(text)) return text;
    std::string valid = orvane::utf8_replace_invalid(text);
    std::string out;
    out.reserve(valid.size());
    for (char c : valid) {
        if (c == '\0') out += replacement;
        else out += c;
    }
    return out;
}

std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;  // four-byte characters take a surrogate pair
    }
    return units;
}

std::string batch_text(std::vector<ReplyPiece>&& pieces) {
    Json header = Json::array();
    std::size_t size = 0;
    for (const ReplyPiece& p : pieces) {
        header.push_back(Json::array({p.id, p.part, p.last ? 1 : 0, p.ok ? 1 : 0, p.head, p.member, utf16_length(p.text)}));
        size += p.text.size();
    }
    std::string out = header.dump(-1, ' ', false, Json::error_handler_t::replace);
    out += '\n';
    out.reserve(out.size() + size);
    for (ReplyPiece& p : pieces) {
        out += p.text;
        std::string().swap(p.text);
    }
    return out;
}

void push_answer(ReplyQueue& queue, std::string id, bool ok, std::string text) {
    queue.answers.push_back(ReplyQueue::Answer{std::move(id), ok, {}, {}, std::move(text)});
}

void push_answer(ReplyQueue& queue, std::string id, std::string head, std::string member, std::string text) {
    queue.answers.push_back(
        ReplyQueue::Answer{std::move(id), true, std::move(head), std::move(member), std::move(text)});
}

std::vector<ReplyPiece> next_pieces(ReplyQueue& queue, std::size_t budget) {
    std::vector<ReplyPiece> pieces;
    std::size_t used = 0;
    while (!queue.answers.empty() && (pieces.empty() || used < budget)) {
        ReplyQueue::Answer& answer = queue.answers.front();
        const std::size_t room = budget > used ? budget - used : 0;
        const std::size_t end = cut_at(answer.text, answer.sent, std::max<std::size_t>(room, 1));
        ReplyPiece piece;
        piece.id = answer.id;
        piece.part = answer.parts++;
        piece.ok = answer.ok;
        piece.last = end == answer.text.size();
        if (piece.part == 0) {
            piece.head = std::move(answer.head);
            piece.member = std::move(answer.member);
            used += piece.head.size();
        }
        // The common case, a whole answer in one piece, moves its text.
        if (answer.sent == 0 && piece.last) piece.text = std::move(answer.text);
        else piece.text = answer.text.substr(answer.sent, end - answer.sent);
        used += end - answer.sent + piece_overhead;
        answer.sent = end;
        pieces.push_back(std::move(piece));
        if (pieces.back().last) queue.answers.pop_front();
    }
    return pieces;
}

}  // namespace shell
