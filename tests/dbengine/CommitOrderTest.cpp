// The order in which a commit of the whole database changes and syncs its
// files, and how often it waits for the disk: the journal and its name are
// on the disk before any table file changes, every change is on the disk
// before the commit mark, and the mark before the journal goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/PowerCutFiles.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikFileAccess.h"

namespace {

// What the disk saw from change `from` on, one line per change:
// "write NAME", "length NAME", "create NAME", "remove NAME", "rename A B",
// "sync NAME" (only those that waited for something) and "sync folder".
std::vector<std::string> Changes(const PowerCutDisk& disk, size_t from)
{
    std::vector<std::string> lines;
    PowerCutDisk replay;
    replay.KeepHistory(false);
    const std::vector<PowerCutDisk::Change>& history = disk.History();
    for (size_t i = 0; i < history.size(); ++i) {
        const PowerCutDisk::Change& change = history[i];
        const unsigned long fileSyncs = replay.FileSyncs(), folderSyncs = replay.FolderSyncs();
        replay.Apply(change);
        if (i < from)
            continue;
        const std::string file = replay.NameOf(change.file);
        switch (change.kind) {
        case PowerCutDisk::Change::kWrite:
            lines.push_back("write " + file);
            break;
        case PowerCutDisk::Change::kLength:
            lines.push_back("length " + file);
            break;
        case PowerCutDisk::Change::kCreate:
            lines.push_back("create " + change.name);
            break;
        case PowerCutDisk::Change::kRemove:
            lines.push_back("remove " + change.name);
            break;
        case PowerCutDisk::Change::kRename:
            lines.push_back("rename " + change.name + " " + change.to);
            break;
        case PowerCutDisk::Change::kSyncFile:
            if (replay.FileSyncs() != fileSyncs)
                lines.push_back("sync " + file);
            break;
        case PowerCutDisk::Change::kSyncFolder:
            if (replay.FolderSyncs() != folderSyncs)
                lines.push_back("sync folder");
            break;
        case PowerCutDisk::Change::kFailedSync:
            lines.push_back("failed sync " + file);
            break;
        }
    }
    return lines;
}

size_t First(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            return i;
    return lines.size();
}

size_t Last(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            return i;
    return lines.size();
}

size_t Count(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.compare(0, prefix.size(), prefix) == 0;
    return count;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(CommitOrder, TheJournalAndItsNameReachTheDiskBeforeTheTablesAndTheMarkAfterThem)
{
    const struct {
        const char* what;
        std::vector<std::string> transaction;
        size_t fileSyncs;    // waits for a file's bytes
        size_t folderSyncs;  // waits for the folder's names
    } cases[] = {
        // The journal's notes, the record file, the map, the index, the
        // mark; the journal's name once.
        {"a row added", {"INSERT INTO t VALUES (9, 'nine')"}, 5, 1},
        // The new table's files are named on the disk before the mark too.
        {"a table made and filled", {"CREATE TABLE n (a integer)", "INSERT INTO n VALUES (1)"}, 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PowerCutDisk disk;
        PowerCutItem folder(disk);
        TovikDatabase db(new TovikFileAccess(&folder, true));
        db.Schema()->LoadAllTables(db.tables);
        std::vector<std::string> setup = {"CREATE TABLE t (k integer, s varchar)", "CREATE INDEX tk ON t (k)",
                                          "INSERT INTO t VALUES (1, 'one')", "COMMIT"};
        for (const std::string& sql : setup) {
            TovikStatus status;
            TovikSQLExecute(string(sql.c_str()), db, &status);
            ASSERT_EQ(kSuccess, StatusText(status)) << sql;
        }
        for (const std::string& sql : c.transaction) {
            TovikStatus status;
            TovikSQLExecute(string(sql.c_str()), db, &status);
            ASSERT_EQ(kSuccess, StatusText(status)) << sql;
        }
        const size_t before = disk.History().size();
        TovikStatus status;
        TovikSQLExecute(string("COMMIT"), db, &status);
        ASSERT_EQ(kSuccess, StatusText(status));
        const std::vector<std::string> lines = Changes(disk, before);
        SCOPED_TRACE(Join(lines));

        // The journal, synced, and its name, before the first change to any
        // other file.
        const size_t firstOther = [&]() {
            for (size_t i = 0; i < lines.size(); ++i)
                if ((lines[i].compare(0, 6, "write ") == 0 || lines[i].compare(0, 7, "length ") == 0) &&
                    lines[i].find("_journal") == std::string::npos)
                    return i;
            return lines.size();
        }();
        ASSERT_LT(firstOther, lines.size());
        EXPECT_LT(First(lines, "create _journal"), First(lines, "sync _journal"));
        EXPECT_LT(First(lines, "sync _journal"), First(lines, "sync folder"));
        EXPECT_LT(First(lines, "sync folder"), firstOther);
        // Every other file's changes, and every name, synced before the mark
        // (the journal's last write), the mark synced before the journal
        // goes. A row map's tag that says it is current may wait: a map
        // that says otherwise is made again from its record file.
        const size_t mark = Last(lines, "write _journal");
        for (size_t i = firstOther; i < mark; ++i) {
            if (lines[i].compare(0, 6, "write ") != 0 || lines[i] == "write _journal" ||
                (lines[i].size() > 4 && lines[i].compare(lines[i].size() - 4, 4, ".map") == 0 &&
                 First(lines, "write " + lines[i].substr(6), i + 1) >= mark))
                continue;
            const std::string file = lines[i].substr(6);
            EXPECT_LT(First(lines, "sync " + file, i), mark) << lines[i];
        }
        EXPECT_LT(Last(lines, "sync folder"), mark);
        EXPECT_LT(mark, Last(lines, "sync _journal"));
        EXPECT_LT(Last(lines, "sync _journal"), First(lines, "remove _journal"));
        EXPECT_EQ(c.fileSyncs, Count(lines, "sync ") - Count(lines, "sync folder"));
        EXPECT_EQ(c.folderSyncs, Count(lines, "sync folder"));
    }
}

}  // namespace
