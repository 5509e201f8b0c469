#include "Common/Linux/LaunchURL.h"
#include "Common/Linux/UnixProcesses.h"

#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

std::string T(const string& text) { return std::string((const char*)text.PString() + 1, (size_t)text.Length()); }

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        const char* old = getenv(name);
        mHad = old != nullptr;
        if (mHad) mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mHad)
            setenv(mName, mOld.c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    const char* mName;
    bool mHad = false;
    std::string mOld;
};

// A browser that writes how many arguments it got and the first one, each
// on its own line, into `record` (renamed into place when complete).
void WriteRecordingBrowser(const std::string& path, const std::string& record)
{
    ASSERT_TRUE(WriteTestFile(path,
                              "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > '" + record + ".tmp'\n/bin/mv '" +
                                  record + ".tmp' '" + record + "'\n",
                              true));
}

class LaunchURLTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetLaunchURLBrowser(); }
    void TearDown() override { ForgetLaunchURLBrowser(); }
    ScratchFolder folder;
};

TEST_F(LaunchURLTest, TheBrowserGetsTheURLUnchangedAsItsOneArgument)
{
    const std::string browser = folder / "browser", record = folder / "record";
    WriteRecordingBrowser(browser, record);
    ScopedEnv env("BROWSER", browser.c_str());
    const char* url = "http://example.test/a b?q='x\";y`z`&$HOME;rm -rf /tmp/nothing|cat";
    const string text(url);
    GlobalShowURL(text.GetStringStorage());
    ASSERT_TRUE(WaitUntil([&] { return access(record.c_str(), F_OK) == 0; }));
    EXPECT_EQ(ReadTestFile(record), std::string("1\n") + url + "\n");

    // The choice is made once: a later change of the variable does not count.
    const std::string other = folder / "other", otherRecord = folder / "other-record";
    WriteRecordingBrowser(other, otherRecord);
    setenv("BROWSER", other.c_str(), 1);
    unlink(record.c_str());
    LaunchURL(string("http://second.test/"));
    ASSERT_TRUE(WaitUntil([&] { return access(record.c_str(), F_OK) == 0; }));
    EXPECT_EQ(ReadTestFile(record), "1\nhttp://second.test/\n");
    EXPECT_NE(access(otherRecord.c_str(), F_OK), 0);
}

TEST_F(LaunchURLTest, AURLThatLooksLikeAnOptionNeverReachesTheBrowser)
{
    const std::string browser = folder / "browser", record = folder / "record";
    WriteRecordingBrowser(browser, record);
    ScopedEnv env("BROWSER", browser.c_str());
    for (const char* url : {"-remote", "--new-window=file:///etc/passwd", "-", "--"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(LaunchURL(string(url)));
        const string text(url);
        GlobalShowURL(text.GetStringStorage());
    }
    // A URL that only contains a dash further on is a URL like any other.
    EXPECT_TRUE(LaunchURL(string("http://example.test/-remote")));
    ASSERT_TRUE(WaitUntil([&] { return access(record.c_str(), F_OK) == 0; }));
    EXPECT_EQ(ReadTestFile(record), "1\nhttp://example.test/-remote\n") << "the only browser started";
}

TEST_F(LaunchURLTest, ABareNameIsNotUsedAndTheListIsSearched)
{
    // A "which" of our own on the PATH knows only the last browser of the list.
    const std::string browser = folder / "found-browser", record = folder / "record";
    WriteRecordingBrowser(browser, record);
    ASSERT_TRUE(WriteTestFile(folder / "which",
                              "#!/bin/sh\n[ \"$1\" = opera ] && echo '" + browser + "'\nexit 0\n", true));
    ScopedEnv path("PATH", folder.path().c_str());
    ScopedEnv env("BROWSER", "recording-browser");
    LaunchURL(string("http://listed.test/"));
    ASSERT_TRUE(WaitUntil([&] { return access(record.c_str(), F_OK) == 0; }));
    EXPECT_EQ(ReadTestFile(record), "1\nhttp://listed.test/\n");
}

TEST_F(LaunchURLTest, WithoutAnyBrowserNothingHappens)
{
    ScopedEnv path("PATH", folder.path().c_str());
    ScopedEnv env("BROWSER", nullptr);
    LaunchURL(string("http://nowhere.test/"));
    // Only the lookups ran; they are reaped, and nothing was started.
    EXPECT_EQ(T(RunShellCommand(string("echo still here"), true)), "still here\n");
}

TEST(RunShellCommandTest, OutputAndErrorsAreCapturedTogether)
{
    EXPECT_EQ(T(RunShellCommand(string("printf 'a\\n'; printf 'b\\n' >&2; printf c"), true)), "a\nb\nc");
    EXPECT_EQ(T(RunShellCommand(string("head -c 5000 /dev/zero | tr '\\0' x"), true)), std::string(5000, 'x'));
    EXPECT_EQ(RunShellCommand(string("true"), false).Length(), 0);
}

TEST(RunShellCommandTest, NoChildIsLeftAndOnlyTheOutputIsWaitedFor)
{
    ScratchFolder folder;
    const std::string done = folder / "done";
    // Without capture the output goes nowhere, and a command that writes
    // before its real work still does that work.
    EXPECT_EQ(RunShellCommand(string(("echo noise; echo more >&2; touch '" + done + "'").c_str()), false).Length(), 0);
    ASSERT_TRUE(WaitUntil([&] { return access(done.c_str(), F_OK) == 0; }));

    // Capture ends when the command closes its output, not when it ends:
    // the command goes on only once the test has its answer.
    const std::string go = folder / "go", later = folder / "later";
    EXPECT_EQ(T(RunShellCommand(string(("echo early; exec >&- 2>&-; i=0; while [ ! -e '" + go +
                                        "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; [ -e '" + go +
                                        "' ] && touch '" + later + "'")
                                           .c_str()),
                                true)),
              "early\n");
    ASSERT_TRUE(WriteTestFile(go, "", false));
    ASSERT_TRUE(WaitUntil([&] { return access(later.c_str(), F_OK) == 0; }));

    // Every process these started has been collected: none is a child of
    // ours, exited or running.
    int status = 0;
    errno = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
