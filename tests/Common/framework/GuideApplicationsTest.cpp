// The applications of docs/applications.md, made with the page's own
// commands from the programs as the page shows them, and run the way its
// reader runs them: on a desktop (an X server of the test's own under a
// window manager), clicked and typed into through xdotool; and the page's
// drive script, as the page runs it, on an X server without one. What the
// windows show is saved as PNGs and checked: the button's caption, the
// menu bar, text drawn in the field, a row of the list for every note, the
// message box and the menu.
#include "ServerWithWindowManager.h"
#include "XQueries.h"
#include "support/GtkChecks.h"
#include "support/GuidePage.h"
#include "support/ProgramRun.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The paragraphs the page's commands follow.
const char kBuildTheFirst[] = "Compile it and make an image of it appended to `apphost`";
const char kBuildNotes[] = "Compile it as the first application";
const char kDriveScript[] = "`drive.sh`, beside it,";

// Where the notes window has its controls (the page's Layout and
// CreateControls), below its menu bar.
struct Box {
    int left, top, width, height;
};
const Box kField = {20, 20, 180, 26};
const Box kList = {20, 60, 360, 180};
const Box kSave = {300, 20, 80, 28};
const int kNotesHeight = 260;

// A folder laid out as the reader's tree, where the page's commands find
// what they name: the sources' tools, and the build.
class ReadersTree {
public:
    ReadersTree()
    {
        mkdir(top().c_str(), 0755);
        EXPECT_EQ(0, symlink(GUIDE_SOURCE_TREE "/tools", (top() + "/tools").c_str()));
        EXPECT_EQ(0, symlink(GUIDE_BUILD_TREE, (top() + "/build").c_str()));
    }
    std::string top() const { return mFolder / "qz"; }

private:
    ScratchFolder mFolder;
};

// The page's commands that follow the paragraph, run in `folder` with QZ
// naming the reader's tree in place of the page's placeholder.
ProgramResult RunThePagesCommands(const char* paragraph, const std::string& folder, const ReadersTree& tree)
{
    std::string commands = PageCodeBlock(GUIDE_PAGE, paragraph);
    EXPECT_EQ(0u, commands.find("QZ=/path/to/this/tree\n")) << commands;
    commands = "set -e\nexport QZ=" + tree.top() + "\n" + commands.substr(commands.find('\n') + 1);
    return RunCommand("sh", {"sh", "-c", commands}, folder);
}

// The program `name`.c of the page, made in `folder` by the page's commands.
void MakeFromThePage(const std::string& name, const char* commands, const std::string& folder,
                     const ReadersTree& tree)
{
    const std::string source = PageCodeBlock(GUIDE_PAGE, "`" + name + ".c`, in a folder of your own");
    ASSERT_NE(std::string::npos, source.find("void ImageMain(void)")) << name;
    ASSERT_TRUE(WriteTestFile(folder + "/" + name + ".c", source));
    const ProgramResult made = RunThePagesCommands(commands, folder, tree);
    ASSERT_TRUE(made.exited && made.status == 0) << made.out << made.err;
}

