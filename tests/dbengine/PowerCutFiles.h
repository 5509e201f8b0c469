// A database's files on a PowerCutDisk (support/PowerCutDisk.h): the folder
// the container is given, its files as buffered streams, and a volume file
// as the core stream a volume is made on. The database reaches the disk
// only through these, as it reaches a real one through the plain folder
// items: a flush of a file syncs that file, SyncFolder syncs the folder.
#pragma once

#include <errno.h>
#include <string.h>

#include <functional>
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
    // Open to items that make their own streams on the disk.
    PowerCutDisk& mDisk;
    std::string mName;
};

// Changes of the disk's folder and files that a test makes fail: each is
// named "write NAME", "length NAME", "sync NAME", "create NAME",
// "remove NAME", "rename NAME" or "sync folder" (NAME as the file was named
// when it was opened) and asked about before it is made. One that fails
// changes nothing (a failed sync loses what waited for it, as on a disk
// that gave up writing it back).
typedef std::function<bool(const std::string& change)> DiskFaults;

class FaultyPowerCutStream : public PowerCutStream {
public:
    FaultyPowerCutStream(PowerCutDisk& disk, long file, bool writable, const std::string& name,
                         const DiskFaults& faults)
        : PowerCutStream(disk, file, writable), mName(name), mFaults(faults)
    {
    }
    ~FaultyPowerCutStream() override { Close(); }

protected:
    bool RawWrite(int64_t offset, const void* data, long length) override
    {
        return !Fails("write ") && PowerCutStream::RawWrite(offset, data, length);
    }
    bool RawSetLength(int64_t length) override { return !Fails("length ") && PowerCutStream::RawSetLength(length); }
    bool RawFlush() override
    {
        if (!Fails("sync "))
            return PowerCutStream::RawFlush();
        mDisk.FailSync(mFile);
        return false;
    }

private:
    bool Fails(const char* change)
    {
        if (!mFaults || !mFaults(change + mName))
            return false;
        mLastError = EIO;
        return true;
    }

    std::string mName;
    DiskFaults mFaults;
};

// A volume file on the disk whose writes ("write NAME") and flushes
// ("sync NAME") fail where the test says.
class FaultyPowerCutVolumeStream : public PowerCutVolumeStream {
public:
    FaultyPowerCutVolumeStream(PowerCutDisk& disk, long file, const std::string& name, const DiskFaults& faults)
        : PowerCutVolumeStream(disk, file), mName(name), mFaults(faults)
    {
    }
    bool WriteData(const void* data, int length) override
    {
        return !Fails("write ") && PowerCutVolumeStream::WriteData(data, length);
    }
    void FlushToDisk() override
    {
        if (!Fails("sync "))
            PowerCutVolumeStream::FlushToDisk();
        else
            mDisk.FailSync(mFile);
    }

private:
    bool Fails(const char* change)
    {
        if (!mFaults || !mFaults(change + mName))
            return false;
        lastError = EIO;
        return true;
    }

    std::string mName;
    DiskFaults mFaults;
};

class FaultyPowerCutItem : public PowerCutItem {
public:
    FaultyPowerCutItem(PowerCutDisk& disk, const DiskFaults& faults, const std::string& name = std::string())
        : PowerCutItem(disk, name), mFaults(faults)
    {
    }

    TovikFolderItem* Clone() const override { return new FaultyPowerCutItem(mDisk, mFaults, mName); }
    TovikStream* OpenFile(bool, bool write) override
    {
        const long file = mName.empty() ? -1 : mDisk.Find(mName);
        return file < 0 ? nullptr : new FaultyPowerCutStream(mDisk, file, write, mName, mFaults);
    }
    TovikStream* CreateFile(const string&) override
    {
        if (mName.empty() || Fails("create " + mName))
            return nullptr;
        return new FaultyPowerCutStream(mDisk, mDisk.Create(mName), true, mName, mFaults);
    }
    bool DeleteFile() override { return !Fails("remove " + mName) && PowerCutItem::DeleteFile(); }
    TovikFolderItem* GetChildByIndex(long index, long options) override
    {
        std::unique_ptr<TovikFolderItem> child(PowerCutItem::GetChildByIndex(index, options));
        return child ? new FaultyPowerCutItem(mDisk, mFaults, std::string(child->GetName().CString())) : nullptr;
    }
    TovikFolderItem* GetChildByName(const string& name, long) override
    {
        return mName.empty() ? new FaultyPowerCutItem(mDisk, mFaults, std::string(name.CString(), (size_t)name.Length()))
                             : nullptr;
    }
    bool SyncFolder() override { return !Fails("sync folder") && PowerCutItem::SyncFolder(); }
    bool SetName(const string& name) override { return !Fails("rename " + mName) && PowerCutItem::SetName(name); }
    TovikFolderItem* GetParent() override { return mName.empty() ? nullptr : new FaultyPowerCutItem(mDisk, mFaults); }
    RandomAccessMechanism* OpenVolumeStream() override
    {
        const long file = mName.empty() ? -1 : mDisk.Find(mName);
        return file < 0 ? nullptr : new FaultyPowerCutVolumeStream(mDisk, file, mName, mFaults);
    }
    RandomAccessMechanism* CreateVolumeStream(const string&) override
    {
        if (mName.empty() || Fails("create " + mName))
            return nullptr;
        return new FaultyPowerCutVolumeStream(mDisk, mDisk.Create(mName), mName, mFaults);
    }

private:
    bool Fails(const std::string& change) const { return mFaults && mFaults(change); }

    DiskFaults mFaults;
};
