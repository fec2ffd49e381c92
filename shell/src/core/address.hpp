// Addresses as the web view hands them over, read for the navigation rule and
// the bridge's origin check.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// An address as the URL parser gives it: scheme lower case, host absent or its
// text (lower case for http/https), and the whole serialized address.
struct ParsedUrl {
    std::string scheme;
    std::optional<std::string> host;
    std::string serialized;
};

// The private scheme the shell serves the bundle under; it and the host below
// make the private origin, which owns the local storage: never change them.
inline constexpr std::string_view page_scheme = "orvane";
inline constexpr std::string_view private_host = "app.localhost";

// Reads scheme and host from an address the web view has already parsed and
// serialized. It takes what the web view takes: malformed %-escapes in path,
// query or fragment do not matter, since only scheme and host are read. Nothing
// when no scheme can be read, or when the address has a host that the URL
// parser would not have produced: one with a character it refuses (in a domain,
// the host of http, https, ws, wss, ftp and file, also controls, "%" and DEL),
// a port that is not a number, or an empty host where only file and the
// non-special schemes may have one.
std::optional<ParsedUrl> read_address(std::string_view address);

}  // namespace orvane
