/*
 * Tests z85_encode on fixed 16-byte inputs, and checks that make_bridge_key gives 20 characters
 * from the Z85 alphabet that differ between two calls.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "bridge_key.hpp"

using orvane::z85_encode;

TEST(BridgeKey, Z85KnownValues) {
    // ZeroMQ RFC 32's vector (86 4F D2 6F B5 59 F7 5B), twice to fill 16 bytes.
    std::array<std::uint8_t, 16> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                       0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    // Every 4 input bytes become 5 characters, so 16 bytes give 20, and the repeated 8-byte input
    // gives a repeated 10-character text.
    EXPECT_EQ(z85_encode(hello), "HelloWorldHelloWorld");

    std::array<std::uint8_t, 16> zeros{};
    EXPECT_EQ(z85_encode(zeros), "00000000000000000000");

    std::array<std::uint8_t, 16> ones;
    ones.fill(0xFF);
    EXPECT_EQ(z85_encode(ones), "%nSc0%nSc0%nSc0%nSc0");
}

TEST(BridgeKey, FreshKeyEachTime) {
    constexpr std::string_view alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::string a = orvane::make_bridge_key();
    std::string b = orvane::make_bridge_key();
    ASSERT_EQ(a.size(), 20u);
    EXPECT_EQ(a.find_first_not_of(alphabet), std::string::npos) << a;
    // Two keys in a row differing is the only check that each call makes a new key.
    EXPECT_NE(a, b);
}
