// What the user does, done from outside as the user does it, under a real
// window manager (openbox, on an X server of the test's own): keys typed
// and windows closed with Alt+F4 through xdotool, message boxes answered
// from the keyboard, menus opened and shortcuts pressed, text and files
// dragged in from another program, typing while the program that owns the
// clipboard has stopped answering. The application is an image appended
// to apphost (tests/Common/framework/images/user_actions_image.c), told
// what to do through a file of its folder; what it logs is checked, and
// the message box and the open menu are saved as PNGs.
#include "Common/controls/ImageApplication.h"
#include "FakeButton.h"
#include "ServerWithWindowManager.h"
#include "XQueries.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The test's hands on the image: its commands, xdotool on the server, and
// its log, read from a mark on.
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

// ---------------------------------------------------------------------------
// Message boxes answered from the keyboard

// A MsgBox button set: its buttons from left to right as they take the
// focus (action, alternate, cancel), the code each answers, the button
// Escape presses (none: Escape does nothing) and the default for each
// default choice (buttons 0x000, 0x100, 0x200; none where the set has no
// such default).
struct Button {
    const char* name;
    int code;
};
struct ButtonSet {
    int set;
    std::vector<Button> buttons;
    const char* escape;
    std::vector<const char*> defaults;
};
const ButtonSet kButtonSets[] = {
    {0, {{"ActionButton", 1}}, nullptr, {"ActionButton"}},
    {1, {{"ActionButton", 1}, {"CancelButton", 2}}, "CancelButton", {"ActionButton", "CancelButton"}},
    {2,
     {{"ActionButton", 4}, {"AlternateActionButton", 5}, {"CancelButton", 3}},
     "CancelButton",
     {"CancelButton", "ActionButton", "AlternateActionButton"}},
    {3,
     {{"ActionButton", 6}, {"AlternateActionButton", 7}, {"CancelButton", 2}},
     "CancelButton",
     {"ActionButton", "AlternateActionButton", "CancelButton"}},
    {4, {{"ActionButton", 6}, {"AlternateActionButton", 7}}, nullptr, {"ActionButton", "AlternateActionButton"}},
    {5, {{"ActionButton", 4}, {"CancelButton", 2}}, "CancelButton", {"ActionButton", "CancelButton"}},
};

int CodeOf(const ButtonSet& set, const std::string& name)
{
    for (const Button& button : set.buttons)
        if (name == button.name) return button.code;
    return -1;
}

// The button Tab moves the focus to: the next one, from the last to the
// first.
std::string After(const ButtonSet& set, const std::string& name)
{
    for (size_t i = 0; i < set.buttons.size(); ++i)
        if (name == set.buttons[i].name) return set.buttons[(i + 1) % set.buttons.size()].name;
    return "";
}

std::string Shows(const std::string& focus)
{
    return "message box: active, focus " + focus + ", drawn default " + focus;
}

enum class Keys { Return, Escape, TabReturn, WindowManagerClose };

