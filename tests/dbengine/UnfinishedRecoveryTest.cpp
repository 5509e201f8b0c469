// A commit's journal kept for as long as what it says is not done: on a
// disk where one change fails (each in turn), a recovery that cannot undo
// a commit cut short, or complete one that reached its mark, keeps the
// journal (the opening then refuses the database), and the end of a commit
// that cannot delete what the commit set aside, or clear its journal inside
// a volume, keeps the journal too; the next opening finishes the work.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbengine/PowerCutFiles.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikCommitJournal.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikTableFiles.h"

namespace {

const char kJournal[] = "_journal";
const char kAll[] = "SELECT k, s FROM t ORDER BY k";
// The same rows found through the index.
const char kIndexed[] = "SELECT k, s FROM t WHERE k >= 0 ORDER BY k";

// What the database holds: its tables, t's rows read whole and through the
// index, and w's rows while there is a table w.
std::string Content(TovikDatabase& db)
{
    std::string problem;
    const std::string tables =
        QueryRows(db, "SELECT TableName FROM _schema WHERE ColumnID = 1 ORDER BY TableName", &problem);
    std::string content = tables + " | " + QueryRows(db, kAll, &problem) + " | " + QueryRows(db, kIndexed, &problem);
    if (tables.find(";w") != std::string::npos)
        content += " | " + QueryRows(db, "SELECT a FROM w", &problem);
    return problem.empty() ? content : problem;
}

// The changes of the disk's history from `from` on that write the journal.
std::vector<size_t> JournalWrites(const PowerCutDisk& disk, size_t from)
{
    PowerCutDisk replay;
    replay.KeepHistory(false);
    std::vector<size_t> writes;
    for (size_t i = 0; i < disk.History().size(); ++i) {
        const PowerCutDisk::Change& change = disk.History()[i];
        replay.Apply(change);
        if (i >= from && change.kind == PowerCutDisk::Change::kWrite && replay.NameOf(change.file) == kJournal)
            writes.push_back(i);
    }
    return writes;
}

const std::vector<std::string> kSetup = {
    "CREATE TABLE t (k integer, s varchar)", "CREATE INDEX tk ON t (k)", "INSERT INTO t VALUES (1, 'one')",
    "INSERT INTO t VALUES (2, 'two')",       "INSERT INTO t VALUES (3, 'three')",
    "CREATE TABLE w (a integer)",            "INSERT INTO w VALUES (1)",
    "COMMIT"};
// Rows added, rewritten in place and deleted, and a table dropped.
const std::vector<std::string> kTransaction = {"INSERT INTO t VALUES (4, 'four')",
                                               "UPDATE t SET s = 'uno' WHERE k = 1", "DELETE FROM t WHERE k = 2",
                                               "DROP TABLE w", "COMMIT"};

TEST(UnfinishedRecovery, ARecoveryThatCannotUndoOrCompleteTheCommitKeepsItsJournal)
{
    PowerCutDisk disk;
    std::string before, after;
    size_t start = 0;
    {
        PowerCutItem folder(disk);
        std::unique_ptr<TovikDatabase> db = OpenTestDatabase(new TovikFileAccess(&folder, true));
        ASSERT_TRUE(RunAll(*db, kSetup));
        before = Content(*db);
        start = disk.History().size();
        ASSERT_TRUE(RunAll(*db, kTransaction));
        after = Content(*db);
    }
    ASSERT_NE(before, after);
    // The commit's last write to the journal, its mark: the record, then
    // the seal that covers it.
    const std::vector<size_t> writes = JournalWrites(disk, start);
    ASSERT_GE(writes.size(), 3u);
    auto filesAfter = [&](size_t point) { return PowerCutDisk::Replayed(disk.History(), {}, point).Now(); };
    const struct {
        const char* what;
        PowerCutDisk::Image files;
        std::string content;
    } cases[] = {
        // Cut short just before its mark: every change made, to be undone.
        {"a commit cut short before its mark", filesAfter(writes[writes.size() - 2]), before},
        // Cut short just after it: what it set aside, to be deleted.
        {"a commit cut short after its mark", filesAfter(writes.back() + 1), after},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1u, c.files.count(kJournal));
        // The change numbered `failing` fails, and so does every later
        // change of its kind to its file: a disk that cannot take it.
        long seen = 0, failing = 0, changes = 0;
        std::string stuck;
        const DiskFaults faults = [&](const std::string& change) {
            if (++seen == failing)
                stuck = change;
            return !stuck.empty() && change == stuck;
        };
        for (failing = 0; failing == 0 || failing <= changes; ++failing) {
            SCOPED_TRACE("change " + std::to_string(failing) + " fails");
            PowerCutDisk left(c.files);
            FaultyPowerCutItem faulty(left, faults);
            seen = 0;
            stuck.clear();
            bool recovered = false;
            {
                TovikFileAccess files(&faulty, false);
                recovered = TovikCommitJournal::Recover(files);
            }
            if (failing == 0) {
                ASSERT_TRUE(recovered);
                changes = seen;
            }
            const long journal = left.Find(kJournal);
            if (recovered) {
                EXPECT_EQ(-1, journal) << "a recovery done leaves no journal";
            } else {
                ASSERT_NE(-1, journal) << "a recovery not done keeps its journal";
                const PowerCutDisk::Bytes& kept = c.files.at(kJournal);
                std::vector<unsigned char> bytes(kept.size() + 1);
                EXPECT_EQ(kept.size(), left.Read(journal, 0, bytes.data(), bytes.size()));
                bytes.resize(kept.size());
                EXPECT_EQ(kept, bytes) << "as it was";
            }
            // The next opening finds what the commit left, or its journal,
            // and nothing it set aside.
            PowerCutItem folder(left);
            std::unique_ptr<TovikDatabase> db = OpenTestDatabase(new TovikFileAccess(&folder, true));
            ASSERT_NE(nullptr, db->Schema()) << StatusText(db->OpenStatus());
            EXPECT_EQ(c.content, Content(*db));
            for (const std::string& name : left.Names())
                EXPECT_TRUE(name.size() < 4 || name.compare(name.size() - 4, 4, kAsideSuffix) != 0) << name;
            EXPECT_FALSE(db->FileAccess()->ContainsFile(string(kJournal)));
        }
        EXPECT_GE(changes, 2);
    }
}

