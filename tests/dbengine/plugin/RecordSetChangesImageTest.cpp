// A RecordSet's Update and DeleteRecord with no row to change, on both
// engines, through an application (images/database_session_image.c, which
// carries the database plug-in): past the last row, on a row that a
// statement deleted after the RecordSet read it, on a row that is no one
// row of a table (a group's, a DISTINCT row standing for several), and an
// edit of a column that is computed. Each is refused with an error on the
// Database (ErrorCode and ErrorMessage) and the table stays as it was. The
// plug-in's engine once reported success (0) for each and wrote nothing;
// the older engine once did so for DeleteRecord, and DeleteRecord past
// the last row reported nothing on either. A sorted RecordSet's rows are
// changed on both, the older engine's DeleteRecord of one once refused.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DatabaseSession.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// What each engine answers, from " -> " on.
struct Engine {
    const char* name;
    const char* file;
    const char* done;  // a change made
    const char* noCurrentRow;
    const char* noRowToDelete;
    const char* updatedRowGone;
    const char* deletedRowGone;
    const char* noRowOrColumnToUpdate;  // a group's row, a computed column
    const char* noRowToLocate;          // to delete, likewise
};

const Engine kEngines[] = {
    {"old", "m.db", " -> 0 ", " -> 2003 Update failed: there is no current row",
     " -> 2003 Delete failed: there is no current row", " -> 2003 Update failed: the row is no longer in the table",
     " -> 2003 Delete failed: the row is no longer in the table",
     " -> 201 Cannot locate the row or column to update", " -> 201 Cannot locate the row to delete"},
    {"plugin", "m.qzd", " -> 0 Success [00000]", " -> 24 Error: There is no current row to update. [24000]",
     " -> 2003 Delete failed: there is no current row",  // refused by the runtime, which asks no engine there
     " -> 24 Error: The row to update is no longer in table m. [24000]",
     " -> 24 Error: The row to delete is no longer in table m. [24000]",
     " -> 24 Error: Cannot locate the row or column to update. [24000]",
     " -> 24 Error: Cannot locate the row to delete. [24000]"},
};

enum Expect {
    kDone,
    kNoCurrentRow,
    kNoRowToDelete,
    kUpdatedRowGone,
    kDeletedRowGone,
    kNoRowOrColumnToUpdate,
    kNoRowToLocate,
    kNone
};

struct Step {
    const char* command;
    // Up to " -> " (all of it for a command without an error); the row as
    // the RecordSet reads it, its edits shown until it moves.
    const char* answer;
    Expect error;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* after;  // the table, committed
    const char* query = "SELECT id, s FROM m";
    const char* open = "open 1|a";      // its first row
    bool pluginOnly = false;            // the older engine's SQL has no such query
    std::vector<const char*> setup = {};  // statements before it
};

const char* const kSorted = "SELECT id, s FROM m ORDER BY s DESC";

