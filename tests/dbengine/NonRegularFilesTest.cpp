// What stands where the engine opens a file may be no regular file: a FIFO
// no program writes to (whose open, or first read, would wait for a writer
// for ever), a device, a socket. Each is refused at once wherever the
// engine opens a file: the lock on the database's place, a file of a
// database folder, one it makes. A database folder holding such a file
// under one of its files' names is refused at opening, saying which; one
// put there while the database is open is taken for a file that will not
// open. The steps run in a child the test waits for a bounded time: they
// once waited in the lock's open of a FIFO as the database, and in the
// first SELECT's open of a FIFO as an index file.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "dbengine/ShellStatements.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikDiskFile.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikPlaceLock.h"
#include "support/BoundedTime.h"
#include "support/ProgramRun.h"

namespace {

// Seconds a step that waits on nothing takes at most, on a loaded machine.
const double kBound = 60;

// Makes a FIFO, a socket, or a link to a device at `path`.
bool MakeNonRegular(const std::string& kind, const std::string& path)
{
    if (kind == "fifo") return mkfifo(path.c_str(), 0600) == 0;
    if (kind == "device") return symlink("/dev/null", path.c_str()) == 0;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

bool IsFifo(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

TEST(NonRegularFiles, TheLockAndTheFilesOfAFolderRefuseThemAtOnce)
{
    ScratchFolder scratch;
    for (const char* kind : {"fifo", "device", "socket"}) {
        SCOPED_TRACE(kind);
        const std::string path = scratch / (std::string("place-") + kind);
        ASSERT_TRUE(MakeNonRegular(kind, path));
        EndsWithin(kBound, [&] {
            TovikPlaceLock lock;
            bool created = true;
            EXPECT_EQ(TovikPlaceLock::kNotAPlace, lock.Take(path.c_str(), false, &created));
            EXPECT_FALSE(created);
            EXPECT_EQ(TovikPlaceLock::kNotAPlace, lock.Take(path.c_str(), true, &created));
            for (bool write : {false, true}) {
                int error = 0;
                EXPECT_EQ(nullptr, TovikDiskFile::Open(path.c_str(), write, &error)) << write;
                EXPECT_NE(0, error);
            }
            EXPECT_EQ(nullptr, TovikDiskFile::Create(path.c_str()));
        });
    }
    EXPECT_TRUE(IsFifo(scratch / "place-fifo")) << "left as it was";
    // A folder and a regular file still are places.
    TovikPlaceLock lock;
    bool created = false;
    EXPECT_EQ(TovikPlaceLock::kLocked, lock.Take(scratch.path().c_str(), false, &created));
    const std::string file = scratch / "file";
    EXPECT_EQ(TovikPlaceLock::kLocked, lock.Take(file.c_str(), true, &created));
    EXPECT_TRUE(created);
    std::unique_ptr<TovikDiskFile> opened(TovikDiskFile::Open(file.c_str(), true));
    EXPECT_NE(nullptr, opened);
}

TEST(NonRegularFiles, AFolderHoldingOneUnderAFilesNameIsRefusedAtOpeningSayingWhich)
{
    ScratchFolder scratch;
    const std::string db = scratch / "db";
    ASSERT_TRUE(MakeShellDatabase(db, true,
                                  {"CREATE TABLE t (a integer)", "CREATE INDEX ti ON t (a)", "INSERT INTO t VALUES (2)",
                                   "COMMIT"}));
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {{"t.ti.idx", "fifo"}, {"t.dat", "fifo"},     {"t.map", "device"},
                 {"_schema.dat", "fifo"}, {"_journal", "fifo"}, {"t.ti.key", "socket"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " a " + c.kind);
        const std::string path = db + "/" + c.name;
        const std::string saved = ReadTestFile(path);
        unlink(path.c_str());
        ASSERT_TRUE(MakeNonRegular(c.kind, path));
        EndsWithin(kBound, [&] {
            std::string error;
            EXPECT_EQ(nullptr, OpenShellDatabase(db, false, &error));
            EXPECT_EQ("The database file " + path + " is not a regular file.", error);
        });
        unlink(path.c_str());
        if (!saved.empty()) {
            ASSERT_TRUE(WriteTestFile(path, saved));
        }
    }
    std::string error;
    std::unique_ptr<TovikDatabase> database = OpenShellDatabase(db, false, &error);
    ASSERT_TRUE(database) << error;
    EXPECT_EQ("a\n2\n! 00000 Success\n", ShellPrinted(*database, "SELECT a FROM t"));
}

// The index's entries are read when a lookup first needs them: a FIFO put
// in the index file's place meanwhile is taken for an index file that will
// not open, and the index is built again from the rows.
TEST(NonRegularFiles, OnePutWhereAnOpenDatabaseHasAFileIsNotWaitedOn)
{
    ScratchFolder scratch;
    const std::string db = scratch / "db";
    ASSERT_TRUE(MakeShellDatabase(db, true,
                                  {"CREATE TABLE t (a integer)", "CREATE INDEX ti ON t (a)", "INSERT INTO t VALUES (1)",
                                   "INSERT INTO t VALUES (2)", "COMMIT"}));
    std::string error;
    std::unique_ptr<TovikDatabase> database = OpenShellDatabase(db, false, &error);
    ASSERT_TRUE(database) << error;
    const std::string index = db + "/t.ti.idx";
    ASSERT_EQ(0, unlink(index.c_str()));
    ASSERT_TRUE(MakeNonRegular("fifo", index));
    EndsWithin(kBound, [&] { EXPECT_EQ("a\n2\n! 00000 Success\n", ShellPrinted(*database, "SELECT a FROM t WHERE a = 2")); });
    EXPECT_TRUE(IsFifo(index));
}

}  // namespace
