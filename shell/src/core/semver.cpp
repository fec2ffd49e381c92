/*
 * Parses a semantic version strictly. Build metadata is split off at the first '+', then the
 * pre-release at the first '-' of what remains. The core must be exactly three dot-separated
 * numbers, and each identifier list is then checked. Any failure yields no value.
 */
#include "semver.hpp"

#include <charconv>

namespace orvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ident_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

// "0" or a digit run without a leading zero, within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
    // A number too large for 64 bits makes from_chars report an error, so it is refused rather
    // than wrapped.
    if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. Pre-release numbers
// may not start with 0 (they would compare differently as text and number);
// build identifiers carry no order, so leading zeros are fine there.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view s, bool pre_release) {
    std::vector<std::string> out;
    while (true) {
        auto dot = s.find('.');
        std::string_view id = s.substr(0, dot);
        // Catches empty identifiers such as the one after "1.0.0-" or between the dots of "a..b".
        if (id.empty()) return std::nullopt;
        for (char c : id)
            if (!is_ident_char(c)) return std::nullopt;
        if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id)) return std::nullopt;
        out.emplace_back(id);
        if (dot == std::string_view::npos) return out;
        s.remove_prefix(dot + 1);
    }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    std::string_view core = text;
    std::string_view build, pre;
    bool has_build = false, has_pre = false;

    // Splitting at '+' first keeps a '-' inside build metadata in the build part: "1.0.0+x-y" has
    // build ["x-y"] and no pre-release. A later '-' inside the pre-release stays in it:
    // "1.0.0-rc-1" has pre ["rc-1"].
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        build = core.substr(plus + 1);
        core = core.substr(0, plus);
        has_build = true;
    }
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        pre = core.substr(dash + 1);
        core = core.substr(0, dash);
        has_pre = true;
    }

    SemVer v;
    std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = core.find('.');
        if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
        auto n = parse_number(core.substr(0, dot));
        if (!n) return std::nullopt;
        *parts[i] = *n;
        // After the third part the core is emptied instead of indexing past the npos dot.
        core = i < 2 ? core.substr(dot + 1) : std::string_view{};
    }

    if (has_pre) {
        auto ids = parse_identifiers(pre, true);
        if (!ids) return std::nullopt;
        v.pre = std::move(*ids);
    }
    if (has_build) {
        auto ids = parse_identifiers(build, false);
        if (!ids) return std::nullopt;
        v.build = std::move(*ids);
    }
    return v;
}

}  // namespace orvane
