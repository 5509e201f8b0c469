// A DataControl saves what is typed into its bound fields when the user
// moves on, over a plain query, a sorted one and a join, on both engines
// (images/datacontrol_saves_image.c). A person's walk goes through the X
// server with xdotool: Last, First, Next to Bob (who has no city), "Kyiv"
// typed into the city field, Previous. A program then makes three edits
// saved by moving, a name with a quote among them, and last a Delete of
// the second row. A save either reaches the table, with the Update event,
// or is refused where the application sees it: no Update, no move, the
// edit left in the field and the error on the Database. Both engines once
// took the walk over a sorted query as saved (Update fired, error 0) while
// the older engine had refused it. A Delete likewise deletes the row, with
// the Delete event, or is refused: no Delete event, the DataControl on the
// row as it was, the error on the Database. Both engines once fired Delete
// and moved on over a row they had not deleted (a join's on the older
// engine, a group's), and the older engine refused the Delete of a sorted
// query's row.
#include "Common/framework/XQueries.h"
#include "PluginApplication.h"
#include "support/GtkChecks.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kUnsaved = "table: Ann,Oslo Bob, Cy,Cork";

// What one engine does with the saves over a query.
struct Outcome {
    // The refusal of every save ("CODE \"MESSAGE\""), or none where the
    // engine saves the rows.
    const char* refusal;
    // Where the walk's Previous leaves the DataControl once Bob is saved.
    const char* shownBefore;
    // The table once the program's three edits are saved.
    const char* edited;
    // Delete on the second row: its refusal, or none where the engine
    // deletes the row; what the DataControl then shows; the table.
    const char* deleteRefusal;
    const char* shownAfterDelete;
    const char* deleted;
};

struct QueryCase {
    const char* name;
    const char* query;
    Outcome old, plugin;
    bool walks = true;  // the walk and the edits before the Delete
};

const char* const kLeftAfterBob = "table: Ann,Oslo Cy,Cork";

// Without ORDER BY the plug-in gives a row it changed after the others,
// so the program's edits after the first go to other rows than on the
// older engine (each to the row shown).
const QueryCase kCases[] = {
    {"plain",
     "SELECT name, city, id FROM people",
     {nullptr, "\"Ann\", \"Oslo\"", "table: O'Hara,Oslo Bob,Lviv Cy,Rome", nullptr, "row 2 of 2: \"Cy\", \"Cork\"",
      kLeftAfterBob},
     {nullptr, "\"Ann\", \"Oslo\"", "table: O'Hara,Rome Bob, Cy,Lviv", nullptr, "row 2 of 2: \"Cy\", \"Cork\"",
      kLeftAfterBob}},
    {"ORDER BY id",
     "SELECT name, city, id FROM people ORDER BY id",
     {nullptr, "\"Ann\", \"Oslo\"", "table: O'Hara,Oslo Bob,Lviv Cy,Rome", nullptr, "row 2 of 2: \"Cy\", \"Cork\"",
      kLeftAfterBob},
     {nullptr, "\"Ann\", \"Oslo\"", "table: O'Hara,Oslo Bob,Lviv Cy,Rome", nullptr, "row 2 of 2: \"Cy\", \"Cork\"",
      kLeftAfterBob}},
    {"ORDER BY name DESC",
     "SELECT name, city, id FROM people ORDER BY name DESC",
     {nullptr, "\"Cy\", \"Cork\"", "table: Ann,Rome Bob,Lviv O'Hara,Cork", nullptr, "row 2 of 2: \"Ann\", \"Oslo\"",
      kLeftAfterBob},
     {nullptr, "\"Cy\", \"Cork\"", "table: Ann,Rome Bob,Lviv O'Hara,Cork", nullptr, "row 2 of 2: \"Ann\", \"Oslo\"",
      kLeftAfterBob}},
    // A row of a join is a row of each table: the older engine has no one
    // row to write it to or delete; the plug-in writes each table's
    // columns to that table's row, and deletes the row of each.
    {"join",
     "SELECT name, city, id, rank FROM people, ranks WHERE id = pid",
     {"201 \"Cannot locate the row or column to update\"", nullptr, nullptr,
      "201 \"Cannot locate the row to delete\"", "row 2 of 3: \"Bob\", \"\"", kUnsaved},
     {nullptr, "\"Bob\", \"Kyiv\"", "table: Ann,Rome Bob,Lviv O'Hara,Cork", nullptr,
      "row 2 of 2: \"Ann\", \"Oslo\"", kLeftAfterBob}},
    // A group's row is no one row of the table, on either engine (the
    // older engine names no column of a grouped result, so the fields
    // show nothing there).
    {"grouped",
     "SELECT city, COUNT(*) FROM people GROUP BY city",
     {nullptr, nullptr, nullptr, "201 \"Cannot locate the row to delete\"", "row 2 of 3: \"\", \"\"", kUnsaved},
     {nullptr, nullptr, nullptr, "24 \"Error: Cannot locate the row to delete. [24000]\"",
      "row 2 of 3: \"\", \"Cork\"", kUnsaved},
     false},
};

