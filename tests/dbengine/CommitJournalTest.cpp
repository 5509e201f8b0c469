// The commit journal as an opening finds it: a commit cut short is undone
// by the whole records of its journal up to the first that is not (a
// record cut short, or broken by a power cut that kept some sectors of a
// write and not others, was never followed by what it describes), and a
// journal whose whole record does not read keeps the database shut, and
// itself kept, rather than half applied.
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

// The check of a journal record: FNV-1a over its kind and fields.
uint32_t RecordCheck(const std::string& kindAndFields)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : kindAndFields)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string BigWord(uint32_t value)
{
    return std::string{(char)(value >> 24), (char)(value >> 16), (char)(value >> 8), (char)value};
}

TEST(CommitJournal, ACommitCutShortIsUndoneByItsWholeRecordsAndADamagedJournalKeepsTheDatabaseShut)
{
    // The journal below: "TJnl", a record at 4 (the map to rebuild, 22
    // bytes), a record at 26 (the record file's length before).
    const struct {
        const char* what;
        void (*change)(std::string& journal);
        const char* rows;  // null: the database does not open
    } cases[] = {
        {"whole", [](std::string&) {}, "1;2;3"},
        {"its last record cut short", [](std::string& j) { j.resize(j.size() - 5); }, "1;2;3;4;5"},
        {"a byte of its last record changed", [](std::string& j) { j[40] ^= 0x20; }, "1;2;3;4;5"},
        // A power cut that kept the second record's sector and not the
        // first's: the records were never flushed, so nothing followed.
        {"its first record lost and the second whole", [](std::string& j) { j.replace(4, 22, 22, '\0'); },
         "1;2;3;4;5"},
        {"its beginning lost", [](std::string& j) { j.replace(0, 4, 4, '\0'); }, "1;2;3;4;5"},
        // Whole, yet a length with no name: no power cut makes that.
        {"a whole record whose fields do not read",
         [](std::string& j) {
             const std::string fields = std::string("L") + BigWord(200);
             j = j.substr(0, 26) + BigWord((uint32_t)fields.size()) + fields + BigWord(RecordCheck(fields)) + "JEnd";
         },
         nullptr},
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