void MessageBoxesAnswered(Driver& driver)
{
    for (const ButtonSet& set : kButtonSets) {
        for (size_t choice = 0; choice < set.defaults.size(); ++choice) {
            const int buttons = set.set | (int)choice << 8;
            const std::string first = set.defaults[choice];
            for (Keys keys : {Keys::Return, Keys::Escape, Keys::TabReturn, Keys::WindowManagerClose}) {
                // The window manager's close once per set.
                if (keys == Keys::WindowManagerClose && choice > 0) continue;
                const char* const keyNames[] = {"Return", "Escape", "Tab then Return", "Alt+F4"};
                SCOPED_TRACE("MsgBox buttons " + std::to_string(buttons) + ", " + keyNames[(int)keys]);
                const size_t mark = driver.Mark();
                ASSERT_TRUE(driver.Tell("msgbox " + std::to_string(buttons)));
                EXPECT_EQ(driver.ActiveMessageBox(), Shows(first))
                    << "it opens with the focus on the default button, drawn as the default";
                if (buttons == 0x103 && keys == Keys::Return) {
                    EXPECT_TRUE(SaveTopLevelPNG(FindTopLevelByTitle("Question"),
                                                QZ_SCREENSHOT_DIR "/message_box_default_no.png"));
                }
                int expected = 0;
                switch (keys) {
                case Keys::Return:
                    ASSERT_TRUE(driver.Xdotool({"key", "Return"}));
                    expected = CodeOf(set, first);
                    break;
                case Keys::Escape:
                    ASSERT_TRUE(driver.Xdotool({"key", "Escape"}));
                    if (set.escape) {
                        expected = CodeOf(set, set.escape);
                    } else {
                        // Nothing to press: the box stays as it was.
                        EXPECT_EQ(driver.ActiveMessageBox(), Shows(first));
                        ASSERT_TRUE(driver.Xdotool({"key", "Return"}));
                        expected = CodeOf(set, first);
                    }
                    break;
                case Keys::TabReturn: {
                    ASSERT_TRUE(driver.Xdotool({"key", "Tab"}));
                    const std::string next = After(set, first);
                    std::string shown;
                    WaitUntil([&] { return (shown = driver.ActiveMessageBox()) == Shows(next); }, 10);
                    EXPECT_EQ(shown, Shows(next)) << "the focus and the default move together";
                    if (buttons == 0x003) {
                        EXPECT_TRUE(SaveTopLevelPNG(FindTopLevelByTitle("Question"),
                                                    QZ_SCREENSHOT_DIR "/message_box_after_tab.png"));
                    }
                    ASSERT_TRUE(driver.Xdotool({"key", "Return"}));
                    expected = CodeOf(set, next);
                    break;
                }
                case Keys::WindowManagerClose:
                    ASSERT_TRUE(driver.Xdotool({"key", "alt+F4"}));
                    expected = set.set == 2 ? 3 : 2;  // as the cancel button, shown or not
                    break;
                }
                const std::string answer = "MsgBox " + std::to_string(buttons) + " answered ";
                EXPECT_TRUE(WaitUntil([&] { return driver.LastSince(mark, answer) != ""; }));
                EXPECT_EQ(driver.LastSince(mark, answer), answer + std::to_string(expected));
            }
        }
    }
}

TEST(UserActionsImageDeathTest, MessageBoxAnswersTheButtonItShowsAsTheDefault)
{
    WithImageUnderAWindowManager(MessageBoxesAnswered);
}

// ---------------------------------------------------------------------------
// Shortcuts and menus opened from the keyboard

// Waits until the program has done what a key pressed with `letter` does:
// the focused field hears every key first, and a command handed after that
// is read at a later turn of the main loop, once the key's handling is
// over.
void KeyHandled(Driver& driver, size_t mark, const std::string& letter)
{
    EXPECT_TRUE(driver.LoggedSince(mark, "KeyDown first " + letter));
    ASSERT_TRUE(driver.Tell("probe"));
}

void ShortcutsAndMenus(Driver& driver)
{
    ASSERT_TRUE(driver.Tell("focus first"));
    for (int condition : {1, 0, 1}) {
        SCOPED_TRACE("condition " + std::to_string(condition));
        ASSERT_TRUE(driver.Tell("condition " + std::to_string(condition)));
        const std::string pass = condition ? "EnableMenuItems: FileB enabled" : "EnableMenuItems: FileB disabled";

        // Control+B does what the menu would show.
        size_t mark = driver.Mark();
        ASSERT_TRUE(driver.Xdotool({"key", "ctrl+b"}));
        KeyHandled(driver, mark, "b");
        std::vector<std::string> expected = {pass};
        if (condition) expected.push_back("Action FileB");
        EXPECT_EQ(Starting(driver.Since(mark), {"EnableMenuItems", "Action"}), expected)
            << "the enabling pass runs before the shortcut is matched";

        // Alt+F opens the File menu with FileB as the handler left it;
        // Return chooses FileB, which the menu opened from the keyboard
        // has selected.
        mark = driver.Mark();
        ASSERT_TRUE(driver.Xdotool({"key", "alt+f"}));
        KeyHandled(driver, mark, "f");
        EXPECT_EQ(Starting(driver.Since(mark), {"EnableMenuItems"}), std::vector<std::string>(1, pass))
            << "the enabling pass runs before the menu is shown";
        PopUpPlace menu;
        ASSERT_TRUE(WaitUntil([&] { return FindSettledPopUp(&menu); })) << "the File menu opened";
        EXPECT_TRUE(SaveTopLevelPNG(menu.window, condition ? QZ_SCREENSHOT_DIR "/menu_opened_with_alt_f_enabled.png"
                                                           : QZ_SCREENSHOT_DIR "/menu_opened_with_alt_f_disabled.png"));
        mark = driver.Mark();
        ASSERT_TRUE(driver.Xdotool({"key", "Return"}));
        // The menu holds the keyboard: the field hears nothing of Return.
        EXPECT_TRUE(WaitUntil([&] { return !FindShownPopUp(&menu); })) << "Return closed the menu";
        ASSERT_TRUE(driver.Tell("probe"));
        expected.clear();
        if (condition) expected.push_back("Action FileB");
        EXPECT_EQ(Starting(driver.Since(mark), {"EnableMenuItems", "Action"}), expected)
            << "Return chose FileB as the menu showed it";
    }
}

