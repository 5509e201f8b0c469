/*
 * Pins down the edge behaviour of the math and bitwise runtime functions: domain errors, rounding
 * of halves, signed zeros, NaN operands and the top bit of a long. Each function is called
 * directly with constants, and the tests share no state.
 */
#include "Universal/MathFunctions.h"

#include <gtest/gtest.h>

#include <math.h>

TEST(MathFunctions, DomainEdgesGiveNaN)
{
    EXPECT_TRUE(isnan(RuntimeACos(2)));
    EXPECT_TRUE(isnan(RuntimeACos(-1.0000001)));
    EXPECT_TRUE(isnan(RuntimeASin(-1.5)));
    EXPECT_TRUE(isnan(RuntimeSqrt(-1)));
    EXPECT_EQ(0.0, RuntimeACos(1));
    EXPECT_DOUBLE_EQ(M_PI, RuntimeACos(-1));
    EXPECT_DOUBLE_EQ(M_PI / 2, RuntimeASin(1));
    // Negative zero is inside the domain. The comparison accepts either zero, so the sign of the
    // result is not checked.
    EXPECT_EQ(0.0, RuntimeSqrt(-0.0));
    EXPECT_EQ(3.0, RuntimeSqrt(9));
}

TEST(MathFunctions, LibraryFunctions)
{
    // Halves round away from zero. The value just below 0.5 must give 0, yet adding 0.5 to it in
    // double arithmetic yields 1, so floor(x + 0.5) would fail here.
    const struct { double (*f)(double); double x; double y; } cases[] = {
        {RuntimeATan, 1, M_PI / 4},     {RuntimeCos, 0, 1},       {RuntimeSin, M_PI / 2, 1},
        {RuntimeTan, M_PI / 4, 1},      {RuntimeExp, 1, M_E},     {RuntimeLog, M_E, 1},
        {RuntimeCeil, -1.5, -1},        {RuntimeCeil, 1.2, 2},    {RuntimeFloor, -1.5, -2},
        {RuntimeFloor, 1.8, 1},         {RuntimeRound, 2.5, 3},   {RuntimeRound, -2.5, -3},
        {RuntimeRound, 0.49999999999999994, 0}, {RuntimeAbs, -3, 3}, {RuntimeAbs, 4, 4},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.y, c.f(c.x)) << c.x;
    // Both signs matter: the quotient alone is 1, whose arctangent is M_PI / 4, in the opposite
    // quadrant.
    EXPECT_DOUBLE_EQ(-3 * M_PI / 4, RuntimeATan2(-1, -1));
    EXPECT_DOUBLE_EQ(1024, RuntimePow(2, 10));
    EXPECT_DOUBLE_EQ(0.5, RuntimePow(4, -0.5));
}

TEST(MathFunctions, SignMaxMin)
{
    EXPECT_EQ(-1, RuntimeSign(-0.5));
    EXPECT_EQ(1, RuntimeSign(1e-300));
    EXPECT_EQ(0, RuntimeSign(-0.0));
    EXPECT_EQ(0, RuntimeSign(NAN));
    EXPECT_EQ(2.0, RuntimeMax(2, 1));
    EXPECT_EQ(2.0, RuntimeMax(1, 2));
    EXPECT_EQ(1.0, RuntimeMin(2, 1));
    EXPECT_EQ(1.0, RuntimeMin(1, 2));
    // Equal arguments (told apart by the sign of zero): both give the second.
    EXPECT_TRUE(signbit(RuntimeMax(0.0, -0.0)));
    EXPECT_FALSE(signbit(RuntimeMax(-0.0, 0.0)));
    EXPECT_TRUE(signbit(RuntimeMin(0.0, -0.0)));
    EXPECT_FALSE(signbit(RuntimeMin(-0.0, 0.0)));
    // A comparison with NaN is false, so the second argument comes back, as for equal arguments.
    // Swapping the operands therefore changes the result.
    EXPECT_TRUE(isnan(RuntimeMax(1, NAN)));
    EXPECT_EQ(1.0, RuntimeMax(NAN, 1));
}

TEST(MathFunctions, Bitwise)
{
    EXPECT_EQ(0x0F00, BitwiseAnd(0x0FF0, 0xFF00));
    EXPECT_EQ(0xFFF0, BitwiseOr(0x0FF0, 0xFF00));
    EXPECT_EQ(0xF0F0, BitwiseXor(0x0FF0, 0xFF00));
    // Where long has 32 bits, the cast gives the lowest long, and the two operands together set
    // every bit, which is -1.
    EXPECT_EQ(-1L, BitwiseOr(0x7FFFFFFF, (long)0x80000000u));
    EXPECT_EQ((long)0x80000000u, BitwiseAnd(-1, (long)0x80000000u));
}
