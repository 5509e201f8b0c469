// File operations of Unix folder items: creating, opening, copying, moving,
// renaming, hiding, deleting, permissions and launching, on names that a
// shell or a tool's option parser would misread.
#include "UnixFolderItemFixture.h"

#include "Universal/Toolbox.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <time.h>

#include <set>

namespace {

// Names that are only names when no shell and no option parser reads them.
const char* const kAwkwardNames[] = {
    "-lead", "sp ace", "quo'te\"s", "back\\slash", "semi;colon", "-x; rm -rf q 'a\"b\\c $(touch p)",
};

// Hidden names are included, so a stray dot file is noticed too. The set makes the order of
// readdir irrelevant. A folder that cannot be opened gives an empty set.
std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
    closedir(dir);
    return names;
}

// Waits (with a generous deadline) until the file exists.
bool AppearsSoon(const std::string& path)
{
    // That is 1800 ticks, or 30 seconds at 60 ticks a second.
    const uint32_t deadline = QZ::TickCount() + 60 * 30;
    struct stat status;
    while (stat(path.c_str(), &status) != 0) {
        if (QZ::TickCount() > deadline) return false;
        // 20,000,000 nanoseconds, so the file is looked for about every 20 milliseconds.
        timespec pause = {0, 20000000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

// The stream is deleted before returning, so callers read the file back only after it is gone. A
// failed ASSERT leaves this helper only; the calling test goes on.
void Write(FolderItemImp* item, const std::string& bytes)
{
    RandomAccessMechanism* stream = item->CreateFile(S("????"));
    ASSERT_NE(stream, nullptr) << PathOf(item);
    EXPECT_TRUE(stream->WriteData(bytes.data(), (int)bytes.size()));
    delete stream;
}

// Children of this process that have ended but were never reaped.
int ZombieChildren()
{
    int zombies = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (const dirent* entry = readdir(proc)) {
        const std::string stat = ReadTestFile(std::string("/proc/") + entry->d_name + "/stat");
        // The program's name stands in parentheses and may contain spaces and ")" itself, so the
        // fields are counted from the last ")". In "12 (a) b) Z 7" the state is Z and the parent
        // 7. Entries of /proc whose text has no ")" are skipped.
        const size_t end = stat.rfind(')');
        if (end == std::string::npos || end + 4 > stat.size()) continue;
        char state = 0;
        int parent = 0;
        if (sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) == 2 && parent == getpid() && state == 'Z')
            ++zombies;
    }
    closedir(proc);
    return zombies;
}

// "$0" is the path the script was started by, so its marker file appears beside it under the same
// name plus ".ran". The marker thus proves both that the script ran and that its name arrived
// whole.
const char kScript[] = "#!/bin/sh\necho ran > \"$0.ran\"\n";

// The steps for a name build on each other: the file is copied twice, moved, renamed, hidden,
// shown, overwritten with a script and launched. The listings at the end depend on exactly what
// these steps leave behind.
TEST_F(UnixFolderItemTest, AwkwardNamesAreCreatedCopiedMovedRenamedHiddenLaunchedAndDeleted)
{
    MakeFolder("copies");
    MakeFolder("moved");
    for (const char* name : kAwkwardNames) {
        SCOPED_TRACE(name);
        ItemPtr item = Item(At(name));
        Write(item.get(), "first contents");
        Write(item.get(), "payload");  // created again: emptied first
        EXPECT_EQ(ReadTestFile(At(name)), "payload");

        ItemPtr copy = Item(At(std::string(name) + " copy"));
        EXPECT_TRUE(item->CopyFileTo(copy.get()));
        EXPECT_EQ(ReadTestFile(At(std::string(name) + " copy")), "payload");
        // The destination is an existing folder, so the copy goes inside it instead of replacing
        // it.
        ItemPtr copies = Item(At("copies"));
        EXPECT_TRUE(item->CopyFileTo(copies.get())) << "into a folder under its own name";
        EXPECT_EQ(ReadTestFile(At(std::string("copies/") + name)), "payload");

        ItemPtr moved = Item(At("moved"));
        EXPECT_TRUE(item->MoveFileTo(moved.get()));
        EXPECT_FALSE(Present(name));
        EXPECT_EQ(PathOf(item.get()), At(name)) << "the item keeps its old path";
        EXPECT_FALSE(item->Exists());

        // Moving does not update the item's path, so the steps that follow need a new item for the
        // new place. SetName and SetVisible, in contrast, do change the path of the item they are
        // called on.
        ItemPtr there = Item(At(std::string("moved/") + name));
        EXPECT_TRUE(there->SetName(S(std::string(name) + ".renamed")));
        EXPECT_EQ(PathOf(there.get()), At(std::string("moved/") + name + ".renamed"));
        EXPECT_TRUE(there->SetVisible(false));
        EXPECT_EQ(T(there->GetName()), std::string(".") + name + ".renamed");
        EXPECT_TRUE(Present(std::string("moved/.") + name + ".renamed"));
        EXPECT_TRUE(there->SetVisible(true));
        EXPECT_TRUE(Present(std::string("moved/") + name + ".renamed"));

        // The script replaces the payload, and the file must be made executable before Launch can
        // start it.
        Write(there.get(), kScript);
        EXPECT_TRUE(there->SetPermissions(0700));
        EXPECT_EQ(ModeOf(std::string("moved/") + name + ".renamed") & 07777, 0700u);
        EXPECT_TRUE(there->Launch(true));
        // The program may still be running when Launch returns, so the marker is waited for. It
        // must also exist before the listing of "moved" at the end counts it.
        EXPECT_TRUE(AppearsSoon(At(std::string("moved/") + name + ".renamed.ran")));

        ItemPtr folder = Item(At(std::string(name) + " folder"));
        EXPECT_TRUE(folder->CreateFolder());
        // The awkward name is used again inside the folder, on a file, on a subfolder and on a
        // file in that, so the recursive delete meets it at each level.
        MakeFile(std::string(name) + " folder/" + name, "x");
        MakeFolder(std::string(name) + " folder/" + name + " sub");
        MakeFile(std::string(name) + " folder/" + name + " sub/" + name, "y");
        EXPECT_TRUE(folder->DeleteFolder());
        EXPECT_FALSE(Present(std::string(name) + " folder"));
    }
    // Nothing else appeared: no option and no shell word was acted on.
    std::set<std::string> expected{"copies", "moved"};
    // The originals were moved away and the test folders deleted, so the root keeps the two
    // folders and one copy for each of the 6 names, 8 entries in all.
    for (const char* name : kAwkwardNames) expected.insert(std::string(name) + " copy");
    EXPECT_EQ(Listing(Root()), expected);
    EXPECT_EQ(Listing(At("copies")).size(), sizeof kAwkwardNames / sizeof kAwkwardNames[0]);
    // Each name leaves the renamed script and its marker: 2 * 6 = 12.
    EXPECT_EQ(Listing(At("moved")).size(), 2 * sizeof kAwkwardNames / sizeof kAwkwardNames[0]);
}

TEST_F(UnixFolderItemTest, CreatingAndOpeningFiles)
{
    MakeFile("existing", "old");
    ItemPtr existing = Item(At("existing"));
    // With false as its second argument OpenFile gives a stream that refuses writes; with true, as
    // below, it accepts them.
    RandomAccessMechanism* stream = existing->OpenFile(true, false);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->WriteData("x", 1)) << "read only";
    delete stream;
    stream = existing->OpenFile(true, true);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->WriteData("n", 1));
    delete stream;
    // Opening neither empties the file nor moves to its end: one byte written at the start turns
    // "old" into "nld".
    EXPECT_EQ(ReadTestFile(At("existing")), "nld");
    stream = existing->CreateFile(S("text"));
    ASSERT_NE(stream, nullptr);
    delete stream;
    EXPECT_EQ(ReadTestFile(At("existing")), "") << "created again: empty";

    ItemPtr nowhere = Item(At("missing folder/file"));
    EXPECT_EQ(nowhere->CreateFile(S("text")), nullptr);
    // The item keeps the system's error number after a failure. Here the parent folder is missing.
    EXPECT_EQ(nowhere->mLastErrorCode, ENOENT);
    ItemPtr missing = Item(At("missing"));
    EXPECT_EQ(missing->OpenFile(true, false), nullptr);
    EXPECT_EQ(missing->mLastErrorCode, ENOENT);
}

