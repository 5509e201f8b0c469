// Colour constructors and readers, the Random class's sequences and seeding,
// and the Bitwise module's operations, as compiled code calls them.
#include "Common/builtins/Bitwise.h"
#include "Common/builtins/ColorFunctions.h"
#include "Common/builtins/Random.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

#include "support/HeldObject.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

// Checks colours, random numbers and bit operations, mostly through tables of calls and literal
// results. A colour is one integer with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
// A Random object carries its own state: setting the seed rebuilds its table and each draw moves
// it on. Two objects given the same seed therefore stay in step as long as both make the same
// number of draws, and several tests use one to predict the other.
TEST(ColorTest, RGBClampsEachChannel)
{
    // Each channel is clamped to 0..255 before packing: 300, -4 and 128 become FF, 00 and 80. The
    // lowest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would have a wider type.
    const struct {
        int32_t r, g, b, color;
    } cases[] = {
        {300, -4, 128, 0xFF0080}, {0, 0, 0, 0}, {255, 255, 255, 0xFFFFFF}, {0x12, 0x34, 0x56, 0x123456},
        {-2147483647 - 1, 2147483647, 1, 0x00FF01},
    };
    for (const auto& k : cases) {
        const int32_t color = RuntimeRGB(k.r, k.g, k.b);
        EXPECT_EQ(color, k.color) << k.r << " " << k.g << " " << k.b;
        EXPECT_EQ(readColorRed(color), (k.color >> 16) & 255);
        EXPECT_EQ(readColorGreen(color), (k.color >> 8) & 255);
        EXPECT_EQ(readColorBlue(color), k.color & 255);
    }
    EXPECT_EQ(readColorRed(0x7F123456), 0x12) << "readers ignore the top byte";
}

TEST(ColorTest, HSVAndCMYToColor)
{
    // Channels are cut, not rounded: 0.5 * 255 = 127.5 gives 7F. With p = v(1 - s), q = v(1 - sf)
    // and t = v(1 - s(1 - f)), the six sixths cover every arrangement of the three bytes. For CMY
    // each channel is 1 minus the ink, clamped: 1.5 gives 00 and -1 gives FF.
    const struct {
        const char* what;
        int32_t color;
        int32_t expected;
    } cases[] = {
        {"HSV(0.5, 1, 1) is cyan", RuntimeHSV(0.5, 1, 1), 0x00FFFF},
        {"a hue of 1 is red", RuntimeHSV(1.0, 1, 1), 0xFF0000},
        {"a negative hue is red", RuntimeHSV(-0.25, 1, 1), 0xFF0000},
        {"no saturation: grey", RuntimeHSV(0.7, 0, 0.5), 0x7F7F7F},
        {"grey above 1 clamps", RuntimeHSV(0.7, 0, 2), 0xFFFFFF},
        {"green", RuntimeHSV(1.0 / 3, 1, 1), 0x00FF00},
        {"blue", RuntimeHSV(2.0 / 3, 1, 1), 0x0000FF},
        // Each sixth of the circle, three quarters in: f = 0.75, p = 0.5,
        // q = 0.625, t = 0.875 give the bytes 127, 159 and 223.
        {"sixth 0: (v, t, p)", RuntimeHSV(0.75 / 6, 0.5, 1), 0xFFDF7F},
        {"sixth 1: (q, v, p)", RuntimeHSV(1.75 / 6, 0.5, 1), 0x9FFF7F},
        {"sixth 2: (p, v, t)", RuntimeHSV(2.75 / 6, 0.5, 1), 0x7FFFDF},
        {"sixth 3: (p, q, v)", RuntimeHSV(3.75 / 6, 0.5, 1), 0x7F9FFF},
        {"sixth 4: (t, p, v)", RuntimeHSV(4.75 / 6, 0.5, 1), 0xDF7FFF},
        {"sixth 5: (v, p, q)", RuntimeHSV(5.75 / 6, 0.5, 1), 0xFF7F9F},
        {"NaN hue is red", RuntimeHSV(NAN, 1, 1), 0xFF0000},
        {"CMY(0, 0, 0) is white", RuntimeCMY(0, 0, 0), 0xFFFFFF},
        {"CMY(1, 1, 1) is black", RuntimeCMY(1, 1, 1), 0},
        {"CMY channels truncate", RuntimeCMY(0.5, 1.5, -1), 0x7F00FF},
    };
    for (const auto& k : cases) EXPECT_EQ(k.color, k.expected) << k.what;
}

