// apphost end to end: the runtime executable starts GTK and the framework,
// loads an application image (appended, or as part files) and runs it. The
// image reports what happened on standard output.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

class AppHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    ProgramResult Run(const std::string& scenario, const std::vector<std::string>& arguments = {})
    {
        setenv("QZ_APP_SCENARIO", scenario.c_str(), 1);
        return RunProgram(APP_IMAGE, APP_IMAGE, arguments, mFolder.path());
    }

    ScratchFolder mFolder;
};

const std::vector<std::string> kEventsWithoutDocuments = {
    "open subclass", "new document", "app object registered",
    "multiple timer 1", "multiple timer 2", "multiple timer 3",
    "single timer 1, mode now 0", "quit", "close", "run returned", "second run returned",
};

TEST_F(AppHostTest, StartEventsTimersQuitAndASecondRun)
{
    const ProgramResult result = Run("events");
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(kEventsWithoutDocuments, SplitLines(result.out)) << result.err;
}

// GTK's own options (here --sync) are no documents.
TEST_F(AppHostTest, OpenDocumentFiresOncePerArgument)
{
    const ProgramResult result = Run("autoquit", {"first.txt", "--sync", "/tmp/second.txt"});
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    // Relative names lie in the application's folder, the executable's own.
    const std::string image = APP_IMAGE;
    const std::string folder = image.substr(0, image.rfind('/') + 1);
    EXPECT_EQ((std::vector<std::string>{"open subclass", "open document " + folder + "first.txt",
                                        "open document /tmp/second.txt", "app object registered", "run returned",
                                        "second run returned"}),
              SplitLines(result.out))
        << result.err;
}

// Without a window and with AutoQuit set, the loop ends at once.
TEST_F(AppHostTest, AutoQuitEndsTheLoopWithoutWindows)
{
    const ProgramResult result = Run("autoquit");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{"open subclass", "new document", "app object registered", "run returned",
                                        "second run returned"}),
              SplitLines(result.out))
        << result.err;
}

std::vector<std::string> WithTimers(const std::vector<std::string>& after)
{
    std::vector<std::string> lines = {"open subclass",    "new document",     "app object registered",
                                      "multiple timer 1", "multiple timer 2", "multiple timer 3",
                                      "single timer 1, mode now 0"};
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
}

// Quit raises EndException into the compiled caller after the Close event
// and ends the loop.
TEST_F(AppHostTest, QuitRaisesEndExceptionIntoTheCallersHandler)
{
    const ProgramResult result = Run("quitend");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(WithTimers({"quit", "close", "handler ran 1 with EndException", "run returned",
                          "second run returned"}),
              SplitLines(result.out))
        << result.err;
}

// An EndException nobody catches ends the application quietly: no dialog.
TEST_F(AppHostTest, AnUnhandledEndExceptionShowsNoDialog)
{
    const ProgramResult result = Run("endunhandled");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(WithTimers({"quit", "close", "after quit", "run returned", "second run returned"}),
              SplitLines(result.out))
        << result.err;
}

TEST_F(AppHostTest, TheUnhandledExceptionEventCanHandleAnException)
{
    const ProgramResult result = Run("handled");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(WithTimers({"raise", "unhandled NilObjectException, handled", "after raise", "close", "run returned",
                          "second run returned"}),
              SplitLines(result.out))
        << result.err;
}

// Nothing handles the exception: the fatal dialog, then the process ends
// with status 1 instead of going back into the code that raised.
TEST_F(AppHostTest, AnExceptionNothingHandlesShowsTheFatalDialogAndExitsWithOne)
{
    const ProgramResult result = Run("fatal");
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_EQ(WithTimers({"raise", "dialog title []", "dialog icon",
                          "dialog Message [An exception of class NilObjectException was not handled.  "
                          "The application must shut down.]",
                          "dialog Explanation [Exception Message: boom\\rException Error Number: 42]",
                          "dialog answered"}),
              SplitLines(result.out))
        << result.err;
}

// The same image as the six part files of the current folder, read by an
// apphost that carries no image.
TEST_F(AppHostTest, PartFilesInTheCurrentFolder)
{
    DIR* parts = opendir(APP_IMAGE_PARTS);
    ASSERT_NE(parts, nullptr);
    while (dirent* entry = readdir(parts)) {
        if (entry->d_name[0] == '.') continue;
        ASSERT_TRUE(CopyTestFile(std::string(APP_IMAGE_PARTS) + "/" + entry->d_name, mFolder / entry->d_name));
    }
    closedir(parts);
    setenv("QZ_APP_SCENARIO", "events", 1);
    const ProgramResult result = RunProgram(APPHOST, APPHOST, {}, mFolder.path());
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(kEventsWithoutDocuments, SplitLines(result.out)) << result.err;
}

}  // namespace
