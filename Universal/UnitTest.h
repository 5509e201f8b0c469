// A minimal registry of self-registering test cases shared by the runtime and
// the database plug-in (the plug-in's copy binds to the runtime's when it is
// loaded, so both register into one list). Nothing in the product runs them.
#pragma once

class UnitTest {
public:
    UnitTest() : mNext(nullptr) {}
    virtual void Run() = 0;
    virtual void SetUp() {}
    virtual void TearDown() {}

    static void RegisterTestCase(UnitTest* test);
    static void RunAllTests();
    // Forgets the registered tests without destroying them.
    static void DeleteAllTests();
    // One line on standard error: "<message> at <file>:<line>".
    static void _Error(const char* message, const char* file, long line);

    static UnitTest* cTests;  // most recently registered first
    // The test registered before this one, or nil: a driver walks the list.
    UnitTest* Next() const { return mNext; }

protected:
    ~UnitTest() = default;

private:
    UnitTest* mNext;
};

// The runtime's own (empty) test case, registered at start-up.
class TestCaseItself : public UnitTest {
public:
    TestCaseItself() { RegisterTestCase(this); }
    void Run() override {}
};
