// SipHash with 128-bit output (Aumasson & Bernstein). The path table hashes
// with the 1-3 rounds; the round counts are parameters so that the published
// 2-4 reference vectors can check the shared code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane {

struct SipHash128 {
    std::uint64_t first;   // the first 64-bit half of the output
    std::uint64_t second;  // the second half
};

namespace sip_detail {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
    std::uint64_t v0, v1, v2, v3;
    constexpr void round() {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    constexpr void rounds(int n) {
        for (int i = 0; i < n; ++i) round();
    }
    constexpr void absorb(std::uint64_t m, int c) {
        v3 ^= m;
        rounds(c);
        v0 ^= m;
    }
    constexpr std::uint64_t sum() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Little-endian read, independent of the host's byte order.
constexpr std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t(p[i]) << (8 * i);
    return m;
}

}  // namespace sip_detail

template <int C, int D>
constexpr SipHash128 sip_hash_128(std::uint64_t k0, std::uint64_t k1, const unsigned char* data,
                                  std::size_t size) {
    sip_detail::State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL ^ 0xee,
                        k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
    const std::size_t whole = size - size % 8;
    for (std::size_t i = 0; i < whole; i += 8) s.absorb(sip_detail::load_le(data + i, 8), C);
    s.absorb((std::uint64_t(size & 0xff) << 56) | sip_detail::load_le(data + whole, size - whole), C);
    s.v2 ^= 0xee;
    s.rounds(D);
    const std::uint64_t first = s.sum();
    s.v1 ^= 0xdd;
    s.rounds(D);
    return {first, s.sum()};
}

// The table's hash: SipHash-1-3, 128-bit output.
inline SipHash128 sip_hash_13_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
    return sip_hash_128<1, 3>(k0, k1, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace orvane
