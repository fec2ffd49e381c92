/*
 * Answers a web view request path with a bundle file and its content type. serve_request trims and
 * decodes the path, then tries four bundle paths in order through bundle_get; the first that is
 * found and decompresses answers, and content_type_for types it by its leading bytes, else by the
 * extension of that answering path.
 */
#include "serving.hpp"

#include <array>
#include <cstring>

#include "path_decoding.hpp"

namespace orvane {

namespace {

bool starts_with_bytes(const std::vector<std::uint8_t>& bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// The extension of the last path segment, without the dot; empty if none.
std::string_view extension_of(std::string_view path) {
    // With no "/", find_last_of gives npos and npos + 1 wraps to 0, so the whole path is the name;
    // "/a.b/c" gives "c", which has no dot and so no extension.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

}  // namespace

std::string content_type_for(std::string_view path, const std::vector<std::uint8_t>& bytes) {
    const std::string_view ext = extension_of(path);
    // An SVG is text and could begin with anything; its extension decides.
    if (ext != "svg") {
        if (starts_with_bytes(bytes, std::string_view("\x89PNG\r\n\x1a\n", 8))) return "image/png";
        if (starts_with_bytes(bytes, "wOFF")) return "font/woff";
        if (starts_with_bytes(bytes, "wOF2")) return "font/woff2";
    }
    if (ext == "html") return "text/html";
    if (ext == "js") return "text/javascript";
    if (ext == "json") return "application/json";
    if (ext == "webmanifest") return "application/manifest+json";
    if (ext == "png") return "image/png";
    if (ext == "svg") return "image/svg+xml";
    return "text/html";
}

std::optional<ServedFile> serve_request(const AssetBundle& bundle, std::string_view request_path) {
    std::string_view path = request_path;
    if (path.starts_with('/')) path.remove_prefix(1);  // the URL path's own leading "/"
    if (path.ends_with('/')) path.remove_suffix(1);
    // Percent-decoding comes first, so escaped bytes pass the UTF-8 check too: "%FF" decodes to
    // byte 0xFF, which becomes U+FFFD.
    std::string name = utf8_replace_invalid(percent_decode(path));
    if (name.empty()) name = "index.html";

    const std::string base = "/" + name;
    // For "docs/" the name is "docs", tried as "/docs", "/docs.html", "/docs/index.html", then
    // "/index.html".
    const std::array<std::string, 4> candidates{base, base + ".html", base + "/index.html", "/index.html"};
    for (const std::string& candidate : candidates) {
        if (auto bytes = bundle_get(bundle, candidate)) {
            std::string type = content_type_for(candidate, *bytes);
            return ServedFile{candidate, std::move(type), std::move(*bytes)};
        }
    }
    return std::nullopt;
}

}  // namespace orvane
