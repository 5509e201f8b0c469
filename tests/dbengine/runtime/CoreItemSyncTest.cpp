// A database reached through the runtime's own folder items, as the plug-in
// is handed them, waits for the disk as one the engine opens itself: its
// commit syncs the files it wrote, the volume file that holds them, and
// the folder that names them. The flushes of the runtime's plain files only
// hand their bytes to the system, which keeps them through a kill but not
// through a power cut.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "Common/files/FolderItemObject.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikCoreFolderItem.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "support/HeldObject.h"
#include "support/SyncedPaths.h"

namespace {

bool Succeeds(TovikDatabase& db, const char* sql)
{
    TovikStatus status;
    TovikSQLExecute(string(sql), db, &status);
    return status.State() == kTEStateSuccess;
}

// Where the database lives: a folder, a volume file the container makes,
// or the root folder of a volume an application made with the runtime's
// VirtualVolume class.
enum Place { kFolder, kVolumeFile, kApplicationVolume };

TEST(CoreItemSync, ACommitThroughTheRuntimesItemsWaitsForTheDisk)
{
    const struct {
        const char* what;
        Place place;
    } cases[] = {{"a folder", kFolder}, {"a volume file", kVolumeFile}, {"a VirtualVolume", kApplicationVolume}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string place = scratch / "db";
        if (c.place == kFolder)
            ASSERT_EQ(0, mkdir(place.c_str(), 0700));
        HeldObject volume(c.place == kApplicationVolume
                              ? FolderItemCreateVirtualVolume(
                                    HeldObject(NewFolderItemObject(new FolderItemImpUnix(string(place.c_str()), nullptr))))
                              : nullptr);
        HeldObject root(volume ? VirtVolRootGetter(volume, 0) : nullptr);
        ASSERT_EQ(c.place == kApplicationVolume, root.object != nullptr);

        SyncedPaths synced;
        {
            TovikCoreFolderItem item(root ? ItemOf(root)->Clone()
                                          : new FolderItemImpUnix(string(place.c_str()), nullptr));
            TovikDatabase db(new TovikFileAccess(&item, true));
            ASSERT_NE(nullptr, db.Schema());
            db.Schema()->LoadAllTables(db.tables);
            EXPECT_TRUE(Succeeds(db, "CREATE TABLE t (a integer)"));
            EXPECT_TRUE(Succeeds(db, "INSERT INTO t VALUES (1)"));
            EXPECT_TRUE(Succeeds(db, "COMMIT"));
        }
        if (c.place == kFolder) {
            for (const char* file : {"/t.dat", "/_schema.dat"})
                EXPECT_TRUE(synced.Synced(place + file)) << file;
            char real[PATH_MAX];
            ASSERT_NE(nullptr, realpath(place.c_str(), real));
            EXPECT_TRUE(synced.Synced(std::string(real) + "/_journal")) << "the journal, gone since";
            EXPECT_TRUE(synced.Synced(place)) << "the database's folder";
        } else {
            EXPECT_TRUE(synced.Synced(place)) << "the volume file";
        }
        if (c.place == kVolumeFile)
            EXPECT_TRUE(synced.Synced(scratch.path())) << "the folder naming the new volume file";
    }
}

}  // namespace
