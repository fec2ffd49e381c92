// Header rules of a relayed exchange: what the page may send, and which
// response headers reach the page.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "relay_types.hpp"

namespace orvane {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

bool same_name(std::string_view a, std::string_view b);  // ASCII case-insensitive
bool is_token(std::string_view text);                      // RFC 9110 token, non-empty
bool is_field_text(std::string_view text);                 // only tab and 0x20..0x7E
std::string_view trim_blanks(std::string_view text);       // spaces and tabs at both ends

// The page's headers as the request carries them: host and content-length
// dropped (any case), names and values unchanged, in the map's order.
HeaderList filter_page_headers(const std::optional<HeaderMap>& headers);

// The bad-header error for the first header that may not go on the wire.
std::optional<std::string> check_request_headers(const HeaderList& headers);

// The request's header lines for the client, ending with accept-encoding unless
// the request names accept-encoding or range.
std::vector<std::string> request_header_lines(const HeaderList& headers);

// The reply's map: one entry per lower-case name with its first line's value,
// left out when that value is not printable text.
HeaderMap result_headers(const HeaderList& response_fields);

}  // namespace orvane
