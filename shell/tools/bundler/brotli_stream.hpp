// One file as one brotli stream with the 22-bit window the bundle promises.
#pragma once
#include <cstdint>
#include <vector>

namespace orvane::bundler {

constexpr int window_bits = 22;

// Compresses at the highest quality and checks the result: it must name the
// 22-bit window in its first byte and decompress to exactly `file`.
// Throws std::runtime_error otherwise.
std::vector<std::uint8_t> brotli_stream(const std::vector<std::uint8_t>& file);

}  // namespace orvane::bundler
