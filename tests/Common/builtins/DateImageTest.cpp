// Dates from compiled code: an image appended to apphost uses the Date
// class in zones with and without daylight saving; the wall-clock values
// it prints are the same in each.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

TEST(DateImageTest, DateClassFromCompiledCodeInEveryZone)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const std::vector<std::string> expected = {
        "sql 2024-03-10 02:30:00",
        "long Sunday, March 10, 2024",
        "time 02:30:00 AM",
        "seconds 3792882600 weekday 1 yearday 70 week 11",
        "later 1 earlier -1",
        "difference 19958400",
        "before the origin 1903-12-31 23:59:59",
        "parse unreadable 0 nil 1",
        "parse 1",
        "parsed 2024-03-07 00:00:00",
    };
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3", "IST-5:30"}) {
        ScratchFolder folder;
        setenv("TZ", zone, 1);  // the child inherits it
        const ProgramResult result = RunProgram(DATE_IMAGE, DATE_IMAGE, {}, folder.path());
        unsetenv("TZ");
        ASSERT_TRUE(result.exited) << result.err;
        EXPECT_EQ(result.status, 0) << zone << result.err;
        EXPECT_EQ(SplitLines(result.out), expected) << zone << "\n" << result.err;
    }
}

}  // namespace
