// A folder item the runtime made inside a VirtualVolume object is virtual
// too, but its volume belongs to the object: the engine's container works in
// it without taking the volume over, so the volume outlives the container.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/VirtVolObject.h"
#include "Universal/FolderItemImp/FolderItemImpVirtual.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "Universal/VirtualVolumes/VolumeFixtures.h"
#include "dbengine/storage/TovikCoreFolderItem.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikStream.h"

namespace {

TEST(RuntimeVolumeItem, IsNotTakenOverByTheContainer)
{
    std::string bytes;
    bool streamDeleted = false;
    VHFSVolume* volume = VHFSVolume::Create(new MemoryVolumeFile(bytes, &streamDeleted), true);
    ASSERT_NE(nullptr, volume);
    RuntimeObject* object = NewVirtVolObject(volume);
    ASSERT_NE(nullptr, object);
    {
        std::unique_ptr<TovikFolderItem> root(new TovikCoreFolderItem(
            new FolderItemImpVirtual(reinterpret_cast<VirtVolObject*>(object), volume->GetRoot())));
        ASSERT_TRUE(root->IsVirtual());
        EXPECT_EQ(nullptr, root->PluginVolume());
        TovikFileAccess access(root.get(), false);
        EXPECT_EQ(nullptr, access.GetVolume()) << "the object keeps its volume";
        ASSERT_NE(nullptr, access.GetFolder());
        TovikStream* stream = access.OpenFile(string("t.dat"), true, false);
        ASSERT_NE(nullptr, stream);
        EXPECT_TRUE(stream->WriteLong(42));
        EXPECT_TRUE(stream->Close());
        delete stream;
    }
    EXPECT_FALSE(streamDeleted) << "the container left the volume open";
    ASSERT_TRUE(volume->IsValid());
    // The file is in the object's volume, where a new container finds it.
    {
        std::unique_ptr<TovikFolderItem> root(new TovikCoreFolderItem(
            new FolderItemImpVirtual(reinterpret_cast<VirtVolObject*>(object), volume->GetRoot())));
        TovikFileAccess access(root.get(), false);
        EXPECT_TRUE(access.ContainsFile(string("T.DAT")));
    }
    RuntimeUnlockObject(object);
    EXPECT_TRUE(streamDeleted) << "the object's last release closes its volume";
}

// A place inside a volume the runtime opened has no host path: the
// container knows the place it holds by its item, the same folder of the
// same volume (names found without regard to letter case), so that a
// ZEFADatabase named it again keeps its database.
TEST(RuntimeVolumeItem, IsKnownAsTheContainersPlaceByItsItem)
{
    std::string bytes, otherBytes;
    bool deleted = false, otherDeleted = false;
    VHFSVolume* volume = VHFSVolume::Create(new MemoryVolumeFile(bytes, &deleted), true);
    VHFSVolume* otherVolume = VHFSVolume::Create(new MemoryVolumeFile(otherBytes, &otherDeleted), true);
    ASSERT_NE(nullptr, volume);
    ASSERT_NE(nullptr, otherVolume);
    RuntimeObject* object = NewVirtVolObject(volume);
    RuntimeObject* otherObject = NewVirtVolObject(otherVolume);
    {
        const auto item = [](RuntimeObject* in, VHFSVolume* v, const char* name) {
            FolderItemImpVirtual root(reinterpret_cast<VirtVolObject*>(in), v->GetRoot());
            return std::unique_ptr<TovikFolderItem>(
                new TovikCoreFolderItem(root.GetChildByName(string(name), 0)));
        };
        for (const char* name : {"db", "other"}) {
            FolderItemImpVirtual root(reinterpret_cast<VirtVolObject*>(object), volume->GetRoot());
            std::unique_ptr<FolderItemImp> folder(root.GetChildByName(string(name), 0));
            ASSERT_TRUE(folder->CreateFolder());
        }
        FolderItemImpVirtual otherRoot(reinterpret_cast<VirtVolObject*>(otherObject), otherVolume->GetRoot());
        std::unique_ptr<FolderItemImp> otherFolder(otherRoot.GetChildByName(string("db"), 0));
        ASSERT_TRUE(otherFolder->CreateFolder());

        std::unique_ptr<TovikFolderItem> place = item(object, volume, "db");
        TovikFileAccess access(place.get(), true);
        ASSERT_NE(nullptr, access.GetFolder());
        EXPECT_TRUE(access.IsPlace(item(object, volume, "db").get()));
        EXPECT_TRUE(access.IsPlace(item(object, volume, "DB").get()));
        EXPECT_FALSE(access.IsPlace(item(object, volume, "other").get()));
        EXPECT_FALSE(access.IsPlace(item(otherObject, otherVolume, "db").get())) << "another volume";
        TovikCoreFolderItem host(new FolderItemImpUnix(string("/tmp"), nullptr));
        EXPECT_FALSE(access.IsPlace(&host));
    }
    RuntimeUnlockObject(object);
    RuntimeUnlockObject(otherObject);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(otherDeleted);
}

}  // namespace
