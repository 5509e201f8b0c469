// The VirtualVolume class: one open volume file, made by a FolderItem's
// CreateVirtualVolume or OpenAsVirtualVolume, whose Root gives a FolderItem
// for the volume's root folder. Every item inside the volume keeps the
// VirtualVolume object alive, so the volume stays open while any is in use;
// the destroy hook then deletes the volume, which closes its file.
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "Common/files/FolderItemObject.h"
#include "Common/files/OwningObject.h"
#include "Common/files/VirtVolObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FileIO/FolderSync.h"
#include "Universal/FileIO/UnixDataFile.h"
#include "Universal/FolderItemImp/FolderItemImpVirtual.h"
#include "Universal/VirtualVolumes/VFSCore.h"
#include "Universal/VirtualVolumes/VHFS.h"

#include <memory>

#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

void DestroyVirtVol(RuntimeObject* object)
{
    VirtVolObject* volume = reinterpret_cast<VirtVolObject*>(object);
    delete volume->mVolume;  // closes the volume file
    volume->mVolume = nullptr;
}

// The file under a volume is read and written big-endian, doubles too. A
// file of the host's file system waits for the disk whenever the volume is
// flushed (a file inside it flushed or closed) and when it is closed: what
// an application flushed there, and the volume's own records, outlive a
// power cut.
RandomAccessMechanism* AsVolumeFile(RandomAccessMechanism* handle)
{
    if (handle) {
        handle->SetBigEndian();
        handle->swapDoubles = 1;
        if (UnixDataFile* plain = dynamic_cast<UnixDataFile*>(handle)) plain->WaitForTheDisk();
    }
    return handle;
}

// A new volume file, formatted, and its name in its folder reach the disk
// before the volume is handed out. (Inside another volume, the new file's
// flush flushes that volume, names and all.)
bool MadeDurable(FolderItemImp* item, VHFSVolume* volume)
{
    if (!volume->IsValid() || !volume->mBlockStore->FlushToDisk()) return false;
    if (item->IsVirtual()) return true;
    std::unique_ptr<FolderItemImp> folder(item->GetParent());
    return folder && SyncFolderNames(folder->GetAbsolutePath().CString());
}

}  // namespace

RuntimeObject* NewVirtVolObject(VHFSVolume* volume)
{
    return NewOwningObject(VirtVolClass(), volume);
}

extern "C" {

RuntimeObject* FolderItemCreateVirtualVolume(RuntimeObject* object)
{
    FolderItemImp* item = ItemOf(object);
    if (!item || item->GetLocked()) return nullptr;
    RandomAccessMechanism* handle = AsVolumeFile(item->CreateFile(item->GetTypeString()));
    if (!handle) return nullptr;
    VHFSVolume* volume = VHFSVolume::Create(handle, true);
    if (!MadeDurable(item, volume)) {
        delete volume;
        return nullptr;
    }
    return NewVirtVolObject(volume);
}

RuntimeObject* FolderItemOpenAsVirtualVolume(RuntimeObject* object)
{
    FolderItemImp* item = ItemOf(object);
    if (!item) return nullptr;
    RandomAccessMechanism* handle = AsVolumeFile(item->OpenFile(true, true));
    if (!handle) return nullptr;
    VHFSVolume* volume = new VHFSVolume(handle, true);
    if (!volume->IsValid()) {
        delete volume;
        return nullptr;
    }
    return NewVirtVolObject(volume);
}

RuntimeObject* VirtVolRootGetter(RuntimeObject* object, int32_t)
{
    VirtVolObject* volume = reinterpret_cast<VirtVolObject*>(object);
    if (!volume || !volume->mVolume) return nullptr;
    return NewFolderItemObject(new FolderItemImpVirtual(volume, volume->mVolume->GetRoot()));
}

}  // extern "C"

ObjectDefinition* VirtVolClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // FolderItem names this class as a type and this class names FolderItem:
    // the name comes first, so that neither builds the other twice.
    definition.className = string("VirtualVolume");
    static ObjectInstanceTemplate properties[1] = {
        {5, "Root", nullptr, QZ_ACCESSOR(VirtVolRootGetter), nullptr, nullptr, 0, 0},
    };
    properties[0].type = FolderItemType();
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(VirtVolObject);
    definition.destructor = DestroyVirtVol;
    definition.SetPropertyListHead(FillInstances(properties, 1));
    return &definition;
}
