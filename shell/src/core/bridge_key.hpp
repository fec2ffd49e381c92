#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace orvane {
// Z85 (ZeroMQ RFC 32) text of 16 bytes: 20 characters.
std::string z85_encode(const std::array<std::uint8_t, 16>& bytes);
// A fresh key from the system's random source; aborts if none can be read.
std::string make_bridge_key();
}  // namespace orvane
