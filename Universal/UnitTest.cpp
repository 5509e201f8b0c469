/*
 * Links test objects through their own mNext, so registering allocates nothing; cTests is
 * constant-initialized before constructors run, so static tests in other files can register in
 * whatever order.
 */
#include "Universal/UnitTest.h"

#include <stdio.h>

UnitTest* UnitTest::cTests = nullptr;

static TestCaseItself sTestCaseItself;

void UnitTest::RegisterTestCase(UnitTest* test)
{
    test->mNext = cTests;
    cTests = test;
}

void UnitTest::RunAllTests()
{
    for (UnitTest* test = cTests; test; test = test->mNext) {
        test->SetUp();
        test->Run();
        test->TearDown();
    }
}

void UnitTest::DeleteAllTests() { cTests = nullptr; }

void UnitTest::_Error(const char* message, const char* file, long line)
{
    fprintf(stderr, "%s at %s:%ld\n", message, file, line);
}
