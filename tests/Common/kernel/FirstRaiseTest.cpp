// Exceptions the runtime raises by itself reach the application even when
// the raise is its very first act: start-up only registers the exception
// classes, and nothing has looked one up yet. Each case runs in a fresh
// apphost process (images/first_raise_image.c), which makes the call inside
// a protected region and prints the class of what its handler caught; made
// with no handler anywhere, the same call brings up the fatal dialog (never
// a failed-assertion alert) and the application ends with status 1.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;       // the image's argument
    const char* className;  // what is raised
};

// One case per class the runtime raises by itself, and one per part of the
// runtime where the same class is raised a different way.
const Case kCases[] = {
    {"nil-object", "NilObjectException"},               // compiled code used nil
    {"ubound-of-nil", "NilObjectException"},            // a built-in function
    {"failed-cast", "IllegalCastException"},            // a cast to a class of its own
    {"array-index", "OutOfBoundsException"},            // an array's element
    {"array-too-large", "OutOfMemoryException"},        // a new array
    {"object-as-integer", "typeMismatchException"},     // a Variant
    {"division-by-zero", "RuntimeException"},           // a Variant operator
    {"stack-overflow", "stackOverflowException"},       // the stack check
    {"missing-key", "KeyNotFoundException"},            // a Dictionary
    {"empty-memoryblock", "UnsupportedFormatException"},
    {"path-with-nul", "UnsupportedFormatException"},    // a FolderItem
    {"relative-shell-path", "UnsupportedFormatException"},  // a path mode, inside the constructor
    {"group-in-itself", "InvalidParentException"},      // a Group2D
    {"registry-item", "RegistryAccessErrorException"},
    {"automation-call", "OLEException"},
    {"quit", "EndException"},
    {"stack-size-of-running-thread", "ThreadAlreadyRunningException"},
    // Raised by a thread, whose fatal dialog ends the application with
    // status 1 also when the main code has ended meanwhile.
    {"nil-object-in-a-thread", "NilObjectException"},
};

class FirstRaise : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    // Every case, each in a process of its own, a few at a time, all
    // started and waited for by this thread.
    std::vector<ProgramResult> RunEveryCase(bool unhandled)
    {
        const size_t kAtOnce = 4;
        const size_t count = sizeof kCases / sizeof kCases[0];
        std::vector<ProgramResult> results;
        for (size_t first = 0; first < count; first += kAtOnce) {
            std::vector<StartedProgram> running;
            for (size_t i = first; i < count && i < first + kAtOnce; ++i) {
                std::vector<std::string> arguments = {kCases[i].name};
                if (unhandled) arguments.push_back("unhandled");
                running.push_back(StartProgram(FIRST_RAISE_IMAGE, FIRST_RAISE_IMAGE, arguments, mFolder.path()));
            }
            for (const StartedProgram& program : running) results.push_back(FinishProgram(program));
        }
        return results;
    }

    ScratchFolder mFolder;
};

TEST_F(FirstRaise, TheHandlerCatchesTheException)
{
    const std::vector<ProgramResult> results = RunEveryCase(false);
    for (size_t i = 0; i < results.size(); ++i) {
        const Case& c = kCases[i];
        const ProgramResult& result = results[i];
        EXPECT_TRUE(result.exited) << c.name << ": signal " << result.status << "\n" << result.err;
        if (!result.exited) continue;
        EXPECT_EQ(0, result.status) << c.name << "\n" << result.err;
        EXPECT_EQ(std::vector<std::string>{std::string("handler ran: ") + c.className}, SplitLines(result.out))
            << c.name << "\n" << result.err;
    }
}

TEST_F(FirstRaise, WithoutAHandlerTheFatalDialogEndsTheApplication)
{
    const std::vector<ProgramResult> results = RunEveryCase(true);
    for (size_t i = 0; i < results.size(); ++i) {
        const Case& c = kCases[i];
        const ProgramResult& result = results[i];
        EXPECT_TRUE(result.exited) << c.name << ": signal " << result.status << "\n" << result.err;
        if (!result.exited) continue;
        std::vector<std::string> lines = SplitLines(result.out);
        if (std::string(c.className) == "EndException") {
            // Nobody handles the end of the program: it ends quietly.
            EXPECT_EQ(0, result.status) << c.name << "\n" << result.err;
            EXPECT_EQ(std::vector<std::string>{"returned without a handler"}, lines) << c.name << "\n" << result.err;
            continue;
        }
        EXPECT_EQ(1, result.status) << c.name << "\n" << result.err;
        // The explanation (the exception's message) is left out.
        if (lines.size() == 5 && lines[3].rfind("dialog Explanation [", 0) == 0) lines.erase(lines.begin() + 3);
        EXPECT_EQ((std::vector<std::string>{"dialog title []", "dialog icon",
                                            std::string("dialog Message [An exception of class ") + c.className +
                                                " was not handled.  The application must shut down.]",
                                            "dialog answered"}),
                  lines)
            << c.name << "\n" << result.err;
    }
}

}  // namespace
