// An item of the host's file system named by its path. A child's path is the
// folder's path, "/" and the child's name; names are handed to the system as
// UTF-8.
#pragma once

#include "Universal/SimpleVector.h"
#include "dbengine/storage/TovikFolderItem.h"

class TovikPlainFolderItem : public TovikFolderItem {
public:
    // The path's bytes as the system takes them.
    explicit TovikPlainFolderItem(const string& path) : mPath(path) {}

    TovikFolderItem* Clone() const override;
    bool Exists() override;
    bool IsDirectory() override;
    string GetName() override;
    TovikStream* OpenFile(bool read, bool write) override;
    TovikStream* CreateFile(const string& typeText) override;
    bool DeleteFile() override;
    // Lists the folder; GetChildByIndex counts in the listing the last
    // GetChildCount made (or makes one), so a walk over the children reads
    // the folder once.
    long GetChildCount() override;
    TovikFolderItem* GetChildByIndex(long index, long options) override;
    TovikFolderItem* GetChildByName(const string& name, long options) override;
    // Renames within the folder, replacing a file of the new name at once.
    bool SetName(const string& name) override;
    // The folder's own flush (a file system that cannot flush a folder
    // keeps its names safe without it).
    bool SyncFolder() override;
    // The folder the path names the item in: "." for a bare name, "/" for
    // an item in the root.
    TovikFolderItem* GetParent() override;

    // A volume file at the path, through the core library's files.
    RandomAccessMechanism* OpenVolumeStream() override;
    RandomAccessMechanism* CreateVolumeStream(const string& typeText) override;
    string HostPath() override { return mPath; }

    const string& Path() const { return mPath; }
    // The system error number of the last failure; 0 when none.
    int LastError() const { return mLastError; }

private:
    // The entry names but "." and "..", in the system's order.
    void List();
    string ChildPath(const unsigned char* name, long length) const;
    // Where the last name of the path starts; `end` gets where it ends
    // (before trailing slashes).
    long NameStart(long* end) const;

    string mPath;
    int mLastError = 0;
    SimpleVector<string> mListing;
    bool mListed = false;
};
