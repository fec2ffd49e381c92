// Which navigations of the main window stay in the window.
#pragma once
#include <functional>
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

// True: proceed. False: cancelled, after handing the address to open_url
// (whose outcome is ignored).
bool navigation_rule(const ParsedUrl& url, const std::function<void(const std::string&)>& open_url);

}  // namespace orvane
