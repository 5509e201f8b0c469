// A folder item the runtime made inside a VirtualVolume object is virtual
// too, but its volume belongs to the object: the engine's container works in
// it without taking the volume over, so the volume outlives the container.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace
