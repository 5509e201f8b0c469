// For a test about what a process does once (start-up's registrations), or
// that needs a process table as start-up leaves it (the class registry, the
// entry table, the resource table, the descriptions RebuildAllVTables
// renumbers: tables whose entries are never removed): its checks run in a
// new process started from the test binary for this test alone, so the test
// passes whatever ran before it in this process and leaves nothing behind.
// The child's failures are shown by the test.
//
// The test's suite name ends in DeathTest, so that the test main starts the
// new process the way this machine starts 32-bit programs (see TestMain.cpp).
#pragma once

#include "support/ChildChecks.h"

#include <gtest/gtest.h>

#include <string>

template <class Checks>
void RunInFreshProcess(Checks checks)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunChecksInChild(checks), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
