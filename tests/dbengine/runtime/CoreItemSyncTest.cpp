// A database reached through the runtime's own folder items, as the plug-in
// is handed them, waits for the disk as one the engine opens itself: its
// commit syncs the files it wrote, the volume file that holds them, and
// the folder that names them. The flushes of the runtime's files only hand
// their bytes to the system, which keeps them through a kill but not
// through a power cut.
//
// The system's syncs are watched here: this binary's fsync and fdatasync
// stand in front of the C library's, note the file, and call them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/Linux/FolderItemImpUnix.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikCoreFolderItem.h"
#include "dbengine/storage/TovikFileAccess.h"

namespace {

// The paths synced while a test watches; null while none does.
std::vector<std::string>* gSynced;

void NoteSync(int descriptor)
{
    if (!gSynced)
        return;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0)
        gSynced->push_back(std::string(path, (size_t)length));
}

}  // namespace

extern "C" int fsync(int descriptor)
{
    NoteSync(descriptor);
    static int (*const system)(int) = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return system(descriptor);
}

extern "C" int fdatasync(int descriptor)
{
    NoteSync(descriptor);
    static int (*const system)(int) = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return system(descriptor);
}

namespace {

bool Succeeds(TovikDatabase& db, const char* sql)
{
    TovikStatus status;
    TovikSQLExecute(string(sql), db, &status);
    return status.State() == kTEStateSuccess;
}

TEST(CoreItemSync, ACommitThroughTheRuntimesItemsWaitsForTheDisk)
{
    const struct {
        const char* what;
        bool inVolume;
    } cases[] = {{"a folder", false}, {"a volume file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string place = scratch / "db";
        if (!c.inVolume)
            ASSERT_EQ(0, mkdir(place.c_str(), 0700));
        // The folder's path as the system gives it back (a link resolved).
        char real[4096];
        ASSERT_NE(nullptr, realpath(scratch.path().c_str(), real));
        const std::string folder = real, database = folder + "/db";

        std::vector<std::string> synced;
        gSynced = &synced;
        {
            TovikCoreFolderItem item(new FolderItemImpUnix(string(place.c_str()), nullptr));
            TovikDatabase db(new TovikFileAccess(&item, true));
            ASSERT_NE(nullptr, db.Schema());
            db.Schema()->LoadAllTables(db.tables);
            EXPECT_TRUE(Succeeds(db, "CREATE TABLE t (a integer)"));
            EXPECT_TRUE(Succeeds(db, "INSERT INTO t VALUES (1)"));
            EXPECT_TRUE(Succeeds(db, "COMMIT"));
        }
        gSynced = nullptr;
        auto syncedPath = [&](const std::string& path) {
            return std::find(synced.begin(), synced.end(), path) != synced.end();
        };
        if (c.inVolume) {
            EXPECT_TRUE(syncedPath(database)) << "the volume file";
            EXPECT_TRUE(syncedPath(folder)) << "the folder naming the new volume file";
        } else {
            for (const char* file : {"/t.dat", "/_schema.dat", "/_journal"})
                EXPECT_TRUE(syncedPath(database + file)) << file;
            EXPECT_TRUE(syncedPath(database)) << "the database's folder";
        }
    }
}

}  // namespace
