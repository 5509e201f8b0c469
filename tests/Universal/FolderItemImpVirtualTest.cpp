// Folder items inside a virtual volume: the root and its children, names
// matched without regard to case, creating, renaming, moving, dates, the
// base's copy, recursive delete and write probe on volume items, the
// volume kept alive by its items and streams, and the slot contract as a
// separately compiled library sees it.
#include "Universal/FolderItemImp/FolderItemImpVirtual.h"

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/VirtVolObject.h"
#include "Universal/VirtualVolumes/VFile.h"
#include "VirtualVolumes/VolumeFixtures.h"
#include "support/AlertRecorder.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace {

// Clone, GetParent and the child lookups hand over new items that the caller must delete; this
// pointer does it.
typedef std::unique_ptr<FolderItemImp> ItemPtr;

class VirtualItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The volume file works on mBytes and reports its own deletion through mStreamDeleted, so
        // both members must outlive the volume.
        VHFSVolume* volume = VHFSVolume::Create(new MemoryVolumeFile(mBytes, &mStreamDeleted), true);
        mObject = NewVirtVolObject(volume);
        ASSERT_NE(mObject, nullptr);
        // A plain pointer for comparisons and direct calls; mObject and the items keep the volume
        // alive, so it is not to be used after the last of them is gone.
        mVolume = volume;
        mRoot.reset(new FolderItemImpVirtual(Object(), volume->GetRoot()));
    }
    void TearDown() override
    {
        mRoot.reset();
        // Null when set-up failed, or when a test has already given the reference up itself.
        if (mObject) RuntimeUnlockObject(mObject);
    }
    VirtVolObject* Object() { return reinterpret_cast<VirtVolObject*>(mObject); }

    // The item at a path of names below the root.
    ItemPtr At(const std::vector<const char*>& names)
    {
        // Starts from a clone so that mRoot stays untouched. Each step makes the child before
        // reset deletes its parent item. Every name but the last must be a folder, because a file
        // answers with null and the next step would call through it. An empty list gives the root.
        ItemPtr item(mRoot->Clone());
        for (const char* name : names) item.reset(item->GetChildByName(string(name), 0));
        return item;
    }
    ItemPtr MakeFile(const std::vector<const char*>& names, const std::string& content)
    {
        ItemPtr item = At(names);
        RandomAccessMechanism* stream = item->CreateFile(string());
        // An EXPECT because ASSERT macros return without a value and do not compile in a function
        // that returns one; hence the null test on the next line.
        EXPECT_NE(stream, nullptr);
        if (stream) stream->WriteData(content.data(), (int)content.size());
        delete stream;
        return item;
    }
    ItemPtr MakeFolder(const std::vector<const char*>& names)
    {
        ItemPtr item = At(names);
        EXPECT_TRUE(item->CreateFolder());
        return item;
    }
    std::string Content(FolderItemImp* item)
    {
        RandomAccessMechanism* stream = item->OpenFile(true, false);
        // Tells a file that cannot be opened from an empty one, which gives "".
        if (!stream) return "(none)";
        std::string bytes((size_t)stream->GetLength(), '\0');
        int count = 0;
        stream->ReadData(&bytes[0], (int)bytes.size(), &count);
        delete stream;
        // Cuts the buffer to what was really read; count stays 0 if the read delivers nothing.
        return bytes.substr(0, (size_t)count);
    }
    std::vector<std::string> Names(FolderItemImp* folder)
    {
        // Names come in the order of the child indexes, so comparisons against a list check the
        // order too. Each child item is deleted at the end of its own statement.
        std::vector<std::string> names;
        for (int32_t i = 0; i < folder->GetChildCount(); ++i)
            names.push_back(T(ItemPtr(folder->GetChildByIndex(i, 0))->GetName()));
        return names;
    }

    std::string mBytes;
    bool mStreamDeleted = false;
    RuntimeObject* mObject = nullptr;
    VHFSVolume* mVolume = nullptr;
    ItemPtr mRoot;
};

TEST_F(VirtualItemTest, TheRootIsAFolderWithoutAParent)
{
    EXPECT_EQ(T(mRoot->GetName()), "/");
    EXPECT_EQ(T(mRoot->GetAbsolutePath()), "/");
    EXPECT_EQ(mRoot->GetParent(), nullptr);
    EXPECT_TRUE(mRoot->Exists());
    EXPECT_TRUE(mRoot->IsDirectory());
    EXPECT_TRUE(mRoot->IsVirtual());
    EXPECT_EQ(mRoot->GetDirID(), 2);
    EXPECT_EQ(mRoot->OpenFile(true, true), nullptr);
    EXPECT_EQ(VirtualItemVolume(mRoot.get()), mVolume) << "the third word";
    EXPECT_EQ(static_cast<FolderItemImpVirtual*>(mRoot.get())->GetVirtVolObject(), Object());

    // Has to exist before the item below, whose constructor raises the alert.
    AlertRecorder alerts;
    VFileRef other = {3, string("x"), 0x54455854};
    // A reference the constructor rejects still yields an object; it raises one alert and then
    // answers as an item that does not exist.
    FolderItemImpVirtual wrong(Object(), other);
    EXPECT_TRUE(alerts.firedOnce("../Universal/FolderItemImp/FolderItemImpVirtual", 49, "0"));
    EXPECT_FALSE(wrong.Exists());
}

