// One relayed HTTP exchange: blocking, a new client each time.
#pragma once
#include <optional>
#include <string>
#include <variant>

#include "relay.hpp"

namespace orvane {

struct ExchangeOptions {
    // Test-only: a PEM file of extra trust anchors used instead of the built-in
    // roots. The program itself never sets it.
    std::optional<std::string> ca_file_for_tests;
};

std::variant<RelayReply, std::string> hl_fetch_exchange(std::string method, std::string url,
                                                        std::optional<std::string> body,
                                                        std::optional<HeaderMap> headers,
                                                        const ExchangeOptions& options = {});

}  // namespace orvane