TEST(UserActionsImageDeathTest, ShortcutsAndKeyboardMenusFollowTheEnablingPass)
{
    WithImageUnderAWindowManager(ShortcutsAndMenus);
}

// ---------------------------------------------------------------------------
// Text dragged in from another program

// Each square of the other program offers the text under these targets;
// the drop asks for the first target the application takes, and the text
// arrives as it was sent.
// The image logs line ends as \n and \r.
struct Offer {
    const char* targets;
    const char* asked;
    const char* dropped;
    int characters;
};
const char kDragged[] = "é ünï\nzwei";
const Offer kOffers[] = {
    // A GTK program's text: GTK offers these first.
    {"UTF8_STRING,text/plain", "UTF8_STRING", "é ünï\\nzwei", 10},
    {"UTF8_STRING", "UTF8_STRING", "é ünï\\nzwei", 10},
    // Sent with CR LF line ends, as text/plain goes.
    {"text/plain;charset=utf-8", "text/plain;charset=utf-8", "é ünï\\nzwei", 10},
    // Latin-1.
    {"STRING", "STRING", "é ünï\\nzwei", 10},
    // What GTK sends as "text/plain" is ASCII, with escapes for the rest,
    // and CR LF line ends: it arrives so.
    {"text/plain", "text/plain", "\\u00e9 \\u00fcn\\u00ef\\r\\nzwei", 26},
};

// The other program's window (drag source) and the application's canvas
// "drop" on the screen, once both are there.
struct DragPlaces {
    int sourceX, sourceY;  // the source's top left corner
    int toX, toY;          // within the canvas
};

bool FindDragPlaces(DragPlaces* places)
{
    unsigned long sourceWindow = 0, target = 0;
    int tx = 0, ty = 0;
    if (!WaitUntil([&] { return (sourceWindow = FindTopLevelByTitle("Drag source")) != 0; }) ||
        !WaitUntil([&] { return (target = FindTopLevelByTitle("User actions")) != 0; }) ||
        !TopLevelOrigin(sourceWindow, &places->sourceX, &places->sourceY) || !TopLevelOrigin(target, &tx, &ty))
        return false;
    // The canvas (20, 90, 200 x 80) below the menu bar.
    places->toX = tx + 120;
    places->toY = ty + 150;
    return true;
}

// Drags from the source's square `n` (from 1) to the canvas and drops
// there, as a hand does; true when the application took the drag and the
// drag is over.
bool DragToTheCanvas(ProgramSession& source, const DragPlaces& at, int n)
{
    auto said = [&](const std::string& line) { return Contains(SplitLines(source.Out()), line); };
    const std::string number = std::to_string(n);
    const int fromX = at.sourceX + 100 * (n - 1) + 50, fromY = at.sourceY + 50;
    FakePointerTo(fromX, fromY);
    FakeButton1(true);
    // The drag starts once the pointer has moved past GTK's threshold (8
    // pixels).
    FakePointerTo(fromX + 12, fromY + 12);
    if (!WaitUntil([&] { return said("begun " + number); })) {
        FakeButton1(false);
        ADD_FAILURE() << "the drag did not begin: " << source.Out();
        return false;
    }
    // To the canvas in steps; then a pixel on and back now and then, as a
    // hand does, until the application takes the drag there (a refusal
    // says nothing new: the source refused it too).
    for (int step = 1; step <= 8; ++step)
        FakePointerTo(fromX + (at.toX - fromX) * step / 8, fromY + (at.toY - fromY) * step / 8);
    bool answered = false;
    for (int moves = 0; moves < 15 && !answered; ++moves) {
        FakePointerTo(at.toX + moves % 2, at.toY);
        answered = WaitUntil([&] { return said("accepted " + number); }, 2);
    }
    EXPECT_TRUE(answered) << "the application takes the drag: " << source.Out();
    FakeButton1(false);
    const bool ended = WaitUntil([&] { return said("ended " + number); });
    EXPECT_TRUE(ended) << source.Out();
    return answered && ended;
}