TEST_F(VirtualItemTest, AChildIsMadeByNameAndFoundWithoutRegardToCase)
{
    ItemPtr item = At({"readme"});
    // An item may name a place where nothing is stored yet; its getters then answer with zeros and
    // the default code.
    EXPECT_FALSE(item->Exists());
    EXPECT_EQ(item->GetLength(), 0);
    EXPECT_EQ(item->GetFourCharType(), kNoFourCharCode);
    EXPECT_EQ(item->GetDirID(), 0);
    // The string passed here has no effect on the type code, as the check after it shows.
    RandomAccessMechanism* stream = item->CreateFile(string("text"));
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(item->Exists());
    EXPECT_FALSE(item->IsDirectory());
    EXPECT_EQ(item->GetLength(), 0);
    EXPECT_EQ(item->GetFourCharType(), kNoFourCharCode) << "always ????";
    stream->WriteData("hello", 5);
    delete stream;
    // The item was made before the file had content, so it asks the volume each time and does not
    // remember a length.
    EXPECT_EQ(item->GetLength(), 5);
    EXPECT_EQ(item->CreateFile(string()), nullptr) << "exists already";
    EXPECT_FALSE(item->CreateFolder());

    ItemPtr upper = At({"README"});
    EXPECT_TRUE(upper->Exists());
    EXPECT_EQ(Content(upper.get()), "hello");
    // A file reports the number of the folder that holds it: 2, as the root does for itself.
    EXPECT_EQ(upper->GetDirID(), 2);

    RandomAccessMechanism* opened = upper->OpenFile(true, false);
    EXPECT_EQ(opened->bigEndian, 1);
    EXPECT_EQ(opened->swapDoubles, 1);
    delete opened;
}

TEST_F(VirtualItemTest, PathsParentsAndFolderNumbers)
{
    ItemPtr b = MakeFolder({"b"});
    ItemPtr a = MakeFile({"b", "a"}, "x");
    // The root's name is itself "/", and a separator follows it, which gives the two slashes in
    // front of b.
    EXPECT_EQ(T(a->GetAbsolutePath()), "//b/a");
    const VFileRef folder = static_cast<FolderItemImpVirtual*>(b.get())->FileRef();
    EXPECT_EQ(a->GetDirID(), (int32_t)folder.idnum);
    ItemPtr parent(a->GetParent());
    EXPECT_EQ(T(parent->GetName()), "b");
    ItemPtr root(parent->GetParent());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(T(root->GetName()), "/");
    EXPECT_EQ(root->GetParent(), nullptr) << "a root item";
    EXPECT_EQ(Names(mRoot.get()), std::vector<std::string>{"b"});
    // There is one child, so index 1 is just past the end; a negative index is refused in the same
    // way.
    EXPECT_EQ(ItemPtr(mRoot->GetChildByIndex(1, 0)), nullptr);
    EXPECT_EQ(ItemPtr(mRoot->GetChildByIndex(-1, 0)), nullptr);
    EXPECT_EQ(ItemPtr(a->GetChildByName(string("x"), 0)), nullptr) << "a file has no children";
}

TEST_F(VirtualItemTest, RenamingMovesTheNameAndRefusesATakenOne)
{
    ItemPtr item = MakeFile({"old"}, "data");
    MakeFile({"other"}, "o");
    // Taken before the rename, this copy keeps the old name and is not told of the change.
    ItemPtr before(item->Clone());
    EXPECT_TRUE(item->SetName(string("new")));
    EXPECT_EQ(T(item->GetName()), "new");
    EXPECT_TRUE(item->Exists());
    EXPECT_FALSE(before->Exists()) << "the clone still names the old place";
    // "OTHER" and "other" count as the same name, so this is a collision. The refused rename must
    // leave the item with the name it had.
    EXPECT_FALSE(item->SetName(string("OTHER"))) << "two objects of one name";
    EXPECT_EQ(T(item->GetName()), "new");
    EXPECT_FALSE(At({"missing"})->SetName(string("x")));
}

