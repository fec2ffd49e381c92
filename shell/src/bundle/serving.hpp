// How the shell answers the web view's requests to the private origin.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset_bundle.hpp"

namespace orvane {

struct ServedFile {
    std::string path;          // the bundle path that answered
    std::string content_type;  // "text/html", "image/png", ...
    std::vector<std::uint8_t> bytes;
};

// The serving rule: one trailing "/" removed, percent-decoding (invalid UTF-8
// replaced), empty -> "index.html", then path, path + ".html",
// path + "/index.html", "/index.html". Nothing only if even the entry page is missing.
// `request_path` is the request address's path as the web view gives it: still
// percent-encoded, without query or fragment; its leading "/" is the address's
// own and is dropped before the rule puts one back. The content type follows
// the file that answers, so a missing "x.js" answered by the entry page is HTML.
std::optional<ServedFile> serve_request(const AssetBundle& bundle, std::string_view request_path);

// Content type from the leading bytes where recognised (not for ".svg"), else
// from the extension; an unknown extension counts as HTML.
std::string content_type_for(std::string_view path, const std::vector<std::uint8_t>& bytes);

}  // namespace orvane
