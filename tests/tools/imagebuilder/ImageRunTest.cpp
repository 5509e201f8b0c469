// A built image, loaded and bound by the test's decoder with test functions
// in place of the runtime's entry points, runs: its chains, code, data and
// string-record fix-ups are right before the real loader exists.

#include "tools/imagebuilder/ImageDecoder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imagetest;

namespace {

std::vector<int> gReports;
std::vector<std::pair<std::string, uint32_t>> gStrings;
int gLengthCalls;

int TestAdd(int a, int b) { return a + b; }

void TestReport(int value) { gReports.push_back(value); }

// Receives a string record; its buffer must point right behind it.
void TestReportString(const uint8_t* record) {
  uint32_t buffer, length, encoding;
  std::memcpy(&buffer, record + 4, 4);
  std::memcpy(&length, record + 12, 4);
  std::memcpy(&encoding, record + 16, 4);
  EXPECT_EQ(buffer, uint32_t(reinterpret_cast<uintptr_t>(record)) + 20);
  gStrings.emplace_back(std::string(reinterpret_cast<const char*>(record) + 21, length), encoding);
}

size_t FakeLength(const char* text) {
  ++gLengthCalls;
  return std::strlen(text);
}

TEST(ImageBuilderRun, BoundImageRunsThroughEveryKindOfRecord) {
  gReports.clear();
  gStrings.clear();
  gLengthCalls = 0;
  const AppendedImage image = DecodeAppended(ReadFileBytes(IB_C_IMAGE));
  ASSERT_TRUE(image.ok);
  const std::map<std::string, LoadedImage::Address> entryPoints = {
      {"TestAdd", reinterpret_cast<const void*>(&TestAdd)},
      {"TestReport", reinterpret_cast<const void*>(&TestReport)},
      {"TestReportString", reinterpret_cast<const void*>(&TestReportString)},
      {"NotExported", nullptr},  // an empty chain: nothing is patched
  };
  const std::map<std::pair<std::string, std::string>, LoadedImage::Address> libraryFunctions = {
      {{"libc.so.6", "strlen"}, reinterpret_cast<const void*>(&FakeLength)},
      {{"libmissing", "Gone"}, nullptr},
  };
  LoadedImage loaded(image.sections, entryPoints, libraryFunctions);
  ASSERT_TRUE(loaded.ok()) << loaded.failure();

  loaded.CallEntry();

  // 40 through the table of code addresses (+1, +10), imports called
  // directly and from the other object, shared data, zero-filled data, the
  // library function on a literal in read-only data.
  EXPECT_EQ(gReports, (std::vector<int>{41, 50, 5, 42, 8, 1, 4}));
  EXPECT_EQ(gLengthCalls, 1);
  std::string digits;
  for (int i = 0; i < 30; ++i) digits += "0123456789";
  const std::vector<std::pair<std::string, uint32_t>> strings = {
      {"Hello", 0x600}, {"Gr\xc3\xbc\xc3\x9f" "e", 0x08000100}, {digits, 0x600}};
  EXPECT_EQ(gStrings, strings);
}

}  // namespace
