#include <algorithm>

#include "icon_parts.hpp"

namespace orvane::icon_parts {
namespace {

std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (std::uint32_t{d[at + 3]} << 24);
}

}  // namespace

std::optional<RgbaImage> decode_bitmap(std::span<const std::uint8_t> data) {
    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    if (data.size() < 40) return std::nullopt;
    const std::uint32_t header_size = u32(data, 0);
    const auto width = static_cast<std::int32_t>(u32(data, 4));
    const auto double_height = static_cast<std::int32_t>(u32(data, 8));
    const std::uint16_t bits = static_cast<std::uint16_t>(data[14] | (data[15] << 8));
    const std::uint32_t compression = u32(data, 16);
    const std::uint32_t palette_entries = u32(data, 32);

    // A 1-bit entry is a monochrome icon: no colour bitmap to read.
    if (bits != 32 && bits != 24) return std::nullopt;
    if (header_size < 40 || compression != 0) return std::nullopt;
    if (width <= 0 || double_height <= 0 || double_height % 2 != 0) return std::nullopt;

    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const std::uint64_t h = static_cast<std::uint64_t>(double_height) / 2;
    const std::uint64_t colour_stride = (w * bits + 31) / 32 * 4;
    const std::uint64_t mask_stride = (w + 31) / 32 * 4;
    const std::uint64_t colour_at = std::uint64_t{header_size} + std::uint64_t{palette_entries} * 4;
    const std::uint64_t mask_at = colour_at + colour_stride * h;
    if (mask_at + mask_stride * h > data.size()) return std::nullopt;

    // Rows are stored bottom to top; the image is built top to bottom, BGRA.
    const std::size_t bytes_per_pixel = bits / 8;
    std::vector<std::uint8_t> px(w * h * 4, 0);
    for (std::uint64_t y = 0; y < h; ++y) {
        const std::uint8_t* row = data.data() + colour_at + (h - 1 - y) * colour_stride;
        for (std::uint64_t x = 0; x < w; ++x) {
            std::copy_n(row + x * bytes_per_pixel, bytes_per_pixel, px.begin() + (y * w + x) * 4);
        }
    }

    // An image with any alpha keeps it as drawn; one without alpha takes its
    // transparency from the mask, where a clear (0) bit means opaque.
    bool has_alpha = false;
    for (std::size_t i = 3; i < px.size(); i += 4) has_alpha = has_alpha || px[i] != 0;
    if (!has_alpha) {
        for (std::uint64_t y = 0; y < h; ++y) {
            const std::uint8_t* row = data.data() + mask_at + (h - 1 - y) * mask_stride;
            for (std::uint64_t x = 0; x < w; ++x) {
                const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                px[(y * w + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }

    for (std::size_t i = 0; i < px.size(); i += 4) std::swap(px[i], px[i + 2]);
    return RgbaImage{std::move(px), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

}  // namespace orvane::icon_parts
