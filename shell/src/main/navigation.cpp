#include "navigation.hpp"

namespace orvane {
namespace {

// The private origin's host and anything else under ".localhost" stay inside;
// "localhost." and "xlocalhost" are other hosts.
bool is_local_host(std::string_view host) {
    constexpr std::string_view suffix = ".localhost";
    return host == "localhost" || (host.size() > suffix.size() - 1 && host.ends_with(suffix));
}

}  // namespace

bool navigation_rule(const ParsedUrl& url, const std::function<void(const std::string&)>& open_url) {
    const std::string_view scheme = url.scheme;
    if (scheme == page_scheme || scheme == "about" || scheme == "blob" || scheme == "data") return true;

    // mailto:, tel:, javascript: and file:/// have no host (file:/// an empty one).
    if (!url.host || url.host->empty()) return true;
    if (is_local_host(*url.host)) return true;

    if (scheme == "https" || scheme == "http") {
        // The browser's outcome is not ours to report: the window stays either way.
        const std::string address = url.serialized;
        if (open_url) open_url(address);
        return false;
    }
    return true;
}

}  // namespace orvane
