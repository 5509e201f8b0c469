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

template <class Checks>
[[noreturn]] void RunChecksInChild(Checks checks)
{
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        checks();
    }
    for (int i = 0; i < failures.size(); ++i) {
        const ::testing::TestPartResult& r = failures.GetTestPartResult(i);
        fprintf(stderr, "%s:%d: %s\n", r.file_name(), r.line_number(), r.summary());
    }
    exit(failures.size() ? 2 : 0);
}
