// The built-ins from compiled code: each test image (images/*.c) binds the
// entry names of its classes and functions and checks every result itself;
// its host prints a note per part, the checks that fail, every alert and
// every exception that no handler takes, and "done".
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

struct BuiltinImage {
    const char* name;
    const char* image;
    bool needsDisplay;  // appended to apphost rather than to the object host
    std::vector<std::string> lines;
};

const BuiltinImage kImages[] = {
    // Strings on their literals in each encoding.
    {"Strings", STRINGS_IMAGE, false,
     {"note: extraction", "note: case and search", "note: replace and fields", "done"}},
    // Arrays of every element type in one and two dimensions, through their
    // slot offsets.
    {"Arrays", ARRAYS_IMAGE, false,
     {"note: integers", "note: out of bounds", "unhandled: OutOfBoundsException", "unhandled: OutOfBoundsException",
      "note: singles", "note: doubles in two dimensions", "note: out of bounds in two dimensions",
      "unhandled: OutOfBoundsException", "unhandled: OutOfBoundsException", "note: strings",
      "note: objects and a cast view", "note: storing an object of another class", "unhandled: IllegalCastException",
      "unhandled: IllegalCastException", "done"}},
    // The Dictionary, its class lookup and the value by position.
    {"Dictionary", DICTIONARY_IMAGE, false,
     {"note: integer and text keys", "note: removing", "note: a missing key and positions outside",
      "unhandled: KeyNotFoundException", "unhandled: KeyNotFoundException", "unhandled: OutOfBoundsException",
      "unhandled: OutOfBoundsException", "note: fixed bins", "done"}},
    // The Collection and its class lookups.
    {"Collection", COLLECTION_IMAGE, false,
     {"note: a new collection", "unhandled: OutOfBoundsException", "note: keys", "note: positions",
      "unhandled: OutOfBoundsException", "unhandled: OutOfBoundsException", "unhandled: OutOfBoundsException",
      "done"}},
    {"MemoryBlock", MEMORYBLOCK_IMAGE, false,
     {"note: byte orders", "note: outside the block", "unhandled: OutOfBoundsException",
      "unhandled: OutOfBoundsException", "note: a Ptr", "unhandled: NilObjectException",
      "unhandled: NilObjectException", "note: sizes, comparison and slices",
      "unhandled: OutOfBoundsException", "unhandled: UnsupportedFormatException", "done"}},
    // Colours, Random (by class name, with the generic Double getter of its
    // Seed) and Bitwise.
    {"ColorRandomBitwise", COLORS_IMAGE, false, {"note: colours", "note: random", "note: bitwise", "done"}},
    // The Encodings module's properties through its class's property table,
    // and the encoding entry points.
    {"Encodings", ENCODINGS_IMAGE, false,
     {"note: the Encodings module", "note: names and characters", "note: converters and string encodings",
      "note: guessing", "done"}},
    // Variants, the Variant class's operators, Val, Str, Trim and the
    // EndOfLine functions: it prints what they answer.
    {"Variant", VARIANT_IMAGE, true,
     {"types 0 2 5 8 11 16", "null 1 0 numeric 1 0", "twelve as integer 12, TRUE as boolean 1", "color &h0000FF",
      "half 5.0e-01", "cstr 0.5", "sum type 5 value 1.50", "joined 1a", "product type 5",
      "equal 1 compare 1 hash 65537 2081", "val 255 str 63.75 trim [x y]", "line endings 2 10, replaced 10 bytes"}},
};

class BuiltinImageTest : public ::testing::TestWithParam<BuiltinImage> {};

TEST_P(BuiltinImageTest, FromCompiledCode)
{
    const BuiltinImage& image = GetParam();
    if (image.needsDisplay && !getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const ProgramResult result = RunProgram(image.image, image.image, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(image.lines, SplitLines(result.out)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Builtins, BuiltinImageTest, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<BuiltinImage>& info) { return std::string(info.param.name); });

}  // namespace
