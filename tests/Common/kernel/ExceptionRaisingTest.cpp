// Raising, the hooks and the raisers, called the way compiled code and the
// runtime call them. No compiled code is on the stack here, so every raise
// ends in the unhandled-exception hook. (Handlers: ExceptionImageTest.)
#include "Common/kernel/ExceptionRaising.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/QZString.h"
#include "support/AddressSpaceExhaustion.h"
#include "support/AlertRecorder.h"

namespace {

// Drives the raise functions directly and checks what reaches two recording hooks. The fixture
// installs Monitor and Unhandled, which both append to gEvents, so one vector comparison checks
// the calls, their order and the exception's contents. Each raise returns to the test, which can
// then look at reference counts and alerts. TearDown compares the number of live objects with the
// count from SetUp, so a test has to release the exceptions it creates itself. Alerts are matched
// by this file name, a line and a condition text.
const char kFile[] = "../Common/Object Model/RuntimeExceptionFoundation";

std::vector<std::string> gEvents;
// Filled in by Unhandled; SetUp stores -1, which is no real count, so a hook that never ran cannot
// pass for one that saw a reference.
int gReferencesSeen;

// Joins class name, error number and message with bars: number 1 and a message give
// "OLEException|1|No automation server present", while an exception with nothing set ends in
// "|0|".
std::string Describe(RuntimeObject* exception)
{
    const RuntimeExceptionObject* fields = reinterpret_cast<const RuntimeExceptionObject*>(exception);
    return std::string(stringStorage::CString(exception->objectClass->name)) + "|" +
           std::to_string(fields->errorNumber) + "|" + stringStorage::CString(fields->message);
}

void Monitor(RuntimeObject* exception)
{
    gEvents.push_back("monitor " + Describe(exception));
}

void Unhandled(RuntimeObject* exception)
{
    gEvents.push_back("unhandled " + Describe(exception));
    // The count has to be copied while the hook runs, because a raiser drops its reference after
    // the raise and the exception may then be gone.
    gReferencesSeen = exception->refCount;
}

class ExceptionRaisingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These class functions run before each test, so the test that sets the classes to null
        // starts with classes that already exist.
        NilObjectExceptionClass();
        IllegalCastExceptionClass();
        OutOfBoundsExceptionClass();
        gEvents.clear();
        gReferencesSeen = -1;
        SetExceptionMonitor(Monitor);
        SetUnhandledExceptionHook(Unhandled);
        // Taken last, so that whatever the lines above allocate belongs to the baseline.
        mLiveBefore = CountAllocatedObjects();
    }
    void TearDown() override
    {
        // The hooks are global to the process and would otherwise stay installed for later tests.
        SetExceptionMonitor(nullptr);
        SetUnhandledExceptionHook(nullptr);
        EXPECT_EQ(mLiveBefore, CountAllocatedObjects()) << "an exception was not released";
    }

    long mLiveBefore = 0;
};

TEST_F(ExceptionRaisingTest, RaiseCallsTheMonitorThenTheUnhandledHookAndReturns)
{
    RuntimeObject* exception = CreateInstance(KeyNotFoundExceptionClass());
    // Offset 24 is the error number: the 12 stored here comes back as the middle part of the event
    // text.
    intSetter(exception, 24, 12);
    RuntimeRaiseException(exception);
    EXPECT_EQ((std::vector<std::string>{"monitor KeyNotFoundException|12|", "unhandled KeyNotFoundException|12|"}),
              gEvents);
    EXPECT_EQ(1, exception->refCount);  // the raise takes no reference

    gEvents.clear();
    // Raising again skips the monitor, so only the unhandled event is expected.
    RuntimeReraiseException(exception);
    EXPECT_EQ((std::vector<std::string>{"unhandled KeyNotFoundException|12|"}), gEvents);
    // The test created the exception and still owns its one reference; without this release
    // TearDown would count one object too many.
    RuntimeUnlockObject(exception);
}

TEST_F(ExceptionRaisingTest, NilIsNeitherRaisedNorHandedToTheHooks)
{
    AlertRecorder alerts;
    RuntimeRaiseException(nullptr);
    RuntimeReraiseException(nullptr);
    RuntimeUnhandledException(nullptr);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(0u, alerts.count());
}

TEST_F(ExceptionRaisingTest, WithoutAnUnhandledHookTheAlertReportsIt)
{
    SetUnhandledExceptionHook(nullptr);
    AlertRecorder alerts;
    // The monitor still runs first; the alert takes the place of the missing hook only.
    RaiseExceptionClass(EndExceptionClass());
    EXPECT_TRUE(alerts.firedOnce(kFile, 684, "0"));
    EXPECT_EQ((std::vector<std::string>{"monitor EndException|0|"}), gEvents);
}

