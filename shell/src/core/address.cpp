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

// What may stand in a serialized domain or IPv4 host.
bool is_host_char(char c) {
    return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '!' || c == '$' ||
           c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' || c == ';' ||
           c == '=' || static_cast<unsigned char>(c) >= 0x80;
}

bool is_ipv6_char(char c) {
    return is_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f') || c == ':' || c == '.';
}

// The host part of an authority ("user:pw@host:port"); nothing when a
// network host is malformed.
std::optional<std::string> host_of(std::string_view authority, bool special) {
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view inner = host.substr(1, close - 1);
        if (inner.empty() || !std::all_of(inner.begin(), inner.end(), is_ipv6_char)) return std::nullopt;
        const std::string_view after = host.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::nullopt;
        host = host.substr(0, close + 1);
    } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        if (special && !std::all_of(port.begin(), port.end(), is_digit)) return std::nullopt;
        host = host.substr(0, colon);
    }
    if (!special) return std::string(host);
    if (host.front() != '[' && !std::all_of(host.begin(), host.end(), is_host_char)) return std::nullopt;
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
        auto host = host_of(rest.substr(0, static_cast<std::size_t>(end - rest.begin())), special);
        if (!host) return std::nullopt;
        // Only file: may have an empty host; a web address without one is no address.
        if (host->empty() && special && url.scheme != "file") return std::nullopt;
        url.host = std::move(*host);
    } else if (special && url.scheme != "file") {
        return std::nullopt;  // the web view never hands over "https:x"
    }
    return url;
}

}  // namespace orvane
