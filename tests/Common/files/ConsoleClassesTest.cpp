// The console application classes as this windowed runtime answers them:
// registered with their members, printing and reading nothing.
#include "Common/files/ConsoleApplication.h"
#include "Common/files/FileClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/AlertRecorder.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

extern "C" {
// The functions are declared here by hand with C linkage, so a signature that drifts from the
// runtime's definition still links. Keep both in step.
int32_t DaemonizeApp(RuntimeObject*);
void RuntimeConsolePrint(stringStorage*);
stringStorage* RuntimeConsoleInput();
RuntimeObject* RuntimeGetStdIn();
RuntimeObject* RuntimeGetStdOut();
RuntimeObject* RuntimeGetStdErr();
stringStorage* RuntimeStdInputReadLine(RuntimeObject*);
int32_t RuntimeStdInputEof(RuntimeObject*);
void RuntimeStdOutputStreamWriteLine(RuntimeObject*, stringStorage*);
int32_t RuntimeStdOutputError(RuntimeObject*);
}

namespace {

// Walks the definition's method list through Next() and puts a space after each name, so a
// non-empty result ends in a space and so do the expected texts. The comparison covers the order
// of the list as well as its names.
std::string MethodNames(ObjectDefinition* definition)
{
    std::string names;
    for (ObjectMethod* m = definition->methods; m; m = m->Next()) names += std::string(m->name.CString()) + " ";
    return names;
}

TEST(ConsoleClasses, MembersAreRegisteredAndAnswerAsAWindowedRuntime)
{
    EXPECT_EQ(MethodNames(ConsoleApplicationClass()), "DoEvents Daemonize ");
    EXPECT_EQ(MethodNames(StdInputStreamClass()), "ReadLine Read EOF ReadError Operator_Convert ");
    EXPECT_EQ(MethodNames(StdOutputStreamClass()), "WriteLine Write Flush WriteError Operator_Convert ");
    EXPECT_EQ(ServiceApplicationClass()->super, ConsoleApplicationClass());

    EXPECT_EQ(RuntimeConsoleInput(), nullptr) << "Input answers the empty string at once";
    EXPECT_EQ(RuntimeGetStdIn(), nullptr);
    EXPECT_EQ(RuntimeGetStdOut(), nullptr);
    EXPECT_EQ(RuntimeGetStdErr(), nullptr);
    const string greeting("Hello");
    // Print returns nothing to compare, so here it is enough that the call comes back. What
    // reaches the output is checked by the test that runs the console image.
    RuntimeConsolePrint(greeting.GetStringStorage());

    HeldObject input(CreateInstance(StdInputStreamClass()));
    HeldObject output(CreateInstance(StdOutputStreamClass()));
    ASSERT_NE(input.object, nullptr);
    ASSERT_NE(output.object, nullptr);
    EXPECT_EQ(RuntimeStdInputReadLine(input), nullptr);
    EXPECT_EQ(RuntimeStdInputEof(input), 0);
    RuntimeStdOutputStreamWriteLine(output, greeting.GetStringStorage());
    EXPECT_EQ(RuntimeStdOutputError(output), 0);
}

TEST(ConsoleClasses, TheLastConstructedApplicationIsTheConsoleApplication)
{
    // CreateInstance alone makes the object the console application, with no separate call to
    // register it.
    RuntimeObject* first = CreateInstance(ConsoleApplicationClass());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetConsoleApplicationObject(), first);
    EXPECT_EQ(DaemonizeApp(first), 1);
    RuntimeLockObject(first);  // the test's own, beside the registration's
    // The count is taken after the lock and before the second application exists, so the drop by
    // one below can only come from the registration changing hands. Without the lock, the test
    // would have one reference less to stand on.
    const int32_t held = first->refCount;

    RuntimeObject* service = CreateInstance(ServiceApplicationClass());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(GetConsoleApplicationObject(), service);
    EXPECT_EQ(first->refCount, held - 1) << "the registration's reference is released";

    // Two releases for first: one for the reference from CreateInstance, one for the lock above.
    // The service gets one, and its registration is given up by the call that follows.
    RuntimeUnlockObject(first);
    RuntimeUnlockObject(first);
    RuntimeUnlockObject(service);
    // Clears the process-wide registration, so that later tests do not find this test's service.
    SetConsoleApplicationObject(nullptr);
}

TEST(ConsoleClasses, ANilObjectIsReportedByTheConstructHook)
{
    AlertRecorder alerts;
    // The hook is called directly because CreateInstance would hand it an object, not nil.
    ConsoleApplicationClass()->constructor(nullptr);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].file, "Common/ConsoleApplication");
    EXPECT_EQ(alerts.alerts()[0].condition, "obj");
}

TEST(ConsoleClasses, AConsoleApplicationImageRunsAndPrintsNothing)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const ProgramResult result = RunProgram(CONSOLE_IMAGE, CONSOLE_IMAGE, {}, folder.path(), "/dev/null");
    // Both streams go into one text that is added to each failure, since the child's output is
    // otherwise lost with the scratch folder.
    const std::string transcript = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.started) << transcript;
    EXPECT_TRUE(result.exited) << transcript;
    EXPECT_EQ(result.status, 0) << transcript;
    // Neither the Run handler nor Print nor WriteLine wrote anything.
    EXPECT_EQ(SplitLines(result.out), (std::vector<std::string>{"input: nil", "stdin: nil, stdout: nil, stderr: nil",
                                                               "daemonize: 1", "eof: 0", "service daemonize: 1",
                                                               "done"}))
        << transcript;
    // Only the absence of the greeting is asked for, so other text on the error stream does not
    // fail the test.
    EXPECT_EQ(result.err.find("Hello"), std::string::npos) << transcript;
}

}  // namespace