TEST_F(UnixFolderItemTest, CreatingFolders)
{
    ItemPtr fresh = Item(At("fresh"));
    EXPECT_TRUE(fresh->CreateFolder());
    EXPECT_TRUE(fresh->IsDirectory());
    // The item was made before the folder existed and so had no trailing slash; CreateFolder adds
    // it.
    EXPECT_EQ(PathOf(fresh.get()), At("fresh/"));

    MakeFile("taken");
    ItemPtr taken = Item(At("taken"));
    EXPECT_FALSE(taken->CreateFolder());
    EXPECT_EQ(taken->mLastErrorCode, EEXIST);
    EXPECT_EQ(PathOf(taken.get()), At("taken/")) << "the slash is added all the same";

    ItemPtr deep = Item(At("a/b"));
    EXPECT_FALSE(deep->CreateFolder()) << "parents are not made";
    EXPECT_EQ(deep->mLastErrorCode, ENOENT);
}

TEST_F(UnixFolderItemTest, RenamingAndHiding)
{
    MakeFolder("parent");
    MakeFolder("parent/b");
    MakeFolder("sub");
    ItemPtr folder = Item(At("parent/b"));
    ASSERT_EQ(PathOf(folder.get()), At("parent/b/"));
    // The path ends in "/" at this point, so the name to replace is the "b" before the slash and
    // not the empty text after it.
    EXPECT_TRUE(folder->SetName(S("c")));
    EXPECT_TRUE(Present("parent/c"));
    EXPECT_EQ(PathOf(folder.get()), At("parent/c")) << "without the trailing slash";

    MakeFile("notes.txt");
    ItemPtr notes = Item(At("notes.txt"));
    // Each state is asked for twice in a row. A second hide must not give "..notes.txt", and a
    // second show must leave the name alone.
    const struct {
        bool visible;
        std::string name;
    } steps[] = {{false, ".notes.txt"}, {false, ".notes.txt"}, {true, "notes.txt"}, {true, "notes.txt"}};
    for (const auto& step : steps) {
        EXPECT_TRUE(notes->SetVisible(step.visible));
        EXPECT_EQ(T(notes->GetName()), step.name);
        EXPECT_TRUE(Present(step.name));
        EXPECT_EQ(notes->GetVisible(), step.visible);
    }

    // A name with "/" is used as it stands: the item moves below.
    EXPECT_TRUE(notes->SetName(S("sub/notes.txt")));
    EXPECT_TRUE(Present("sub/notes.txt"));
    // The folder in such a name has to exist already; it is not created.
    EXPECT_FALSE(notes->SetName(S("nowhere/notes.txt")));
    EXPECT_EQ(notes->mLastErrorCode, ENOENT);
}

