// A database in a volume file whose flush fails once (the host's file could
// not be written or synced: a full or failing disk), whichever flush of a
// change and its commit it is: a commit reported done is on the disk, as a
// power cut right after it shows; otherwise the change or the commit
// reports the failure.
#include <errno.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbengine/PowerCutFiles.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikFileAccess.h"

namespace {

// A volume file on the disk whose flush fails when the countdown, once
// set, reaches it.
class FailingVolumeStream : public PowerCutVolumeStream {
public:
    FailingVolumeStream(PowerCutDisk& disk, long file, long* countdown, long* flushes)
        : PowerCutVolumeStream(disk, file), mCountdown(countdown), mFlushes(flushes)
    {
    }
    void FlushToDisk() override
    {
        ++*mFlushes;
        if (*mCountdown > 0 && --*mCountdown == 0) {
            // What waited for the disk is lost, as after a sync that failed.
            mDisk.FailSync(mFile);
            lastError = EIO;
            return;
        }
        PowerCutVolumeStream::FlushToDisk();
    }

private:
    long* mCountdown;
    long* mFlushes;
};

class FailingVolumeItem : public PowerCutItem {
public:
    FailingVolumeItem(PowerCutDisk& disk, long* countdown, long* flushes)
        : PowerCutItem(disk, "db"), mCountdown(countdown), mFlushes(flushes)
    {
    }
    RandomAccessMechanism* OpenVolumeStream() override
    {
        return new FailingVolumeStream(mDisk, mDisk.Find("db"), mCountdown, mFlushes);
    }
    RandomAccessMechanism* CreateVolumeStream(const string&) override
    {
        return new FailingVolumeStream(mDisk, mDisk.Create("db"), mCountdown, mFlushes);
    }

private:
    long* mCountdown;
    long* mFlushes;
};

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
        long countdown = 0, counted = 0;
        FailingVolumeItem place(disk, &countdown, &counted);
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