void DropsFromAnotherProgram(Driver& driver)
{
    ScratchFolder folder;
    std::vector<std::string> arguments = {kDragged};
    for (const Offer& offer : kOffers) arguments.push_back(offer.targets);
    ProgramSession source(DRAG_SOURCE, DRAG_SOURCE, arguments, folder.path());
    ASSERT_TRUE(source.WaitForLines(1)) << source.Out();
    DragPlaces places;
    ASSERT_TRUE(FindDragPlaces(&places));
    auto said = [&](const std::string& line) { return Contains(SplitLines(source.Out()), line); };

    for (size_t i = 0; i < sizeof kOffers / sizeof *kOffers; ++i) {
        const Offer& offer = kOffers[i];
        const std::string n = std::to_string(i + 1);
        SCOPED_TRACE(std::string("offered as ") + offer.targets);
        const size_t mark = driver.Mark();
        if (!DragToTheCanvas(source, places, (int)i + 1)) continue;
        EXPECT_TRUE(said("asked " + n + " " + offer.asked)) << source.Out();
        const std::string dropped =
            "dropped " + std::to_string(offer.characters) + " characters: \"" + offer.dropped + "\"";
        EXPECT_TRUE(WaitUntil([&] { return driver.LastSince(mark, "dropped ") != ""; }));
        EXPECT_EQ(driver.LastSince(mark, "dropped "), dropped);
    }
    source.Finish();
}

TEST(UserActionsImageDeathTest, TextDroppedFromAnotherProgramArrivesAsSent)
{
    WithImageUnderAWindowManager(DropsFromAnotherProgram);
}

// ---------------------------------------------------------------------------
// Files dragged in from another program

// Each square of the other program offers a list of files as
// "text/uri-list", as file managers do; the drop gives a folder item for
// every file of this machine the list names, in order, and a list that
// names none arrives as text.
struct FileList {
    const char* what;
    std::string list;
    std::vector<std::string> files;  // each "dropped file "PATH"", or else
    std::string text;                // the "dropped N characters" line
};

void FilesDroppedFromAnotherProgram(Driver& driver)
{
    ScratchFolder folder;
    const std::string a = folder / "a b.txt", c = folder / "c.txt";
    ASSERT_TRUE(WriteTestFile(a, "a") && WriteTestFile(c, "c"));
    const std::string escaped = "file://" + folder.path() + "/a%20b.txt";
    const FileList lists[] = {
        {"lines ended by LF alone", escaped + "\nfile://" + c + "\n", {a, c}, ""},
        {"lines ended by CR LF, a host part of localhost",
         "file://localhost" + folder.path() + "/a%20b.txt\r\nfile://localhost" + c + "\r\n",
         {a, c},
         ""},
        {"a file of another machine among files of this one",
         "file://fileserver" + c + "\nfile://" + c + "\n", {c}, ""},
        {"files of another machine only", "file://fileserver" + c + "\n", {},
         "dropped " + std::to_string(18 + c.size()) + " characters: \"file://fileserver" + c + "\\n\""},
    };
    // Each square's list comes before it.
    std::vector<std::string> arguments = {""};
    for (const FileList& list : lists) {
        arguments.push_back("--text");
        arguments.push_back(list.list);
        arguments.push_back("text/uri-list");
    }
    ProgramSession source(DRAG_SOURCE, DRAG_SOURCE, arguments, folder.path());
    ASSERT_TRUE(source.WaitForLines(1)) << source.Out();
    DragPlaces places;
    ASSERT_TRUE(FindDragPlaces(&places));

    for (size_t i = 0; i < sizeof lists / sizeof *lists; ++i) {
        const FileList& list = lists[i];
        SCOPED_TRACE(list.what);
        const size_t mark = driver.Mark();
        if (!DragToTheCanvas(source, places, (int)i + 1)) continue;
        EXPECT_TRUE(driver.LoggedSince(mark, "drop delivered"));
        std::vector<std::string> expected;
        expected.push_back(list.text.empty() ? "dropped 0 characters: \"\"" : list.text);
        for (const std::string& file : list.files) expected.push_back("dropped file \"" + file + "\"");
        EXPECT_EQ(Starting(driver.Since(mark), {"dropped "}), expected);
    }
    source.Finish();
}