TEST_F(UnixFolderItemTest, CopyingRefusesFoldersAndNeverEmptiesItsOwnSource)
{
    MakeFile("a", "precious");
    MakeFolder("dir");
    // "dir/../a" is another spelling of the path of "a", so comparing the two texts would not show
    // that they are one file. Opening it as the destination would empty the source before it was
    // read.
    ItemPtr a = Item(At("a")), dir = Item(At("dir")), same = Item(At("dir/../a"));
    EXPECT_FALSE(a->CopyFileTo(same.get()));
    EXPECT_EQ(a->mLastErrorCode, EINVAL);
    EXPECT_EQ(ReadTestFile(At("a")), "precious");

    ItemPtr target = Item(At("copy"));
    EXPECT_FALSE(dir->CopyFileTo(target.get()));
    EXPECT_EQ(dir->mLastErrorCode, EISDIR);
    // The target must not exist until the successful copy further down; otherwise this check could
    // not tell whether the refused copy had created something.
    EXPECT_FALSE(Present("copy"));

    ItemPtr missing = Item(At("missing"));
    EXPECT_FALSE(missing->CopyFileTo(target.get()));
    EXPECT_EQ(missing->mLastErrorCode, ENOENT);

    ASSERT_EQ(chmod(At("a").c_str(), 0750), 0);
    EXPECT_TRUE(a->CopyFileTo(target.get()));
    // 0750 has none of the bits in 022, so under the usual mask the copy comes out as 0750 again.
    // The check needs a mask that clears no other bit of 0750.
    EXPECT_EQ(ModeOf("copy") & 0777, 0750u & ~(mode_t)022) << "the source's permissions less the mask";

    // The recorder has to exist before the two calls. A nil destination makes each of them raise
    // one alert and return false.
    AlertRecorder alerts;
    EXPECT_FALSE(a->CopyFileTo(nullptr));
    EXPECT_FALSE(a->MoveFileTo(nullptr));
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.alerts()[0].condition, "destination");
    EXPECT_EQ(alerts.alerts()[1].condition, "destination");
}

