// The disk-file stream: opening modes, errors, length and position.
#include "Universal/FileIO/UnixDataFile.h"

#include "support/AlertRecorder.h"
#include "support/ProgramRun.h"
#include "support/SyncedPaths.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

TEST(UnixDataFileTest, CreateTruncatesAndOpenReadsOrWritesAnExistingFile)
{
    ScratchFolder folder;
    const std::string path = folder / "data";
    ASSERT_TRUE(WriteTestFile(path, "old contents"));
    DataFile* file = DataFile::New();
    ASSERT_TRUE(file->Create(string(path.c_str())));
    EXPECT_TRUE(file->IsEOF()) << "empty: position 0, length 0";
    EXPECT_TRUE(file->WriteData("abcdef", 6));
    // Moving off the end first shows that GetLength reports 6 without leaving the position where
    // it measured.
    EXPECT_TRUE(file->SeekFromStart(2));
    EXPECT_EQ(file->GetLength(), 6);
    EXPECT_EQ(file->GetPosition(), 2) << "the length leaves the position alone";
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(file->Close()) << "nothing open";
    EXPECT_EQ(ReadTestFile(path), "abcdef");

    ASSERT_TRUE(file->Open(string(path.c_str()), 1));
    char bytes[8] = {};
    int count = -1;
    // Asking for 8 bytes of a 6-byte file still succeeds, with the count telling how many arrived.
    // Only the next read, which gets no bytes at all, returns false.
    EXPECT_TRUE(file->ReadData(bytes, 8, &count));
    EXPECT_EQ(count, 6);
    EXPECT_FALSE(file->ReadData(bytes, 8, &count)) << "nothing left";
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(file->WriteData("x", 1)) << "opened for reading only";
    EXPECT_NE(file->lastError, 0);

    // Mode 3 writes without truncating: XY over abcdef gives XYcdef, and the cut to 4 leaves XYcd.
    ASSERT_TRUE(file->Open(string(path.c_str()), 3));
    EXPECT_TRUE(file->WriteData("XY", 2));
    EXPECT_TRUE(file->SetLength(4));
    // The contents are read back only after the delete, because the destructor's close is what is
    // being checked here.
    delete file;  // closes
    EXPECT_EQ(ReadTestFile(path), "XYcd");
}

TEST(UnixDataFileTest, FailuresKeepTheSystemsErrorAndLeaveTheStreamClosed)
{
    ScratchFolder folder;
    UnixDataFile file;
    EXPECT_FALSE(file.Open(string((folder / "missing").c_str()), 3));
    EXPECT_EQ(file.lastError, ENOENT);
    EXPECT_FALSE(file.Create(string((folder / "no/such/folder").c_str())));
    EXPECT_EQ(file.lastError, ENOENT);
    EXPECT_EQ(file.file, nullptr);
    // Starting from -1 shows that ReadData stores the zero itself, even with no stream open and a
    // null buffer.
    int count = -1;
    EXPECT_TRUE(file.ReadData(nullptr, 0, &count)) << "reading nothing succeeds, even closed";
    EXPECT_EQ(count, 0);
    EXPECT_EQ(file.GetLength(), -1);

    // Mode 2 is refused with an alert, not just a false result. The alert is matched by its file,
    // line number and text, so the values the stream passes must stay in step with this line.
    AlertRecorder alerts;
    EXPECT_FALSE(file.Open(string((folder / "missing").c_str()), 2));
    EXPECT_TRUE(alerts.firedOnce("../Universal/DataFile", 929, "0",
                                 "Invalid permissions passed in to UnixDataFile::Open"));
    EXPECT_FALSE(file.Close());

    // Bytes that a full device never took: the write only filled stdio's
    // buffer, and the close tells.
    struct stat device;
    if (stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode)) GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(file.Open(string("/dev/full"), 3));
    EXPECT_TRUE(file.WriteData("abc", 3));
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.lastError, ENOSPC);
}

TEST(UnixDataFileTest, AnAnonymousTemporaryFileLeavesNothingBehind)
{
    UnixDataFile file;
    ASSERT_TRUE(file.CreateTemporaryFile(string()));
    EXPECT_TRUE(file.WriteData("scratch", 7));
    EXPECT_EQ(file.GetLength(), 7);
    char target[64];
    // On Linux the link under /proc/self/fd names the open file, and the kernel adds "(deleted)"
    // once its directory entry is gone. That shows the file was unlinked while still open.
    snprintf(target, sizeof target, "/proc/self/fd/%d", fileno(file.file));
    char name[256] = {};
    // readlink does not write a terminating NUL. The zeroed array and the size less one keep the
    // name a valid C string for strstr.
    ASSERT_GT(readlink(target, name, sizeof name - 1), 0);
    EXPECT_NE(strstr(name, "(deleted)"), nullptr) << name;
    EXPECT_TRUE(file.Close());
}

