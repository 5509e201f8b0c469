// What a pop-up menu or a combo box chooses and shows as the user and the
// program change it, case by case: an image appended to apphost makes a
// new control for every case of the table below and does what the test
// tells it through a file (rows added, inserted and removed, ListIndex,
// the window hidden); the test opens and uses the control's list through
// the X server (clicks and keys through XTest), as a person does, and
// compares what the program then reads (the Changes it got, ListIndex,
// Text) and what the control shows (its entry, and the row its list shows
// selected when it opens) with the table. Screenshots of the open list and
// of the window are saved under build/tests/screenshots/.
#include "Common/framework/FakeButton.h"
#include "Common/framework/XQueries.h"
#include "ImageApplication.h"
#include "ListOpening.h"
#include "support/GtkChecks.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

const std::string kFruit = "Apple|Banana|Cherry|Blueberry";

// The application and its control as the test sees them: what the program
// is told, what it reports, and the control's list under the pointer and
// the keys.
class Choice {
public:
    Choice() : mApp(POPUP_CHOICE_IMAGE) {}

    bool Ready()
    {
        return mApp.Logged("ready") && WaitUntil([&] { return (mWindow = FindTopLevelByTitle("Popup choice")) != 0; });
    }

    // Has the program do the lines, and answers its report once they are
    // done and every event the X server sent it before is handled:
    // "changes C, ListIndex I, Text "T", shows "S", list L"; "" when none
    // came.
    std::string Run(const std::string& lines)
    {
        const std::string tag = std::to_string(++mReports);
        if (!mApp.Hand("command", lines + "\nreport " + tag + "\n"))
            return Failed("the command was not handed (" + std::string(strerror(errno)) + ")");
        // The report is whole once the program has logged the line done.
        if (!mApp.Logged("did: report " + tag)) return Failed("no report " + tag);
        const std::string start = "report " + tag + ": ";
        for (const std::string& line : mApp.Log())
            if (line.compare(0, start.size(), start) == 0) return line.substr(start.size());
        return Failed("no report " + tag);
    }

    // Makes the case's control, as the lines say, and counts Changes from
    // then on.
    void Start(const std::string& lines)
    {
        mOpenings.clear();
        EXPECT_NE(Run(lines + "\ncount"), "") << "the starting state";
        TopLevelOrigin(mWindow, &mX, &mY);
    }

    // A press on the arrow, let go once the list is up: the list stays
    // open, showing the row it shows selected.
    bool OpenWithArrow()
    {
        if (!PressOpensList(mX + 200, mY + 23, &mList)) return false;
        return Opened();
    }

    // A click in the entry, then Alt+Down.
    bool OpenWithAltDown()
    {
        FakeClickAt(mX + 60, mY + 23);
        FakeKeyWith(XK_Alt_L, XK_Down);
        if (!WaitUntil([&] { return FindShownPopUp(&mList) && PointerHeldByAnotherClient(); })) return false;
        return Opened();
    }

    // A click in the entry, then the keys, typed at the end of its text;
    // true once the program has handled them.
    bool TypeAtTheEnd(std::initializer_list<unsigned long> keys)
    {
        FakeClickAt(mX + 60, mY + 23);
        FakeKey(XK_End);
        for (unsigned long key : keys) FakeKey(key);
        return Run("") != "";
    }

    bool Escape()
    {
        FakeKey(XK_Escape);
        return Closed();
    }

    // The keys typed to the open list, the last of which closes it.
    bool TypeToTheList(std::initializer_list<unsigned long> keys)
    {
        for (unsigned long key : keys) FakeKey(key);
        return Closed();
    }

    // Return pressed and held until the X server has repeated it twice (the
    // program saw three presses), then let go; true once the list is
    // closed.
    bool HoldReturn()
    {
        const auto presses = [&] {
            size_t count = 0;
            for (const std::string& line : mApp.Log()) count += line == "key pressed";
            return count;
        };
        const size_t before = presses();
        FakeKeyHeld(XK_Return, true);
        const bool repeated = WaitUntil([&] { return presses() >= before + 3 || mApp.Done(); });
        FakeKeyHeld(XK_Return, false);
        EXPECT_TRUE(repeated && presses() >= before + 3) << "the X server did not repeat the held Return";
        return Closed();
    }