// The application, talked to through its standard input: each line it
// does ends with "did: LINE".
class SavesApplication {
public:
    SavesApplication(const std::string& path, const std::string& folder) : mSession(path, path, {}, folder) {}

    bool Ready() { return WaitFor("ready"); }

    // Does the line; the lines it logged for it, "did: ..." left out.
    std::vector<std::string> Do(const std::string& line)
    {
        const size_t from = Lines().size();
        if (!mSession.Send(line + "\n") || !WaitFor("did: " + line, from)) return {"(no answer to " + line + ")"};
        std::vector<std::string> lines = Since(from);
        lines.pop_back();
        return lines;
    }

    // Waits for the line to come after the first `from` lines.
    bool WaitFor(const std::string& line, size_t from = 0)
    {
        return WaitUntil([&] {
            const std::vector<std::string> lines = Lines();
            return std::find(lines.begin() + (long)std::min(from, lines.size()), lines.end(), line) != lines.end();
        });
    }

    std::vector<std::string> Lines() { return SplitLines(mSession.Out()); }
    // The events logged after the first `from` lines, the city field's
    // changes of text left out.
    std::vector<std::string> Since(size_t from)
    {
        std::vector<std::string> events;
        const std::vector<std::string> lines = Lines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].compare(0, 10, "city text ") != 0) events.push_back(lines[i]);
        return events;
    }

    ProgramResult Finish() { return mSession.Finish(); }

private:
    ProgramSession mSession;
};

bool Xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const ProgramResult result = RunCommand("xdotool", words, ".");
    return result.exited && result.status == 0;
}

// The navigator lies at (20, 10) of the window, 280 x 24, its buttons 24
// pixels wide; the city field at (20, 78), 200 x 24.
enum Button { kFirst = 32, kPrevious = 56, kNext = 264, kLast = 288 };

bool ClickAt(unsigned long window, int x, int y)
{
    return Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click",
                    "1"});
}

// Clicks the button and waits for its event; what it logged.
std::vector<std::string> Press(SavesApplication& app, unsigned long window, Button button, const char* event)
{
    const size_t from = app.Lines().size();
    if (!ClickAt(window, button, 22) || !app.WaitFor(event, from)) return {std::string("(no ") + event + ")"};
    // The save and the move run in the handler of the release that fired
    // the event: done by the time the application does its next line.
    app.Do("sync");
    std::vector<std::string> events = app.Since(from);
    events.erase(std::remove(events.begin(), events.end(), "did: sync"), events.end());
    return events;
}

std::string Shown(const std::vector<std::string>& show)
{
    return show.empty() ? "" : show.front();
}

std::string TableOf(const std::vector<std::string>& show)
{
    return show.size() < 2 ? "" : show.back();
}

// A person's walk through the X server, then the program's edits saved by
// moving.
void WalkAndEdit(SavesApplication& app, unsigned long window, const QueryCase& c, const Outcome& outcome, bool plugin)
{
    EXPECT_EQ(app.Do(std::string("query ") + c.query), (std::vector<std::string>{"Reposition 1"}));
    EXPECT_EQ(Press(app, window, kLast, "MoveLast"), (std::vector<std::string>{"MoveLast", "Reposition 3"}));
    EXPECT_EQ(Press(app, window, kFirst, "MoveFirst"), (std::vector<std::string>{"MoveFirst", "Reposition 1"}));
    EXPECT_EQ(Press(app, window, kNext, "MoveNext"), (std::vector<std::string>{"MoveNext", "Reposition 2"}));
    const std::vector<std::string> onBob = app.Do("show");
    EXPECT_EQ(Shown(onBob), "shown: row 2 of 3: \"Bob\", \"\"; error 0");
    ASSERT_TRUE(ClickAt(window, 120, 90));
    const size_t typed = app.Lines().size();
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "Kyiv"}));
    ASSERT_TRUE(app.WaitFor("city text \"Kyiv\"", typed));

    const std::vector<std::string> moved = Press(app, window, kPrevious, "MovePrevious");
    const std::vector<std::string> show = app.Do("show");
    if (!outcome.refusal) {
        EXPECT_EQ(moved, (std::vector<std::string>{"MovePrevious", "Update", "Reposition 1"}));
        EXPECT_EQ(Shown(show), std::string("shown: row 1 of 3: ") + outcome.shownBefore + "; error 0");
        EXPECT_EQ(TableOf(show), "table: Ann,Oslo Bob,Kyiv Cy,Cork");
    } else {
        // Refused: the user stays on the row, the edit in the field,
        // and nothing is written.
        EXPECT_EQ(moved, (std::vector<std::string>{"MovePrevious"}));
        EXPECT_EQ(Shown(show), std::string("shown: row 2 of 3: \"Bob\", \"Kyiv\"; error ") + outcome.refusal);
        EXPECT_EQ(TableOf(show), kUnsaved);
        const std::string picture = std::string(QZ_SCREENSHOT_DIR "/datacontrol_refused_") +
                                    (plugin ? "plugin" : "old") + "_" + c.name + ".png";
        EXPECT_TRUE(SaveTopLevelPNG(window, picture.c_str()));
        // Moving again tries the save again.
        EXPECT_EQ(Press(app, window, kNext, "MoveNext"), (std::vector<std::string>{"MoveNext"}));
    }

    // The program's edits, each saved by the move after it.
    EXPECT_EQ(app.Do(std::string("query ") + c.query), (std::vector<std::string>{"Reposition 1"}));
    std::vector<std::string> events;
    for (const char* line : {"set name O'Hara", "next", "set city Lviv", "next", "set city Rome", "previous"}) {
        const std::vector<std::string> did = app.Do(line);
        events.insert(events.end(), did.begin(), did.end());
    }
    const std::vector<std::string> edited = app.Do("show");
    if (!outcome.refusal) {
        EXPECT_EQ(events, (std::vector<std::string>{"Update", "Reposition 2", "Update", "Reposition 3", "Update",
                                                    "Reposition 2"}));
        EXPECT_EQ(TableOf(edited), outcome.edited);
        EXPECT_NE(Shown(edited).find("; error 0"), std::string::npos) << Shown(edited);
    } else {
        EXPECT_EQ(events, std::vector<std::string>{});
        EXPECT_EQ(Shown(edited), std::string("shown: row 1 of 3: \"O'Hara\", \"Rome\"; error ") + outcome.refusal);
        EXPECT_EQ(TableOf(edited), kUnsaved);
    }
}

