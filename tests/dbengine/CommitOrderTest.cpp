// The order in which a commit of the whole database changes and syncs its
// files, and how often it waits for the disk: the journal and its name are
// on the disk before any table file changes, every change is on the disk
// before the commit mark, and the mark before the journal goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/DiskChanges.h"
#include "dbengine/PowerCutFiles.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikFileAccess.h"

namespace {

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
        const std::vector<std::string> lines = DiskChanges(disk, before);
        SCOPED_TRACE(JoinChanges(lines));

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
        EXPECT_LT(FirstChange(lines, "create _journal"), FirstChange(lines, "sync _journal"));
        EXPECT_LT(FirstChange(lines, "sync _journal"), FirstChange(lines, "sync folder"));
        EXPECT_LT(FirstChange(lines, "sync folder"), firstOther);
        // Every other file's changes, and every name, synced before the mark
        // (the journal's last write), the mark synced before the journal
        // goes. A row map's tag that says it is current may wait: a map
        // that says otherwise is made again from its record file.
        const size_t mark = LastChange(lines, "write _journal");
        for (size_t i = firstOther; i < mark; ++i) {
            if (lines[i].compare(0, 6, "write ") != 0 || lines[i] == "write _journal" ||
                (lines[i].size() > 4 && lines[i].compare(lines[i].size() - 4, 4, ".map") == 0 &&
                 FirstChange(lines, "write " + lines[i].substr(6), i + 1) >= mark))
                continue;
            const std::string file = lines[i].substr(6);
            EXPECT_LT(FirstChange(lines, "sync " + file, i), mark) << lines[i];
        }
        EXPECT_LT(LastChange(lines, "sync folder"), mark);
        EXPECT_LT(mark, LastChange(lines, "sync _journal"));
        EXPECT_LT(LastChange(lines, "sync _journal"), FirstChange(lines, "remove _journal"));
        EXPECT_EQ(c.fileSyncs, CountChanges(lines, "sync ") - CountChanges(lines, "sync folder"));
        EXPECT_EQ(c.folderSyncs, CountChanges(lines, "sync folder"));
    }
}

}  // namespace
