/*
 * Builds addresses under the private origin, and marks a page's address as local only when it
 * parses and both its scheme and its host match that origin.
 */
#include "address.hpp"
#include "state.hpp"

namespace shell {

std::string private_address(const std::string& path) {
    return std::string(orvane::page_scheme) + "://" + std::string(orvane::private_host) + "/" + path;
}

PageOrigin origin_of(const char* uri) {
    PageOrigin origin;
    origin.url = uri ? uri : "";
    auto url = orvane::read_address(origin.url);
    origin.local = url && url->scheme == orvane::page_scheme && url->host == std::string(orvane::private_host);
    return origin;
}

}  // namespace shell