TEST_F(ExceptionRaisingTest, RaisersCreateRaiseAndReleaseTheirException)
{
    // Both forms of argument are covered: the looked-up runtime class here, and the class
    // function's own result in the call for the stack overflow.
    RaiseExceptionClass(LookupObjectDefinition(TypeMismatchExceptionClass()));
    EXPECT_EQ(1, gReferencesSeen);  // the creator's, released after the raise
    RaiseExceptionClass(StackOverflowExceptionClass());
    RaiseNilObjectException();
    RaiseIllegalCastException();
    RaiseOutOfBoundsException();
    RuntimeNilObject();
    EXPECT_EQ((std::vector<std::string>{
                  "monitor typeMismatchException|0|", "unhandled typeMismatchException|0|",
                  "monitor stackOverflowException|0|", "unhandled stackOverflowException|0|",
                  "monitor NilObjectException|0|", "unhandled NilObjectException|0|",
                  "monitor IllegalCastException|0|", "unhandled IllegalCastException|0|",
                  "monitor OutOfBoundsException|0|", "unhandled OutOfBoundsException|0|",
                  "monitor NilObjectException|0|", "unhandled NilObjectException|0|",
              }),
              gEvents);
}

TEST_F(ExceptionRaisingTest, MessageAndNumberAreSetBeforeTheRaiseAndTheMessageIsReleasedWithIt)
{
    string message("No automation server present");
    stringStorage* storage = message.GetStringStorage();
    RaiseExceptionClassWMessage(OLEExceptionClass(), message, 1);
    EXPECT_EQ((std::vector<std::string>{"monitor OLEException|1|No automation server present",
                                        "unhandled OLEException|1|No automation server present"}),
              gEvents);
    // Only the local variable's reference is left, so the one held by the exception went away with
    // it.
    EXPECT_EQ(1, storage->refCount);
}

TEST_F(ExceptionRaisingTest, ANullClassIsReportedAndRaisesNilObjectExceptionInstead)
{
    AlertRecorder alerts;
    // The cast selects the overload that takes a runtime class.
    RaiseExceptionClass(static_cast<RuntimeClass*>(nullptr));
    EXPECT_TRUE(alerts.firedOnce(kFile, 623, "exclass"));
    EXPECT_EQ((std::vector<std::string>{"monitor NilObjectException|0|", "unhandled NilObjectException|0|"}),
              gEvents);
}

TEST_F(ExceptionRaisingTest, SettersReportANullClassAndTheRaiserGetsItsClassAgain)
{
    // Each row pairs a setter with the raiser that uses its class, and gives the line at which the
    // setter's alert is reported.
    const struct {
        void (*set)(RuntimeClass*);
        void (*raise)();
        const char* className;
        long line;
    } cases[] = {
        {SetNilObjectExceptionClass, RaiseNilObjectException, "NilObjectException", 104},
        {SetIllegalCastExceptionClass, RaiseIllegalCastException, "IllegalCastException", 119},
        {SetOutOfBoundsExceptionClass, RaiseOutOfBoundsException, "OutOfBoundsException", 134},
    };
    for (const auto& c : cases) {
        {
            // Each recorder lives for one block, so the setter's expected alert is not counted
            // against the raiser, which must cause none.
            AlertRecorder alerts;
            c.set(nullptr);
            EXPECT_TRUE(alerts.firedOnce(kFile, c.line, "exc")) << c.line;
        }
        // The class was built before: nothing sets it again but the raiser,
        // which finds it unset and gets it through its class function.
        {
            AlertRecorder alerts;
            c.raise();
            EXPECT_EQ(0u, alerts.count()) << c.line;
        }
        const std::string name = c.className;
        EXPECT_EQ((std::vector<std::string>{"monitor " + name + "|0|", "unhandled " + name + "|0|"}), gEvents)
            << c.line;
        // The comparison is with exactly two events, so those of this row must not carry over to
        // the next.
        gEvents.clear();
    }
}

TEST_F(ExceptionRaisingTest, NilObjectExceptionThatCannotBeCreatedEndsTheRaiseWithoutRecursion)
{
    // Memory runs out for a class this large.
    RuntimeClass* huge = RuntimeNewClass(LookupObjectDefinition(RuntimeExceptionClass()), 0, 0, 0, 0, 2);
    // 64 << 20 is 67108864 bytes per instance, while the other exception classes keep their small
    // size and can still be created.
    huge->instanceSize = 64 << 20;
    SetNilObjectExceptionClass(huge);
    {
        // Ends with the block, so the comparison and its strings below have memory again.
        AddressSpaceExhaustion exhaustion;
        RaiseNilObjectException();
        RaiseIllegalCastException();
    }
    // IllegalCastException was raised; the NilObjectException its creation
    // might have raised, and the one raised directly, could not be created.
    EXPECT_EQ((std::vector<std::string>{"monitor IllegalCastException|0|", "unhandled IllegalCastException|0|"}),
              gEvents);
    // The setter's class outlives the test; left in place, later raises of NilObjectException
    // would use the huge one.
    SetNilObjectExceptionClass(LookupObjectDefinition(NilObjectExceptionClass()));
}

}  // namespace