    // A click in the entry, then the keys, the list closed; true once the
    // program has handled them.
    bool TypeToTheControl(std::initializer_list<unsigned long> keys)
    {
        FakeClickAt(mX + 60, mY + 23);
        for (unsigned long key : keys) FakeKey(key);
        return Run("") != "";
    }

    bool ClickRow(int row, int rows)
    {
        int x = 0, y = 0;
        RowCentre(mList, row, rows, &x, &y);
        FakeClickAt(x, y);
        return Closed();
    }

    // A press on the arrow, let go as soon as the list holds the pointer,
    // and at once a click on a row, as a quick hand does while the program
    // is still busy opening the list.
    bool QuicklyClickRow(int row, int rows)
    {
        FakePointerTo(mX + 200, mY + 23);
        FakeButton1(true);
        const bool opened = WaitUntil([&] { return FindShownPopUp(&mList) && PointerHeldByAnotherClient(); });
        FakeButton1(false);
        return opened && ClickRow(row, rows);
    }

    bool SaveList(const char* name)
    {
        return SaveTopLevelPNG(mList.window, (std::string(QZ_SCREENSHOT_DIR "/") + name).c_str());
    }

    // Once the program has handled what came before, and drawn it.
    bool SaveWindow(const char* name)
    {
        return Run("") != "" && SaveTopLevelPNG(mWindow, (std::string(QZ_SCREENSHOT_DIR "/") + name).c_str());
    }

    // The row each opening showed selected ("row N", -1 for none).
    const std::vector<std::string>& Openings() const { return mOpenings; }
    ImageApplication& App() { return mApp; }

private:
    // No report, said with the end of the program's log.
    std::string Failed(const std::string& what)
    {
        const std::vector<std::string> log = mApp.Log();
        std::string tail;
        for (size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i) tail += "\n  " + log[i];
        ADD_FAILURE() << what << (mApp.Done() ? ", the program has ended" : "") << "; its log ends:" << tail;
        return "";
    }

    // The list is open once what opened it is handled.
    bool Opened()
    {
        const std::string report = Run("");
        const size_t list = report.rfind(", list ");
        const size_t actions = report.rfind(", actions ");
        mOpenings.push_back(list == std::string::npos || actions < list ? report
                                                                         : report.substr(list + 7, actions - list - 7));
        return mOpenings.back().compare(0, 4, "row ") == 0;
    }

    // The list is gone and has let the pointer go.
    bool Closed()
    {
        PopUpPlace shown = {};
        return WaitUntil([&] { return !FindShownPopUp(&shown) && !PointerHeldByAnotherClient(); });
    }

    ImageApplication mApp;
    unsigned long mWindow = 0;
    int mX = 0, mY = 0;
    PopUpPlace mList = {};
    int mReports = 0;
    std::vector<std::string> mOpenings;
};

// The window hidden by the program while its list is open: the list goes
// and lets the pointer and the keyboard go, so that the keys that follow
// reach nothing of the program.
bool HiddenWithTheListOpen(Choice& choice)
{
    if (!choice.OpenWithArrow()) return false;
    choice.Run("hide");
    PopUpPlace shown = {};
    const bool listGone = !FindShownPopUp(&shown);
    const bool pointerFree = !PointerHeldByAnotherClient();
    FakeKey(XK_Down);
    FakeKey(XK_Down);
    EXPECT_TRUE(listGone) << "the list stayed on screen over nothing";
    EXPECT_TRUE(pointerFree) << "the hidden window's list kept the pointer";
    return listGone && pointerFree;
}

struct Case {
    const char* name;
    // The lines that make the control and its starting state.
    std::string start;
    // What the user and the program do then; false when a step failed.
    std::function<bool(Choice&)> action;
    // What the program then reads and the control shows.
    int changes;
    int listIndex;
    std::string text;
    std::string shows;
    // The row the list showed selected when it opened ("row -1": none),
    // for the cases that open it; empty otherwise.
    std::string onOpening;
    // The Actions of the window's default button.
    int actions = 0;
};

std::string Quoted(const std::string& text)
{
    return text.size() > 40 || text[0] == '<' ? text : "\"" + text + "\"";
}

