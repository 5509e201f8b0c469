// Main of every test binary: alerts go to the recorder (see AlertRecorder.h).
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    InstallAlertSeam();
    return RUN_ALL_TESTS();
}