// Whether the program has ended (left to be waited for).
bool Ended(const StartedProgram& program)
{
    siginfo_t info = {};
    return waitid(P_PID, (id_t)program.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// Waits for the program to end, with the deadline of WaitUntil: one that
// has not is killed, and the test fails.
ProgramResult FinishWithin(const StartedProgram& program)
{
    const bool ended = WaitUntil([&] { return Ended(program); });
    if (!ended) kill(program.pid, SIGKILL);
    EXPECT_TRUE(ended) << "the program ended";
    return FinishProgram(program);
}

// An application of the page running in its folder; what it printed so far
// is read from the file its standard output goes to, as a reader's script
// reads it.
class Running {
public:
    Running(const std::string& folder, const std::string& name)
        : mProgram(StartProgram(folder + "/" + name, "./" + name, {}, folder))
    {
    }
    ~Running()
    {
        if (!mFinished) {
            kill(mProgram.pid, SIGKILL);
            FinishProgram(mProgram);
        }
    }
    std::vector<std::string> Lines() const { return SplitLines(ReadTestFile(mProgram.outFile)); }
    bool Printed(const std::string& line) const
    {
        return WaitUntil([&] {
            const std::vector<std::string> lines = Lines();
            return std::find(lines.begin(), lines.end(), line) != lines.end() || Ended(mProgram);
        }) && Contains(line);
    }
    ProgramResult Finish()
    {
        mFinished = true;
        return FinishWithin(mProgram);
    }

private:
    bool Contains(const std::string& line) const
    {
        const std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    StartedProgram mProgram;
    bool mFinished = false;
};

// What a window shows, saved as a PNG under the screenshots' folder and
// read back.
class Picture {
public:
    Picture(unsigned long window, const std::string& name)
    {
        const std::string path = std::string(QZ_SCREENSHOT_DIR "/") + name + ".png";
        if (SaveTopLevelPNG(window, path.c_str())) mPixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    }
    ~Picture()
    {
        if (mPixbuf) g_object_unref(mPixbuf);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Taken() const { return mPixbuf != nullptr; }
    int Height() const { return mPixbuf ? gdk_pixbuf_get_height(mPixbuf) : 0; }
    std::vector<uint32_t> Pixels(const Box& box, int down) const
    {
        return mPixbuf ? PixelsIn(mPixbuf, box.left, box.top + down, box.width, box.height)
                       : std::vector<uint32_t>();
    }

private:
    GdkPixbuf* mPixbuf = nullptr;
};

// The inside of a control's box, without its frame.
Box Inside(const Box& box)
{
    return {box.left + 4, box.top + 4, box.width - 8, box.height - 8};
}

// Where the list draws the text of its rows: its inside, left of its
// scroll bar (whose arrows are dark too).
const Box kListText = {kList.left + 4, kList.top + 4, 200, kList.height - 8};

// More dark pixels than the field's caret makes: text.
const int kTextPixels = 40;

// The lines of text the pixels of a box (`width` wide) show: the runs of
// pixel rows in which some pixel is dark. Each as its first and last row.
std::vector<std::pair<int, int>> TextLines(const std::vector<uint32_t>& pixels, int width)
{
    std::vector<std::pair<int, int>> lines;
    const int rows = width > 0 ? (int)pixels.size() / width : 0;
    bool inLine = false;
    for (int y = 0; y < rows; ++y) {
        const std::vector<uint32_t> row(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
        const bool ink = DarkPixels(row) > 0;
        if (ink && !inLine) lines.push_back({y, y});
        if (ink) lines.back().second = y;
        inLine = ink;
    }
    return lines;
}

// How many of the pixels are light (every channel at least 0xE0): a
// field's white.
int LightPixels(const std::vector<uint32_t>& pixels)
{
    int light = 0;
    for (uint32_t p : pixels)
        if (((p >> 16) & 0xFF) >= 0xE0 && ((p >> 8) & 0xFF) >= 0xE0 && (p & 0xFF) >= 0xE0) ++light;
    return light;
}

// What the notes window shows: its menu bar's height (above the controls),
// whether the field is white with text drawn in it, and the rows of its
// list.
struct NotesShown {
    bool taken = false;
    int bar = 0;
    bool barHasText = false;
    bool fieldWhite = false;
    bool fieldHasText = false;
    std::vector<std::pair<int, int>> rows;  // pixel rows, from the list's inside top
};

NotesShown ShownBy(unsigned long window, const std::string& name)
{
    NotesShown shown;
    Picture picture(window, name);
    if (!picture.Taken()) return shown;
    shown.taken = true;
    shown.bar = picture.Height() - kNotesHeight;
    if (shown.bar > 0) shown.barHasText = DarkPixels(picture.Pixels({4, 0, 60, shown.bar}, 0)) > 0;
    const std::vector<uint32_t> field = picture.Pixels(Inside(kField), shown.bar);
    shown.fieldWhite = LightPixels(field) * 2 > (int)field.size();
    shown.fieldHasText = DarkPixels(field) > kTextPixels;
    shown.rows = TextLines(picture.Pixels(kListText, shown.bar), kListText.width);
    return shown;
}

// Waits until the window shows what `wanted` says, saving it each time it
// looks; what it showed last.
NotesShown WaitForNotes(unsigned long window, const std::string& name,
                        const std::function<bool(const NotesShown&)>& wanted)
{
    NotesShown shown;
    WaitUntil([&] { return wanted(shown = ShownBy(window, name)); });
    return shown;
}

unsigned long WindowNamed(const char* title)
{
    unsigned long window = 0;
    WaitUntil([&] { return (window = FindTopLevelByTitle(title)) != 0; });
    return window;
}

// Clicks in the window at a point of its content, below its menu bar.
bool ClickAt(const ServerWithWindowManager& server, unsigned long window, int x, int y)
{
    return server.Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
                           "click", "1"});
}

bool ClickIn(const ServerWithWindowManager& server, unsigned long window, const Box& box, int bar)
{
    return ClickAt(server, window, box.left + box.width / 2, bar + box.top + box.height / 2);
}

// Runs `checks` in a child with GTK, on an X server of the test's own under
// a window manager, as on a reader's desktop.
void OnADesktop(const std::function<void(const ServerWithWindowManager&)>& checks)
{
    ServerWithWindowManager server;
    if (!server.Ready()) GTEST_SKIP() << server.Why();
    const DisplayOfServer display(server);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild([&] { checks(server); }), ::testing::ExitedWithCode(0), "");
}

void TheFirstApplication(const ServerWithWindowManager& server)
{
    ReadersTree tree;
    ScratchFolder folder;
    MakeFromThePage("hello", kBuildTheFirst, folder.path(), tree);
    Running hello(folder.path(), "hello");
    const unsigned long window = WindowNamed("Hello");
    ASSERT_NE(0u, window) << "the window opened";
    // The button's caption, drawn inside it.
    const Box button = {20, 20, 200, 40};
    bool drawn = false;
    WaitUntil([&] {
        Picture picture(window, "guide_hello");
        return drawn = DarkPixels(picture.Pixels(Inside(button), 0)) > kTextPixels;
    });
    EXPECT_TRUE(drawn) << "the button shows its caption";
    ASSERT_TRUE(ClickIn(server, window, button, 0));
    const ProgramResult result = hello.Finish();
    EXPECT_TRUE(result.exited && result.status == 0) << result.err;
    EXPECT_EQ("Hello, world\n", result.out) << result.err;
}

// Types the text into the focused field of the window.
bool Type(const ServerWithWindowManager& server, const std::string& text)
{
    return server.Xdotool({"type", "--delay", "20", text});
}

bool Key(const ServerWithWindowManager& server, const std::string& key)
{
    return server.Xdotool({"key", key});
}

// Clicks the middle of a row the list shows.
bool ClickRow(const ServerWithWindowManager& server, unsigned long window, const NotesShown& shown, size_t row)
{
    if (row >= shown.rows.size()) return false;
    const int y = shown.bar + kListText.top + (shown.rows[row].first + shown.rows[row].second) / 2;
    return ClickAt(server, window, kListText.left + 60, y);
}

// The notes window, once the program has said how many notes it shows.
unsigned long NotesWindow(const Running& notes, const std::string& count)
{
    return notes.Printed(count) ? WindowNamed("Notes") : 0;
}

// Quits the program with File > Quit's shortcut: it ends with status 0,
// having printed `lines`.
void QuitPrinting(const ServerWithWindowManager& server, Running& notes, const std::vector<std::string>& lines)
{
    ASSERT_TRUE(Key(server, "ctrl+q"));
    const ProgramResult result = notes.Finish();
    EXPECT_TRUE(result.exited && result.status == 0) << result.err;
    EXPECT_EQ(lines, SplitLines(result.out)) << result.err;
}

// The first run: a new database; two notes typed and added with Return,
// the default button's key.
void AddTwoNotes(const ServerWithWindowManager& server, const std::string& folder)
{
    Running notes(folder, "notes");
    const unsigned long window = NotesWindow(notes, "0 notes");
    ASSERT_NE(0u, window) << "the window opened";
    NotesShown shown =
        WaitForNotes(window, "guide_notes_new", [](const NotesShown& s) { return s.taken && s.barHasText; });
    EXPECT_TRUE(shown.barHasText) << "the menu bar shows its File menu";
    EXPECT_TRUE(shown.fieldWhite) << "the field is white";
    EXPECT_TRUE(shown.rows.empty()) << "no notes yet";

    ASSERT_TRUE(ClickIn(server, window, kField, shown.bar));
    ASSERT_TRUE(Type(server, "buy milk"));
    shown = WaitForNotes(window, "guide_notes_typed", [](const NotesShown& s) { return s.fieldHasText; });
    EXPECT_TRUE(shown.fieldWhite && shown.fieldHasText) << "the text typed is drawn in the white field";
    ASSERT_TRUE(Key(server, "Return"));
    ASSERT_TRUE(notes.Printed("added \"buy milk\""));
    ASSERT_TRUE(Type(server, "call Ann"));
    ASSERT_TRUE(Key(server, "Return"));
    ASSERT_TRUE(notes.Printed("added \"call Ann\""));
    shown = WaitForNotes(window, "guide_notes_added",
                         [](const NotesShown& s) { return s.rows.size() == 2 && !s.fieldHasText; });
    EXPECT_EQ(2u, shown.rows.size()) << "a row for every note";
    EXPECT_FALSE(shown.fieldHasText) << "Add empties the field";
    QuitPrinting(server, notes, {"0 notes", "added \"buy milk\"", "added \"call Ann\""});
}

// The second run: the notes shown at Open; the second chosen, edited and
// saved; the first deleted once the message box has asked; the File menu
// opened.
void EditAndDelete(const ServerWithWindowManager& server, const std::string& folder)
{
    Running notes(folder, "notes");
    const unsigned long window = NotesWindow(notes, "2 notes");
    ASSERT_NE(0u, window) << "the window opened";
    NotesShown shown =
        WaitForNotes(window, "guide_notes_reopened", [](const NotesShown& s) { return s.rows.size() == 2; });
    ASSERT_EQ(2u, shown.rows.size()) << "the notes stored, shown when the window opened";

    ASSERT_TRUE(ClickRow(server, window, shown, 1));
    shown = WaitForNotes(window, "guide_notes_chosen", [](const NotesShown& s) { return s.fieldHasText; });
    EXPECT_TRUE(shown.fieldWhite && shown.fieldHasText) << "the chosen note, drawn in the field";
    ASSERT_TRUE(ClickIn(server, window, kField, shown.bar));
    ASSERT_TRUE(Key(server, "ctrl+a"));
    ASSERT_TRUE(Type(server, "call Bob"));
    ASSERT_TRUE(ClickIn(server, window, kSave, shown.bar));
    ASSERT_TRUE(notes.Printed("saved \"call Bob\""));

    ASSERT_TRUE(ClickRow(server, window, shown, 0));
    ASSERT_TRUE(Key(server, "ctrl+d"));
    const unsigned long question = WindowNamed("Delete Note");
    ASSERT_NE(0u, question) << "the message box asks";
    bool asked = false;
    WaitUntil([&] {
        Picture picture(question, "guide_notes_message_box");
        return asked = DarkPixels(picture.Pixels({0, 0, 200, 40}, 0)) > kTextPixels;
    });
    EXPECT_TRUE(asked) << "the message box shows its question";
    ASSERT_TRUE(Key(server, "Return"));
    ASSERT_TRUE(notes.Printed("deleted \"buy milk\""));

    // The File menu, with its items and their shortcuts.
    ASSERT_TRUE(ClickAt(server, window, 20, shown.bar / 2));
    PopUpPlace menu;
    ASSERT_TRUE(WaitUntil([&] { return FindSettledPopUp(&menu); })) << "the File menu opened";
    EXPECT_TRUE(SaveTopLevelPNG(menu.window, QZ_SCREENSHOT_DIR "/guide_notes_file_menu.png"));
    ASSERT_TRUE(Key(server, "Escape"));
    ASSERT_TRUE(WaitUntil([&] { return !FindShownPopUp(&menu); })) << "the menu closed";
    QuitPrinting(server, notes, {"2 notes", "saved \"call Bob\"", "deleted \"buy milk\""});
}

// The third run: the one note left, as it was saved.
void OneNoteLeft(const ServerWithWindowManager& server, const std::string& folder)
{
    Running notes(folder, "notes");
    const unsigned long window = NotesWindow(notes, "1 notes");
    ASSERT_NE(0u, window) << "the window opened";
    const NotesShown shown =
        WaitForNotes(window, "guide_notes_third_run", [](const NotesShown& s) { return s.rows.size() == 1; });
    EXPECT_EQ(1u, shown.rows.size());
    ASSERT_TRUE(ClickRow(server, window, shown, 0));
    ASSERT_TRUE(WaitUntil([&] { return ShownBy(window, "guide_notes_third_run").fieldHasText; }))
        << "the note, drawn in the field";
    QuitPrinting(server, notes, {"1 notes"});
}

TEST(GuideApplicationsDeathTest, TheFirstApplicationSaysHelloWhenItsButtonIsClicked)
{
    OnADesktop(TheFirstApplication);
}

TEST(GuideApplicationsDeathTest, NotesAreAddedChosenSavedAndDeletedInTheWindow)
{
    OnADesktop([](const ServerWithWindowManager& server) {
        ReadersTree tree;
        ScratchFolder folder;
        MakeFromThePage("notes", kBuildNotes, folder.path(), tree);
        AddTwoNotes(server, folder.path());
        EditAndDelete(server, folder.path());
        OneNoteLeft(server, folder.path());
    });
}

// The page's drive script, run twice as the page runs it, on the X server
// the test was given (no window manager): the second run finds the first
// run's note.
TEST(GuideApplicationsDeathTest, TheDriveScriptAddsANoteAtEachRun)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (!RunCommand("xdotool", {"xdotool", "version"}, ".").exited) GTEST_SKIP() << "needs xdotool";
    ReadersTree tree;
    ScratchFolder folder;
    MakeFromThePage("notes", kBuildNotes, folder.path(), tree);
    ASSERT_TRUE(WriteTestFile(folder / "drive.sh", PageCodeBlock(GUIDE_PAGE, kDriveScript), true));
    setenv("QZ", tree.top().c_str(), 1);
    const char* const kRuns[][2] = {{"buy milk", "0 notes\nadded \"buy milk\"\n"},
                                    {"call Ann", "1 notes\nadded \"call Ann\"\n"}};
    for (const auto& run : kRuns) {
        const ProgramResult result = FinishWithin(StartCommand("./drive.sh", {"./drive.sh", run[0]}, folder.path()));
        EXPECT_TRUE(result.exited && result.status == 0) << result.err;
        EXPECT_EQ(run[1], result.out) << result.err;
    }
    unsetenv("QZ");
}

}  // namespace