TEST(UserActionsImageDeathTest, FilesDroppedFromAnotherProgramArriveWhole)
{
    WithImageUnderAWindowManager(FilesDroppedFromAnotherProgram);
}

// ---------------------------------------------------------------------------
// Typing while the clipboard's owner does not answer

// Another program stopped (SIGSTOP) while one lives, as a program that hangs
// is, and let go on when it ends, whatever the test did meanwhile.
class StoppedProgram {
public:
    explicit StoppedProgram(pid_t pid) : mPid(pid), mStopped(pid > 0 && kill(pid, SIGSTOP) == 0) {}
    ~StoppedProgram() { Resume(); }
    StoppedProgram(const StoppedProgram&) = delete;
    StoppedProgram& operator=(const StoppedProgram&) = delete;

    bool Stopped() const { return mStopped; }
    void Resume()
    {
        if (mStopped) kill(mPid, SIGCONT);
        mStopped = false;
    }

private:
    pid_t mPid;
    bool mStopped;
};

// The last whole line after the mark in which the program says what a read
// of the clipboard gave ("clipboard text after N ms: "TEXT"" or "clipboard
// available B after N ms"), once there is one.
std::string ClipboardRead(Driver& driver, size_t mark, const std::string& start)
{
    std::string line;
    // Long enough for a read that waits as GTK itself would (three
    // questions of 30 s each), so that such a read is seen and told.
    WaitUntil(
        [&] {
            line = driver.LastSince(mark, start);
            return !line.empty() && (line.back() == '"' || start == "clipboard available");
        },
        150);
    return line;
}

// The milliseconds a read took, as the program logged them; -1 when the line
// says none.
long Milliseconds(const std::string& line)
{
    const size_t after = line.find(" after ");
    return after == std::string::npos ? -1 : strtol(line.c_str() + after + 7, nullptr, 10);
}

// Whether the program's own enabling pass finds Paste enabled (1) or not
// (0), once it does.
bool PasteEnabledBecomes(Driver& driver, int enabled)
{
    const std::string want = "Paste enabled: " + std::to_string(enabled);
    return WaitUntil([&] {
        const size_t mark = driver.Mark();
        return driver.Tell("menus") && driver.LastSince(mark, "Paste enabled") == want;
    });
}

// A key and what it logs in the field "first".
bool KeyArrivesWithin(Driver& driver, const std::string& key, int seconds)
{
    const size_t mark = driver.Mark();
    if (!driver.Xdotool({"type", key})) return false;
    return WaitUntil([&] { return Contains(driver.Since(mark), "KeyDown first " + key); }, seconds);
}

// Seconds within which a key typed reaches the field: far more than a
// loaded machine takes to handle a key, far less than the half minute for
// which GTK itself waits for the clipboard's owner to answer one question.
const int kKeySeconds = 8;

