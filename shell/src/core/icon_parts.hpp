// The steps of reading the window icon: one entry's decoders and the scaler.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "icon.hpp"

namespace orvane::icon_parts {

// A PNG-stored ICO entry, decoded to RGBA as it is.
std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> data);

// A DIB-stored ICO entry (BITMAPINFOHEADER, colour rows, AND mask), decoded
// to RGBA with the icon alpha rule. 24 and 32 bits a pixel only.
std::optional<RgbaImage> decode_bitmap(std::span<const std::uint8_t> data);

// Resamples to width x height (both at least 1); the same size is returned untouched.
RgbaImage scale(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace orvane::icon_parts
