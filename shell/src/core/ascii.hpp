// ASCII-only case folding: protocol names and hosts are compared without the
// locale's rules.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>

namespace orvane {

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
}

}  // namespace orvane
