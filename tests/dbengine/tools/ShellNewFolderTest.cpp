// The engine shell's new database folder: its name is on the disk before
// anything is committed in it (the folder that holds it is synced; the
// syncs are watched here).
#include <gtest/gtest.h>

#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/tools/EngineShell.h"
#include "support/ProgramRun.h"
#include "support/SyncedPaths.h"

namespace {

TEST(ShellNewFolder, TheNewFoldersNameIsSyncedInTheFolderHoldingIt)
{
    ScratchFolder scratch;
    SyncedPaths synced;
    std::string error;
    std::unique_ptr<TovikDatabase> database = OpenShellDatabase(scratch / "db", true, &error);
    ASSERT_NE(nullptr, database) << error;
    EXPECT_TRUE(synced.Synced(scratch.path()));
}

}  // namespace
