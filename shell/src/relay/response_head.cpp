/*
 * Parses a response head one line at a time: take_line first expects a status line, then collects
 * name/value fields until a blank line. That blank line either ends the head or, after a 1xx
 * status, makes the object wait for the next status line. Each line is checked against the
 * line-length and field-count limits before anything is stored, and the first failure leaves its
 * message in error. The free helpers read and prune the collected HeaderList by name through
 * same_name.
 */
#include "response_head.hpp"

#include <algorithm>

namespace orvane {
namespace {

// Strips at most one trailing LF, then at most one CR, so "x\r\n" and "x\n" both give "x", and so
// does a lone "x\r".
std::string_view without_line_end(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ResponseHead::take_line(std::string_view raw) {
    if (complete) return true;
    started = true;
    // The limit is checked on the raw line, so the line end counts toward the 102400 bytes.
    if (raw.size() > kMaxLineBytes) {
        error = "error reading response: a header line is longer than 102400 bytes";
        return false;
    }
    const std::string_view line = without_line_end(raw);
    if (awaiting_status) {
        // "HTTP/<version> <three digits>[ <reason>]"
        const auto space = line.find(' ');
        // For "HTTP/1.1 204", space is at 8 and the size 12 equals space+4, so the digits at 9..11
        // give status 204. "HTTP/1.1 2040" fails because the character after the three digits is
        // not a space.
        if (line.substr(0, 5) != "HTTP/" || space == std::string_view::npos || line.size() < space + 4 ||
            !digit(line[space + 1]) || !digit(line[space + 2]) || !digit(line[space + 3]) ||
            (line.size() > space + 4 && line[space + 4] != ' ')) {
            error = "error reading response: invalid status line";
            return false;
        }
        status = (line[space + 1] - '0') * 100 + (line[space + 2] - '0') * 10 + (line[space + 3] - '0');
        // Clearing here drops the fields of an earlier 1xx response, so fields always belong to
        // the latest status line.
        fields.clear();
        awaiting_status = false;
        return true;
    }
    if (line.empty()) {
        // An interim (1xx) response is followed by the real one.
        if (status < 200) awaiting_status = true;
        else complete = true;
        return true;
    }
    // Checked before the line is parsed, so a 101st field fails even when it is well formed.
    if (fields.size() == kMaxHeaderFields) {
        error = "error reading response: more than 100 header fields";
        return false;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) {
        error = "error reading response: invalid header line";
        return false;
    }
    // The value keeps its leading blanks; first_value trims them when it reads.
    fields.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
    return true;
}

std::string first_value(const HeaderList& fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (same_name(n, name)) return std::string(trim_blanks(v));
    return {};
}

void remove_fields(HeaderList& fields, std::string_view name) {
    fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const auto& f) { return same_name(f.first, name); }),
                 fields.end());
}

}  // namespace orvane
