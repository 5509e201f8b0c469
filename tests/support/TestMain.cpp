// Main of every test binary: alerts go to the recorder (see AlertRecorder.h)
// and death tests that re-execute the binary start it the way this machine
// starts 32-bit programs (see Run32.h). Test binaries of the runtime also
// hold a connection to the display (HeldDisplay.cpp). A run whose filter
// selects no test fails: a misspelt suite name would otherwise pass.
#include "support/AlertRecorder.h"
#include "support/Run32.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

namespace {

class DeathTestLauncher : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        const char* suite = test.test_suite_name();
        const size_t length = strlen(suite);
        if (mRouted || length < 9 || strcmp(suite + length - 9, "DeathTest") != 0) return;
        mRouted = true;
        Route32BitDeathTestsThroughEmulator();
    }
    bool mRouted = false;
};

// A filter that selects none of the binary's tests ran nothing, which is no
// pass: say so and fail. A binary without tests has nothing to select.
int FailWhenNothingWasSelected()
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() > 0 || unit.total_test_count() == 0) return 0;
    fprintf(stderr, "The filter '%s' selects none of the %d tests of this binary.\n",
            GTEST_FLAG_GET(filter).c_str(), unit.total_test_count());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeathTestLauncher);
    InstallAlertSeam();
    const int status = RUN_ALL_TESTS();
    return status != 0 ? status : FailWhenNothingWasSelected();
}