void EveryCase()
{
    const Case cases[] = {
        {"first opening of a pop-up menu at -1, closed with Escape",
         "new popup " + kFruit + "\nlistindex -1",
         [](Choice& c) { return c.OpenWithArrow() && c.SaveList("popup_choice_opened_at_none.png") && c.Escape(); },
         0, -1, "", "", "row -1"},
        {"first opening of a pop-up menu whose chosen last row was removed",
         "new popup " + kFruit + "\nlistindex 3\nremove 3",
         [](Choice& c) { return c.OpenWithArrow() && c.Escape(); }, 0, -1, "", "", "row -1"},
        {"first opening of a combo box whose text is no row, with Alt+Down",
         "new combo " + kFruit + "\ntext Zebra",
         [](Choice& c) { return c.OpenWithAltDown() && c.Escape(); }, 0, -1, "Zebra", "Zebra", "row -1"},
        {"first opening of a combo box whose text is no row, with the arrow",
         "new combo " + kFruit + "\ntext Zebra", [](Choice& c) { return c.OpenWithArrow() && c.Escape(); }, 0, -1,
         "Zebra", "Zebra", "row -1"},
        {"first opening of a combo box whose text is a row in another case",
         "new combo " + kFruit + "\ntext banana", [](Choice& c) { return c.OpenWithArrow() && c.Escape(); }, 0, 1,
         "banana", "banana", "row 1"},
        {"first opening of a pop-up menu at a row", "new popup " + kFruit + "\nlistindex 2",
         [](Choice& c) { return c.OpenWithArrow() && c.Escape(); }, 0, 2, "Cherry", "Cherry", "row 2"},
        {"a pop-up menu at -1 opened twice", "new popup " + kFruit + "\nlistindex -1",
         [](Choice& c) { return c.OpenWithArrow() && c.Escape() && c.OpenWithAltDown() && c.Escape(); }, 0, -1, "", "",
         "row -1, row -1"},
        {"a row clicked in a list just opened", "new popup " + kFruit + "\nlistindex 1",
         [](Choice& c) { return c.OpenWithArrow() && c.ClickRow(3, 4); }, 1, 3, "Blueberry", "Blueberry", "row 1"},
        {"a row clicked at once while the program is still busy opening the list",
         "new popup " + kFruit + "\nlistindex 1\nstall 500", [](Choice& c) { return c.QuicklyClickRow(3, 4); }, 1, 3,
         "Blueberry", "Blueberry", ""},
        {"ListIndex -1 set by the program", "new popup " + kFruit + "\nlistindex 2",
         [](Choice& c) { return c.Run("listindex -1") != ""; }, 1, -1, "", "", ""},
        {"the chosen last row removed", "new popup " + kFruit + "\nlistindex 3",
         [](Choice& c) { return c.Run("remove 3") != "" && c.SaveWindow("popup_choice_last_row_removed.png"); }, 1,
         -1, "", "", ""},
        {"the chosen last row removed, then a row of its text added", "new popup " + kFruit + "\nlistindex 3",
         [](Choice& c) { return c.Run("remove 3\nadd Blueberry") != ""; }, 1, -1, "", "", ""},
        {"a row above the chosen last row removed", "new popup " + kFruit + "\nlistindex 3",
         [](Choice& c) { return c.Run("remove 1") != ""; }, 1, 2, "Blueberry", "Blueberry", ""},
        {"the chosen middle row removed: the row after it takes its index", "new popup " + kFruit + "\nlistindex 1",
         [](Choice& c) { return c.Run("remove 1") != ""; }, 1, 1, "Cherry", "Cherry", ""},
        {"a row above the chosen one removed: the index is kept", "new popup " + kFruit + "\nlistindex 1",
         [](Choice& c) { return c.Run("remove 0") != ""; }, 1, 1, "Cherry", "Cherry", ""},
        {"a row inserted above the chosen one: the index is kept", "new popup " + kFruit + "\nlistindex 1",
         [](Choice& c) { return c.Run("insert 0 Avocado") != ""; }, 1, 1, "Apple", "Apple", ""},
        {"a row added below the chosen one", "new popup " + kFruit + "\nlistindex 1",
         [](Choice& c) { return c.Run("add Date") != ""; }, 0, 1, "Banana", "Banana", ""},
        {"DeleteAllRows", "new popup " + kFruit + "\nlistindex 3",
         [](Choice& c) { return c.Run("deleteall") != ""; }, 1, -1, "", "", ""},
        {"DeleteAllRows and three new rows", "new popup " + kFruit + "\nlistindex 3",
         [](Choice& c) { return c.Run("deleteall\nadd One\nadd Two\nadd Three") != ""; }, 1, 0, "One", "One", ""},
        {"a new pop-up menu given three rows", "new popup ",
         [](Choice& c) { return c.Run("add One\nadd Two\nadd Three") != ""; }, 0, 0, "One", "One", ""},
        {"a combo box's chosen last row removed: its text stays", "new combo " + kFruit + "\nlistindex 3",
         [](Choice& c) { return c.Run("remove 3") != ""; }, 1, -1, "Blueberry", "Blueberry", ""},
        // Typing fires Change only when it leaves the text on a row.
        {"a combo box's text typed away from its row with Backspace", "new combo " + kFruit + "\nlistindex 2",
         [](Choice& c) { return c.TypeAtTheEnd({XK_BackSpace}); }, 0, -1, "Cherr", "Cherr", ""},
        {"a combo box's text typed away from its row and back onto it", "new combo " + kFruit + "\nlistindex 2",
         [](Choice& c) { return c.TypeAtTheEnd({XK_BackSpace, XK_y}); }, 1, 2, "Cherry", "Cherry", ""},
        {"a combo box's text typed onto another row", "new combo " + kFruit + "\ntext Blueberr",
         [](Choice& c) { return c.TypeAtTheEnd({XK_y}); }, 1, 3, "Blueberry", "Blueberry", ""},
        {"a row of a combo box's text added", "new combo Apple|Banana\ntext Cherry",
         [](Choice& c) { return c.Run("add Cherry") != ""; }, 1, 2, "Cherry", "Cherry", ""},
        {"a row longer than the entry holds, chosen in the list", "new popup Apple|Banana\nlong 70000",
         [](Choice& c) {
             return c.OpenWithArrow() && c.SaveList("popup_choice_long_row.png") && c.ClickRow(2, 3) &&
                    c.SaveWindow("popup_choice_long_row_chosen.png");
         },
         1, 2, "<70000 characters>", "<65534 characters>", "row 0"},
        {"the window hidden with the list open, then Down twice", "new popup " + kFruit + "\nlistindex 1",
         HiddenWithTheListOpen, 0, 1, "Banana", "Banana", "row 1"},
        // A default button in the window (it stays for the cases after): a
        // Return in the control presses it, the Return that closes the list
        // is the list's, also while it is held and the X server repeats it.
        {"Return in a closed pop-up menu: the window's default button", "new popup " + kFruit + "\ndefault button",
         [](Choice& c) { return c.TypeToTheControl({XK_Return}); }, 0, 0, "Apple", "Apple", "", 1},
        {"a row chosen with Down and Return", "new popup " + kFruit + "\ndefault button",
         [](Choice& c) { return c.OpenWithArrow() && c.TypeToTheList({XK_Down, XK_Return}); }, 1, 1, "Banana",
         "Banana", "row 0", 0},
        {"a row chosen with Down and Return held", "new popup " + kFruit + "\ndefault button\nwatch keys",
         [](Choice& c) { return c.OpenWithArrow() && (FakeKey(XK_Down), c.HoldReturn()); }, 1, 1, "Banana",
         "Banana", "row 0", 0},
        {"a combo box's row chosen with Down and Return held",
         "new combo " + kFruit + "\nlistindex 0\ndefault button\nwatch keys",
         [](Choice& c) { return c.OpenWithArrow() && (FakeKey(XK_Down), c.HoldReturn()); }, 1, 1, "Banana",
         "Banana", "row 0", 0},
    };

    Choice choice;
    ASSERT_TRUE(choice.Ready()) << "the window opened";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choice.Start(c.start);
        EXPECT_TRUE(c.action(choice)) << "a step of the case failed";
        std::string openings;
        for (const std::string& opening : choice.Openings()) openings += (openings.empty() ? "" : ", ") + opening;
        EXPECT_EQ(openings, c.onOpening);
        const std::string expected = "changes " + std::to_string(c.changes) + ", ListIndex " +
                                     std::to_string(c.listIndex) + ", Text " + Quoted(c.text) + ", shows " +
                                     Quoted(c.shows) + ", list closed, actions " + std::to_string(c.actions);
        EXPECT_EQ(choice.Run(""), expected);
    }
    choice.Run("quit");
    const ProgramResult& result = choice.App().Finish();
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(SplitLines(result.out).back(), "main loop ended") << result.out << result.err;
}

TEST(PopupChoiceImageDeathTest, EveryCaseChoosesAndShowsTheRightRow)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(EveryCase), ::testing::ExitedWithCode(0), "");
}

}  // namespace
