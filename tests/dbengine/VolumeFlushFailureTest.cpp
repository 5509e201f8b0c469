// A database in a volume file whose flush fails once (the host's file could
// not be written or synced: a full or failing disk), whichever flush of a
// change and its commit it is: a commit reported done is on the disk, as a
// power cut right after it shows; otherwise the change or the commit
// reports the failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbengine/PowerCutFiles.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikFileAccess.h"

namespace {

bool Succeeds(TovikDatabase& db, const char* sql)
{
    TovikStatus status;
    db.UpdateClock();
    TovikSQLExecute(string(sql), db, &status);
    return status.State() == kTEStateSuccess;
}

TEST(VolumeFlushFailure, ACommitReportedDoneIsOnTheDiskWhicheverFlushFailed)
{
    const char* const change[] = {"INSERT INTO t VALUES (2, 'two')", "UPDATE t SET s = 'uno' WHERE k = 1",
                                  "COMMIT"};
    // The flushes of the volume file that the change and its commit make,
    // and then each of them failing in turn.
    long flushes = 0;
    for (long failing = 0; failing == 0 || failing <= flushes; ++failing) {
        SCOPED_TRACE("flush " + std::to_string(failing) + " fails");
        PowerCutDisk disk;
        // The volume file's flushes are counted, and the one the countdown,
        // once set, reaches fails.
        long countdown = 0, counted = 0;
        const DiskFaults faults = [&](const std::string& change) {
            return change == "sync db" && ++counted && countdown > 0 && --countdown == 0;
        };
        FaultyPowerCutItem place(disk, faults, "db");
        TovikDatabase db(new TovikFileAccess(&place, true));
        ASSERT_NE(nullptr, db.Schema());
        db.Schema()->LoadAllTables(db.tables);
        ASSERT_TRUE(Succeeds(db, "CREATE TABLE t (k integer, s varchar)") && Succeeds(db, "CREATE INDEX tk ON t (k)") &&
                    Succeeds(db, "INSERT INTO t VALUES (1, 'one')") && Succeeds(db, "COMMIT"));
        countdown = failing;
        counted = 0;
        bool succeeded = true;
        for (const char* sql : change)
            succeeded = Succeeds(db, sql) && succeeded;
        if (failing == 0) {
            ASSERT_TRUE(succeeded);
            flushes = counted;
            ASSERT_GT(flushes, 0);
        }
        if (!succeeded)
            continue;
        // Only what was synced.
        PowerCutDisk after(disk.AfterCut({PowerCutDisk::kLoseAll, 0, -1, 0}));
        PowerCutItem reopened(after, "db");
        TovikDatabase again(new TovikFileAccess(&reopened, false));
        ASSERT_NE(nullptr, again.Schema());
        again.Schema()->LoadAllTables(again.tables);
        TovikStatus status;
        std::unique_ptr<TovikTempTable> rows(TovikSQLQuery(string("SELECT k, s FROM t ORDER BY k"), again, &status));
        EXPECT_EQ("1,uno;2,two", rows ? RowsText(*rows) : StatusText(status)) << "a commit reported done";
    }
}

}  // namespace
