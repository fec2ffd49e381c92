/*
 * Turns an address text into the parsed form that the navigation rule and origin check read. GLib
 * parses it, keeping percent-encoding, and the scheme is lower-cased. A host is kept only when
 * non-empty. origin_of counts a page as local only for the private scheme with exactly the private
 * host.
 */
#include <glib.h>

#include "navigation.hpp"
#include "state.hpp"

namespace shell {

std::string private_address(const std::string& path) {
    return std::string(orvane::page_scheme) + "://" + std::string(orvane::private_host) + "/" + path;
}

std::optional<orvane::ParsedUrl> parse_address(const char* uri) {
    if (!uri) return std::nullopt;
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
    if (!parsed) return std::nullopt;
    orvane::ParsedUrl url;
    gchar* scheme = g_ascii_strdown(g_uri_get_scheme(parsed), -1);
    url.scheme = scheme;
    g_free(scheme);
    // An empty host (file:///x) counts as none, as it does for tel: and mailto:.
    if (const char* host = g_uri_get_host(parsed); host && *host) {
        // Only http, https and file hosts are case-folded, so a private-scheme host must match the
        // private host byte for byte.
        bool special = url.scheme == "http" || url.scheme == "https" || url.scheme == "file";
        gchar* lower = special ? g_ascii_strdown(host, -1) : g_strdup(host);
        url.host = lower;
        g_free(lower);
    }
    url.serialized = uri;
    g_uri_unref(parsed);
    return url;
}

PageOrigin origin_of(const char* uri) {
    PageOrigin origin;
    origin.url = uri ? uri : "";
    auto url = parse_address(uri);
    origin.local = url && url->scheme == orvane::page_scheme && url->host == std::string(orvane::private_host);
    return origin;
}

}  // namespace shell
