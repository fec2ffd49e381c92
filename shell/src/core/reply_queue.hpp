// Answers on their way back to the page. The shell hands each answer to the
// page as text, in the order the answers were given, cut into pieces so that
// no single hand-over holds more than a bounded number of bytes; the page
// joins the pieces of a call and parses the JSON itself.
//
// An answer is an error text, a JSON text, or a JSON object text (`head`)
// plus one string member (`member`) whose value is the text itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <string>
#include <vector>

namespace shell {

// One piece of one answer. `part` counts from 0 within the answer; the page
// refuses an answer whose parts do not arrive in order.
struct ReplyPiece {
    std::string id;  // the call's id, as the page made it
    std::uint32_t part = 0;
    bool last = false;
    bool ok = false;  // resolve, or reject with the error text
    std::string head;    // first piece only: the JSON object the text is a member of
    std::string member;  // first piece only: that member's name; empty for a plain JSON text
    std::string text;
};

// First in, first out; touched on one thread.
struct ReplyQueue {
    struct Answer {
        std::string id;
        bool ok;
        std::string head, member;
        std::string text;
        std::size_t sent = 0;  // bytes of text handed out so far
        std::uint32_t parts = 0;
    };
    std::deque<Answer> answers;
};

// Text the bridge can carry: UTF-8 without NUL. Malformed bytes and NUL become
// U+FFFD; well-formed text comes back as it is, without a copy.
std::string bridge_text(std::string text);

void push_answer(ReplyQueue& queue, std::string id, bool ok, std::string text);
void push_answer(ReplyQueue& queue, std::string id, std::string head, std::string member, std::string text);

// Pieces as one text for the page: a JSON header line, an array with one
// entry per piece, [id, part, last, ok, head, member, length], then the
// pieces' texts one after another, `length` UTF-16 code units each (what the
// page's string functions count). One plain text crosses into the page, so
// no object of the page's is built, and none of its setters ever runs.
std::string batch_text(std::vector<ReplyPiece>&& pieces);

// The length of UTF-8 text in UTF-16 code units.
std::size_t utf16_length(std::string_view text);

// The next pieces, oldest first, with at most `budget` bytes of text in all
// (one piece always, so that every answer moves on), cut only between UTF-8
// characters. An answer leaves the queue with its last piece.
std::vector<ReplyPiece> next_pieces(ReplyQueue& queue, std::size_t budget);

}  // namespace shell
