// The commit journal as an opening finds it: a commit cut short is undone
// by the whole records of its journal. Past the journal's seal, what its
// last write added, a record that is not whole (cut short, or broken by a
// power cut that kept some sectors of a write and not others) ends what is
// applied; under the seal, where the records had reached the disk, it is
// damage. A damaged journal keeps the database shut, and itself kept,
// rather than half applied. A write of the journal that failed is not
// tried again by a later one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "dbengine/PowerCutFiles.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikCommitJournal.h"
#include "dbengine/storage/TovikFileAccess.h"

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
    // The journal below: "TJn2" and its seal (60, where the first flush
    // ended, and its check); the first flush: a record at 12 (the map to
    // rebuild, 22 bytes) and one at 34 (the record file's length before,
    // 26 bytes); the second flush: a record at 60 (a file made, 22 bytes).
    const struct {
        const char* what;
        void (*change)(std::string& journal);
        const char* rows;  // null: the database does not open
    } cases[] = {
        {"whole", [](std::string&) {}, "1;2;3"},
        {"its last record cut short", [](std::string& j) { j.resize(j.size() - 5); }, "1;2;3"},
        // Cut at the edges of what a record needs: its end mark alone
        // missing, and fewer bytes left than any record takes. (Reading
        // either must stay inside the journal's bytes: the sanitizer build
        // sees a read past them.)
        {"its last record's end mark lost", [](std::string& j) { j.resize(j.size() - 4); }, "1;2;3"},
        {"its last record cut to 9 bytes", [](std::string& j) { j.resize(60 + 9); }, "1;2;3"},
        // A power cut that kept the second sector of the last write and not
        // the first: that write was never flushed, so nothing followed it.
        {"its last record's beginning lost and its end whole", [](std::string& j) { j.replace(60, 11, 11, '\0'); },
         "1;2;3"},
        {"its last record's length past the end of the file",
         [](std::string& j) { j.replace(60, 4, BigWord(0xFFFFFFF8u)); }, "1;2;3"},
        // The seal rewritten in place and torn: it seals nothing, and what
        // comes after the first flush is read as a tail.
        {"its seal torn", [](std::string& j) { j[6] ^= 0x01; }, "1;2;3"},
        {"its beginning lost", [](std::string& j) { j.replace(0, 4, 4, '\0'); }, "1;2;3;4;5"},
        {"written without a seal by an earlier build", [](std::string& j) { j = "TJnl" + j.substr(12); }, "1;2;3"},
        // What the seal covers had reached the disk: a change there is
        // damage, whatever follows it.
        {"a byte of a sealed record changed", [](std::string& j) { j[40] ^= 0x20; }, nullptr},
        {"a sealed record lost and the next whole", [](std::string& j) { j.replace(12, 22, 22, '\0'); }, nullptr},
        {"cut short under its seal", [](std::string& j) { j.resize(50); }, nullptr},
        // Whole, yet a length with no name: no power cut makes that.
        {"a whole record whose fields do not read",
         [](std::string& j) {
             const std::string fields = std::string("L") + BigWord(200);
             j = j.substr(0, 60) + BigWord((uint32_t)fields.size()) + fields + BigWord(RecordCheck(fields)) + "JEnd";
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
            // length before it; then, flushed apart, a file it made.
            TovikCommitJournal journal(*sql.db->FileAccess());
            journal.NoteDerived(string("t.map"));
            journal.NoteLength(string("t.dat"), committed);
            ASSERT_TRUE(journal.Write());
            journal.NoteMade(string("u.dat"));
            ASSERT_TRUE(journal.Write());
        }
        sql.db.reset();
        std::string journal = ReadTestFile(folder + "/_journal");
        ASSERT_EQ(82u, journal.size());
        ASSERT_EQ("TJn2" + BigWord(60), journal.substr(0, 8));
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

// A journal write that failed may have left any part of its notes in the
// file, or none of them: every later write fails too, even once the disk
// takes writes again, so that no change ever passes for noted when it is
// not. What the writes before it put on the disk still undoes its changes.
TEST(CommitJournal, AWriteAfterOneThatFailedFailsToo)
{
    const struct {
        const char* what;
        bool firstWrite;     // the journal's first write fails, else its second
        const char* change;  // the change of the disk that fails
        int occurrence;      // which one of that name
    } cases[] = {
        {"the file cannot be made", true, "create _journal", 1},
        {"its tag and seal", true, "write _journal", 1},
        {"the notes", false, "write _journal", 1},
        {"the seal moved over the notes", false, "write _journal", 2},
        {"the notes' flush", false, "sync _journal", 1},
        // The folder is flushed only after a file was made in it.
        {"the folder's flush", true, "sync folder", 1},
    };
    const std::vector<std::string> made = {"a.dat", "b.dat", "c.dat"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PowerCutDisk disk;
        // Files the notes say the commit made: undoing it deletes them.
        for (const std::string& name : made)
            disk.SyncFile(disk.Create(name));
        disk.SyncFolder();
        std::string failing;
        int seen = 0;
        FaultyPowerCutItem folder(disk, [&](const std::string& change) {
            return change == failing && ++seen == c.occurrence;
        });
        size_t noted = 0;  // files whose notes a write put on the disk
        {
            TovikFileAccess files(&folder, true);
            ASSERT_NE(nullptr, files.GetFolder());
            TovikCommitJournal journal(files);
            journal.NoteMade(string("a.dat"));
            if (!c.firstWrite) {
                ASSERT_TRUE(journal.Write());
                noted = 1;
            }
            journal.NoteMade(string("b.dat"));
            failing = c.change;
            EXPECT_FALSE(journal.Write());
            EXPECT_GE(seen, c.occurrence) << "the fault was met";
            failing.clear();
            EXPECT_FALSE(journal.Write()) << "again, with nothing noted since";
            journal.NoteMade(string("c.dat"));
            EXPECT_FALSE(journal.Write()) << "again, with a note since";
            EXPECT_FALSE(journal.Current());
        }
        PowerCutDisk cut(disk.AfterCut({PowerCutDisk::kLoseAll, 0, -1, 0}));
        PowerCutItem afterCut(cut);
        TovikFileAccess files(&afterCut, true);
        EXPECT_TRUE(TovikCommitJournal::Recover(files));
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(i >= noted, files.ContainsFile(string(made[i].c_str()))) << made[i];
    }
}

}  // namespace
