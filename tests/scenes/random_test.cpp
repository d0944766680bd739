// SPDX-License-Identifier: MIT
#include "scenes/random.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/test_machine.h"

namespace {

TEST(Random, TheSequenceFromTheStartStateIsFixed) {
    tinsel_test::TestMachine machine;
    EXPECT_EQ(scenes::rand16(), 56853);
    EXPECT_EQ(scenes::rand_lo, 5086);
    EXPECT_EQ(scenes::rand_hi, 5474);
    for (const uint16_t want : {62817, 61679, 16175, 37426, 55685}) {
        EXPECT_EQ(scenes::rand16(), want);
    }
}

// rand_below is the next value modulo n, and steps the generator as rand16 does.
TEST(Random, RandBelowTakesTheNextValueModuloN) {
    struct Case {
        uint16_t n;
        uint16_t first;
    };
    constexpr std::array<Case, 5> cases{{{1, 0}, {2, 1}, {3, 0}, {1000, 853}, {65535, 56853}}};
    for (const Case& c : cases) {
        tinsel_test::TestMachine machine;
        EXPECT_EQ(scenes::rand_below(c.n), c.first) << "n = " << c.n;
        EXPECT_EQ(scenes::rand_lo, 5086);
        EXPECT_EQ(scenes::rand_hi, 5474);
    }
    tinsel_test::TestMachine machine;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(scenes::rand_below(1), 0);
    scenes::reset_random();
    scenes::rand_below(1);
    EXPECT_EQ(scenes::rand16(), 62817) << "rand_below (1) did not step the generator";
}

// The multiply's quotient and remainder against the division's, for every
// 16-bit value, by divisors where a too short multiplier would show first:
// 1 and 2, powers of two and their neighbours, odd and large ones.
TEST(Divisor, IsExactForEveryValue) {
    for (const uint16_t n : {1, 2, 3, 5, 7, 75, 127, 128, 129, 641, 4095, 4096, 10500, 32767, 32768,
                             32769, 43691, 65534, 65535}) {
        const scenes::Divisor by{n};
        int wrong = 0;
        for (uint32_t x = 0; x <= 0xFFFF; ++x) {
            if (by.quotient(uint16_t(x)) != x / n || by.remainder(uint16_t(x)) != x % n) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "n = " << n;
    }
}

}  // namespace