// Delete on the second row of the query's rows, filled afresh.
void DeleteTheSecondRow(SavesApplication& app, const QueryCase& c, const Outcome& outcome)
{
    EXPECT_EQ(app.Do(std::string("query ") + c.query), (std::vector<std::string>{"Reposition 1"}));
    EXPECT_EQ(app.Do("next"), (std::vector<std::string>{"Reposition 2"}));
    const std::vector<std::string> deleted = app.Do("delete");
    const std::vector<std::string> show = app.Do("show");
    if (!outcome.deleteRefusal) {
        EXPECT_EQ(deleted, (std::vector<std::string>{"Reposition 2", "Delete"}));
        EXPECT_EQ(Shown(show), std::string("shown: ") + outcome.shownAfterDelete + "; error 0");
    } else {
        // Refused: nothing changed, and the DataControl stays on the row.
        EXPECT_EQ(deleted, std::vector<std::string>{});
        EXPECT_EQ(Shown(show),
                  std::string("shown: ") + outcome.shownAfterDelete + "; error " + outcome.deleteRefusal);
        EXPECT_EQ(app.Do("next"), (std::vector<std::string>{"Reposition 3"}));
    }
    EXPECT_EQ(TableOf(show), outcome.deleted);
}

// The walk of a person, the program's edits and a Delete over each query.
void SaveThroughEveryQuery(SavesApplication& app, bool plugin)
{
    ASSERT_TRUE(app.Ready());
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindTopLevelByTitle("People")) != 0; }));
    for (const QueryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome& outcome = plugin ? c.plugin : c.old;
        if (c.walks) WalkAndEdit(app, window, c, outcome, plugin);
        DeleteTheSecondRow(app, c, outcome);
    }
}

void RunOn(bool plugin)
{
    ScratchFolder folder;
    const std::string application =
        BuildPluginApplication(folder, DATACONTROL_SAVES_IMAGE_OBJECTS,
                               "dprintf,strcmp,strncmp,strchr,getenv,read,poll,memmove", "libQZTovikDB.so",
                               TOVIKDB_PLUGIN);
    if (plugin) setenv("QZ_DATACONTROL_ENGINE", "plugin", 1);
    SavesApplication app(application, folder.path());
    unsetenv("QZ_DATACONTROL_ENGINE");
    SaveThroughEveryQuery(app, plugin);
    const ProgramResult result = app.Finish();
    EXPECT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
}

bool HaveXdotool()
{
    const ProgramResult result = RunCommand("xdotool", {"xdotool", "version"}, ".");
    return result.exited && result.status == 0;
}

class DataControlSavesImageDeathTest : public ::testing::TestWithParam<bool> {};

TEST_P(DataControlSavesImageDeathTest, SavesOrRefusesWhereTheApplicationSeesIt)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (!HaveXdotool()) GTEST_SKIP() << "needs xdotool (tools/setup-debian.sh installs it)";
    GTEST_FLAG_SET(death_test_style, "fast");
    const bool plugin = GetParam();
    EXPECT_EXIT(RunGtkChecksInChild([plugin] { RunOn(plugin); }), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, DataControlSavesImageDeathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Plugin" : "OlderEngine");
                         });

}  // namespace
