// Which navigations of the main window stay in the window.
#pragma once
#include <functional>
#include <string>

#include "address.hpp"

namespace orvane {

// True: proceed. False: cancelled, after handing the address to open_url
// (whose outcome is ignored).
bool navigation_rule(const ParsedUrl& url, const std::function<void(const std::string&)>& open_url);

}  // namespace orvane
