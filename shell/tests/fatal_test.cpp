#include <gtest/gtest.h>

#include <cstdio>

#include "fatal.hpp"

// An expected failure ends by the program's own hand: status 1, no signal,
// so no core dump and no crash report.
TEST(Fatal, OneLineThenStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(orvane::fatal("Orvane App konnte nicht gestartet werden: kaputt"), testing::ExitedWithCode(1),
                "^Orvane App konnte nicht gestartet werden: kaputt\n$");
}

TEST(Fatal, TellsTheUserAfterTheLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(orvane::fatal("the line", [] { std::fputs("the dialog\n", stderr); }), testing::ExitedWithCode(1),
                "^the line\nthe dialog\n$");
}
