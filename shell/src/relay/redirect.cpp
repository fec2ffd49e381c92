/*
 * Decides how a relayed request follows a redirection: which statuses count, the method of the
 * next request, the headers that go along and the next address. resolve_location first cleans the
 * Location value with encode_address, then has libcurl's URL API resolve it against the current
 * address. Failures come back as error text, not exceptions.
 */
#include "redirect.hpp"

#include <algorithm>
#include <memory>

#include <curl/curl.h>

namespace orvane {
namespace {

bool needs_encoding(unsigned char c) {
    // Space, control and non-ASCII bytes, quote, angle brackets and backtick are encoded; '%' is
    // left alone, so existing escapes pass unchanged.
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`';
}

// Where the path of an address (or a relative reference) begins.
std::size_t path_start(std::string_view text) {
    std::size_t authority = std::string_view::npos;
    const auto scheme_end = text.find("://");
    const auto first_delim = text.find_first_of("/?#");
    if (scheme_end != std::string_view::npos && scheme_end < first_delim) {
        authority = scheme_end + 3;
    } else if (text.substr(0, 2) == "//") {
        authority = 2;
    }
    if (authority == std::string_view::npos) return 0;
    const auto end = text.find_first_of("/?#", authority);
    return end == std::string_view::npos ? text.size() : end;
}

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

}  // namespace

bool is_redirect_status(long status) { return status >= 300 && status <= 398; }

std::optional<std::string> redirected_method(long status, const std::string& method) {
    switch (status) {
        case 301:
        case 302:
        case 303:
            // POST or any other method after 301, 302 or 303 becomes GET.
            if (method == "GET" || method == "HEAD") return method;
            return std::string("GET");
        case 307:
        case 308:
            // Only methods that may safely be repeated go along with their body gone.
            if (method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE") return method;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

HeaderList carried_headers(const HeaderList& headers) {
    HeaderList out;
    for (const auto& header : headers) {
        if (same_name(header.first, "cookie") || same_name(header.first, "authorization") ||
            same_name(header.first, "content-length"))
            continue;
        out.push_back(header);
    }
    return out;
}

std::string encode_address(std::string_view address) {
    std::string text;
    for (char c : trim_blanks(address))
        if (c != '\t' && c != '\r' && c != '\n') text += c;
    const std::size_t from = path_start(text);
    // The fragment is cut at the first '#' at or after the path start.
    const std::size_t to = std::min(text.find('#', from), text.size());
    std::string out = text.substr(0, from);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (needs_encoding(c)) {
            out += '%';
            // High nibble then low nibble, so a space (0x20) becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;  // the fragment never goes on the wire
}

ResolvedLocation resolve_location(const std::string& current, const std::string& location) {
    UrlHandle url(curl_url(), &curl_url_cleanup);
    if (!url) return {"", "out of memory"};
    CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, current.c_str(), 0);
    // An empty reference names the current address itself.
    const std::string reference = encode_address(location);
    // A relative reference resolves against the parsed current address, while an absolute one
    // replaces it. If the current address failed to parse, the reference is not tried.
    if (rc == CURLUE_OK && !reference.empty()) rc = curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0);
    if (rc != CURLUE_OK)
        return {"", std::string("error following redirect: ") + curl_url_strerror(rc)};
    char* text = nullptr;
    rc = curl_url_get(url.get(), CURLUPART_URL, &text, 0);
    if (rc != CURLUE_OK) return {"", std::string("error following redirect: ") + curl_url_strerror(rc)};
    std::string resolved(text);
    // The text is copied first because libcurl owns it until curl_free.
    curl_free(text);
    return {resolved, ""};
}

}  // namespace orvane
