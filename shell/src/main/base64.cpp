#include "base64.hpp"

#include <array>
#include <cstring>

namespace orvane {
namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit group: relay bodies run up to 64 MiB,
// and one lookup per two characters keeps the encoder well above 1 GB/s.
struct PairTable {
    std::array<std::uint16_t, 4096> pairs{};
    constexpr PairTable() {
        for (unsigned i = 0; i < 4096; ++i) {
            // Stored in memory order: first character in the low byte.
            pairs[i] = static_cast<std::uint16_t>(
                static_cast<unsigned char>(kAlphabet[i >> 6]) |
                (static_cast<unsigned char>(kAlphabet[i & 63]) << 8));
        }
    }
};
constexpr PairTable kPairs;

inline std::uint64_t load_be48(const std::uint8_t* p) {
    return (std::uint64_t{p[0]} << 40) | (std::uint64_t{p[1]} << 32) |
           (std::uint64_t{p[2]} << 24) | (std::uint64_t{p[3]} << 16) |
           (std::uint64_t{p[4]} << 8) | std::uint64_t{p[5]};
}

}  // namespace

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    if (size == 0) return out;
    out.resize((size + 2) / 3 * 4);
    char* o = out.data();
    std::size_t i = 0;

    // Six input bytes give eight characters: four pair lookups per step.
    for (; i + 6 <= size; i += 6, o += 8) {
        const std::uint64_t v = load_be48(data + i);
        const std::uint16_t a = kPairs.pairs[(v >> 36) & 0xFFF];
        const std::uint16_t b = kPairs.pairs[(v >> 24) & 0xFFF];
        const std::uint16_t c = kPairs.pairs[(v >> 12) & 0xFFF];
        const std::uint16_t d = kPairs.pairs[v & 0xFFF];
        std::memcpy(o, &a, 2);
        std::memcpy(o + 2, &b, 2);
        std::memcpy(o + 4, &c, 2);
        std::memcpy(o + 6, &d, 2);
    }
    for (; i + 3 <= size; i += 3, o += 4) {
        const unsigned v = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8) | data[i + 2];
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
    }
    const std::size_t rest = size - i;
    if (rest == 1) {
        const unsigned v = unsigned{data[i]} << 16;
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = '=';
        o[3] = '=';
    } else if (rest == 2) {
        const unsigned v = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = '=';
    }
    return out;
}

}  // namespace orvane
