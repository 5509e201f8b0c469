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

#include <string>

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

// Whether a googletest pattern ('*' any text, '?' one character) matches
// the whole of name.
bool PatternMatches(const char* pattern, const char* name)
{
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*')
        return PatternMatches(pattern + 1, name) || (*name != '\0' && PatternMatches(pattern, name + 1));
    return *name != '\0' && (*pattern == '?' || *pattern == *name) &&
           PatternMatches(pattern + 1, name + 1);
}

bool AnyPatternMatches(const std::string& patterns, const std::string& name)
{
    size_t start = 0;
    for (;;) {
        const size_t end = patterns.find(':', start);
        const std::string pattern = patterns.substr(start, end == std::string::npos ? end : end - start);
        if (PatternMatches(pattern.c_str(), name.c_str())) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// Whether the filter selects a test, whichever shard runs it: googletest
// says only which tests this shard runs. A filter is "positive[-negative]",
// each part patterns joined by ':', an empty positive part meaning every
// test; disabled tests are selected only when asked for.
bool FilterSelects(const ::testing::TestInfo& test)
{
    const std::string filter = GTEST_FLAG_GET(filter);
    const size_t dash = filter.find('-');
    std::string positive = filter.substr(0, dash);
    if (positive.empty()) positive = "*";
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    const std::string suite = test.test_suite_name();
    const std::string name = suite + "." + test.name();
    const bool disabled = suite.compare(0, 9, "DISABLED_") == 0 ||
                          std::string(test.name()).compare(0, 9, "DISABLED_") == 0;
    return (!disabled || GTEST_FLAG_GET(also_run_disabled_tests)) && AnyPatternMatches(positive, name) &&
           !(dash != std::string::npos && AnyPatternMatches(negative, name));
}

// A filter that selects none of the binary's tests ran nothing, which is no
// pass: say so and fail. A binary without tests has nothing to select, and
// a shard that the sharding gave none of the selected tests (more shards
// than tests) has nothing to run.
int FailWhenNothingWasSelected()
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() > 0 || unit.total_test_count() == 0) return 0;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (test.is_in_another_shard() && FilterSelects(test)) return 0;
        }
    }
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
