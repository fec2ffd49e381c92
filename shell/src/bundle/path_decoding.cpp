#include "path_decoding.hpp"

#include <cstdint>
#include <cstring>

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

namespace {

// How far the sequence at `i` reaches: a whole well-formed sequence, or the
// maximal subpart of an ill-formed one (at least one byte).
struct Step {
    std::size_t length;
    bool valid;
};

Step utf8_step(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) return {1, true};
    // The well-formed sequences (Unicode Table 3-7): the second byte's range
    // depends on the lead, which rules out overlong forms and surrogates;
    // later bytes are plain continuation bytes.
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
    while (length > 0 && good < length && i + good < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i + good]);
        const Range r = good == 1 ? second : Range{0x80, 0xBF};
        if (b < r.lo || b > r.hi) break;
        ++good;
    }
    return {good, length > 0 && good == length};
}

}  // namespace

std::string utf8_replace_invalid(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Step step = utf8_step(bytes, i);
        // One replacement for the maximal subpart; the byte that broke it
        // starts afresh.
        if (step.valid) out.append(bytes.substr(i, step.length));
        else out.append(replacement);
        i += step.length;
    }
    return out;
}

bool utf8_well_formed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // Long ASCII runs (a Base64 body) eight bytes at a time.
        std::uint64_t word;
        if (i + 8 <= bytes.size() && (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080u) == 0)) {
            i += 8;
            continue;
        }
        if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Step step = utf8_step(bytes, i);
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

}  // namespace orvane
