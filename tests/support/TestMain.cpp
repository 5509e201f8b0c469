// Main of every test binary: alerts go to the recorder (see AlertRecorder.h)
// and death tests that re-execute the binary start it the way this machine
// starts 32-bit programs (see Run32.h). Test binaries of the runtime also
// hold a connection to the display (HeldDisplay.cpp).
#include "support/AlertRecorder.h"
#include "support/Run32.h"

#include <gtest/gtest.h>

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

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeathTestLauncher);
    InstallAlertSeam();
    return RUN_ALL_TESTS();
}