// m (id, s) holds 1|a and 2|b.
const Case kCases[] = {
    {"an Update of the row it is on",
     {{"update 2 x", "update 1|x", kDone}, {"next", "next 2|b", kNone}},
     "rows 1|x; 2|b"},
    {"past the last row, Update and DeleteRecord",
     {{"next", "next 2|b", kNone},
      {"next", "next EOF", kNone},
      {"update 2 x", "update EOF", kNoCurrentRow},
      {"delete", "delete EOF", kNoRowToDelete}},
     "rows 1|a; 2|b"},
    {"its row deleted by a statement, Update",
     {{"exec DELETE FROM m WHERE id = 1", "exec", kDone}, {"update 2 x", "update 1|x", kUpdatedRowGone}},
     "rows 2|b"},
    {"its row deleted by a statement, DeleteRecord",
     {{"exec DELETE FROM m WHERE id = 1", "exec", kDone}, {"delete", "delete 1|a", kDeletedRowGone},
      {"next", "next 2|b", kNone}, {"update 2 y", "update 2|y", kDone}},
     "rows 2|y"},
    {"its row deleted by a statement, Update and then DeleteRecord",
     {{"next", "next 2|b", kNone},
      {"exec DELETE FROM m WHERE id = 2", "exec", kDone},
      {"update 2 x", "update 2|x", kUpdatedRowGone},
      {"delete", "delete 2|x", kDeletedRowGone}},
     "rows 1|a"},
    // A sorted RecordSet serves the rows it sorted: a row it deleted stays
    // among them, and a further change of it finds it gone.
    {"sorted, Update and DeleteRecord",
     {{"update 2 x", "update 2|x", kDone},
      {"delete", "delete 2|x", kDone},
      {"update 2 y", "update 2|y", kUpdatedRowGone},
      {"next", "next 1|a", kNone},
      {"update 2 z", "update 1|z", kDone}},
     "rows 1|z",
     kSorted,
     "open 2|b"},
    {"sorted, past the last row",
     {{"next", "next 1|a", kNone},
      {"next", "next EOF", kNone},
      {"delete", "delete EOF", kNoRowToDelete},
      {"update 2 x", "update EOF", kNoCurrentRow}},
     "rows 1|a; 2|b",
     kSorted,
     "open 2|b"},
    {"sorted, its row deleted by a statement",
     {{"exec DELETE FROM m WHERE id = 2", "exec", kDone},
      {"delete", "delete 2|b", kDeletedRowGone},
      {"next", "next 1|a", kNone},
      {"update 2 z", "update 1|z", kDone}},
     "rows 1|z",
     kSorted,
     "open 2|b"},
    // A row of a group, or of an aggregate over the table, is no one row
    // of the table.
    {"a grouped row",
     {{"update 1 x", "update x|1", kNoRowOrColumnToUpdate}, {"delete", "delete x|1", kNoRowToLocate}},
     "rows 1|a; 2|b",
     "SELECT s, COUNT(*) FROM m GROUP BY s",
     "open a|1"},
    {"a row of an aggregate",
     {{"delete", "delete 2", kNoRowToLocate}, {"update 1 5", "update 5", kNoRowOrColumnToUpdate}},
     "rows 1|a; 2|b",
     "SELECT COUNT(*) FROM m",
     "open 2"},
    // A computed column is stored nowhere: an Update that edits it is
    // refused whole; the row's stored columns are its table's.
    {"a computed column",
     {{"update 2 x", "update 1|x|2", kDone},
      {"update 3 7", "update 1|x|7", kNoRowOrColumnToUpdate},
      {"next", "next 2|b|3", kNone},
      {"delete", "delete 2|b|3", kDone}},
     "rows 1|x",
     "SELECT id, s, id + 1 FROM m",
     "open 1|a|2",
     true},
    {"a DISTINCT row standing for two",
     {{"update 1 x", "update x", kNoRowOrColumnToUpdate},
      {"delete", "delete x", kNoRowToLocate},
      {"next", "next b", kNone},
      {"update 1 y", "update y", kDone}},
     "rows 1|a; 2|y; 3|A",
     "SELECT DISTINCT s FROM m",
     "open a",
     true,
     {"INSERT INTO m (id, s) VALUES (3, 'A')"}},
};

std::string Expected(const Engine& engine, const Step& step)
{
    const char* error[] = {engine.done,           engine.noCurrentRow,          engine.noRowToDelete,
                           engine.updatedRowGone, engine.deletedRowGone,        engine.noRowOrColumnToUpdate,
                           engine.noRowToLocate,  ""};
    return std::string(step.answer) + error[step.error];
}

TEST(RecordSetChangesImage, AChangeWithNoRowToChangeIsRefusedOnBothEngines)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    DatabaseSession app(DATABASE_SESSION_IMAGE, folder.path());
    ASSERT_TRUE(app.Ready());
    for (const Engine& engine : kEngines) {
        SCOPED_TRACE(engine.name);
        ASSERT_EQ(std::string("engine ") + engine.name, app.Do(std::string("engine ") + engine.name));
        int number = 0;
        for (const Case& c : kCases) {
            if (c.pluginOnly && std::string(engine.name) != "plugin") continue;
            SCOPED_TRACE(c.name);
            const std::string file = folder / (std::to_string(++number) + engine.file);
            app.Do("close");
            ASSERT_EQ(0u, app.Do("create " + file).rfind("create 1 -> 0", 0));
            std::vector<const char*> setup = {"CREATE TABLE m (id integer, s varchar)",
                                              "INSERT INTO m (id, s) VALUES (1, 'a')",
                                              "INSERT INTO m (id, s) VALUES (2, 'b')"};
            setup.insert(setup.end(), c.setup.begin(), c.setup.end());
            setup.push_back("COMMIT");
            for (const char* sql : setup)
                ASSERT_EQ(std::string("exec") + engine.done, app.Do(std::string("exec ") + sql)) << sql;
            ASSERT_EQ(std::string(c.open) + engine.done, app.Do(std::string("open ") + c.query));
            for (const Step& step : c.steps) EXPECT_EQ(Expected(engine, step), app.Do(step.command)) << step.command;
            // What the table holds, committed and read by a new opening.
            ASSERT_EQ(std::string("exec") + engine.done, app.Do("exec COMMIT"));
            app.Do("close");
            ASSERT_EQ(0u, app.Do("connect " + file).rfind("connect 1 -> 0", 0));
            EXPECT_EQ(std::string(c.after) + engine.done, app.Do("select SELECT id, s FROM m"));
        }
    }
    const ProgramResult end = app.Finish();
    EXPECT_TRUE(end.exited && end.status == 0) << end.err;
}

}  // namespace