TEST(UnixDataFileTest, SetLengthKeepsBufferedWritesBeforeCutting)
{
    ScratchFolder folder;
    const std::string path = folder / "data";
    UnixDataFile file;
    ASSERT_TRUE(file.Create(string(path.c_str())));
    EXPECT_TRUE(file.WriteData("abcdef", 6)) << "still in the stdio buffer";
    // The six buffered bytes have to reach the file before it is cut. If they stayed in the
    // buffer, a later flush would write them after the cut and the file would be six bytes long
    // again.
    EXPECT_TRUE(file.SetLength(3));
    EXPECT_EQ(file.GetLength(), 3);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadTestFile(path), "abc") << "the cut bytes must not come back";
}

TEST(UnixDataFileTest, PositionAndLengthFollowTheStreamAndAGrowingFileIsRead)
{
    ScratchFolder folder;
    const std::string path = folder / "data";
    UnixDataFile file;
    ASSERT_TRUE(file.Create(string(path.c_str())));
    EXPECT_TRUE(file.WriteData("abcdef", 6));
    EXPECT_EQ(file.GetPosition(), 6);
    EXPECT_EQ(file.GetLength(), 6) << "bytes still buffered count";
    EXPECT_TRUE(file.IsEOF());
    EXPECT_TRUE(file.SeekFromStart(2));
    EXPECT_FALSE(file.IsEOF());
    char bytes[8] = {};
    int count = 0;
    EXPECT_TRUE(file.ReadData(bytes, 3, &count));
    EXPECT_EQ(std::string(bytes, (size_t)count), "cde");
    EXPECT_EQ(file.GetPosition(), 5);
    // The position is 5 after reading three bytes from offset 2, so cutting to 4 leaves it beyond
    // the end. IsEOF has to hold there too, not only when position and length are equal.
    EXPECT_TRUE(file.SetLength(4));
    EXPECT_EQ(file.GetLength(), 4);
    EXPECT_TRUE(file.IsEOF()) << "past the end that was cut";
    EXPECT_TRUE(file.Close());

    // Another writer appends while a reader stands at the end.
    UnixDataFile reader;
    ASSERT_TRUE(reader.Open(string(path.c_str()), 1));
    EXPECT_TRUE(reader.ReadData(bytes, sizeof bytes, &count));
    EXPECT_EQ(count, 4);
    // This empty read meets the end of the file, a condition stdio remembers on the stream. IsEOF
    // must still turn false when the file grows from 4 to 7 bytes, and the following read must
    // return the new three.
    EXPECT_FALSE(reader.ReadData(bytes, sizeof bytes, &count));
    EXPECT_TRUE(reader.IsEOF());
    FILE* writer = fopen(path.c_str(), "a");
    ASSERT_NE(writer, nullptr);
    fputs("XYZ", writer);
    fclose(writer);
    EXPECT_FALSE(reader.IsEOF()) << "the file grew";
    EXPECT_TRUE(reader.ReadData(bytes, sizeof bytes, &count));
    EXPECT_EQ(std::string(bytes, (size_t)count), "XYZ");
    EXPECT_TRUE(reader.IsEOF());
}

// The named form works in the shared temporary folder, so each case uses a
// name of its own.
std::string UniqueTempName(const char* what)
{
    return std::string("qz-datafile-") + what + "-" + std::to_string(getpid());
}

