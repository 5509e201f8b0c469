// Checks that run in a child process of their own (for GUI cases, which
// start GTK once and group many cases in one process): failures are
// collected in the child and written to standard error, where the parent's
// death-test assertion shows them, and the child exits with status 2 when
// any failed, 0 otherwise.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

// Runs the checks with their failures caught rather than reported, and
// gives them as lines "FILE:LINE: SUMMARY"; empty when none failed.
template <class Checks>
std::string CheckFailures(Checks checks)
{
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        checks();
    }
    std::string lines;
    for (int i = 0; i < failures.size(); ++i) {
        const ::testing::TestPartResult& r = failures.GetTestPartResult(i);
        lines += std::string(r.file_name() ? r.file_name() : "?") + ":" + std::to_string(r.line_number()) + ": " +
                 r.summary() + "\n";
    }
    return lines;
}

template <class Checks>
[[noreturn]] void RunChecksInChild(Checks checks)
{
    const std::string failed = CheckFailures(checks);
    fputs(failed.c_str(), stderr);
    exit(failed.empty() ? 0 : 2);
}
