// The one object through which the engine reaches a database's files: a
// folder holding, per table, a record file, a row-position map and one file
// per index, named "<table>.dat", "<table>.map" and "<table>.<index>.idx".
// Files are named only by plain names inside the folder; a name that could
// reach outside it (empty, ".", "..", or holding "/" or a NUL byte) is
// refused by every operation. Every stream handed out is big-endian,
// doubles included.
//
// The container is made from the folder item that the application names;
// the item stays the caller's and the container works on a clone. A
// container whose setup failed has no folder and fails every operation.
//
// A database is open once at a time: the container holds an advisory lock
// on its folder or volume file from before it reads or makes anything
// there, so a second container on the same place (in this program or
// another) is refused without changing a byte, even while the first is
// still making its new volume file.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "dbengine/storage/TovikPlaceLock.h"

class TovikFolderItem;
class TovikStream;
class VHFSVolume;

// What tells a file of a host folder from any other, and whether it has
// changed: its device and inode with its birth time (a file made anew
// under its name, even on a freed inode, differs), its length, and the
// times of its last write and last change (which no program can set back).
struct TovikFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t bornSeconds = 0;
    uint32_t bornNanoseconds = 0;
    int64_t length = 0;
    int64_t writtenSeconds = 0;
    uint32_t writtenNanoseconds = 0;
    int64_t changedSeconds = 0;
    uint32_t changedNanoseconds = 0;

    bool SameFile(const TovikFileStamp& other) const
    {
        return device == other.device && inode == other.inode && bornSeconds == other.bornSeconds &&
               bornNanoseconds == other.bornNanoseconds;
    }
    bool operator==(const TovikFileStamp& other) const
    {
        return SameFile(other) && length == other.length && writtenSeconds == other.writtenSeconds &&
               writtenNanoseconds == other.writtenNanoseconds && changedSeconds == other.changedSeconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
    bool operator!=(const TovikFileStamp& other) const { return !(*this == other); }
};

class TovikFileAccess {
public:
    TovikFileAccess(TovikFolderItem* item, bool create);
    ~TovikFileAccess();
    TovikFileAccess(const TovikFileAccess&) = delete;
    TovikFileAccess& operator=(const TovikFileAccess&) = delete;

    // An existing folder holds the database whatever it holds; true when the
    // container is usable.
    bool CreateOrOpenDataFolder(TovikFolderItem* item, bool create);
    // The folder holding the files; null when setting up failed.
    TovikFolderItem* GetFolder() const { return mFolder; }
    // The volume the files lie in (owned), or null for a folder.
    VHFSVolume* GetVolume() const { return mVolume; }
    // True when the volume the files lie in met damage (its folder could
    // not be listed, or lists files the volume file no longer holds): a
    // file that seems missing may be hidden by it. True too for a file that
    // begins as a volume does but whose blocks or root folder cannot be
    // read (the container then has no folder).
    bool VolumeDamaged() const;
    // How many files the volume's folders list that the volume file no
    // longer holds (0 when unknown).
    unsigned long MissingVolumeFiles() const;
    // True when the volume's blocks, or its root folder, cannot be read.
    bool VolumeUnreadable() const { return mVolumeUnreadable; }
    // The path of a file in the host folder that bears the name of one of
    // a database's files but is no regular file (a FIFO, a device, a
    // socket): such a place is refused (no folder), nothing in it waited
    // on. Empty otherwise.
    const string& NotAFilePath() const { return mNotAFilePath; }

    // The folder or volume file in the host's file system that the container
    // was made on; empty when it has none.
    const string& HostPath() const { return mHostPath; }
    // True when another container holds the place: this one was refused and
    // has no folder.
    bool HeldElsewhere() const { return mHeldElsewhere; }
    // The system's reason (EACCES, EROFS) when the place exists but this
    // program may not change it: a host folder it may not write in, or whose
    // table files (record files, row maps, indexes) it may not write to, or
    // a volume file it may not write to that it was to open (not make). Such
    // a place is refused (no folder): a database there could neither
    // commit nor undo a commit. 0 otherwise.
    int UnwritableError() const { return mUnwritableError; }
    // What may not be written: the host path, or a file in the folder.
    const string& UnwritablePath() const { return mUnwritablePath; }
    // The system's reason when a place that was to be made (a volume file
    // where nothing was) could not be: 0 otherwise.
    int CreateError() const { return mCreateError; }
    // True when the host folder the container was made on is no longer at
    // its path (moved or deleted since): its files can no longer be
    // reached by name. False for a volume file, which stays open wherever
    // it goes.
    bool FolderMoved() const;
    // True when the item names the place the container was made on and
    // holds: the same folder or volume file of the host's file system
    // (whatever path reaches it; not another item moved to its path since),
    // or the same item of the same volume for a place inside a volume the
    // runtime opened.
    bool IsPlace(TovikFolderItem* item) const;

