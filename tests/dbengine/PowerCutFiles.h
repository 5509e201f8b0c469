// A database's files on a PowerCutDisk (support/PowerCutDisk.h): the folder
// the container is given, its files as buffered streams, and a volume file
// as the core stream a volume is made on. The database reaches the disk
// only through these, as it reaches a real one through the plain folder
// items: a flush of a file syncs that file, SyncFolder syncs the folder.
#pragma once

#include <string.h>

#include <memory>
#include <string>

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "dbengine/storage/TovikBufferedStream.h"
#include "dbengine/storage/TovikFolderItem.h"
#include "support/PowerCutDisk.h"
#include "support/PowerCutVolumeStream.h"

class PowerCutStream : public TovikBufferedStream {
public:
    PowerCutStream(PowerCutDisk& disk, long file, bool writable) : mDisk(disk), mFile(file)
    {
        Attach((int64_t)disk.Length(file), writable);
    }
    ~PowerCutStream() override { Close(); }

protected:
    bool RawRead(int64_t offset, void* buffer, long length, long* count) override
    {
        *count = (long)mDisk.Read(mFile, (uint64_t)offset, buffer, (size_t)length);
        return true;
    }
    bool RawWrite(int64_t offset, const void* data, long length) override
    {
        mDisk.Write(mFile, (uint64_t)offset, data, (size_t)length);
        return true;
    }
    bool RawSetLength(int64_t length) override
    {
        mDisk.SetLength(mFile, (uint64_t)length);
        return true;
    }
    bool RawFlush() override
    {
        mDisk.SyncFile(mFile);
        return true;
    }
    bool RawClose() override { return true; }

private:
    PowerCutDisk& mDisk;
    long mFile;
};

// The disk's folder (an empty name), or a file in it: the database's files
// when the folder is the database, or the volume file that holds them.
class PowerCutItem : public TovikFolderItem {
public:
    explicit PowerCutItem(PowerCutDisk& disk, const std::string& name = std::string()) : mDisk(disk), mName(name) {}

    TovikFolderItem* Clone() const override { return new PowerCutItem(mDisk, mName); }
    bool Exists() override { return mName.empty() || mDisk.Find(mName) >= 0; }
    bool IsDirectory() override { return mName.empty(); }
    string GetName() override { return string(mName.c_str()); }
    TovikStream* OpenFile(bool, bool write) override
    {
        const long file = mName.empty() ? -1 : mDisk.Find(mName);
        return file < 0 ? nullptr : new PowerCutStream(mDisk, file, write);
    }
    TovikStream* CreateFile(const string&) override
    {
        return mName.empty() ? nullptr : new PowerCutStream(mDisk, mDisk.Create(mName), true);
    }
    bool DeleteFile() override { return !mName.empty() && mDisk.Remove(mName); }
    long GetChildCount() override { return mName.empty() ? (long)mDisk.Names().size() : 0; }
    TovikFolderItem* GetChildByIndex(long index, long) override
    {
        const std::vector<std::string> names = mDisk.Names();
        if (!mName.empty() || index < 0 || (size_t)index >= names.size())
            return nullptr;
        return new PowerCutItem(mDisk, names[(size_t)index]);
    }
    TovikFolderItem* GetChildByName(const string& name, long) override
    {
        return mName.empty() ? new PowerCutItem(mDisk, std::string(name.CString(), (size_t)name.Length())) : nullptr;
    }
    bool SyncFolder() override
    {
        if (!mName.empty())
            return false;
        mDisk.SyncFolder();
        return true;
    }
    bool SetName(const string& name) override
    {
        const std::string to(name.CString(), (size_t)name.Length());
        if (mName.empty() || !mDisk.Rename(mName, to))
            return false;
        mName = to;
        return true;
    }
    bool Assign(const TovikFolderItem& other) override
    {
        const PowerCutItem* item = dynamic_cast<const PowerCutItem*>(&other);
        if (!item)
            return false;
        mName = item->mName;
        return true;
    }
    TovikFolderItem* GetParent() override { return mName.empty() ? nullptr : new PowerCutItem(mDisk); }
    RandomAccessMechanism* OpenVolumeStream() override
    {
        const long file = mName.empty() ? -1 : mDisk.Find(mName);
        return file < 0 ? nullptr : new PowerCutVolumeStream(mDisk, file);
    }
    RandomAccessMechanism* CreateVolumeStream(const string&) override
    {
        return mName.empty() ? nullptr : new PowerCutVolumeStream(mDisk, mDisk.Create(mName));
    }

protected:
    // Open to items that make their own volume streams on the disk.
    PowerCutDisk& mDisk;

private:
    std::string mName;
};
