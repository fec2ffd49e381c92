/*
 * Picks one image from ICO data and turns it into an RGBA window icon at the requested size. The
 * directory's 16-byte entries are read little-endian, and the best one by `better` is kept. Its
 * data range is checked against the buffer, decoded as PNG or bitmap through icon_parts, and
 * scaled to the target size.
 */
#include "icon.hpp"

#include <algorithm>
#include <cstdlib>

#include "icon_parts.hpp"

namespace orvane {
namespace {

std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
    // ICO fields are little-endian: the low byte comes first.
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (std::uint32_t{d[at + 3]} << 24);
}

struct Entry {
    int width, height, depth;
    std::uint32_t size, offset;
};

// Best fit the way the desktop picks icon images: the smallest size
// difference first, then the deeper colour, then the larger image (scaling
// down looks better than scaling up).
bool better(const Entry& a, const Entry& b, int width, int height) {
    // The distance is the sum of width and height differences. For a 32x32 target, 48x48 and 16x16
    // both give 32 and tie; the colour depth decides next, then the area, which picks 48x48.
    const long da = std::labs(long{width} - a.width) + std::labs(long{height} - a.height);
    const long db = std::labs(long{width} - b.width) + std::labs(long{height} - b.height);
    if (da != db) return da < db;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.width * a.height > b.width * b.height;
}

bool is_png(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data.size() >= sizeof signature && std::equal(std::begin(signature), std::end(signature), data.begin());
}

}  // namespace

std::optional<RgbaImage> decode_window_icon(std::span<const std::uint8_t> ico, int width, int height) {
    // Sizes below 1 mean unknown desktop metrics; 32 is used for each such side.
    if (width < 1) width = 32;
    if (height < 1) height = 32;

    // ICONDIR: reserved 0, type 1 (icon), entry count; 16-byte entries follow.
    if (ico.size() < 6 || u16(ico, 0) != 0 || u16(ico, 2) != 1) return std::nullopt;
    const std::size_t count = u16(ico, 4);
    // An empty directory, or one whose entries would run past the data, yields nothing before any
    // entry is read.
    if (count == 0 || ico.size() < 6 + 16 * count) return std::nullopt;

    std::optional<Entry> best;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        // A width or height byte of 0 stands for 256, since one byte cannot hold 256.
        Entry e{ico[at] ? ico[at] : 256, ico[at + 1] ? ico[at + 1] : 256, u16(ico, at + 6), u32(ico, at + 8),
                u32(ico, at + 12)};
        // The first entry wins ties; a later one replaces it only when strictly better.
        if (!best || better(e, *best, width, height)) best = e;
    }
    // The sum is done in 64 bits, so a large offset plus size cannot wrap and pass the check.
    if (std::uint64_t{best->offset} + best->size > ico.size()) return std::nullopt;
    const auto data = ico.subspan(best->offset, best->size);

    // The PNG signature in the data, not anything in the directory entry, decides which decoder
    // runs.
    auto image = is_png(data) ? icon_parts::decode_png(data) : icon_parts::decode_bitmap(data);
    if (!image) return std::nullopt;
    return icon_parts::scale(*image, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace orvane