TEST_F(UnixFolderItemTest, MovingToAnotherFileSystemMovesFilesAndFolders)
{
    struct stat here, there;
    ASSERT_EQ(stat(Root().c_str(), &here), 0);
    // Different device numbers mean different file systems. rename cannot cross between them, so
    // only then does the test reach the path that copies and deletes.
    if (stat("/dev/shm", &there) != 0 || there.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    char other[] = "/dev/shm/qzmove-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable array, and the name can
    // be copied only afterwards.
    ASSERT_NE(mkdtemp(other), nullptr);
    const std::string away = other;

    MakeFile("-file", "contents");
    MakeFolder("-folder");
    MakeFile("-folder/inner", "inside");
    ItemPtr file = Item(At("-file")), folder = Item(At("-folder")), destination = Item(away);
    EXPECT_TRUE(file->MoveFileTo(destination.get()));
    EXPECT_TRUE(folder->MoveFileTo(destination.get()));
    EXPECT_EQ(ReadTestFile(away + "/-file"), "contents");
    EXPECT_EQ(ReadTestFile(away + "/-folder/inner"), "inside");
    EXPECT_FALSE(Present("-file"));
    EXPECT_FALSE(Present("-folder"));

    MakeFile("blocked", "x");
    // The parent of this destination does not exist, so the move fails, and the source must
    // survive that.
    ItemPtr blocked = Item(At("blocked")), impossible = Item(away + "/missing/blocked");
    EXPECT_FALSE(blocked->MoveFileTo(impossible.get()));
    EXPECT_EQ(blocked->mLastErrorCode, ENOENT) << "the system's own reason";
    EXPECT_TRUE(Present("blocked"));
    // This folder lies outside the scratch folder, so the test removes it itself, together with
    // the moved files.
    ItemPtr cleanup = Item(away);
    EXPECT_TRUE(cleanup->DeleteFolder());
}

TEST_F(UnixFolderItemTest, DeletingRemovesLinksAndNeverWhatTheyPointTo)
{
    MakeFolder("outside");
    MakeFile("outside/keep", "keep");
    MakeFolder("tree");
    MakeFile("tree/file");
    // One link leads to a folder and one to a file. A delete that followed either of them would
    // remove outside/keep.
    MakeLink("tree/to-outside", At("outside"));
    MakeLink("tree/to-keep", At("outside/keep"));
    ItemPtr tree = Item(At("tree"));
    EXPECT_TRUE(tree->DeleteFolder());
    EXPECT_FALSE(Present("tree"));
    EXPECT_EQ(ReadTestFile(At("outside/keep")), "keep");

    MakeLink("link", "outside");
    ItemPtr link = Item(At("link"));
    ASSERT_EQ(PathOf(link.get()), At("link/")) << "a link to a folder looks like one";
    // With the slash at its end the path would name the folder behind the link, so the slash must
    // be dropped for the link itself to go.
    EXPECT_TRUE(link->DeleteFile());
    EXPECT_FALSE(Present("link"));
    EXPECT_TRUE(Present("outside/keep"));

    ItemPtr full = Item(At("outside"));
    // Unlike DeleteFolder, DeleteFile does not empty a folder first.
    EXPECT_FALSE(full->DeleteFile()) << "a folder with contents";
    EXPECT_EQ(full->mLastErrorCode, ENOTEMPTY);
    ItemPtr missing = Item(At("missing"));
    EXPECT_FALSE(missing->DeleteFile());
    EXPECT_EQ(missing->mLastErrorCode, ENOENT);
}

TEST_F(UnixFolderItemTest, LengthAndExecutePermission)
{
    MakeFile("file", "0123456789");
    ItemPtr file = Item(At("file"));
    EXPECT_TRUE(file->SetLength(4));
    EXPECT_EQ(ReadTestFile(At("file")), "0123");
    // SetLength also lengthens: the file grows from 4 bytes to 6.
    EXPECT_TRUE(file->SetLength(6));
    EXPECT_EQ(file->GetLength(), 6);
    ItemPtr missing = Item(At("missing"));
    EXPECT_FALSE(missing->SetLength(1));
    EXPECT_EQ(missing->mLastErrorCode, ENOENT);

    ASSERT_EQ(chmod(At("file").c_str(), 0600), 0);
    // The mask belongs to the process, so it is restored straight after the call, before a failing
    // check could matter.
    const mode_t mask = umask(027);
    file->MakeFileExecutable();
    umask(mask);
    // Execute for all is 0111; the mask 027 leaves 0110 of it, and added to 0600 that makes 0710.
    EXPECT_EQ(ModeOf("file") & 07777, 0710u) << "execute for everyone the mask lets through";
}

TEST_F(UnixFolderItemTest, LaunchReportsWhetherTheProgramStarted)
{
    MakeFile("not executable", kScript);
    ItemPtr plain = Item(At("not executable"));
    EXPECT_FALSE(plain->Launch(true));
    EXPECT_EQ(plain->mLastErrorCode, EACCES);

    ItemPtr missing = Item(At("missing"));
    EXPECT_FALSE(missing->Launch(true));
    EXPECT_EQ(missing->mLastErrorCode, ENOENT);

    // Without "#!" the system cannot run it; the shell does.
    MakeFile("bare script", "echo ran > \"$0.ran\"\n", true);
    ItemPtr bare = Item(At("bare script"));
    EXPECT_TRUE(bare->Launch(false));
    EXPECT_TRUE(AppearsSoon(At("bare script.ran")));
    // The first attempt to run the file directly fails, but that error must not remain once the
    // shell has started it.
    EXPECT_EQ(bare->mLastErrorCode, 0);
    // The count covers the whole process, so children left by earlier tests would show up here
    // too.
    EXPECT_EQ(ZombieChildren(), 0) << "every child is reaped";
}

}  // namespace
