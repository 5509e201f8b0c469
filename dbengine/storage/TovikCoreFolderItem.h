// A core folder item (FolderItemImp) seen as the container's folder item:
// how the engine reaches the item that the application or the data source
// names, whether it lies in the host's file system or inside a virtual
// volume. Streams the core item opens are wrapped as engine streams.
#pragma once

#include "dbengine/storage/TovikFolderItem.h"

class FolderItemImp;

class TovikCoreFolderItem : public TovikFolderItem {
public:
    // Takes the item (deleted with this one).
    explicit TovikCoreFolderItem(FolderItemImp* item) : mItem(item) {}
    ~TovikCoreFolderItem() override;

    TovikFolderItem* Clone() const override;
    bool Exists() override;
    bool IsDirectory() override;
    string GetName() override;
    TovikStream* OpenFile(bool read, bool write) override;
    TovikStream* CreateFile(const string& typeText) override;
    bool DeleteFile() override;
    long GetChildCount() override;
    TovikFolderItem* GetChildByIndex(long index, long options) override;
    TovikFolderItem* GetChildByName(const string& name, long options) override;
    // A folder inside a volume: the volume's own records (its folders and
    // block map) are flushed with the volume file.
    bool SyncFolder() override;
    bool IsVirtual() override;
    bool SetName(const string& name) override;
    // Only from another core item.
    bool Assign(const TovikFolderItem& other) override;
    TovikFolderItem* GetParent() override;
    RandomAccessMechanism* OpenVolumeStream() override;
    RandomAccessMechanism* CreateVolumeStream(const string& typeText) override;
    VHFSVolume* PluginVolume() override;
    string HostPath() override;
    // Only with another core item.
    bool IsSameItem(TovikFolderItem& other) override;

    FolderItemImp* Item() const { return mItem; }

private:
    // Null for a null item.
    static TovikFolderItem* Wrap(FolderItemImp* item);

    FolderItemImp* mItem;
};