void TypingWhileTheClipboardOwnerIsStopped(Driver& driver)
{
    ScratchFolder folder;
    const std::string offered = "offered by another program";
    ProgramSession owner(CLIPBOARD_OWNER, CLIPBOARD_OWNER, {offered}, folder.path());
    ASSERT_TRUE(owner.WaitForLines(1)) << owner.Out();
    long pid = 0;
    ASSERT_EQ(sscanf(owner.Out().c_str(), "owner %ld", &pid), 1) << owner.Out();
    ASSERT_TRUE(driver.Tell("focus first"));

    // While the owner answers, the program reads its text, and the Paste
    // item follows what it offers.
    size_t mark = driver.Mark();
    ASSERT_TRUE(driver.Tell("clipboard text"));
    std::string read = ClipboardRead(driver, mark, "clipboard text");
    EXPECT_EQ(read.substr(read.find(':') + 2), "\"" + offered + "\"") << read;
    EXPECT_TRUE(PasteEnabledBecomes(driver, 1)) << "the clipboard offers text";

    StoppedProgram stopped((pid_t)pid);
    ASSERT_TRUE(stopped.Stopped());
    // Every key arrives at once, in order, with its TextChange.
    mark = driver.Mark();
    for (const char* key : {"a", "b", "c"})
        EXPECT_TRUE(KeyArrivesWithin(driver, key, kKeySeconds)) << "the key " << key << " came late or never";
    EXPECT_TRUE(WaitUntil([&] { return Contains(driver.Since(mark), "TextChange first \"abc\""); }, kKeySeconds));
    EXPECT_EQ(Starting(driver.Since(mark), {"KeyDown"}),
              (std::vector<std::string>{"KeyDown first a", "KeyDown first b", "KeyDown first c"}));

    // The Edit menu opened from the keyboard opens at once, with Paste
    // enabled as the owner's last answer said.
    mark = driver.Mark();
    ASSERT_TRUE(driver.Xdotool({"key", "alt+e"}));
    PopUpPlace menu;
    EXPECT_TRUE(WaitUntil([&] { return FindSettledPopUp(&menu); }, kKeySeconds)) << "the Edit menu opened";
    EXPECT_EQ(driver.LastSince(mark, "Paste enabled"), "Paste enabled: 1");
    ASSERT_TRUE(driver.Xdotool({"key", "Escape"}));
    EXPECT_TRUE(WaitUntil([&] { return !FindShownPopUp(&menu); })) << "Escape closed the menu";

    // A read the program asks for gives up once the owner has said nothing
    // for five seconds; a key typed meanwhile waits for it, and then comes.
    const struct {
        const char* ask;
        std::string gave;  // the line, its milliseconds written N
    } reads[] = {
        {"clipboard text", "clipboard text after N ms: \"\""},
        {"clipboard available", "clipboard available 0 after N ms"},
    };
    for (const auto& each : reads) {
        SCOPED_TRACE(each.ask);
        mark = driver.Mark();
        ASSERT_TRUE(driver.Tell(each.ask));
        ASSERT_TRUE(driver.Xdotool({"type", "d"}));
        read = ClipboardRead(driver, mark, each.ask);
        std::string expected = each.gave;
        expected.replace(expected.find(" N "), 3, " " + std::to_string(Milliseconds(read)) + " ");
        EXPECT_EQ(read, expected);
        EXPECT_GE(Milliseconds(read), 5000) << read;
        EXPECT_LT(Milliseconds(read), 20000) << read;
        EXPECT_TRUE(WaitUntil([&] { return Contains(driver.Since(mark), "KeyDown first d"); }, kKeySeconds));
        const std::vector<std::string> lines = Starting(driver.Since(mark), {"clipboard", "KeyDown"});
        EXPECT_EQ(lines, (std::vector<std::string>{read, "KeyDown first d"})) << "the key came after the read";
    }

    // Going on again, the owner answers again.
    stopped.Resume();
    mark = driver.Mark();
    ASSERT_TRUE(driver.Tell("clipboard text"));
    read = ClipboardRead(driver, mark, "clipboard text");
    EXPECT_EQ(read.substr(read.find(':') + 2), "\"" + offered + "\"") << read;
    // Once it has gone, the clipboard holds nothing, and Paste is off.
    owner.Finish();
    EXPECT_TRUE(PasteEnabledBecomes(driver, 0)) << "the clipboard offers nothing";
}

TEST(UserActionsImageDeathTest, TypingGoesOnWhileTheClipboardOwnerIsStopped)
{
    WithImageUnderAWindowManager(TypingWhileTheClipboardOwnerIsStopped);
}

}  // namespace