TEST_F(VirtualItemTest, MovesInsideTheVolume)
{
    ItemPtr f = MakeFolder({"F"});
    ItemPtr g = MakeFolder({"G"});
    ItemPtr source = MakeFile({"F", "a"}, "new data");
    ItemPtr target = MakeFile({"G", "b"}, "old");
    // The moved object takes the target's place and name: G must list a single "b", and the target
    // item then reads the source's data.
    EXPECT_TRUE(source->MoveFileTo(target.get())) << "onto a file of another name in another folder";
    EXPECT_EQ(Names(f.get()), std::vector<std::string>{});
    EXPECT_EQ(Names(g.get()), std::vector<std::string>{"b"});
    EXPECT_EQ(Content(target.get()), "new data");
    EXPECT_FALSE(source->Exists()) << "the item describes the place the object left";

    ItemPtr moving = At({"G", "b"});
    EXPECT_TRUE(moving->MoveFileTo(f.get())) << "into a folder";
    EXPECT_EQ(Names(f.get()), std::vector<std::string>{"b"});

    ItemPtr inner = MakeFolder({"F", "inner"});
    // Moving F into F/inner would cut both off from the root, in a loop of their own. The refusal
    // must leave F listed where it was.
    EXPECT_FALSE(f->MoveFileTo(inner.get())) << "into its own subtree";
    EXPECT_EQ(Names(mRoot.get()), (std::vector<std::string>{"F", "G"}));
    ItemPtr renamed = At({"c"});
    // Nothing exists at the target, so the move changes folder and name in one step.
    EXPECT_TRUE(At({"F", "b"})->MoveFileTo(renamed.get())) << "onto a new name in the root";
    EXPECT_EQ(Content(renamed.get()), "new data");
    EXPECT_EQ(Names(f.get()), std::vector<std::string>{"inner"});
}

TEST_F(VirtualItemTest, DatesOfFilesAreSetFoldersRefuse)
{
    ItemPtr folder = MakeFolder({"F"});
    ItemPtr file = MakeFile({"file"}, "x");
    EXPECT_FALSE(folder->SetCreationDate(1000));
    EXPECT_GT(folder->GetCreationDate(), 0);
    const double modified = file->GetModificationDate();
    EXPECT_TRUE(file->SetCreationDate(1000));
    EXPECT_EQ(file->GetCreationDate(), 1000);
    // Each date is set on its own: changing the creation date must not count as a modification.
    EXPECT_EQ(file->GetModificationDate(), modified);
    EXPECT_TRUE(file->SetModificationDate(2000));
    EXPECT_EQ(file->GetModificationDate(), 2000);
    EXPECT_EQ(file->GetLength(), 1);
    EXPECT_TRUE(file->SetLength(0));
    EXPECT_EQ(file->GetLength(), 0);
    EXPECT_TRUE(file->SetFourCharType(0x54455854));
    EXPECT_EQ(file->GetFourCharType(), 0x54455854u);
    EXPECT_FALSE(folder->SetFourCharType(0x54455854));
    EXPECT_EQ(At({"none"})->GetCreationDate(), 0);
}

TEST_F(VirtualItemTest, TheBaseOperationsWorkInsideAVolume)
{
    // Copying onto an existing file replaces it, and the type follows.
    ItemPtr a = MakeFile({"a"}, std::string(9000, 'a'));
    // Set before the copy so that b can be seen to take it over.
    a->SetFourCharType(0x54455854);
    ItemPtr b = MakeFile({"b"}, "old b");
    EXPECT_TRUE(a->CopyFileTo(b.get()));
    EXPECT_EQ(Content(b.get()), std::string(9000, 'a'));
    EXPECT_EQ(b->GetFourCharType(), 0x54455854u);
    EXPECT_EQ(Names(mRoot.get()), (std::vector<std::string>{"a", "b"})) << "no copy left beside it";

    // Into a folder under the same name; then the folder is deleted with
    // everything below it.
    ItemPtr dir = MakeFolder({"dir"});
    // A file two levels below dir makes the base's delete walk descend before it can remove
    // anything above.
    MakeFolder({"dir", "sub"});
    MakeFile({"dir", "sub", "deep"}, "deep");
    EXPECT_TRUE(a->CopyFileTo(dir.get()));
    // The temporary item lives until the end of the full expression, so the pointer from get()
    // stays valid throughout the call to Content.
    EXPECT_EQ(Content(At({"dir", "a"}).get()), std::string(9000, 'a'));
    EXPECT_TRUE(dir->DeleteFolder());
    EXPECT_FALSE(dir->Exists());
    EXPECT_EQ(Names(mRoot.get()), (std::vector<std::string>{"a", "b"}));

    // The write probe leaves neither a file nor a changed date behind.
    MakeFile({"$$TestFile$$"}, "");
    // Read only after the file above is created, since adding an entry may itself change the
    // folder's date.
    const double date = mRoot->GetModificationDate();
    EXPECT_TRUE(mRoot->IsCurrentlyWriteable());
    EXPECT_EQ(mRoot->GetModificationDate(), date);
    // The file made by the test must survive: with its name taken, the probe has to use another
    // one and delete only that. The list is not sorted by name, as '$' would come before 'a'.
    EXPECT_EQ(Names(mRoot.get()), (std::vector<std::string>{"a", "b", "$$TestFile$$"}));
    const double fileDate = b->GetModificationDate();
    EXPECT_TRUE(b->IsCurrentlyWriteable());
    EXPECT_EQ(b->GetModificationDate(), fileDate);
    EXPECT_EQ(Content(b.get()), std::string(9000, 'a'));
}

