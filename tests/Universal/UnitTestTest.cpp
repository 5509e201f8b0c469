/*
 * Checks the static list of registered cases by running small cases that append a step letter and
 * their name to a shared log, then comparing the log with the expected order. The fixture takes
 * the current list head away before each of its tests and puts it back after, so the start-up test
 * still finds the runtime's own case.
 */
#include "Universal/UnitTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gLog;

class LoggingTest : public UnitTest {
public:
    explicit LoggingTest(char name) : mName(name) {}
    void SetUp() override { gLog += std::string("s") + mName; }
    void Run() override { gLog += std::string("r") + mName; }
    void TearDown() override { gLog += std::string("t") + mName; }

private:
    char mName;
};

// Each case works on an empty list and puts the runtime's own case back.
class UnitTestRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSaved = UnitTest::cTests;
        // This must only forget the cases without freeing them, since the saved head is put back
        // later and the tests register objects on the stack.
        UnitTest::DeleteAllTests();
        gLog.clear();
    }
    void TearDown() override { UnitTest::cTests = mSaved; }
    UnitTest* mSaved = nullptr;
};

TEST_F(UnitTestRegistry, RunsNewestFirstWithSetUpAndTearDown)
{
    LoggingTest a('A'), b('B');
    UnitTest::RegisterTestCase(&a);
    UnitTest::RegisterTestCase(&b);
    UnitTest::RunAllTests();
    // B was registered last, so its three steps all finish before A's set-up starts.
    EXPECT_EQ(gLog, "sBrBtBsArAtA");
}

TEST_F(UnitTestRegistry, EmptyListRunsNothingAndDeleteForgets)
{
    UnitTest::RunAllTests();
    EXPECT_EQ(gLog, "");
    LoggingTest a('A');
    UnitTest::RegisterTestCase(&a);
    UnitTest::DeleteAllTests();
    EXPECT_EQ(UnitTest::cTests, nullptr);
    UnitTest::RunAllTests();
    EXPECT_EQ(gLog, "");
}

// The list holds one case of the runtime's own, registered at start-up.
TEST(UnitTestStartup, RuntimeRegistersItsOwnCase)
{
    int own = 0;
    for (UnitTest* test = UnitTest::cTests; test; test = test->Next())
        if (dynamic_cast<TestCaseItself*>(test)) ++own;
    EXPECT_EQ(own, 1);
}

TEST(UnitTestError, WritesOneLine)
{
    ::testing::internal::CaptureStderr();
    UnitTest::_Error("x failed", "t", 12);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "x failed at t:12\n");
}

}  // namespace
