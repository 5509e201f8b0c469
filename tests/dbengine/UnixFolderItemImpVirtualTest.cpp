// The plug-in's items inside a volume it opened itself: they behave as the
// runtime's items, hold the volume directly, and every item made from one
// (clone, parent, child) is of the same class on the same volume.
#include "dbengine/storage/UnixFolderItemImpVirtual.h"

#include <gtest/gtest.h>

#include <memory>

#include "Universal/VirtualVolumes/VFile.h"
#include "Universal/VirtualVolumes/VolumeFixtures.h"
#include "dbengine/StorageTesting.h"

namespace {

// Gives each test a fresh volume in memory, with an item for its root. Child makes items by name,
// whether or not the file exists, while Make and Read open a stream through an item and close it
// before they return.
class PluginItemTest : public testing::Test {
protected:
    void SetUp() override
    {
        mVolume.reset(VHFSVolume::Create(new MemoryVolumeFile(mBytes), true));
        // A fatal failure here ends SetUp and keeps the test body from running on a volume that
        // cannot be used.
        ASSERT_TRUE(mVolume->IsValid());
        mRoot.reset(new UnixFolderItemImpVirtual(mVolume.get(), mVolume->GetRoot()));
    }

    // A new item of the root's child `name`, checked to be of this class on
    // this volume.
    std::unique_ptr<FolderItemImp> Child(FolderItemImp* folder, const char* name)
    {
        // The caller owns the item it gets back, here as in the other calls that make items.
        std::unique_ptr<FolderItemImp> child(folder->GetChildByName(string(name), 64));
        // Casting a null pointer gives null, so this also fails when no item came back at all.
        EXPECT_NE(nullptr, dynamic_cast<UnixFolderItemImpVirtual*>(child.get()));
        EXPECT_EQ(mVolume.get(), VirtualItemVolume(child.get()));
        return child;
    }

    void Make(FolderItemImp* item, const std::string& bytes)
    {
        // The stream is closed when this helper returns, so the tests go on with a finished file.
        std::unique_ptr<RandomAccessMechanism> stream(item->CreateFile(string("Tovk/BINA")));
        ASSERT_NE(nullptr, stream);
        ASSERT_TRUE(stream->WriteData(bytes.data(), (int)bytes.size()));
    }

    std::string Read(FolderItemImp* item)
    {
        std::unique_ptr<RandomAccessMechanism> stream(item->OpenFile(true, false));
        // Tells a file that cannot be opened from an empty one, which gives an empty string.
        if (!stream)
            return "<none>";
        std::string bytes((size_t)stream->GetLength(), '\0');
        if (!bytes.empty())
            stream->ReadData(&bytes[0], (int)bytes.size(), nullptr);
        return bytes;
    }

    // Members are destroyed in reverse order, so the root item goes first, then the volume it
    // points to, then the bytes the volume was made on. Keep them in this order.
    std::string mBytes;
    std::unique_ptr<VHFSVolume> mVolume;
    std::unique_ptr<FolderItemImp> mRoot;
};

}  // namespace

TEST_F(PluginItemTest, TheRootAndItsTypeStrings)
{
    EXPECT_EQ(mVolume.get(), VirtualItemVolume(mRoot.get())) << "the volume is the third word";
    EXPECT_TRUE(mRoot->IsVirtual());
    EXPECT_TRUE(mRoot->Exists());
    EXPECT_TRUE(mRoot->IsDirectory());
    EXPECT_EQ("/", Str(mRoot->GetName()));
    EXPECT_EQ(2, mRoot->GetDirID());
    EXPECT_EQ(nullptr, mRoot->GetParent());
    // A folder has no stream to open.
    EXPECT_EQ(nullptr, mRoot->OpenFile(true, true));
    EXPECT_FALSE(FolderItemImpVirtual::ConstructFromShellPath(string("/tmp")));

    // Creator and type each as four bytes in the host's order.
    EXPECT_EQ("SCAM/ksid", Str(mRoot->GetTypeString()));
    std::unique_ptr<FolderItemImp> folder = Child(mRoot.get(), "F");
    // Only the item is made here; the file itself comes with the Make call further down.
    std::unique_ptr<FolderItemImp> file = Child(mRoot.get(), "x");
    EXPECT_EQ("", Str(file->GetTypeString())) << "missing";
    ASSERT_TRUE(folder->CreateFolder());
    Make(file.get(), "1");
    ASSERT_TRUE(file->SetFourCharType(0x54455854));  // "TEXT"
    EXPECT_EQ("SCAM/dlof", Str(folder->GetTypeString()));
    EXPECT_EQ("????" "/TXET", Str(file->GetTypeString()));
    // The root's name is itself a slash, and another separates it from the child.
    EXPECT_EQ("//x", Str(file->GetAbsolutePath()));

    // Any other reference than the root's gives an item that is nowhere.
    UnixFolderItemImpVirtual nowhere(mVolume.get(), mVolume->GetParent(mVolume->GetRoot()));
    VFileRef fileRef = static_cast<FolderItemImpVirtual*>(file.get())->FileRef();
    UnixFolderItemImpVirtual notRoot(mVolume.get(), fileRef);
    // Both items are checked alike: one made from the reference of the root's parent, the other
    // from that of an ordinary file.
    for (FolderItemImp* item : {static_cast<FolderItemImp*>(&nowhere), static_cast<FolderItemImp*>(&notRoot)}) {
        EXPECT_FALSE(item->Exists());
        EXPECT_EQ("", Str(item->GetName()));
        EXPECT_EQ(nullptr, item->GetChildByName(string("x"), 64));
        EXPECT_EQ(nullptr, item->GetParent());
    }
}

