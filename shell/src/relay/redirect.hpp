// Redirection rules of a relayed exchange.
#pragma once
#include <optional>
#include <string>

#include "exchange_headers.hpp"

namespace orvane {

inline constexpr int kMaxRedirects = 4;

bool is_redirect_status(long status);  // 300..398

// The method of the request that follows a redirection response, or nothing
// when that response is final (a 307/308 to a method that may not be repeated,
// 300, 304, 305, 306, 309..398).
std::optional<std::string> redirected_method(long status, const std::string& method);

// The headers that go along to the next request: cookie, authorization and
// content-length stay behind, whatever the target host.
HeaderList carried_headers(const HeaderList& headers);

// The next address: `location` resolved against `current`; an error text when
// it cannot be resolved.
struct ResolvedLocation {
    std::string url;
    std::string error;  // empty on success
};
ResolvedLocation resolve_location(const std::string& current, const std::string& location);

// An address as the client sends it: blanks around it and tabs or line breaks
// in it removed, characters that may not stand in a path or query
// percent-encoded (the host is left for the client's IDN handling).
std::string encode_address(std::string_view address);

}  // namespace orvane
