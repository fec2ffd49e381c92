/*
 * Checks parse_semver on one shipped version, a version with every optional part, and lists of
 * texts it must accept or refuse. The parser gives an optional-like value whose major, minor and
 * patch are unsigned 64-bit numbers and whose pre-release and build parts are split at dots into
 * identifier lists.
 */
#include <gtest/gtest.h>

#include "semver.hpp"

using orvane::parse_semver;

TEST(SemVer, ShippedVersion) {
    auto v = parse_semver("1.0.0");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 0u);
    EXPECT_EQ(v->patch, 0u);
    EXPECT_TRUE(v->pre.empty());
    EXPECT_TRUE(v->build.empty());
}

TEST(SemVer, PreReleaseAndBuildIdentifiers) {
    // Pre-release identifiers may hold hyphens. Build identifiers keep leading zeros such as
    // "007", while a numeric pre-release identifier with a leading zero ("1.0.0-01") is refused
    // below.
    auto v = parse_semver("2.10.3-rc.1.x-y+build.007.sha-5");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 2u);
    EXPECT_EQ(v->minor, 10u);
    EXPECT_EQ(v->patch, 3u);
    EXPECT_EQ(v->pre, (std::vector<std::string>{"rc", "1", "x-y"}));
    EXPECT_EQ(v->build, (std::vector<std::string>{"build", "007", "sha-5"}));

    // The largest 64-bit unsigned value is accepted; one more, 18446744073709551616, is in the
    // invalid list.
    auto max = parse_semver("18446744073709551615.0.0");
    ASSERT_TRUE(max);
    EXPECT_EQ(max->major, 18446744073709551615ull);
}

TEST(SemVer, ValidTexts) {
    for (const char* text : {"0.0.0", "1.0.0-alpha", "1.0.0-0", "1.0.0-0a", "1.0.0--", "1.0.0-a--b",
                             "1.0.0+0", "1.0.0+001", "1.0.0-alpha+001", "1.0.0-0.3.7",
                             "1.0.0-x.7.z.92", "1.0.0-DEV.Z"}) {
        EXPECT_TRUE(parse_semver(text)) << text;
    }
}

TEST(SemVer, InvalidTexts) {
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.01", "v1.0.0",
                             " 1.0.0", "1.0.0 ", "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-alpha.01",
                             "1.0.0-a..b", "1.0.0-.a", "1.0.0-a.", "1.0.0+a..b", "1.0.0+a+b",
                             "1.0.0-a_b", "1.0.0+ä", "-1.0.0", "1.-0.0", "+1.0.0", "1.0.x",
                             "1..0", "1.0.0\n", "18446744073709551616.0.0", "1.0.0-α"}) {
        EXPECT_FALSE(parse_semver(text)) << text;
    }
    // A string_view of length 6 carries a trailing NUL that a plain literal would drop, so the
    // parser must look at the whole view.
    EXPECT_FALSE(parse_semver(std::string_view("1.0.0\0", 6)));
}