TEST_F(VirtualItemTest, MovingOutOfTheVolumeCopiesThenDeletes)
{
    ScratchFolder folder;
    ItemPtr source = MakeFile({"out.txt"}, "leaving");
    // The outside path ends in a slash and names an existing folder, so the file arrives in it
    // under its own name.
    FolderItemImpUnix outside(string((folder.path() + "/").c_str()), FolderItemImpUnix::kPathAsGiven);
    // The target lies outside the volume, so the bytes have to be copied and the source deleted
    // afterwards.
    EXPECT_TRUE(source->MoveFileTo(&outside));
    EXPECT_EQ(ReadTestFile(folder / "out.txt"), "leaving");
    EXPECT_FALSE(source->Exists());
    EXPECT_EQ(VirtualItemVolume(&outside), nullptr);
}

TEST_F(VirtualItemTest, TheVolumeLivesWhileAnItemOrAStreamUsesIt)
{
    // The item returned by MakeFile is gone after this statement, so the stream must hold the
    // volume by itself.
    RandomAccessMechanism* stream = MakeFile({"kept"}, "")->OpenFile(true, true);
    ItemPtr child = At({"kept"});
    RuntimeUnlockObject(mObject);  // the application lets its reference go
    // Cleared so that TearDown does not release the same reference again.
    mObject = nullptr;
    mRoot.reset();
    EXPECT_TRUE(child->Exists()) << "the item holds the volume";
    // With the object reference, the root item and now the child gone, the stream is the last user
    // left.
    child.reset();
    EXPECT_FALSE(mStreamDeleted);
    EXPECT_TRUE(stream->WriteData("still open", 10)) << "the stream holds it";
    // Must come before the volume is reopened below, so that a closed volume is read from mBytes.
    delete stream;
    EXPECT_TRUE(mStreamDeleted) << "the last user gone, the volume closed its file";

    // What was written is in the volume file.
    VHFSVolume reopened(new MemoryVolumeFile(mBytes), true);
    ASSERT_TRUE(reopened.IsValid());
    SimpleVector<VFileRef> children;
    reopened.GetChildren(reopened.GetRoot(), children);
    ASSERT_EQ(children.count, 1u);
    // "still open" is 10 bytes long.
    EXPECT_EQ(reopened.GetFileInfo(children.items[0]).length, 10);
}

TEST_F(VirtualItemTest, ASeparatelyCompiledLibraryUsesItemsThroughTheirSlots)
{
    // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here and
    // not in the middle of a call. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // later.
    void* library = dlopen(FOLDER_SLOTS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // These types must match the library's functions by hand, since nothing checks a pointer
    // obtained from dlsym against its real signature.
    typedef void (*MakeFunction)(FolderItemImp*, const string*, const string*, const string*, double, double*);
    typedef void* (*VolumeFunction)(FolderItemImp*);
    MakeFunction make = (MakeFunction)dlsym(library, "QzMakeAndRemove");
    VolumeFunction volumeOf = (VolumeFunction)dlsym(library, "QzVirtualVolumeOf");
    ASSERT_NE(make, nullptr);
    ASSERT_NE(volumeOf, nullptr);

    ItemPtr work = MakeFolder({"work"});
    const string fileName("made.txt"), newName("renamed.txt"), folderName("sub");
    // Starts at zero, so an entry the library leaves unwritten fails wherever a nonzero value is
    // expected.
    double results[9] = {};
    make(work.get(), &fileName, &newName, &folderName, 3786912000.0, results);
    const double expected[9] = {1, 5, 5, 1, 3786912000.0, 1, 0, 1, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(results[i], expected[i]) << i;
    // Only the subfolder is left; the file is gone under both its first and its new name.
    EXPECT_EQ(Names(work.get()), std::vector<std::string>{"sub"});
    EXPECT_EQ(volumeOf(work.get()), mVolume);
    ScratchFolder folder;
    FolderItemImpUnix plain(string(folder.path().c_str()), FolderItemImpUnix::kPathAsGiven);
    EXPECT_EQ(volumeOf(&plain), nullptr);
    // The two function pointers are invalid from here on, so the unload comes after the last call
    // through them.
    dlclose(library);
}

}  // namespace
