/*
 * Checks the generator against an independent 64-bit computation of its recurrence and against
 * known states. srnd sets the shared state lSeed, and rnd advances it and returns its low 20 bits
 * as a fraction. As the state is global, each test seeds before it draws.
 */
#include "Universal/RandomNumbers.h"

#include <gtest/gtest.h>

#include <math.h>
#include <time.h>

namespace {

// The minimal standard step, in 64 bits.
int32_t NextState(int32_t state) { return (int32_t)((int64_t)state * 16807 % 2147483647); }

}  // namespace

TEST(RandomNumbers, SeededSequenceIsTheMinimalStandard)
{
    srnd(1);
    EXPECT_EQ(16807.0 / 1048576.0, rnd());
    EXPECT_EQ(16807, lSeed);
    const int32_t states[] = {282475249, 1622650073, 984943658, 1144108930, 470211272,
                              101027544, 1457850878, 1458777923, 2007237709};
    for (int32_t state : states) {
        double value = rnd();
        EXPECT_EQ(state, lSeed);
        EXPECT_EQ((state & 0xFFFFF) / 1048576.0, value);
    }
    // The published check: the 10000th state from seed 1.
    srnd(1);
    for (int i = 0; i < 10000; ++i) rnd();
    EXPECT_EQ(1043618065, lSeed);
}

TEST(RandomNumbers, EveryResultIsAMultipleOfTwoToTheMinusTwentyBelowOne)
{
    srnd(987654321);
    int32_t state = 987654321;
    for (int i = 0; i < 20000; ++i) {
        double value = rnd();
        state = NextState(state);
        ASSERT_EQ(state, lSeed);
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        // Scaling by 2^20 is exact in a double, so only a true multiple survives the cast
        // unchanged.
        ASSERT_EQ(value * 1048576.0, (double)(long)(value * 1048576.0));
    }
}

TEST(RandomNumbers, SrndTruncatesAndReturnsThePreviousState)
{
    srnd(5);
    EXPECT_EQ(5.0, srnd(-7.9));
    EXPECT_EQ(-7, lSeed);
    rnd();  // a negative state steps into the positive range
    // In C++ the remainder keeps the sign: -7 * 16807 = -117649, and adding the modulus gives
    // 2147365998.
    EXPECT_EQ(NextState(-7) + 2147483647, lSeed);
    double previous = lSeed;
    EXPECT_EQ(previous, srnd(3e12));
    EXPECT_EQ(2147483647, lSeed);
    srnd(-3e12);
    EXPECT_EQ(INT32_MIN, lSeed);
    srnd(NAN);
    EXPECT_EQ(0, lSeed);
}

TEST(RandomNumbers, AnUnseededGeneratorSeedsFromTheClockAndSkipsSeven)
{
    srnd(0);
    time_t before = time(nullptr);
    double value = rnd();
    time_t after = time(nullptr);
    bool matched = false;
    // The clock may tick during the call, so each second in between is tried.
    for (time_t t = before; t <= after && !matched; ++t) {
        int32_t state = (int32_t)(t & 0x7FFFFFFF);
        if (state == 0) state = 1;
        // Seven skipped steps plus the one that rnd returns.
        for (int i = 0; i < 8; ++i) state = NextState(state);
        matched = state == lSeed;
    }
    EXPECT_TRUE(matched);
    EXPECT_EQ((lSeed & 0xFFFFF) / 1048576.0, value);
}
