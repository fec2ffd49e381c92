// The values that travel between the relay command and its HTTP exchange.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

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

struct ExchangeOptions {
    // Test-only: a PEM file of trust anchors used instead of the built-in
    // roots. The program itself never sets it.
    std::optional<std::string> ca_file_for_tests;
    // Seconds without a byte from the server, once connected, before the
    // exchange gives up. Only tests shorten it.
    long stall_seconds = 60;
};

}  // namespace orvane
