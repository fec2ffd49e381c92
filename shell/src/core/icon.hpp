// The default window icon, read from the ICO file compiled into the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvane {

struct RgbaImage {
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows top to bottom
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Decodes the entry of the ICO data that fits width x height best and scales it
// to that size. Sizes below 1 count as 32. Bitmap entries follow the 32-bit
// pixel rules (mask decides alpha only when every alpha byte is 0; blue and
// red swapped); PNG entries are decoded as they are. Any failure: nothing.
std::optional<RgbaImage> decode_window_icon(std::span<const std::uint8_t> ico, int width, int height);

}  // namespace orvane
