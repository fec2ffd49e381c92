/*
 * Resamples an RGBA image to a new size in two separable passes: horizontally from the source into
 * a float buffer, then vertically from that buffer into the output bytes. taps precomputes, for
 * one axis, each output index's first source index and normalised weights, and scale calls it once
 * per axis. Colour is multiplied by alpha before filtering and divided back out after, so the
 * image goes byte to float to byte exactly once.
 */
#include <algorithm>
#include <cmath>

#include "icon_parts.hpp"

namespace orvane::icon_parts {
namespace {

// One output sample: the source indices it reads and their weights.
struct Tap {
    std::uint32_t first;
    std::vector<float> weights;
};

// A tent filter as wide as one output pixel in source pixels (at least one):
// bilinear when enlarging, close to an area average when shrinking.
std::vector<Tap> taps(std::uint32_t from, std::uint32_t to) {
    // Worked case from 4 to 2: ratio 2, radius 2. For i 0 the centre is 0.5, lo is -1 and hi is 2.
    // The raw weights 0.25, 0.75, 0.75 and 0.25 sum to 2, and s -1 folds onto pixel 0, giving
    // final weights 0.5, 0.375 and 0.125 for pixels 0 to 2.
    const double ratio = double(from) / to;
    const double radius = std::max(1.0, ratio);
    std::vector<Tap> out(to);
    for (std::uint32_t i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * ratio - 0.5;
        // The +1 and -1 drop the two ends, where the tent's weight is zero or below.
        const auto lo = static_cast<std::int64_t>(std::floor(centre - radius)) + 1;
        const auto hi = static_cast<std::int64_t>(std::ceil(centre + radius)) - 1;
        const std::int64_t first = std::clamp<std::int64_t>(lo, 0, from - 1);
        const std::int64_t last = std::clamp<std::int64_t>(hi, 0, from - 1);
        out[i].first = static_cast<std::uint32_t>(first);
        out[i].weights.assign(static_cast<std::size_t>(last - first + 1), 0.0f);
        double sum = 0;
        // Samples past the edge fold onto the edge pixel.
        for (std::int64_t s = lo; s <= hi; ++s) {
            const double w = std::max(0.0, 1.0 - std::abs(s - centre) / radius);
            const std::int64_t at = std::clamp<std::int64_t>(s, first, last);
            out[i].weights[static_cast<std::size_t>(at - first)] += static_cast<float>(w);
            sum += w;
        }
        // Normalising makes every tap's weights sum to 1, so a flat area keeps its value after
        // filtering.
        for (float& w : out[i].weights) w = static_cast<float>(w / sum);
    }
    return out;
}

}  // namespace

RgbaImage scale(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
    // An equal size skips the premultiply round trip, which would otherwise shift the colour of
    // semi-transparent pixels through rounding.
    if (image.width == width && image.height == height) return image;
    const std::uint32_t sw = image.width, sh = image.height;

    // Filtering premultiplied colour keeps transparent pixels' colour from
    // bleeding into the visible edge.
    std::vector<float> src(std::size_t{sw} * sh * 4);
    for (std::size_t p = 0; p < std::size_t{sw} * sh; ++p) {
        const float a = image.rgba[p * 4 + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) src[p * 4 + c] = image.rgba[p * 4 + c] * a;
        // Alpha stays in the 0 to 255 range, the same scale as the premultiplied colour, so one
        // set of weights serves all four channels.
        src[p * 4 + 3] = image.rgba[p * 4 + 3];
    }

    const auto across = taps(sw, width);
    // The intermediate buffer has the output's width but the source's height.
    std::vector<float> mid(std::size_t{width} * sh * 4, 0.0f);
    for (std::uint32_t y = 0; y < sh; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::size_t k = 0; k < across[x].weights.size(); ++k)
                for (int c = 0; c < 4; ++c)
                    mid[(std::size_t{y} * width + x) * 4 + c] +=
                        across[x].weights[k] * src[(std::size_t{y} * sw + across[x].first + k) * 4 + c];

    const auto down = taps(sh, height);
    RgbaImage out;
    out.width = width;
    out.height = height;
    out.rgba.resize(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            float v[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < down[y].weights.size(); ++k)
                for (int c = 0; c < 4; ++c)
                    v[c] += down[y].weights[k] * mid[((down[y].first + k) * std::size_t{width} + x) * 4 + c];
            std::uint8_t* px = &out.rgba[(std::size_t{y} * width + x) * 4];
            // Weights are non-negative and sum to 1, so the clamp only absorbs float rounding.
            const float alpha = std::clamp(v[3], 0.0f, 255.0f);
            px[3] = static_cast<std::uint8_t>(std::lround(alpha));
            for (int c = 0; c < 3; ++c)
                px[c] = px[3] == 0 ? 0
                                   : static_cast<std::uint8_t>(std::lround(std::clamp(v[c] * 255.0f / alpha, 0.0f, 255.0f)));
        }
    return out;
}

}  // namespace orvane::icon_parts
