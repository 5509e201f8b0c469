// FolderItem as compiled code uses it: a test image (images/
// folderitem_image.c), copied into a scratch folder with a few files,
// links and a folder without write permission, walks, opens and creates
// items there and inside a virtual volume, and prints what it finds.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FolderItemImage, ItemsPathsLocksErrorsAndVolumesFromCompiledCode)
{
    ScratchFolder folder;
    ASSERT_TRUE(CopyTestFile(FOLDERITEM_IMAGE, folder / "app", true));
    ASSERT_TRUE(WriteTestFile(folder / "target.txt", "target"));
    // The target is a bare name, which the system resolves from the folder holding the link, so
    // the link works wherever the scratch folder lies.
    ASSERT_EQ(symlink("target.txt", (folder / "link.txt").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "dir").c_str(), 0755), 0);
    // Seen from inside dir, ../target.txt climbs back to the scratch folder. This link is the one
    // entry of dir, hence "dir count 1" below, where Item(1) follows it to target.txt and
    // TrueItem(1) gives the link itself.
    ASSERT_EQ(symlink("../target.txt", (folder / "dir/link").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "locked").c_str(), 0755), 0);
    // The file has to be made while its folder can still be written to. Its nine bytes are the
    // length expected in the "ro.txt length 9" line.
    ASSERT_TRUE(WriteTestFile(folder / "locked/ro.txt", "read only"));
    ASSERT_EQ(chmod((folder / "locked/ro.txt").c_str(), 0444), 0);
    // Mode 0555 still lets the program list and enter the folder but not add or remove entries, so
    // creating new.txt there has to fail. The superuser is not bound by these bits, so the
    // expected zeros need an ordinary user.
    ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);

    const ProgramResult result = RunProgram(folder / "app", folder / "app", {}, folder.path());
    // Write permission comes back before the first assertion that could leave the test, since an
    // ordinary user cannot remove entries from a folder without it.
    chmod((folder / "locked").c_str(), 0755);
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::string unsupported = "unhandled: UnsupportedFormatException";
    // The whole output is compared as one list, so a missing, extra or reordered line fails as
    // well as a wrong one. A change to what the image prints has to be made here in the same
    // place.
    EXPECT_EQ(SplitLines(result.out),
              (std::vector<std::string>{
                  "the application's folder: directory 1",
                  "absolute: target.txt exists 1 alias 0",
                  "relative: target.txt exists 1 alias 0",
                  "link resolved: target.txt exists 1 alias 0",
                  "link kept: link.txt exists 1 alias 1",
                  "shell path: link.txt exists 1 alias 1",
                  unsupported,
                  "relative shell path: nil",
                  "mode 2: nil",
                  "byte 0 in the path: nil",
                  unsupported,
                  "constructed: target.txt exists 1 alias 0",
                  "from SaveInfo: target.txt exists 1 alias 0",
                  "dir count 1",
                  "Item(1): target.txt exists 1 alias 0",
                  "TrueItem(1): link exists 1 alias 1",
                  "Item(0): nil",
                  "Item(2): nil",
                  "subclass: child 1, its parent 1, GetRelative plain 1",
                  "relative to the subclass: dir exists 1 alias 0",
                  "Locked: ro.txt 1, new.txt 1, target.txt 0",
                  "CreateTextFile 0 AppendToTextFile 0 CreateBinaryFile 0 CreateVirtualVolume 0",
                  "new.txt: CreateTextFile 0, exists 0; ro.txt length 9",
                  "OpenAsTextFile of a missing file 0: ENOENT 1",
                  "CreateAsFolder of an existing folder: EEXIST 1",
                  "OpenAsBinaryFile(True) of ro.txt 0: EACCES 1",
                  "OpenAsBinaryFile(False) of ro.txt 1: EACCES still 1",
                  "Delete of a folder with a file: ENOTEMPTY 1, exists 1",
                  "cleared: 0",
                  "created: root is a folder 1, its volume the same 1, count 2",
                  "after the volume object was let go: alpha",
                  "after the volume object was let go: beta",
                  "after the volume object was let go: more",
                  "reopened 1, count 2",
                  "reopened: alpha",
                  "reopened: beta",
                  "reopened: more",
                  "reopened n.bin: 1234",
                  "a text file as a volume 0, the volume of a plain file 0",
                  "done",
              }))
        << result.out << result.err;
    // The lines above are the program's own account; from here the disk itself is asked whether
    // the refused writes left the file as it was.
    EXPECT_EQ(ReadTestFile(folder / "locked/ro.txt"), "read only");
    struct stat status;
    // lstat does not follow links, so even a dangling link named new.txt would count as an entry.
    // A nonzero result means that nothing of that name was left behind.
    EXPECT_NE(lstat((folder / "locked/new.txt").c_str(), &status), 0);
}

}  // namespace
