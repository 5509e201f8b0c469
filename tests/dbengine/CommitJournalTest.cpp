// The commit journal as an opening finds it: a commit cut short is undone
// by every whole record of its journal, a record cut short at the end is
// passed over (what it describes never happened), and a journal damaged in
// the middle keeps the database shut, and itself kept, rather than half
// applied.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikCommitJournal.h"

namespace {

const char kRows[] = "SELECT a FROM t ORDER BY a";

long FileLength(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long)info.st_size : -1;
}

TEST(CommitJournal, ACommitCutShortIsUndoneWholeAndADamagedJournalKeepsTheDatabaseShut)
{
    const struct {
        const char* what;
        void (*change)(std::string& journal);
        const char* rows;  // null: the database does not open
    } cases[] = {
        {"whole", [](std::string&) {}, "1;2;3"},
        {"its last record cut short", [](std::string& j) { j.resize(j.size() - 5); }, "1;2;3;4;5"},
        {"a byte of its first record changed", [](std::string& j) { j[12] ^= 0x20; }, nullptr},
        {"its beginning changed", [](std::string& j) { j[1] = 'x'; }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SQLDatabase sql;
        ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer)"));
        for (const char* insert : {"INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)", "INSERT INTO t VALUES (3)"})
            ASSERT_EQ(kSuccess, sql.Exec(insert));
        ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
        const std::string folder = sql.Folder() + "/db";
        const long committed = FileLength(folder + "/t.dat");
        ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (4)"));
        ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (5)"));
        ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
        const long longer = FileLength(folder + "/t.dat");
        {
            // What a commit that had added rows 4 and 5 leaves when it is cut
            // short, in that order: the map to rebuild, the record file's
            // length before it.
            TovikCommitJournal journal(*sql.db->FileAccess());
            journal.NoteDerived(string("t.map"));
            journal.NoteLength(string("t.dat"), committed);
            ASSERT_TRUE(journal.Write());
        }
        sql.db.reset();
        std::string journal = ReadTestFile(folder + "/_journal");
        ASSERT_GT(journal.size(), 20u);
        c.change(journal);
        ASSERT_TRUE(WriteTestFile(folder + "/_journal", journal));
        sql.Reopen();
        if (!c.rows) {
            EXPECT_EQ(nullptr, sql.db->Schema());
            EXPECT_EQ("72000", StatusText(sql.db->OpenStatus()).substr(0, 5));
            EXPECT_EQ(journal, ReadTestFile(folder + "/_journal")) << "the journal is kept";
            EXPECT_EQ(longer, FileLength(folder + "/t.dat")) << "nothing was undone";
            continue;
        }
        std::string status;
        EXPECT_EQ(c.rows, sql.Query(kRows, &status));
        EXPECT_EQ(kSuccess, status);
        EXPECT_EQ(-1, FileLength(folder + "/_journal"));
    }
}

}  // namespace