TEST(ColorTest, ColorReaders)
{
    // For 804020 the largest channel is 128 and the smallest 32, so saturation is 96 / 128 = 0.75
    // and hue is (64 - 32) / 96 / 6. For FF00FF the same formula gives -1/6, and adding 1 makes it
    // 5/6. Greys have no spread to divide by, so hue and saturation are 0.
    const struct {
        int32_t color;
        double hue, saturation, value;
    } cases[] = {
        {0xFF0000, 0, 1, 1},
        {0x00FF00, 1.0 / 3, 1, 1},
        {0x0000FF, 2.0 / 3, 1, 1},
        {0xFF00FF, 5.0 / 6, 1, 1},  // a negative hue comes round
        {0x808080, 0, 0, 128 / 255.0},
        {0x000000, 0, 0, 0},
        {0xFFFF00, 1.0 / 6, 1, 1},  // red wins the tie
        {0x00FFFF, 0.5, 1, 1},      // then green
        {0x804020, (0.25 - 0.125) / (0.5 - 0.125) / 6, 0.75, 128 / 255.0},
    };
    for (const auto& k : cases) {
        // Thirds and sixths have no exact double, hence a tolerance in place of equality.
        EXPECT_NEAR(readColorHue(k.color), k.hue, 1e-12) << std::hex << k.color;
        EXPECT_NEAR(readColorSaturation(k.color), k.saturation, 1e-12) << std::hex << k.color;
        EXPECT_NEAR(readColorValue(k.color), k.value, 1e-12) << std::hex << k.color;
    }
    EXPECT_DOUBLE_EQ(readColorCyan(0x00FF80), 1);
    EXPECT_DOUBLE_EQ(readColorMagenta(0x00FF80), 0);
    // Yellow is the complement of blue: 1 - 128 / 255.
    EXPECT_DOUBLE_EQ(readColorYellow(0x00FF80), 127 / 255.0);
}

RuntimeObject* NewRandom()
{
    return CreateInstance(RandomClass());
}

TEST(RandomTest, SequencesOfSeedsZeroAndOne)
{
    HeldObject r(NewRandom());
    // The expected draws are eight-digit decimals, and EXPECT_DOUBLE_EQ allows a difference of
    // just four units in the last place, so a change in how a draw is scaled would fail here.
    const struct {
        double seed;
        double numbers[3];
    } cases[] = {
        {0, {0.80711944, 0.65977969, 0.44759495}},
        {1, {0.85266026, 0.64047552, 0.82970399}},
    };
    for (const auto& k : cases) {
        // The setter and the generic getter are given the same second argument, and the getter
        // must return the seed unchanged.
        RandomSeedSetter(r, 248, k.seed);
        // Looks inside the object before the first draw, while its state is still what seeding
        // left.
        const RandomObject* obj = reinterpret_cast<RandomObject*>(r.object);
        EXPECT_EQ(doubleGetter(r, 248), k.seed);
        EXPECT_EQ(obj->index, 55);
        EXPECT_EQ(obj->table[0], (uint32_t)k.seed);
        // Both rows fit table[0] * 31415821 + 1: seed 0 gives 1 and seed 1 gives 31415822.
        EXPECT_EQ(obj->table[1], k.seed == 0 ? 1u : 31415822u) << "the table from the seed";
        for (double expected : k.numbers) EXPECT_DOUBLE_EQ(RandomNumber(r), expected) << "seed " << k.seed;
    }
}

TEST(RandomTest, SameSeedSameSequence)
{
    HeldObject a(NewRandom()), b(NewRandom());
    RandomSeedSetter(a, 248, 4242);
    RandomSeedSetter(b, 248, 4242);
    for (int i = 0; i < 200; ++i) {
        const double x = RandomNumber(a);
        ASSERT_DOUBLE_EQ(x, RandomNumber(b)) << i;
        ASSERT_TRUE(x >= 0 && x < 1) << i;
    }
    // Seeding again rewinds both sequences. a then shows what the first draw should be, and b must
    // still give it after RandomizeSeed, which replaces the stored Seed but leaves the table as it
    // was.
    RandomSeedSetter(a, 248, 4242);
    RandomSeedSetter(b, 248, 4242);
    const double first = RandomNumber(a);
    RandomizeSeed(b);
    EXPECT_NE(doubleGetter(b, 248), 4242.0) << "RandomizeSeed changes the Seed";
    EXPECT_DOUBLE_EQ(RandomNumber(b), first) << "but not the next Number";
}