TEST_F(PluginItemTest, AMissingChildIsMadeAndFoundWithoutRegardToCase)
{
    std::unique_ptr<FolderItemImp> item = Child(mRoot.get(), "Customers.dat");
    EXPECT_FALSE(item->Exists());
    EXPECT_EQ(0, item->GetLength());
    EXPECT_EQ(kNoFourCharCode, item->GetFourCharType());
    EXPECT_EQ(0, item->GetDirID());
    EXPECT_FALSE(item->DeleteFile());
    Make(item.get(), "rows");
    EXPECT_EQ(nullptr, item->CreateFile(string(""))) << "an existing file is not replaced";
    EXPECT_EQ(kNoFourCharCode, item->GetFourCharType()) << "made as ????";

    std::unique_ptr<FolderItemImp> again = Child(mRoot.get(), "customers.dat");
    EXPECT_TRUE(again->Exists());
    EXPECT_EQ(4, again->GetLength());
    EXPECT_EQ("rows", Read(again.get()));
    // An existing file gives the number of the root it lies in, where the missing one above gave
    // 0.
    EXPECT_EQ(2, again->GetDirID());

    EXPECT_EQ(1, mRoot->GetChildCount());
    // Indexes start at 0, so with one child both 1 and -1 are out of range and give null.
    EXPECT_EQ(nullptr, mRoot->GetChildByIndex(1, 64));
    EXPECT_EQ(nullptr, mRoot->GetChildByIndex(-1, 64));
    std::unique_ptr<FolderItemImp> first(mRoot->GetChildByIndex(0, 64));
    ASSERT_NE(nullptr, dynamic_cast<UnixFolderItemImpVirtual*>(first.get()));
    // The name keeps the case it was created with, although the lookup ignored it.
    EXPECT_EQ("Customers.dat", Str(first->GetName()));

    std::unique_ptr<FolderItemImp> parent(again->GetParent());
    ASSERT_NE(nullptr, dynamic_cast<UnixFolderItemImpVirtual*>(parent.get()));
    EXPECT_EQ(2, parent->GetDirID()) << "the parent of a root's child is the root";
    EXPECT_EQ(nullptr, parent->GetParent());
    std::unique_ptr<FolderItemImp> clone(again->Clone());
    ASSERT_NE(nullptr, dynamic_cast<UnixFolderItemImpVirtual*>(clone.get()));
    EXPECT_EQ(mVolume.get(), VirtualItemVolume(clone.get()));
    EXPECT_TRUE(clone->DeleteFile());
    // The file was deleted through the clone, yet the first item notices: existence is looked up
    // in the volume, not remembered by each item.
    EXPECT_FALSE(item->Exists());
}

// Assignment takes the other item's volume too; a move between two volumes
// of the plug-in copies and deletes.
TEST_F(PluginItemTest, AssignmentAndMovesAcrossVolumes)
{
    std::string otherBytes;
    // Declared after its bytes and before the items on it, so it is destroyed between them, as in
    // the fixture.
    std::unique_ptr<VHFSVolume> other(VHFSVolume::Create(new MemoryVolumeFile(otherBytes), true));
    UnixFolderItemImpVirtual otherRoot(other.get(), other->GetRoot());
    std::unique_ptr<FolderItemImp> source = Child(mRoot.get(), "a");
    Make(source.get(), "moved");
    // Made without Child, which would expect the item to be on the fixture's volume.
    std::unique_ptr<FolderItemImp> target(otherRoot.GetChildByName(string("b"), 64));
    ASSERT_TRUE(source->MoveFileTo(target.get()));
    EXPECT_FALSE(source->Exists());
    EXPECT_EQ("moved", Read(target.get()));

    *source = *target;
    // From here on the item reads the other volume's file, the one just moved there.
    EXPECT_EQ(other.get(), VirtualItemVolume(source.get()));
    EXPECT_EQ("moved", Read(source.get()));

    // Inside one volume: into a folder under the destination's name,
    // replacing what was there.
    std::unique_ptr<FolderItemImp> folder = Child(mRoot.get(), "F");
    ASSERT_TRUE(folder->CreateFolder());
    std::unique_ptr<FolderItemImp> old = Child(folder.get(), "b");
    Make(old.get(), "old");
    std::unique_ptr<FolderItemImp> mover = Child(mRoot.get(), "c");
    Make(mover.get(), "new");
    ASSERT_TRUE(mover->MoveFileTo(old.get()));
    EXPECT_EQ("new", Read(old.get()));
    EXPECT_FALSE(mover->Exists());
    // Still one entry: the moved file took the place and the name of the old one instead of being
    // added beside it.
    EXPECT_EQ(1, folder->GetChildCount());
}
