// The runtime's small services end to end: an application image (images/
// services_image.c) calls them through the runtime executable and prints
// what it gets; the object report it writes is read back here.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <regex>

namespace {

TEST(RuntimeServicesImage, ServicesAnswerCompiledCodeAndTheReportListsTheLiveObjects)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const ProgramResult result = RunProgram(SERVICES_IMAGE, SERVICES_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    std::vector<std::string> lines = SplitLines(result.out);

    // The object count printed before the report is the one it must hold.
    std::string reported;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (it->rfind("objects before the report ", 0) == 0) {
            reported = it->substr(26);
            *it = "objects before the report N";
        }
    }
    EXPECT_EQ((std::vector<std::string>{
                  "app object 1, one more reference 1",
                  "Hex(-1) [FFFFFFFF]",
                  "Hex(48879) [BEEF]",
                  "Oct(8) [10]",
                  "Oct(-1) [37777777777]",
                  "Bin(0) [0]",
                  "Bin(5) [101]",
                  "short 0x18000 -32768, 0x7fff 32767, 0x1ffff -1",
                  "pstring 3 red, cstring red, empty cstring [] pstring 0",
                  "ostype 54455854 61622020 3f3f3f3f",
                  "int array ubound 3: 0 7 -3",
                  "string element [red]",
                  "object element is the gadget 1, references 3",
                  "ticks go on 1",
                  "fonts: more than System 1, last named 1",
                  "font 0 [System]",
                  "font past the end []",
                  "font -1 []",
                  "highlight top byte 0",
                  "context click 0, cancelled 0",
                  "apple events 1 1 1, window pointer 1",
                  "one runtime object 1, references 2",
                  "count grows by 1, memory grows 1",
                  "object 0 [ServicesGadget]",
                  "object -5 [ServicesGadget]",
                  "object 0 references 2, id 1, same id twice 1",
                  "past the end: class nil 1, id 0, references 0",
                  "objects before the report N",
                  "count drops by 1 when the gadget goes",
                  "a new runtime object, references 1, the same count 1",
                  "done",
              }),
              lines)
        << result.err;

    // Memory in use, the object count, then one class name per object,
    // newest first, without the Runtime object itself.
    std::ifstream file(folder.path() + "/objects.txt");
    std::vector<std::string> report;
    for (std::string line; std::getline(file, line);) report.push_back(line);
    ASSERT_GE(report.size(), 3u);
    EXPECT_TRUE(std::regex_match(report[0], std::regex("[1-9][0-9]* used in heap1"))) << report[0];
    EXPECT_EQ(reported + " objects", report[1]);
    EXPECT_EQ(std::to_string(report.size() - 2), reported);
    EXPECT_EQ("ServicesGadget", report[2]);
    EXPECT_NE(report.end(), std::find(report.begin() + 2, report.end(), "ServicesApp"));
    EXPECT_EQ(report.end(), std::find(report.begin() + 2, report.end(), "Runtime"));
}

}  // namespace
