#include "address.hpp"

#include "ascii.hpp"

#include <algorithm>

namespace orvane {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Schemes whose hosts are network names; their parser also reads "\" as "/".
bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// Characters that no host holds, of any scheme: the URL parser refuses them.
bool is_forbidden_in_host(char c) {
    switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

// A domain (the host of a special scheme) may further hold no control
// character, no "%" and no DEL; everything else, "{", "}", "\"" and "`"
// included, the parser lets through.
bool is_forbidden_in_domain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return is_forbidden_in_host(c) || byte <= 0x1F || byte == 0x7F || c == '%';
}

bool is_ipv6_char(char c) {
    return is_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f') || c == ':' || c == '.';
}

// The host of an authority, "[userinfo@]host[:port]" (a file address has the
// host alone). Nothing when it is no host the URL parser would have produced:
// an empty one is the file scheme's or a non-special scheme's, and only when
// the authority holds nothing else.
std::optional<std::string> host_of(std::string_view authority, std::string_view scheme) {
    const bool special = is_special(scheme);
    std::string_view host = authority;
    if (scheme != "file") {
        if (const auto at = host.rfind('@'); at != std::string_view::npos) {
            host.remove_prefix(at + 1);
            if (host.empty()) return std::nullopt;  // credentials and no host
        }
        const auto colon = host.rfind(':');
        const auto bracket = host.rfind(']');
        if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
            const std::string_view port = host.substr(colon + 1);
            if (!std::all_of(port.begin(), port.end(), is_digit)) return std::nullopt;
            host = host.substr(0, colon);
            if (host.empty()) return std::nullopt;  // a port and no host
        }
    }
    if (host.empty()) {
        if (special && scheme != "file") return std::nullopt;
        return std::string();
    }
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        const std::string_view inner = host.substr(1, host.size() - 2);
        if (!std::all_of(inner.begin(), inner.end(), is_ipv6_char)) return std::nullopt;
        return ascii_lowered(host);
    }
    if (!special) {
        // An opaque host keeps its case; the parser has %-escaped what it had to.
        if (std::any_of(host.begin(), host.end(), is_forbidden_in_host)) return std::nullopt;
        return std::string(host);
    }
    if (std::any_of(host.begin(), host.end(), is_forbidden_in_domain)) return std::nullopt;
    return ascii_lowered(host);
}

}  // namespace

std::optional<ParsedUrl> read_address(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(address.front())) return std::nullopt;
    const std::string_view scheme_text = address.substr(0, colon);
    const bool scheme_ok = std::all_of(scheme_text.begin(), scheme_text.end(), [](char c) {
        return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
    });
    if (!scheme_ok) return std::nullopt;

    ParsedUrl url;
    url.scheme = ascii_lowered(scheme_text);
    url.serialized = std::string(address);
    const bool special = is_special(url.scheme);
    std::string_view rest = address.substr(colon + 1);
    auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };
    if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
        rest.remove_prefix(2);
        const auto end = std::find_if(rest.begin(), rest.end(),
                                      [&](char c) { return is_slash(c) || c == '?' || c == '#'; });
        auto host = host_of(rest.substr(0, static_cast<std::size_t>(end - rest.begin())), url.scheme);
        if (!host) return std::nullopt;
        url.host = std::move(*host);
    } else if (special && url.scheme != "file") {
        return std::nullopt;  // the web view never hands over "https:x"
    }
    return url;
}

}  // namespace orvane
