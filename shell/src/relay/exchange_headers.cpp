/*
 * Prepares a page's request headers for the HTTP client and turns the response's header fields
 * into the map the page receives. filter_page_headers drops host and content-length.
 * check_request_headers then rejects the first header whose name is not a token or whose value
 * holds bytes other than tab and printable ASCII. request_header_lines renders what remains as
 * client lines and may add gzip acceptance. result_headers keeps, per lower-cased name, only the
 * first field, and only when its trimmed value is printable. Names are compared by ASCII case
 * only.
 */
#include "exchange_headers.hpp"

#include "ascii.hpp"

#include <algorithm>
#include <cstdio>

namespace orvane {
namespace {

bool is_token_char(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_|~`").find(static_cast<char>(c)) != std::string_view::npos;
}

bool names(const HeaderList& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return same_name(h.first, name); });
}

// The offending line as it would have gone out, with unprintable bytes shown
// as \xNN so the error text itself stays plain and one line long.
std::string quoted_line(const std::string& name, const std::string& value) {
    std::string line = name + ": " + value;
    // The cut happens before escaping, so each of the 200 kept bytes can still grow to four
    // characters as \xNN.
    if (line.size() > 200) line = line.substr(0, 200) + "...";
    std::string out = "\"";
    for (unsigned char c : line) {
        // Quote and backslash are escaped too, so the surrounding quotes stay unambiguous; a
        // newline byte, for example, becomes \x0A.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            // hex holds the backslash, the x, two digits and the terminator.
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool is_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

bool is_field_text(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 0x20 && c <= 0x7E);
    });
}

std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Empty or all-blank text gives an empty view, which request_header_lines turns into a "Name;"
    // line.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

HeaderList filter_page_headers(const std::optional<HeaderMap>& headers) {
    HeaderList out;
    if (!headers) return out;
    for (const auto& [name, value] : *headers) {
        // The client writes Host and Content-Length itself from the address and body.
        const std::string key = ascii_lowered(name);
        if (key == "host" || key == "content-length") continue;
        out.emplace_back(name, value);
    }
    return out;
}

std::optional<std::string> check_request_headers(const HeaderList& headers) {
    for (const auto& [name, value] : headers) {
        if (!is_token(name)) return "builder error: invalid HTTP header name in " + quoted_line(name, value);
        if (!is_field_text(value)) return "builder error: invalid HTTP header value in " + quoted_line(name, value);
    }
    return std::nullopt;
}

std::vector<std::string> request_header_lines(const HeaderList& headers) {
    std::vector<std::string> lines;
    // The extra slot is for a possible accept-encoding line.
    lines.reserve(headers.size() + 1);
    for (const auto& [name, value] : headers) {
        const std::string_view v = trim_blanks(value);
        // libcurl reads "Name:" as "send no such header"; "Name;" sends it empty.
        lines.push_back(v.empty() ? name + ";" : name + ": " + std::string(v));
    }
    // Both names are matched in any case, so a page's "Range" or "Accept-Encoding" leaves its own
    // lines standing alone.
    if (!names(headers, "accept-encoding") && !names(headers, "range")) lines.push_back("accept-encoding: gzip");
    return lines;
}

HeaderMap result_headers(const HeaderList& response_fields) {
    HeaderMap out;
    std::vector<std::string> seen;
    for (const auto& [name, value] : response_fields) {
        std::string key = ascii_lowered(name);
        // Only the first line of a name counts, even when its value is unusable.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        const std::string_view v = trim_blanks(value);
        // A value such as "a\x01" is skipped after trimming, and its name stays absent from the
        // map.
        if (!is_field_text(v)) continue;
        out.emplace(std::move(key), std::string(v));
    }
    return out;
}

}  // namespace orvane
