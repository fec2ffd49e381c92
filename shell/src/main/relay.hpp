// The program's own bridge command `hl_fetch`: a page's request relayed to the
// Hafenlager service by native code.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "invocation.hpp"

namespace orvane {

using HeaderMap = std::unordered_map<std::string, std::string>;

struct RelayRequest {
    std::string url;
    std::string method;
    std::optional<std::string> body;
    std::optional<HeaderMap> headers;
};

struct RelayReply {
    std::uint16_t status = 0;
    HeaderMap headers;     // lower-case name -> first value
    std::string body_b64;  // standard alphabet, padded
};

// Reads url, method, body, headers in that order; the first fault gives the
// invalid-arguments text, which names the member and the command.
std::variant<RelayRequest, std::string> read_relay_request(const shell::Json& args);

// Byte-prefix check against the service base address + "/".
bool relay_url_allowed(std::string_view url, std::string_view prefix);

// The reply as one JSON text, members in the order status, headers, body.
std::string write_relay_reply(const RelayReply& reply);

// The command router: takes `hl_fetch` (exact bytes) and answers it from a
// worker thread; declines every other name (returns false, invocation untouched).
bool invoke_handler(shell::Invocation& invocation);

}  // namespace orvane
