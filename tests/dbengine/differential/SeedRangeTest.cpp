// The seeds a comparison runs, from its environment variable: one seed or
// a range, and anything else refused rather than read as other seeds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/SeedRange.h"

namespace {

// Each row sets or unsets the variable, then reads it with 4 to 9 as the fallback range.
TEST(SeedRange, OneSeedOrARangeIsReadAndAnythingElseRefused)
{
    const char kVariable[] = "QZ_SEED_RANGE_TEST";
    const struct {
        const char* value;  // null: unset
        bool read;
        // Compared only when `read` is true; the zeros in refused rows are fillers.
        unsigned first, last;
    } cases[] = {
        {nullptr, true, 4, 9},  // the test's own
        {"", true, 4, 9},
        {"12", true, 12, 12},
        {"3-7", true, 3, 7},
        {"0", true, 0, 0},
        {"5-5", true, 5, 5},
        {"4294967295", true, 4294967295u, 4294967295u},
        {"1..50", false, 0, 0},
        {"abc", false, 0, 0},
        {"7-3", false, 0, 0},
        {"4294967296", false, 0, 0},
        {"-5", false, 0, 0},
        {"5-", false, 0, 0},
        {"3-7-9", false, 0, 0},
        {" 5", false, 0, 0},
        {"5 ", false, 0, 0},
        {"+5", false, 0, 0},
        {"0x10", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // Null removes the variable, while "" sets it to nothing. The overwrite flag matters:
        // without it the "" of the second row would stay for every later one.
        if (c.value)
            setenv(kVariable, c.value, 1);
        else
            unsetenv(kVariable);
        // Starts unlike the fallback, so a fallback that is never stored fails the check.
        SeedRange seeds = {0, 0};
        std::string problem;
        const bool read = SeedsFromEnvironment(kVariable, {4, 9}, &seeds, &problem);
        EXPECT_EQ(c.read, read);
        if (read) {
            EXPECT_EQ(c.first, seeds.first);
            EXPECT_EQ(c.last, seeds.last);
        } else {
            // A refusal has to quote the setting, as in QZ_SEED_RANGE_TEST=7-3.
            EXPECT_NE(std::string::npos, problem.find(std::string(kVariable) + "=" + c.value)) << problem;
        }
    }
    // The environment is process-wide, so the last row's 0x10 would otherwise outlive this test.
    unsetenv(kVariable);
}

}  // namespace
