// One relayed HTTP exchange: blocking, a new client each time.
#pragma once
#include <optional>
#include <string>
#include <variant>

#include "relay_types.hpp"

namespace orvane {

// Sends the request (following at most 4 redirections) and gives the final
// response's status, first-value header map and Base64 body, or the error text.
std::variant<RelayReply, std::string> hl_fetch_exchange(std::string method, std::string url,
                                                        std::optional<std::string> body,
                                                        std::optional<HeaderMap> headers,
                                                        const ExchangeOptions& options = {});

}  // namespace orvane
