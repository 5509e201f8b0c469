// Without the runtime (the engine's tools, the plug-in outside apphost) the
// failed-assertion alert has no dialog to show, display or not: its text goes
// to standard error and the program goes on, as after OK.
#include "Universal/FailedAssertion.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

namespace {

void FailACheck()
{
    gFailedAssertionSeam = nullptr;  // the product's alert from here on
    DisplayRuntimeError(-3, "../Common/dump", 99, "0", "overwrote start of block");
    fputs("went on\n", stderr);
    exit(0);
}

TEST(AlertWithoutRuntimeDeathTest, WritesItsTextToStandardErrorAndGoesOn)
{
    EXPECT_EXIT(FailACheck(), ::testing::ExitedWithCode(0),
                "^Failed Assertion: -3\nPress OK to Continue\nPress Cancel to Quit[.]\n\n"
                "Please report what caused this error\nalong with the information below[.]\n\n"
                "[.][.]/Common/dump: 99\nFailure Condition: 0\noverwrote start of block\nwent on\n$");
}

}  // namespace
