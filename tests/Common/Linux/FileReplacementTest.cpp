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
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : (mode_t)-1;
}

// Root is let write any file: where the test runs as root, what a user
// meets is tried as the user whom permissions stop, who owns the files.
struct PermissionsStop {
    const uid_t user = UserWhomPermissionsStop();
    bool Give(const std::string& path) const { return GiveToUser(path, user); }
    // Replaces the bytes as that user, in a child process: the error.
    int ReplaceAsUser(const std::string& path, const std::string& bytes) const
    {
        if (user == (uid_t)-1) return Replace(path, bytes);
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(GroupOfUser(user)) != 0 || setuid(user) != 0) _exit(255);
            _exit(Replace(path, bytes));
        }
        int status = 0;
        while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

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
    // The process may write no file longer than 50 KiB, as a full disk
    // fails a write: the new bytes do not fit, whichever way they would be
    // written. A file rewritten in place (it has a second name) is refused
    // before its first byte changes; nor is a file begun where there was
    // none, or where a link leads to none.
    const std::string old(98000, 'o'), longer(98010, 'n');
    const struct {
        const char* name;
        bool exists, secondName, linkToNothing;
    } cases[] = {
        {"one name", true, false, false},
        {"a second name", true, true, false},
        {"none yet", false, false, false},
        {"a link to nothing", false, false, true},
    };
    for (const auto& c : cases) {
        const std::string other = folder / "other name.txt", link = folder / "link.txt";
        for (const std::string& name : Names(folder.path())) ASSERT_EQ(unlink((folder / name).c_str()), 0) << name;
        if (c.exists) ASSERT_TRUE(WriteTestFile(path, old));
        if (c.secondName) ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
        if (c.linkToNothing) ASSERT_EQ(symlink("document.txt", link.c_str()), 0);
        const std::vector<std::string> before = Names(folder.path());
        int error;
        {
            FileSizeLimit limit(50 << 10, FileSizeLimit::kThisProcess);
            error = Replace(c.linkToNothing ? link : path, longer);
        }
        EXPECT_EQ(error, EFBIG) << c.name;
        if (c.exists) EXPECT_TRUE(ReadTestFile(path) == old) << c.name << ": the old file changed";
        if (c.secondName) EXPECT_TRUE(ReadTestFile(other) == old) << c.name << ": the old file changed";
        EXPECT_EQ(Names(folder.path()), before) << c.name << ": nothing left beside it";
    }

    // A folder, a folder that is not there, a device that is full.
    EXPECT_EQ(Replace(folder.path(), "x"), EISDIR);
    EXPECT_EQ(Replace(folder / "nowhere/x.txt", "x"), ENOENT);
    EXPECT_EQ(Replace("/dev/full", "x"), ENOSPC);
}

// A file the process may not write is not written, however the
// replacement would go: not by a new file under its name (the folder lets
// the user make one), nor in place. Nothing is left beside it.
TEST(FileReplacement, AFileTheProcessMayNotWriteIsRefused)
{
    const PermissionsStop as;
    ScratchFolder scratch;
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0) << "the user passes through it";
    const struct {
        const char* name;
        mode_t mode, folderMode;
        bool secondName, throughLink;
        int error;
    } cases[] = {
        {"read-only", 0444, 0755, false, false, EACCES},
        {"read-only, with a second name", 0444, 0755, true, false, EACCES},
        {"read-only, through a link", 0444, 0755, false, true, EACCES},
        {"read-only, in a folder the user may not write", 0444, 0555, false, false, EACCES},
        {"read and written by its owner alone", 0600, 0755, false, false, 0},
        {"written, with a second name", 0644, 0755, true, false, 0},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string folder = scratch / std::to_string(++number);
        const std::string path = folder + "/document.txt";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_TRUE(WriteTestFile(path, "the old text\n"));
        if (c.secondName) ASSERT_EQ(link(path.c_str(), (folder + "/other name.txt").c_str()), 0);
        if (c.throughLink) ASSERT_EQ(symlink("document.txt", (folder + "/link.txt").c_str()), 0);
        for (const std::string& name : Names(folder)) ASSERT_TRUE(as.Give(folder + "/" + name)) << name;
        ASSERT_TRUE(as.Give(folder));
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const std::vector<std::string> before = Names(folder);

        EXPECT_EQ(as.ReplaceAsUser(c.throughLink ? folder + "/link.txt" : path, "the new text\n"), c.error) << c.name;
        const std::string now = c.error ? "the old text\n" : "the new text\n";
        EXPECT_EQ(ReadTestFile(path), now) << c.name;
        if (c.secondName) EXPECT_EQ(ReadTestFile(folder + "/other name.txt"), now) << c.name;
        EXPECT_EQ(ModeOf(path), c.mode) << c.name;
        EXPECT_EQ(Names(folder), before) << c.name << ": nothing left beside it";
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
}

// The set-user-ID, set-group-ID and sticky bits are permissions like the
// others: a replaced file keeps them, saved by its owner, whom the system
// lets set them, and by the administrator.
TEST(FileReplacement, SetIDAndStickyBitsAreKept)
{
    const PermissionsStop as;
    ScratchFolder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0) << "the user may make files in it";
    const std::string path = folder / "program";
    for (const bool byOwner : {true, false}) {
        if (!byOwner && geteuid() != 0) continue;
        for (const mode_t mode : {04755, 02755, 06750, 01755, 01644}) {
            ASSERT_TRUE(WriteTestFile(path, "the old program\n"));
            if (byOwner) ASSERT_TRUE(as.Give(path));
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            // A file system may not keep the sticky bit of a file.
            if (ModeOf(path) != mode) continue;
            const std::string saver = byOwner ? "its owner" : "the administrator";
            EXPECT_EQ(byOwner ? as.ReplaceAsUser(path, "the new program\n") : Replace(path, "the new program\n"), 0)
                << std::oct << mode << ", saved by " << saver;
            EXPECT_EQ(ReadTestFile(path), "the new program\n");
            EXPECT_EQ(ModeOf(path), mode) << std::oct << mode << ", saved by " << saver;
            ASSERT_EQ(unlink(path.c_str()), 0);
        }
    }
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