TEST(UnfinishedRecovery, ACommitWhoseEndCannotDeleteWhatItSetAsideKeepsItsJournal)
{
    PowerCutDisk disk;
    const std::string aside = std::string("remove w") + kRecordSuffix + kAsideSuffix;
    bool refuse = false;
    FaultyPowerCutItem folder(disk, [&](const std::string& change) { return refuse && change == aside; });
    std::string after;
    {
        std::unique_ptr<TovikDatabase> db = OpenTestDatabase(new TovikFileAccess(&folder, true));
        ASSERT_TRUE(RunAll(*db, kSetup));
        refuse = true;
        // The commit stands: only its end is left undone.
        ASSERT_TRUE(RunAll(*db, kTransaction));
        after = Content(*db);
        EXPECT_TRUE(db->FileAccess()->ContainsFile(string(kJournal))) << "kept for the next opening";
        EXPECT_TRUE(db->FileAccess()->ContainsFile(string("w") + kRecordSuffix + kAsideSuffix));
    }
    refuse = false;
    std::unique_ptr<TovikDatabase> db = OpenTestDatabase(new TovikFileAccess(&folder, true));
    ASSERT_NE(nullptr, db->Schema()) << StatusText(db->OpenStatus());
    EXPECT_EQ(after, Content(*db));
    EXPECT_FALSE(db->FileAccess()->ContainsFile(string(kJournal)));
    EXPECT_FALSE(db->FileAccess()->ContainsFile(string("w") + kRecordSuffix + kAsideSuffix));
}

// Inside a volume a journal is cleared, flushed, before it is deleted (its
// blocks may go to the next file made): a journal whose clearing failed is
// kept, whichever flush of it failed.
TEST(UnfinishedRecovery, AJournalInAVolumeWhoseClearingFailsIsKept)
{
    long seen = 0, failing = 0, flushes = 0;
    const DiskFaults faults = [&](const std::string& change) { return change == "sync db" && ++seen == failing; };
    for (failing = 0; failing == 0 || failing <= flushes; ++failing) {
        SCOPED_TRACE("flush " + std::to_string(failing) + " of the end fails");
        PowerCutDisk disk;
        FaultyPowerCutItem volume(disk, faults, "db");
        TovikFileAccess files(&volume, true);
        ASSERT_NE(nullptr, files.GetVolume());
        ASSERT_TRUE(files.CreateFile(string("t.dat")));
        TovikCommitJournal journal(files);
        journal.NoteLength(string("t.dat"), 0);
        ASSERT_TRUE(journal.Write());
        ASSERT_TRUE(journal.MarkCommitted());
        seen = 0;
        journal.Finish();
        if (failing == 0) {
            flushes = seen;
            EXPECT_FALSE(files.ContainsFile(string(kJournal)));
            continue;
        }
        EXPECT_TRUE(files.ContainsFile(string(kJournal)));
        // Found again, it is finished.
        EXPECT_TRUE(TovikCommitJournal::Recover(files));
        EXPECT_FALSE(files.ContainsFile(string(kJournal)));
    }
    EXPECT_GE(flushes, 2);
}

}  // namespace
