#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {
// RFC 4648, standard alphabet, "=" padding, no line breaks.
std::string base64_encode(const std::uint8_t* data, std::size_t size);
}  // namespace orvane