    // True when the folder has an existing child of that name.
    bool ContainsFile(const string& name);
    // Opens the file for reading, and writing unless `readOnly`. A missing
    // file is created when `create` is set; a file that exists but does not
    // open is left as it is. The stream belongs to the caller.
    TovikStream* OpenFile(const string& name, bool create, bool readOnly);
    // Deletes any item of that name and creates a new empty file.
    bool CreateFile(const string& name);
    bool DeleteFile(const string& name);
    // Gives the file `from` the name `to`, replacing a file of that name:
    // at once where the folder can (a host folder), else by deleting it
    // first.
    bool RenameFile(const string& from, const string& to);
    // Empties `names`, then lists every child whose name begins with the
    // prefix (ignoring case), in the folder's own order.
    void FindFiles(const string& prefix, SimpleVector<string>& names);
    // Waits until every file made, deleted or renamed through the container
    // so far is so on the disk (TovikFolderItem::SyncFolder): at once when
    // nothing was since the last time. False when that failed.
    bool SyncFolder();

    // The file's stamp (TovikFileStamp); false for a file in a volume, or
    // where the system keeps no birth time.
    bool FileStamp(const string& name, TovikFileStamp* stamp);

    static bool IsValidFileName(const string& name);
    // True when the container can hold a file of that name under that very
    // name: a valid name no longer than the container's names may be (a
    // volume's 223 bytes, or what the folder's file system allows).
    bool CanHoldName(const string& name) const;

private:
    // The child of that name (new, for the caller), or null.
    TovikFolderItem* Child(const string& name);
    // Takes the volume when it is valid (its root becomes the folder),
    // deletes it otherwise.
    bool UseVolume(VHFSVolume* volume);
    // Lists the volume's root once, as the container is set up: damage the
    // listing meets (VolumeDamaged) refuses the database before anything
    // is read or made.
    void ListVolumeRoot();
    // Renames the file at `item` to the first free " old" name, leaving the
    // item naming its former place.
    static bool MoveAside(TovikFolderItem* item);

    // True when the path names the host place the container holds.
    bool IsPlacePath(const string& path) const;
    // The setup under the lock (when the place has a host path).
    bool SetUp(TovikFolderItem* item, bool create);
    // False, with the reason kept, when the host path names a folder or
    // file this program may not write, or a folder holding a table file it
    // may not write, or one that holds a database's file that is no
    // regular file.
    bool MayWrite();
    // False, with the reason and the path kept, when the path may not be
    // written by this program (its effective user); `mode` as faccessat's.
    bool MayWritePath(const string& path, int mode);
    // A volume keeps its folders in its one file, where a power cut keeps
    // any of the records written since it was last flushed: a file renamed
    // there may come back beside a new file of its name. A name freed so
    // is taken again only once the folder is flushed. (A deletion there
    // reaches the disk before it returns: VHFSVolume::DeleteFile.)
    void Freed(const string& name);
    bool BeforeReusing(const string& name);

    TovikFolderItem* mFolder;
    VHFSVolume* mVolume;
    string mHostPath;
    TovikPlaceLock mLock;
    bool mHeldElsewhere;
    int mUnwritableError;
    string mUnwritablePath;
    int mCreateError;
    // The host place's device and inode (its folder or volume file) once
    // it was set up, while mPlaceKnown; a place without a host path is
    // known by its item instead (mPlaceItem, a clone).
    bool mPlaceKnown;
    uint64_t mPlaceDevice;
    uint64_t mPlaceInode;
    TovikFolderItem* mPlaceItem;
    bool mVolumeUnreadable;
    string mNotAFilePath;
    long mLongestName;  // bytes of the longest file name the folder holds
    // A file was made, deleted or renamed since the folder was last synced.
    bool mFolderChanged;
    // The names deleted or renamed away since then.
    SimpleVector<string> mFreedNames;
};
