#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "siphash.hpp"

namespace {

using orvane::SipHash128;

std::array<std::uint8_t, 16> as_bytes(const SipHash128& h) {
    std::array<std::uint8_t, 16> out{};
    for (int i = 0; i < 8; ++i) {
        out[i] = std::uint8_t(h.first >> (8 * i));
        out[8 + i] = std::uint8_t(h.second >> (8 * i));
    }
    return out;
}

// The published SipHash-2-4 128-bit vectors: key 00..0f, message 00..len-1.
// They check everything but the round counts: loading, the length byte, the
// tail and the two-part finalisation.
TEST(SipHash, Matches24ReferenceVectors) {
    struct Case {
        std::size_t length;
        std::array<std::uint8_t, 16> expected;
    };
    const Case cases[] = {
        {0, {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93}},
        {1, {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45}},
        {4, {0xf8, 0x81, 0x64, 0xc1, 0x2d, 0x9c, 0x8f, 0xaf, 0x7d, 0x0f, 0x6e, 0x7c, 0x7b, 0xcd, 0x55, 0x79}},
        {7, {0xa1, 0xf1, 0xeb, 0xbe, 0xd8, 0xdb, 0xc1, 0x53, 0xc0, 0xb8, 0x4a, 0xa6, 0x1f, 0xf0, 0x82, 0x39}},
        {8, {0x3b, 0x62, 0xa9, 0xba, 0x62, 0x58, 0xf5, 0x61, 0x0f, 0x83, 0xe2, 0x64, 0xf3, 0x14, 0x97, 0xb4}},
    };
    std::uint8_t message[16];
    for (int i = 0; i < 16; ++i) message[i] = std::uint8_t(i);
    for (const Case& c : cases) {
        const SipHash128 h = orvane::sip_hash_128<2, 4>(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, message, c.length);
        EXPECT_EQ(as_bytes(h), c.expected) << "message of " << c.length << " bytes";
    }
}

// SipHash-1-3 128-bit values from an independent implementation (itself
// checked against the 2-4 vectors above and against CPython's 64-bit
// SipHash-1-3), keyed (0, k) as the path table keys it.
TEST(SipHash, Sip13With128BitOutput) {
    struct Case {
        std::uint64_t k1;
        std::string message;
        std::uint64_t first, second;
    };
    const Case cases[] = {
        {0, "", 0x2134935d61d9b40dULL, 0xb91c5ed031fb3303ULL},
        {0, "/index.html", 0xecabb3e71ab20ea2ULL, 0x79047665bb50211aULL},
        {0x0123456789abcdefULL, "/orvane-voice-assistant/index.html", 0xe8a1522e60150685ULL, 0xde58ed1803036577ULL},
        {0x0123456789abcdefULL, "1234567", 0xa58c126415193fecULL, 0xa0b87db37b00e259ULL},
        {0x0123456789abcdefULL, "12345678", 0x0074d54d50282ca3ULL, 0xbc49392eb15bcd7dULL},
        {0xffffffffffffffffULL, std::string("\0\1\2\3\4\5\6\7\10\11\12\13\14\15\16", 15), 0x4b93bf2f262b9eebULL,
         0x35e9e38d16955522ULL},
        {0xffffffffffffffffULL, "/\xc3\xa4", 0x9abcf6977425802aULL, 0x7a5399f3e8e8cc0fULL},
    };
    for (const Case& c : cases) {
        const SipHash128 h = orvane::sip_hash_13_128(0, c.k1, c.message);
        EXPECT_EQ(h.first, c.first) << c.message;
        EXPECT_EQ(h.second, c.second) << c.message;
    }
}

}  // namespace
