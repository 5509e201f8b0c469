// A file or folder as the database container sees it: an item that may or
// may not exist, which opens and creates streams over its data and lists the
// items of a folder. A plain folder of the host's file system and the items
// inside a virtual-volume file implement it, so the container treats both
// alike. Every item or stream returned is new and belongs to the caller.
#pragma once

#include "Universal/QZString.h"

class RandomAccessMechanism;
class TovikStream;
class VHFSVolume;

class TovikFolderItem {
public:
    TovikFolderItem() {}
    virtual ~TovikFolderItem() {}
    TovikFolderItem(const TovikFolderItem&) = delete;
    TovikFolderItem& operator=(const TovikFolderItem&) = delete;

    virtual TovikFolderItem* Clone() const = 0;
    virtual bool Exists() = 0;
    virtual bool IsDirectory() = 0;
    virtual string GetName() = 0;
    // (true, true) reads and writes, (true, false) only reads; null when the
    // item is missing, a folder, or cannot be opened.
    virtual TovikStream* OpenFile(bool read, bool write) = 0;
    // Creates the file (emptying one that exists) open for reading and
    // writing; `typeText` names the file's type where the item keeps one.
    virtual TovikStream* CreateFile(const string& typeText) = 0;
    virtual bool DeleteFile() = 0;
    // Children of a folder, in the folder's own order; none for a file.
    virtual long GetChildCount() = 0;
    // Null outside 0 to count - 1. `options` is the resolve word callers
    // pass (64) and may be ignored.
    virtual TovikFolderItem* GetChildByIndex(long index, long options) = 0;
    // The child of that name, whether or not it exists; null when this item
    // is no folder.
    virtual TovikFolderItem* GetChildByName(const string& name, long options) = 0;
    // Waits until the names in this folder are on the disk as they are now:
    // a file made, deleted or renamed here survives a power cut once this
    // returns (flushing a file keeps only its bytes). False when that
    // failed or the item is no folder.
    virtual bool SyncFolder() = 0;

    // What a volume file needs of the item that holds it. An item that
    // cannot hold a volume file keeps these answers.
    // True for an item inside a virtual volume.
    virtual bool IsVirtual() { return false; }
    // Renames the item in its folder; the item then names the renamed file.
    virtual bool SetName(const string&) { return false; }
    // Makes this item name what `other` names; false when it cannot.
    virtual bool Assign(const TovikFolderItem&) { return false; }
    // The folder holding the item (new), or null.
    virtual TovikFolderItem* GetParent() { return nullptr; }
    // The item's data as a core stream for a volume: opened for reading and
    // writing, or created anew. The stream belongs to the caller.
    virtual RandomAccessMechanism* OpenVolumeStream() { return nullptr; }
    virtual RandomAccessMechanism* CreateVolumeStream(const string&) { return nullptr; }
    // The volume of an item that the plug-in made on a volume it opened
    // itself (which the container may take over); null for any other item.
    virtual VHFSVolume* PluginVolume() { return nullptr; }
    // The item's path in the host's file system; empty for an item inside a
    // volume or one without a path.
    virtual string HostPath() { return string(); }
    // True when both are items inside one volume that name the same place
    // in it (names compared as the volume compares them); false for items
    // that are not inside a volume.
    virtual bool IsSameItem(TovikFolderItem&) { return false; }
};

// A name's bytes as items are named by: UTF-8, and bytes of unknown encoding
// as they are.
string FileNameBytes(const string& name);
