// A file's bytes replaced whole: the file holds exactly the new bytes, and
// keeps what it had besides them (its permissions, its owner, the link
// that leads to it, its other names); a replacement that fails leaves the
// old bytes and nothing beside them; the new bytes are on the disk before
// they take the file's name, and the name is on the disk after.
#include "Universal/FileIO/FileReplacement.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRun.h"
#include "support/SyncedPaths.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

int Replace(const std::string& path, const std::string& bytes)
{
    return ReplaceFileBytes(path.c_str(), bytes.data(), bytes.size());
}

// The folder's names, "." and ".." left out.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (!listing) return names;
    while (const dirent* entry = readdir(listing))
        if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
    closedir(listing);
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : (mode_t)-1;
}

TEST(FileReplacement, TheFileHoldsTheNewBytesAndKeepsWhatItHad)
{
    ScratchFolder folder;
    const std::string path = folder / "document.txt";
    // Longer, shorter, empty, and a file that was not there.
    for (const std::string& bytes : {std::string(70000, 'a'), std::string("short\n"), std::string()}) {
        ASSERT_TRUE(WriteTestFile(path, "the old text\n"));
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        EXPECT_EQ(Replace(path, bytes), 0) << bytes.size();
        EXPECT_TRUE(ReadTestFile(path) == bytes) << bytes.size();
        EXPECT_EQ(ModeOf(path), 0640u) << bytes.size();
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"document.txt"}) << bytes.size();
    }
    const std::string made = folder / "new.txt";
    const mode_t mask = umask(022);
    EXPECT_EQ(Replace(made, "made\n"), 0);
    umask(mask);
    EXPECT_EQ(ReadTestFile(made), "made\n");
    EXPECT_EQ(ModeOf(made), 0644u) << "as any new file";

    // A link stays a link to the file, which takes the bytes.
    const std::string linked = folder / "link.txt";
    ASSERT_EQ(symlink("document.txt", linked.c_str()), 0);
    EXPECT_EQ(Replace(linked, "through the link\n"), 0);
    EXPECT_EQ(ReadTestFile(path), "through the link\n");
    struct stat status;
    ASSERT_EQ(lstat(linked.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // A link to nothing makes the file it names.
    const std::string dangling = folder / "dangling.txt";
    ASSERT_EQ(symlink("named.txt", dangling.c_str()), 0);
    EXPECT_EQ(Replace(dangling, "named\n"), 0);
    EXPECT_EQ(ReadTestFile(folder / "named.txt"), "named\n");

    // A file with another name keeps it: both names show the new bytes.
    const std::string other = folder / "other name.txt";
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    for (const std::string& bytes : {std::string(5000, 'b'), std::string("cut\n")}) {
        EXPECT_EQ(Replace(path, bytes), 0);
        EXPECT_TRUE(ReadTestFile(other) == bytes) << bytes.size();
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_nlink, 2u);
    }

    // Its owner and group, where the process may give them (the
    // administrator).
    if (geteuid() == 0) {
        const std::string owned = folder / "owned.txt";
        ASSERT_TRUE(WriteTestFile(owned, "theirs\n"));
        ASSERT_EQ(chown(owned.c_str(), 65534, 65534), 0);
        EXPECT_EQ(Replace(owned, "still theirs\n"), 0);
        ASSERT_EQ(stat(owned.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
        EXPECT_EQ(ReadTestFile(owned), "still theirs\n");
    }
}

TEST(FileReplacement, AFailureSaysWhyAndLeavesTheFileAsItWas)
{
    ScratchFolder folder;
    const std::string path = folder / "document.txt";
    ASSERT_TRUE(WriteTestFile(path, "the old text\n"));
    const std::vector<std::string> before = Names(folder.path());
    // The process may write no file longer than 64 KiB, as a full disk
    // fails a write: the new bytes do not fit.
    int error;
    {
        FileSizeLimit limit(64 << 10, FileSizeLimit::kThisProcess);
        error = Replace(path, std::string(100000, 'n'));
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadTestFile(path), "the old text\n");
    EXPECT_EQ(Names(folder.path()), before) << "nothing left beside it";

    // A folder, a folder that is not there, a device that is full.
    EXPECT_EQ(Replace(folder.path(), "x"), EISDIR);
    EXPECT_EQ(Replace(folder / "nowhere/x.txt", "x"), ENOENT);
    EXPECT_EQ(Replace("/dev/full", "x"), ENOSPC);
}

TEST(FileReplacement, TheNewBytesReachTheDiskBeforeTheyTakeTheName)
{
    ScratchFolder folder;
    const std::string path = folder / "document.txt";
    ASSERT_TRUE(WriteTestFile(path, "the old text\n"));
    SyncedPaths synced;
    ASSERT_EQ(Replace(path, "the new text\n"), 0);
    // Synced under the name it had before it took the document's: a new
    // file beside the document, then the folder.
    char* real = realpath(folder.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string beside = std::string(real) + "/.document.txt.";
    free(real);
    ASSERT_EQ(synced.paths.size(), 2u);
    EXPECT_EQ(synced.paths[0].rfind(beside, 0), 0u) << synced.paths[0];
    EXPECT_TRUE(synced.Synced(folder.path())) << synced.paths[1];
    EXPECT_FALSE(synced.Synced(path)) << "the old file, which the new one replaced";
    EXPECT_EQ(ReadTestFile(path), "the new text\n");
}

}  // namespace
