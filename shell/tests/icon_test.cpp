#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "icon.hpp"

using orvane::decode_window_icon;
using Bytes = std::vector<std::uint8_t>;

namespace {

void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A DIB entry as icon files store it. `bgra` and `mask` (1 = transparent) are
// given top row first; the writer stores rows bottom to top.
Bytes bitmap_entry(std::uint32_t w, std::uint32_t h, const Bytes& bgra, const std::vector<int>& mask,
                   int bits = 32) {
    Bytes b;
    put32(b, 40);
    put32(b, w);
    put32(b, h * 2);
    put16(b, 1);
    put16(b, bits);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    const std::uint32_t colour_stride = (w * bits + 31) / 32 * 4, mask_stride = (w + 31) / 32 * 4;
    for (std::uint32_t y = h; y-- > 0;) {
        Bytes row(colour_stride, 0);
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < bits / 8; ++c) row[x * (bits / 8) + c] = bgra[(y * w + x) * 4 + c];
        b.insert(b.end(), row.begin(), row.end());
    }
    for (std::uint32_t y = h; y-- > 0;) {
        Bytes row(mask_stride, 0);
        for (std::uint32_t x = 0; x < w; ++x)
            if (mask[y * w + x]) row[x / 8] |= 0x80 >> (x % 8);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

Bytes png_entry(std::uint32_t w, std::uint32_t h, const Bytes& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

struct Entry {
    std::uint32_t size;  // square
    int bits;
    Bytes data;
};

Bytes ico(const std::vector<Entry>& entries) {
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    put16(b, entries.size());
    std::uint32_t offset = 6 + 16 * entries.size();
    for (const Entry& e : entries) {
        b.push_back(e.size >= 256 ? 0 : e.size);
        b.push_back(e.size >= 256 ? 0 : e.size);
        b.push_back(0);
        b.push_back(0);
        put16(b, 1);
        put16(b, e.bits);
        put32(b, e.data.size());
        put32(b, offset);
        offset += e.data.size();
    }
    for (const Entry& e : entries) b.insert(b.end(), e.data.begin(), e.data.end());
    return b;
}

Bytes solid(std::uint32_t w, std::uint32_t h, Bytes pixel) {
    Bytes out;
    for (std::uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

Bytes pixel(const orvane::RgbaImage& img, std::uint32_t x, std::uint32_t y) {
    auto at = img.rgba.begin() + (y * img.width + x) * 4;
    return Bytes(at, at + 4);
}

Bytes icon_32() {
    return ico({{32, 32, bitmap_entry(32, 32, solid(32, 32, {1, 2, 3, 255}), std::vector<int>(32 * 32, 0))}});
}

}  // namespace

TEST(WindowIcon, SizeFromMetricsWithFallback) {
    const Bytes file = icon_32();
    struct Case {
        int w, h;
        std::uint32_t want_w, want_h;
    };
    for (Case c : {Case{32, 32, 32, 32}, Case{0, 0, 32, 32}, Case{-4, 48, 32, 48}, Case{16, 0, 16, 32},
                   Case{1, 1, 1, 1}}) {
        auto img = decode_window_icon(file, c.w, c.h);
        ASSERT_TRUE(img) << c.w << "x" << c.h;
        EXPECT_EQ(img->width, c.want_w);
        EXPECT_EQ(img->height, c.want_h);
        EXPECT_EQ(img->rgba.size(), std::size_t{c.want_w} * c.want_h * 4);
    }
    EXPECT_EQ(decode_window_icon(file, 32, 32)->rgba.size(), 4096u);
}

TEST(WindowIcon, MaskDecidesWhenEveryAlphaIsZero) {
    // 2 x 2, distinct colours, all alpha 0; mask clear (opaque) top-left and bottom-right.
    const Bytes bgra = {0x10, 0x20, 0x30, 0, 0x11, 0x21, 0x31, 0, 0x12, 0x22, 0x32, 0, 0x13, 0x23, 0x33, 0};
    auto img = decode_window_icon(ico({{2, 32, bitmap_entry(2, 2, bgra, {0, 1, 1, 0})}}), 2, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->rgba, (Bytes{0x30, 0x20, 0x10, 255, 0x31, 0x21, 0x11, 0, 0x32, 0x22, 0x12, 0, 0x33, 0x23, 0x13, 255}));
}

TEST(WindowIcon, AnyAlphaKeepsAlphaAndIgnoresMask) {
    // One pixel has alpha; the zeros stay zero although the mask says opaque everywhere.
    const Bytes bgra = {0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0, 0x12, 0x22, 0x32, 0, 0x13, 0x23, 0x33, 0};
    auto img = decode_window_icon(ico({{2, 32, bitmap_entry(2, 2, bgra, {0, 0, 0, 0})}}), 2, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->rgba, (Bytes{0x30, 0x20, 0x10, 0x40, 0x31, 0x21, 0x11, 0, 0x32, 0x22, 0x12, 0, 0x33, 0x23, 0x13, 0}));
}

TEST(WindowIcon, BestFittingEntryIsChosenAndScaled) {
    const Entry red_bmp{16, 32, bitmap_entry(16, 16, solid(16, 16, {0, 0, 255, 255}), std::vector<int>(256, 0))};
    const Entry blue_png{64, 32, png_entry(64, 64, solid(64, 64, {0, 0, 255, 255}))};
    const Entry green_png{256, 32, png_entry(256, 256, solid(256, 256, {0, 255, 0, 255}))};
    const Bytes file = ico({red_bmp, blue_png, green_png});

    struct Case {
        int size;
        Bytes colour;
    };
    for (Case c : {Case{48, {0, 0, 255, 255}}, Case{20, {255, 0, 0, 255}}, Case{256, {0, 255, 0, 255}},
                   Case{400, {0, 255, 0, 255}}}) {
        auto img = decode_window_icon(file, c.size, c.size);
        ASSERT_TRUE(img) << c.size;
        ASSERT_EQ(img->rgba.size(), std::size_t(c.size) * c.size * 4);
        EXPECT_EQ(pixel(*img, 0, 0), c.colour) << c.size;
        EXPECT_EQ(pixel(*img, c.size - 1, c.size - 1), c.colour) << c.size;
    }
}

TEST(WindowIcon, SameSizeTieGoesToDeeperColour) {
    const Entry rgb24{32, 24, bitmap_entry(32, 32, solid(32, 32, {0, 0, 255, 0}), std::vector<int>(1024, 0), 24)};
    const Entry bgra32{32, 32, bitmap_entry(32, 32, solid(32, 32, {255, 0, 0, 255}), std::vector<int>(1024, 0))};
    auto img = decode_window_icon(ico({rgb24, bgra32}), 32, 32);
    ASSERT_TRUE(img);
    EXPECT_EQ(pixel(*img, 5, 5), (Bytes{0, 0, 255, 255}));

    // Alone, the 24-bit entry is read too, its transparency from the mask.
    auto only24 = decode_window_icon(ico({rgb24}), 32, 32);
    ASSERT_TRUE(only24);
    EXPECT_EQ(pixel(*only24, 5, 5), (Bytes{255, 0, 0, 255}));
}

TEST(WindowIcon, ScalingKeepsTransparentColourOut) {
    // Left half clear black, right half opaque white: shrinking must not grey the edge.
    Bytes rgba;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            Bytes p = x < 32 ? Bytes{0, 0, 0, 0} : Bytes{255, 255, 255, 255};
            rgba.insert(rgba.end(), p.begin(), p.end());
        }
    auto img = decode_window_icon(ico({{64, 32, png_entry(64, 64, rgba)}}), 24, 24);
    ASSERT_TRUE(img);
    int partial = 0;
    for (std::uint32_t x = 0; x < 24; ++x) {
        Bytes p = pixel(*img, x, 10);
        if (p[3] == 0) continue;
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 3), (Bytes{255, 255, 255})) << x;
        partial += p[3] < 255;
    }
    EXPECT_GT(partial, 0);
    EXPECT_EQ(pixel(*img, 0, 0)[3], 0);
    EXPECT_EQ(pixel(*img, 23, 23)[3], 255);
}

TEST(WindowIcon, OddDataGivesNoIcon) {
    const Bytes good = icon_32();
    Bytes truncated(good.begin(), good.end() - 100);
    Bytes no_entries = {0, 0, 1, 0, 0, 0};
    Bytes cursor = good;
    cursor[2] = 2;
    Bytes entry_past_end = good;
    entry_past_end[6 + 12] = 0xFF;  // offset far beyond the file
    const Bytes monochrome = ico({{32, 1, bitmap_entry(32, 32, Bytes(32 * 32 * 4, 0), std::vector<int>(1024, 0), 1)}});
    Bytes broken_png = ico({{32, 32, png_entry(32, 32, solid(32, 32, {1, 2, 3, 4}))}});
    broken_png.resize(broken_png.size() - 20);
    Bytes garbage_png = ico({{32, 32, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3}}});

    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"garbage", Bytes(300, 0xAB)},
        {"no entries", no_entries},
        {"header only", Bytes(good.begin(), good.begin() + 6)},
        {"truncated bitmap", truncated},
        {"cursor file", cursor},
        {"entry beyond the end", entry_past_end},
        {"monochrome", monochrome},
        {"truncated png", broken_png},
        {"png signature only", garbage_png},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(decode_window_icon(bytes, 32, 32)) << name;
}

TEST(WindowIcon, ShippedIconDecodes) {
    std::FILE* f = std::fopen(ORVANE_SOURCE_DIR "/shell/icons/icon.ico", "rb");
    ASSERT_TRUE(f);
    Bytes file;
    for (int c; (c = std::fgetc(f)) != EOF;) file.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
    for (int size : {16, 32, 40, 256}) {
        auto img = decode_window_icon(file, size, size);
        ASSERT_TRUE(img) << size;
        int opaque = 0;
        for (std::size_t i = 3; i < img->rgba.size(); i += 4) opaque += img->rgba[i] == 255;
        EXPECT_GT(opaque, size * size / 4) << size;
    }
}
