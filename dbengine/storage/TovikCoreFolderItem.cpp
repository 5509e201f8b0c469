#include "dbengine/storage/TovikCoreFolderItem.h"

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/FolderItemImp/FolderItemImp.h"
#include "Universal/FolderItemImp/FolderItemImpVirtual.h"
#include "Universal/VirtualVolumes/VFSCore.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "dbengine/storage/TovikCoreStream.h"
#include "dbengine/storage/TovikPlainFolderItem.h"
#include "dbengine/storage/UnixFolderItemImpVirtual.h"

TovikCoreFolderItem::~TovikCoreFolderItem()
{
    delete mItem;
}

TovikFolderItem* TovikCoreFolderItem::Wrap(FolderItemImp* item)
{
    return item ? new TovikCoreFolderItem(item) : nullptr;
}

TovikFolderItem* TovikCoreFolderItem::Clone() const
{
    return Wrap(mItem->Clone());
}

bool TovikCoreFolderItem::Exists()
{
    return mItem->Exists();
}

bool TovikCoreFolderItem::IsDirectory()
{
    return mItem->IsDirectory();
}

string TovikCoreFolderItem::GetName()
{
    return mItem->GetName();
}

TovikStream* TovikCoreFolderItem::OpenFile(bool read, bool write)
{
    // Some systems open a folder for reading; the engine wants files only.
    if ((!read && !write) || mItem->IsDirectory())
        return nullptr;
    return TovikCoreStream::Adopt(mItem->OpenFile(read, write), write);
}

TovikStream* TovikCoreFolderItem::CreateFile(const string& typeText)
{
    return TovikCoreStream::Adopt(mItem->CreateFile(typeText), true);
}

bool TovikCoreFolderItem::DeleteFile()
{
    return mItem->DeleteFile();
}

long TovikCoreFolderItem::GetChildCount()
{
    return mItem->GetChildCount();
}

TovikFolderItem* TovikCoreFolderItem::GetChildByIndex(long index, long options)
{
    return Wrap(mItem->GetChildByIndex((int32_t)index, (int32_t)options));
}

TovikFolderItem* TovikCoreFolderItem::GetChildByName(const string& name, long options)
{
    if (!mItem->IsDirectory())
        return nullptr;
    return Wrap(mItem->GetChildByName(name, (int32_t)options));
}

bool TovikCoreFolderItem::SyncFolder()
{
    if (!mItem->IsDirectory())
        return false;
    if (!mItem->IsVirtual()) {
        TovikPlainFolderItem folder(mItem->GetAbsolutePath());
        return folder.SyncFolder();
    }
    // A volume keeps every name in its one file: flushing the volume keeps
    // them.
    VHFSVolume* volume = VirtualItemVolume(mItem);
    return volume && volume->mBlockStore && volume->mBlockStore->FlushToDisk();
}

bool TovikCoreFolderItem::IsVirtual()
{
    return mItem->IsVirtual();
}

bool TovikCoreFolderItem::SetName(const string& name)
{
    return mItem->SetName(name);
}

bool TovikCoreFolderItem::Assign(const TovikFolderItem& other)
{
    const TovikCoreFolderItem* core = dynamic_cast<const TovikCoreFolderItem*>(&other);
    if (!core)
        return false;
    *mItem = *core->mItem;
    return true;
}

TovikFolderItem* TovikCoreFolderItem::GetParent()
{
    return Wrap(mItem->GetParent());
}

RandomAccessMechanism* TovikCoreFolderItem::OpenVolumeStream()
{
    if (mItem->IsDirectory())
        return nullptr;
    // A volume file of the host's file system is opened as the engine's own
    // volume files are, so that its flush waits for the disk.
    if (!mItem->IsVirtual())
        return TovikPlainFolderItem(mItem->GetAbsolutePath()).OpenVolumeStream();
    return mItem->OpenFile(true, true);
}

RandomAccessMechanism* TovikCoreFolderItem::CreateVolumeStream(const string& typeText)
{
    if (!mItem->IsVirtual())
        return TovikPlainFolderItem(mItem->GetAbsolutePath()).CreateVolumeStream(typeText);
    return mItem->CreateFile(typeText);
}

VHFSVolume* TovikCoreFolderItem::PluginVolume()
{
    // Only the plug-in's own items: a runtime item's volume belongs to its
    // VirtualVolume object.
    if (!dynamic_cast<UnixFolderItemImpVirtual*>(mItem))
        return nullptr;
    return VirtualItemVolume(mItem);
}

string TovikCoreFolderItem::HostPath()
{
    return mItem->IsVirtual() ? string() : mItem->GetAbsolutePath();
}

bool TovikCoreFolderItem::IsSameItem(TovikFolderItem& other)
{
    TovikCoreFolderItem* core = dynamic_cast<TovikCoreFolderItem*>(&other);
    if (!core) return false;
    VHFSVolume* volume = VirtualItemVolume(mItem);
    // A volume finds names without regard to letter case; so does Compare.
    return volume && volume == VirtualItemVolume(core->mItem) &&
           mItem->GetAbsolutePath().Compare(core->mItem->GetAbsolutePath()) == 0;
}