TEST(RandomTest, RangesAndLargeSeeds)
{
    HeldObject a(NewRandom()), b(NewRandom());
    RandomSeedSetter(a, 248, 7);
    RandomSeedSetter(b, 248, 7);
    for (int i = 0; i < 100; ++i) {
        const double x = RandomNumber(a);
        // Each ranged call must use up exactly one draw, or the two objects fall out of step and
        // later rounds fail. A draw of 0.65977969 gives 6.
        ASSERT_EQ(RandomNumberLessThan(b, 10), (int32_t)(x * 10));
    }
    for (int i = 0; i < 100; ++i) {
        const double x = RandomNumber(a);
        const int32_t n = RandomNumberInRangeMinMax(b, -3, 3);
        // The 7 is the number of values from -3 to 3. The cast truncates towards zero: a draw of
        // 0.4 gives -0.2 and so 0, where rounding down would give -1.
        ASSERT_EQ(n, (int32_t)(x * 7 - 3));
        ASSERT_TRUE(n >= -3 && n <= 3);
    }
    // A seed of ten digits starts the table unreduced; the sequence stays
    // below 1.
    RandomSeedSetter(a, 248, 4294967295.0);
    // This is the largest value a 32-bit table entry can hold.
    EXPECT_EQ(reinterpret_cast<RandomObject*>(a.object)->table[0], 4294967295u);
    for (int i = 0; i < 200; ++i) ASSERT_LT(RandomNumber(a), 1.0);
    RandomSeedSetter(a, 248, 1e300);
    EXPECT_EQ(reinterpret_cast<RandomObject*>(a.object)->table[0], 0u) << "beyond 64 bits";
}

TEST(BitwiseTest, Operations)
{
    // The third argument is the width of the field that shifts; bits above it stay put. For &h1234
    // shifted right by 4 in 8 bits, 34 becomes 03 and 12 is kept, giving &h1203. Right shifts
    // bring in zeros, so -1 becomes 7FFFFFFF. Counts below 0 or from 32 up give 0 and need their
    // own handling, since the C++ shift operators are undefined for them. In the row with 31 bits,
    // the top bit survives from the input.
    const struct {
        const char* what;
        // Expected values with the top bit set are cast because such hexadecimal literals are
        // unsigned, and braces do not allow the narrowing.
        int32_t result, expected;
    } cases[] = {
        {"And", RuntimeBitwiseAnd(0x0FF0, 0x3C3C), 0x0C30},
        {"Or", RuntimeBitwiseOr(0x0FF0, 0x3C3C), 0x3FFC},
        {"Xor", RuntimeBitwiseXor(0x0FF0, 0x3C3C), 0x33CC},
        {"OnesComplement", RuntimeOnesCompliment(0x0F), (int32_t)0xFFFFFFF0},
        {"ShiftLeft(&hFF, 4, 8)", RuntimeBitwiseShiftLeft(0xFF, 4, 8), 0xF0},
        {"ShiftRight(&h1234, 4, 8)", RuntimeBitwiseShiftRight(0x1234, 4, 8), 0x1203},
        {"ShiftLeft(1, 32)", RuntimeBitwiseShiftLeft(1, 32, 32), 0},
        {"ShiftLeft(1, -1)", RuntimeBitwiseShiftLeft(1, -1, 32), 0},
        {"ShiftRight(-1, 40)", RuntimeBitwiseShiftRight(-1, 40, 32), 0},
        {"numBits 0", RuntimeBitwiseShiftLeft(0x1234, 4, 0), 0x1234},
        {"ShiftRight(-1, 1)", RuntimeBitwiseShiftRight(-1, 1, 32), 0x7FFFFFFF},
        {"ShiftLeft(-1, 31)", RuntimeBitwiseShiftLeft(-1, 31, 32), (int32_t)0x80000000},
        {"ShiftLeft(1, 31)", RuntimeBitwiseShiftLeft(1, 31, 32), (int32_t)0x80000000},
        {"ShiftRight(&h80000000, 31)", RuntimeBitwiseShiftRight((int32_t)0x80000000, 31, 32), 1},
        {"numBits 31", RuntimeBitwiseShiftLeft(-1, 1, 31), (int32_t)0xFFFFFFFE},
        {"negative numBits is the whole word", RuntimeBitwiseShiftLeft(0x40000001, 1, -1), (int32_t)0x80000002},
        {"bits pushed out of the field drop", RuntimeBitwiseShiftLeft(0xF0F, 4, 8), 0xFF0},
        {"shift 0", RuntimeBitwiseShiftRight(0xABC, 0, 4), 0xABC},
    };
    for (const auto& k : cases) EXPECT_EQ(k.result, k.expected) << k.what;
}

}  // namespace
