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

ProgramResult RunScenario(const std::string& program, const std::string& scenario, const std::string& folder,
                          const std::vector<std::string>& arguments = {})
{
    setenv("QZ_APP_SCENARIO", scenario.c_str(), 1);
    return RunProgram(program, program, arguments, folder);
}

const std::vector<std::string> kEventsWithoutDocuments = {
    "open subclass", "new document", "app object registered",
    "multiple timer 1", "multiple timer 2", "multiple timer 3",
    "single timer 1, mode now 0", "quit", "close", "run returned", "second run returned",
};

std::vector<std::string> WithTimers(const std::vector<std::string>& after)
{
    std::vector<std::string> lines = {"open subclass",    "new document",     "app object registered",
                                      "multiple timer 1", "multiple timer 2", "multiple timer 3",
                                      "single timer 1, mode now 0"};
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
}

// Written in an expected line for the folder the application was started
// in: relative document names lie there, not in the application's folder.
const char kStartFolder[] = "{start}";

std::vector<std::string> InFolder(std::vector<std::string> lines, const std::string& folder)
{
    for (std::string& line : lines) {
        const size_t at = line.find(kStartFolder);
        if (at != std::string::npos) line.replace(at, sizeof kStartFolder - 1, folder);
    }
    return lines;
}

struct Scenario {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> lines;
};

const Scenario kScenarios[] = {
    // Start events, timers, Quit, and a second Run.
    {"events", {}, 0, kEventsWithoutDocuments},
    // Without a window and with AutoQuit set, the loop ends at once.
    {"autoquit", {}, 0, {"open subclass", "new document", "app object registered", "run returned",
                         "second run returned"}},
    // OpenDocument fires once per argument; GTK's own options (here --sync)
    // are no documents.
    {"autoquit",
     {"first.txt", "--sync", "/tmp/second.txt"},
     0,
     {"open subclass", "open document " + std::string(kStartFolder) + "/first.txt", "open document /tmp/second.txt",
      "app object registered", "run returned", "second run returned"}},
    // Quit raises EndException into the compiled caller after the Close
    // event and ends the loop.
    {"quitend", {}, 0,
     WithTimers({"quit", "close", "handler ran 1 with EndException", "run returned", "second run returned"})},
    // An EndException nobody catches ends the application quietly: no
    // dialog.
    {"endunhandled", {}, 0, WithTimers({"quit", "close", "after quit", "run returned", "second run returned"})},
    {"handled", {}, 0,
     WithTimers({"raise", "unhandled NilObjectException, handled", "after raise", "close", "run returned",
                 "second run returned"})},
    // Nothing handles the exception: the fatal dialog, then the process
    // ends with status 1 instead of going back into the code that raised.
    {"fatal", {}, 1,
     WithTimers({"raise", "dialog title []", "dialog icon",
                 "dialog Message [An exception of class NilObjectException was not handled.  "
                 "The application must shut down.]",
                 "dialog Explanation [Exception Message: boom\\rException Error Number: 42]",
                 "dialog answered"})},
};

class AppHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    ScratchFolder mFolder;
};

class AppHostScenario : public AppHostTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(AppHostScenario, PrintsItsEventsAndExits)
{
    const Scenario& scenario = GetParam();
    const ProgramResult result = RunScenario(APP_IMAGE, scenario.name, mFolder.path(), scenario.arguments);
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(scenario.status, result.status) << result.err;
    EXPECT_EQ(InFolder(scenario.lines, mFolder.path()), SplitLines(result.out)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AppHostScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name) + (info.param.arguments.empty() ? "" : "WithDocuments");
                         });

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
    const ProgramResult result = RunScenario(APPHOST, "events", mFolder.path());
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(kEventsWithoutDocuments, SplitLines(result.out)) << result.err;
}

// Without a display the application ends with status 1 and says, besides
// GTK's own words, what it needs and how to give it.
TEST(AppHostWithoutDisplay, SaysWhatItNeedsAndEndsWithOne)
{
    const char* display = getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    ScratchFolder folder;
    const ProgramResult result = RunScenario(APP_IMAGE, "events", folder.path());
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    for (const char* words : {"cannot open display", "needs an X display", "DISPLAY=", "xvfb-run"})
        EXPECT_NE(std::string::npos, result.err.find(words)) << words << "\n" << result.err;
}

}  // namespace
