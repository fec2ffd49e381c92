#include "path_decoding.hpp"

#include <cstdint>

namespace orvane {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

struct Range {
    std::uint8_t lo, hi;
};

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool escape = text[i] == '%' && i + 2 < text.size();
        const int hi = escape ? hex_value(text[i + 1]) : -1;
        const int lo = escape ? hex_value(text[i + 2]) : -1;
        if (hi >= 0 && lo >= 0) {
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string utf8_replace_invalid(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(bytes[i++]);
            continue;
        }
        // The well-formed sequences (Unicode Table 3-7): the second byte's
        // range depends on the lead, which rules out overlong forms and
        // surrogates; later bytes are plain continuation bytes.
        std::size_t length = 0;
        Range second{0x80, 0xBF};
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, second = {0xA0, 0xBF};
        else if (lead == 0xED) length = 3, second = {0x80, 0x9F};
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, second = {0x90, 0xBF};
        else if (lead == 0xF4) length = 4, second = {0x80, 0x8F};
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;

        std::size_t good = 1;  // bytes of the sequence accepted so far
        if (length > 0) {
            while (good < length && i + good < n) {
                const auto b = static_cast<std::uint8_t>(bytes[i + good]);
                const Range r = good == 1 ? second : Range{0x80, 0xBF};
                if (b < r.lo || b > r.hi) break;
                ++good;
            }
        }
        if (length > 0 && good == length) {
            out.append(bytes.substr(i, length));
        } else {
            // One replacement for the maximal subpart; the byte that broke it
            // starts afresh.
            out.append(replacement);
        }
        i += good;
    }
    return out;
}

}  // namespace orvane
