// What the user does, done from outside as the user does it, under a real
// window manager (openbox, on an X server of the test's own): keys typed
// and windows closed with Alt+F4 through xdotool, message boxes answered
// from the keyboard, menus opened and shortcuts pressed, text dragged in
// from another program. The application is an image appended to apphost
// (tests/Common/framework/images/user_actions_image.c), told what to do
// through a file of its folder; what it logs is checked, and the message
// box and the open menu are saved as PNGs.
#include "Common/controls/ImageApplication.h"
#include "ServerWithWindowManager.h"
#include "XQueries.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The image's log, read from a mark on.
class Driver {
public:
    Driver(const ServerWithWindowManager& server, ImageApplication& app) : mServer(server), mApp(app) {}

    size_t Mark() const { return mApp.Log().size(); }
    std::vector<std::string> Since(size_t mark) const
    {
        const std::vector<std::string> log = mApp.Log();
        return std::vector<std::string>(log.begin() + (long)std::min(mark, log.size()), log.end());
    }
    // Waits until the line is logged after the mark.
    bool LoggedSince(size_t mark, const std::string& line) const
    {
        return WaitUntil([&] { return Contains(Since(mark), line) || mApp.Done(); }) && Contains(Since(mark), line);
    }
    // The last line after the mark that starts with `start`, or "".
    std::string LastSince(size_t mark, const std::string& start) const
    {
        std::string found;
        for (const std::string& line : Since(mark))
            if (line.compare(0, start.size(), start) == 0) found = line;
        return found;
    }
    // Has the program do the command; true once it did.
    bool Tell(const std::string& command)
    {
        const size_t mark = Mark();
        return mApp.Hand("command", command) && LoggedSince(mark, "command: " + command);
    }
    // Runs xdotool with these arguments on the test's X server.
    bool Xdotool(const std::vector<std::string>& arguments) const { return mServer.Xdotool(arguments); }
    // What the message box on screen shows, once it is the active window.
    std::string ActiveMessageBox()
    {
        std::string shown;
        WaitUntil([&] {
            const size_t mark = Mark();
            if (!Tell("probe")) return true;
            shown = LastSince(mark, "message box: ");
            return shown.compare(0, 21, "message box: active, ") == 0;
        });
        return shown;
    }

private:
    const ServerWithWindowManager& mServer;
    ImageApplication& mApp;
};

// Runs `checks` on the image on an X server of the test's own under
// openbox, then has it quit.
void WithImageUnderAWindowManager(const std::function<void(Driver&)>& checks)
{
    ServerWithWindowManager server;
    if (!server.Ready()) GTEST_SKIP() << server.Why();
    const DisplayOfServer display(server);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild([&] {
                    ImageApplication app(USER_ACTIONS_IMAGE);
                    Driver driver(server, app);
                    [&] {
                        ASSERT_TRUE(app.Logged("ready")) << "the window opened";
                        ASSERT_TRUE(app.Logged("Activate main")) << "the window manager activated it";
                        checks(driver);
                    }();
                    // Whatever the checks left undone, the program ends.
                    driver.Tell("quit");
                    const ProgramResult& result = app.Finish();
                    ASSERT_TRUE(result.exited) << result.err;
                    EXPECT_EQ(0, result.status) << result.err;
                    EXPECT_EQ(app.Log().back(), "main loop ended") << result.out << result.err;
                }),
                ::testing::ExitedWithCode(0), "");
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::vector<std::string>& starts)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        for (const std::string& start : starts)
            if (line.compare(0, start.size(), start) == 0) found.push_back(line);
    return found;
}

// ---------------------------------------------------------------------------
// Typing after a window was closed with Alt+F4

// A second window of each kind opened in front of the main window, whose
// field "first" had the focus, and closed with the window manager's
// Alt+F4 while it has the keyboard: the main window is active again, and
// every key typed reaches its focused field with a KeyDown, Tab moves the
// focus on, and Alt is no longer counted as held.
struct SecondWindow {
    const char* what;
    const char* open;    // the command that opens it
    const char* active;  // what the image logs once it is active ("" for a message box)
    const char* closed;  // what it logs once Alt+F4 closed it
};
const SecondWindow kSecondWindows[] = {
    {"an ordinary window", "open window", "Activate second window", "Close second window"},
    {"a modal window", "open modal", "Activate modal", "ShowModal returned"},
    {"a message box", "msgbox 3", "", "MsgBox 3 answered 2"},
};

void TypingAfterAltF4(Driver& driver)
{
    // Each kind twice: whether the window manager moves the focus before
    // the keys of its shortcut are released or after varies from run to run.
    for (int round = 0; round < 2; ++round) {
        for (const SecondWindow& second : kSecondWindows) {
            SCOPED_TRACE(std::string(second.what) + ", round " + std::to_string(round + 1));
            ASSERT_TRUE(driver.Tell("focus first"));
            size_t mark = driver.Mark();
            ASSERT_TRUE(driver.Tell(second.open));
            if (*second.active) {
                ASSERT_TRUE(driver.LoggedSince(mark, second.active));
            } else {
                ASSERT_NE(driver.ActiveMessageBox(), "");
            }
            mark = driver.Mark();
            ASSERT_TRUE(driver.Xdotool({"key", "alt+F4"}));
            ASSERT_TRUE(driver.LoggedSince(mark, second.closed)) << "the window manager closed it";
            ASSERT_TRUE(driver.LoggedSince(mark, "Activate main"));
            const size_t typed = driver.Mark();
            ASSERT_TRUE(driver.Xdotool({"type", "--delay", "20", "ab"}));
            ASSERT_TRUE(driver.Xdotool({"key", "Tab"}));
            ASSERT_TRUE(driver.Xdotool({"type", "c"}));
            EXPECT_TRUE(driver.LoggedSince(typed, "TextChange second \"c\""));
            const std::vector<std::string> lines = driver.Since(typed);
            EXPECT_EQ(Starting(lines, {"KeyDown", "GotFocus"}),
                      (std::vector<std::string>{"KeyDown first a", "KeyDown first b", "KeyDown first #9",
                                                "GotFocus second", "KeyDown second c"}));
            EXPECT_EQ(Starting(lines, {"TextChange first"}).back(), "TextChange first \"ab\"");
            mark = driver.Mark();
            ASSERT_TRUE(driver.Tell("keys"));
            EXPECT_EQ(driver.LastSince(mark, "Alt held"), "Alt held: 0") << "Alt was released long ago";
        }
    }
}

TEST(UserActionsImageDeathTest, TypingReachesTheFieldAfterAWindowIsClosedWithAltF4)
{
    WithImageUnderAWindowManager(TypingAfterAltF4);
}

}  // namespace