TEST(UnixDataFileTest, ANamedTemporaryFileIsCreatedNewAndNeverThroughALink)
{
    const std::string name = UniqueTempName("named");
    const std::string path = "/tmp/" + name;
    // A file left by an earlier process with the same id would make the creation fail, because an
    // existing name is refused.
    unlink(path.c_str());
    UnixDataFile file;
    ASSERT_TRUE(file.CreateTemporaryFile(string(name.c_str())));
    EXPECT_TRUE(file.WriteData("tmp", 3));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadTestFile(path), "tmp");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "private to its owner";
    // The name is created exclusively, so a second request fails with EEXIST and the three bytes
    // already stored stay as they are.
    EXPECT_FALSE(file.CreateTemporaryFile(string(name.c_str()))) << "already there";
    EXPECT_EQ(file.lastError, EEXIST);
    EXPECT_EQ(ReadTestFile(path), "tmp") << "not truncated";
    unlink(path.c_str());

    ScratchFolder folder;
    const std::string victim = folder / "victim";
    ASSERT_TRUE(WriteTestFile(victim, "keep"));
    const std::string planted = "/tmp/" + UniqueTempName("planted");
    unlink(planted.c_str());
    // The link leads to a file that holds data. A creation that followed it would open or truncate
    // the target, so the call must fail, leave no stream open and keep the target's contents.
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    EXPECT_FALSE(file.CreateTemporaryFile(string(UniqueTempName("planted").c_str())));
    EXPECT_NE(file.lastError, 0);
    EXPECT_EQ(file.file, nullptr);
    EXPECT_EQ(ReadTestFile(victim), "keep");
    unlink(planted.c_str());

    // Names with a slash, and the two dot names, would lead outside the temporary folder or name a
    // folder itself. Resetting the error first makes sure that EINVAL comes from this call.
    for (const char* bad : {"../escape", "a/b", "..", "."}) {
        SCOPED_TRACE(bad);
        file.lastError = 0;
        EXPECT_FALSE(file.CreateTemporaryFile(string(bad)));
        EXPECT_EQ(file.lastError, EINVAL);
        EXPECT_EQ(file.file, nullptr);
    }
}

}  // namespace

namespace {

// A file that waits for the disk (a volume file) syncs at a flush, and at
// its close, what was written or cut since it last did, and only then; a
// plain file's flush only hands its bytes to the system.
TEST(UnixDataFileTest, AFileThatWaitsForTheDiskSyncsWhatWasWrittenAtAFlushAndAtTheClose)
{
    ScratchFolder folder;
    const std::string path = folder / "data";
    SyncedPaths synced;
    UnixDataFile file;
    ASSERT_TRUE(file.Create(string(path.c_str())));
    ASSERT_TRUE(file.WriteData("plain", 5));
    file.FlushToDisk();
    EXPECT_FALSE(synced.Synced(path)) << "a plain file";

    file.WaitForTheDisk();
    // The rows run in order on one open file, each starting from the state the last one left. The
    // first finds "plain" still unsynced from before the switch to waiting, the second finds
    // nothing new, and the closing row has to stay last.
    const struct {
        const char* what;
        bool (*change)(UnixDataFile& file);
        bool close;
        bool syncs;
    } cases[] = {
        {"written before, flushed", [](UnixDataFile&) { return true; }, false, true},
        {"nothing since", [](UnixDataFile&) { return true; }, false, false},
        {"written", [](UnixDataFile& f) { return f.WriteData("more", 4); }, false, true},
        {"cut", [](UnixDataFile& f) { return f.SetLength(3) && f.SeekFromStart(3); }, false, true},
        {"written, closed", [](UnixDataFile& f) { return f.WriteData("last", 4); }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.change(file));
        // Clearing after the change means that only a sync made by the flush or close below is
        // counted.
        synced.Clear();
        if (c.close)
            EXPECT_TRUE(file.Close());
        else
            file.FlushToDisk();
        EXPECT_EQ(0, file.lastError);
        EXPECT_EQ(c.syncs, synced.Synced(path));
    }
    // Traced through the rows: "plain" becomes "plainmore", the cut to 3 leaves "pla", and "last"
    // is written at offset 3.
    EXPECT_EQ(ReadTestFile(path), "plalast");
}

// A flush that fails drops the bytes the stream held (a full disk): the
// flush and a close say so; a file that waits for the disk says so at every
// flush after it too, since what was lost can no longer be told.
TEST(UnixDataFileTest, AFlushThatFailedIsReportedAndAFileThatWaitsForTheDiskKeepsReportingIt)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    for (bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "waits for the disk" : "plain");
        UnixDataFile file;
        ASSERT_TRUE(file.Open(string("/dev/full"), 3));
        if (waits) file.WaitForTheDisk();
        ASSERT_TRUE(file.WriteData("0123456789", 10)) << "held by the stream";
        file.FlushToDisk();
        EXPECT_EQ(ENOSPC, file.lastError);
        // With the error reset, the second flush must report for itself. The plain file has
        // nothing left to write and leaves 0, while the waiting one sets ENOSPC again.
        file.lastError = 0;
        file.FlushToDisk();
        EXPECT_EQ(waits ? ENOSPC : 0, file.lastError) << "a later flush";
        // New bytes give the close something to flush, so it fails for the plain file as well.
        ASSERT_TRUE(file.WriteData("abc", 3));
        EXPECT_FALSE(file.Close()) << "the close's flush failed";
        EXPECT_EQ(ENOSPC, file.lastError);
    }
}

}  // namespace
