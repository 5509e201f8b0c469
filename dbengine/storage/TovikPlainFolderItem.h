// An item of the host's file system named by its path. A child's path is the
// folder's path, "/" and the child's name; names are handed to the system as
// UTF-8.
#pragma once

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
    long GetChildCount() override;
    TovikFolderItem* GetChildByIndex(long index, long options) override;
    TovikFolderItem* GetChildByName(const string& name, long options) override;

    const string& Path() const { return mPath; }
    // The system error number of the last failure; 0 when none.
    int LastError() const { return mLastError; }

private:
    // Calls `visit` with each entry name but "." and ".."; stops when it
    // returns false.
    template <class Visit>
    void ListEntries(Visit visit);
    string ChildPath(const unsigned char* name, long length) const;

    string mPath;
    int mLastError = 0;
};
