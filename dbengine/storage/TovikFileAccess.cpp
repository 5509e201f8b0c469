#include "dbengine/storage/TovikFileAccess.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Universal/VirtualVolumes/VFSCore.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "dbengine/storage/TovikCommitJournal.h"
#include "dbengine/storage/TovikCoreFolderItem.h"
#include "dbengine/storage/TovikFolderItem.h"
#include "dbengine/storage/TovikStorageSeam.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTableFiles.h"
#include "dbengine/storage/UnixFolderItemImpVirtual.h"

namespace {

// The resolve word passed when asking a folder for a child.
const long kChildOptions = 64;
const char kInnerFileType[] = "Tovk/BINA";
// Written apart so that no "??/" reads as a trigraph.
const char kVolumeFileType[] = "????" "/BINA";
// The longest name a folder of the host's file system is taken to hold when
// it does not say.
const long kUsualLongestName = 255;
// How many " old" names a file that holds no volume may be moved to.
const int kAsideNames = 100;

TovikStream* BigEndian(TovikStream* stream)
{
    if (stream) {
        stream->SetBigEndian();
        stream->SetSwapDoubles(true);
    }
    return stream;
}

// The names the engine gives files besides the tables' record files, maps
// and indexes: key caches, files written anew or set aside, commit markers
// and the commit journal.
bool IsOtherEngineFileName(const string& name)
{
    for (const char* suffix : {kKeyCacheSuffix, kNewSuffix, kCommitMarkerSuffix, kAsideSuffix})
        if (EndsWith(name, suffix))
            return true;
    return name.Compare(string(TovikCommitJournal::kFileName)) == 0;
}

RandomAccessMechanism* BigEndian(RandomAccessMechanism* stream)
{
    if (stream) {
        stream->SetBigEndian();
        stream->swapDoubles = 1;
    }
    return stream;
}

}  // namespace

TovikFileAccess::TovikFileAccess(TovikFolderItem* item, bool create)
    : mFolder(nullptr),
      mVolume(nullptr),
      mHeldElsewhere(false),
      mUnwritableError(0),
      mCreateError(0),
      mPlaceKnown(false),
      mPlaceDevice(0),
      mPlaceInode(0),
      mPlaceItem(nullptr),
      mVolumeUnreadable(false),
      mLongestName(kUsualLongestName),
      mFolderChanged(false)
{
    CreateOrOpenDataFolder(item, create);
}

TovikFileAccess::~TovikFileAccess()
{
    // The folder's items lie in the volume: they go first; the lock last.
    delete mFolder;
    delete mPlaceItem;
    delete mVolume;
}

bool TovikFileAccess::CreateOrOpenDataFolder(TovikFolderItem* item, bool create)
{
    delete mFolder;
    mFolder = nullptr;
    delete mPlaceItem;
    mPlaceItem = nullptr;
    delete mVolume;
    mVolume = nullptr;
    mHostPath = string();
    mHeldElsewhere = false;
    mUnwritableError = 0;
    mUnwritablePath = string();
    mCreateError = 0;
    mPlaceKnown = false;
    mVolumeUnreadable = false;
    mNotAFilePath = string();
    mFolderChanged = false;
    mFreedNames.resize(0);
    mLock.Release();
    if (!item)
        return false;
    mHostPath = item->HostPath();
    if (!SetUp(item, create)) {
        mLock.Release();
        return false;
    }
    // What the place is, whatever path reaches it from now on.
    struct stat place;
    if (mHostPath.IsEmpty()) {
        mPlaceItem = item->Clone();
    } else if (stat(mHostPath.CString(), &place) == 0) {
        mPlaceKnown = true;
        mPlaceDevice = (uint64_t)place.st_dev;
        mPlaceInode = (uint64_t)place.st_ino;
    }
    mLongestName = kUsualLongestName;
    if (mVolume || mFolder->IsVirtual()) {
        mLongestName = kLongestVolumeName;
    } else if (!mHostPath.IsEmpty()) {
        const long longest = pathconf(mHostPath.CString(), _PC_NAME_MAX);
        if (longest > 0)
            mLongestName = longest;
    }
    return true;
}

bool TovikFileAccess::SetUp(TovikFolderItem* item, bool create)
{
    // A file that holds no volume is moved aside and a new one made and
    // locked in its place: a second round.
    for (int round = 0; round < 2; ++round) {
        bool created = false;
        if (!mHostPath.IsEmpty()) {
            const TovikPlaceLock::Result locked = mLock.Take(mHostPath.CString(), create, &created);
            if (locked == TovikPlaceLock::kHeldElsewhere)
                mHeldElsewhere = true;
            if (locked == TovikPlaceLock::kFailed)
                mCreateError = errno ? errno : EIO;
            if (locked != TovikPlaceLock::kLocked && locked != TovikPlaceLock::kUnlocked)
                return false;
        }
        const bool exists = item->Exists();
        if (exists && item->IsDirectory()) {
            // The host path of a root the plug-in made on a volume it opened
            // names the volume file.
            if (!MayWrite())
                return false;
            mFolder = item->Clone();
            // Such a root hands the volume on.
            mVolume = mFolder ? item->PluginVolume() : nullptr;
            ListVolumeRoot();
            return mFolder != nullptr;
        }
        if (exists && !created) {
            // One to be made anew is moved aside instead, where it may be.
            if (!create && !MayWrite())
                return false;
            RandomAccessMechanism* stream = BigEndian(item->OpenVolumeStream());
            if (stream && UseVolume(new VHFSVolume(stream, true)))
                return true;
            if (!create)
                return false;
            // A file that holds no volume (or one whose blocks cannot be
            // read) is kept under another name.
            mVolumeUnreadable = false;
            if (!MoveAside(item))
                return false;
            mLock.Release();
            if (!mHostPath.IsEmpty())
                continue;
        } else if (!create) {
            return false;
        }
        // The new file (made and locked above, where the place has a path) is
        // formatted, and its name reaches the disk with its folder's: what is
        // committed in it is found after a power cut.
        errno = 0;
        RandomAccessMechanism* stream = BigEndian(item->CreateVolumeStream(string(kVolumeFileType)));
        if (!stream || !UseVolume(VHFSVolume::Create(stream, true))) {
            mCreateError = errno ? errno : EIO;
            return false;
        }
        std::unique_ptr<TovikFolderItem> above(item->GetParent());
        return !above || above->SyncFolder();
    }
    return false;
}

bool TovikFileAccess::MayWrite()
{
    // As the system will judge this program's changes: by its effective
    // user. Files are made, written and deleted in a folder by name.
    struct stat place;
    if (mHostPath.IsEmpty() || stat(mHostPath.CString(), &place) != 0)
        return true;
    if (!S_ISDIR(place.st_mode))
        return MayWritePath(mHostPath, W_OK);
    if (!MayWritePath(mHostPath, W_OK | X_OK))
        return false;
    // The tables' files are written where they are; one that may not be
    // would leave its table unreadable as well (it opens for writing), and
    // a commit unable to reach it. The others (key caches, files set aside)
    // are only made, renamed and deleted, as the folder allows.
    DIR* folder = opendir(mHostPath.CString());
    if (!folder)
        return true;
    bool writable = true;
    while (const struct dirent* entry = readdir(folder)) {
        const string name(entry->d_name);
        const bool tableFile =
            EndsWith(name, kRecordSuffix) || EndsWith(name, kMapSuffix) || EndsWith(name, kIndexSuffix);
        if (!tableFile && !IsOtherEngineFileName(name))
            continue;
        // The runtime gives a folder's path with a slash at its end.
        const bool slash = mHostPath.Length() > 0 && mHostPath.CString()[mHostPath.Length() - 1] == '/';
        const string path = mHostPath + string(slash ? "" : "/") + name;
        struct stat file;
        if (stat(path.CString(), &file) != 0)
            continue;
        // Opened, such a file would wait on a writer (a FIFO) or a device;
        // the engine would take what it read for the database's.
        if (!S_ISREG(file.st_mode) && !S_ISDIR(file.st_mode)) {
            mNotAFilePath = path;
            writable = false;
            break;
        }
        if (tableFile && S_ISREG(file.st_mode) && !MayWritePath(path, W_OK)) {
            writable = false;
            break;
        }
    }
    closedir(folder);
    return writable;
}

bool TovikFileAccess::MayWritePath(const string& path, int mode)
{
    if (faccessat(AT_FDCWD, path.CString(), mode, AT_EACCESS) == 0)
        return true;
    const int error = errno;
    if (error != EACCES && error != EPERM && error != EROFS)
        return true;
    mUnwritableError = error;
    mUnwritablePath = path;
    return false;
}

bool TovikFileAccess::FolderMoved() const
{
    // A host folder's files are reached by name, in the folder the path
    // names now.
    return mPlaceKnown && !mVolume && !IsPlacePath(mHostPath);
}

bool TovikFileAccess::IsPlace(TovikFolderItem* item) const
{
    if (!mFolder || !item) return false;
    const string path = item->HostPath();
    if (!mHostPath.IsEmpty() || !path.IsEmpty()) return mPlaceKnown && !path.IsEmpty() && IsPlacePath(path);
    return mPlaceItem && mPlaceItem->IsSameItem(*item);
}

bool TovikFileAccess::IsPlacePath(const string& path) const
{
    struct stat named;
    return stat(path.CString(), &named) == 0 && (uint64_t)named.st_dev == mPlaceDevice &&
           (uint64_t)named.st_ino == mPlaceInode;
}

bool TovikFileAccess::UseVolume(VHFSVolume* volume)
{
    // A volume whose making stopped before its root folder was written
    // holds nothing, and no file could be made in it; nor can one whose
    // blocks or root folder were lost to damage (a file cut short).
    const VFileRef root = volume ? volume->GetRoot() : VFileRef{0, string(), 0};
    if (!volume || !volume->IsValid() || root.type != kFolderType) {
        mVolumeUnreadable = volume && (volume->DamageSeen() || volume->IsValid());
        delete volume;
        return false;
    }
    mVolume = volume;
    mFolder = new TovikCoreFolderItem(new UnixFolderItemImpVirtual(volume, root));
    ListVolumeRoot();
    return true;
}

void TovikFileAccess::ListVolumeRoot()
{
    // A root that lists files the volume file no longer holds is damage,
    // known so before anything is read or made there.
    if (!mVolume)
        return;
    SimpleVector<VFileRef> children;
    mVolume->GetChildren(mVolume->GetRoot(), children);
}

bool TovikFileAccess::MoveAside(TovikFolderItem* item)
{
    std::unique_ptr<TovikFolderItem> former(item->Clone());
    std::unique_ptr<TovikFolderItem> parent(item->GetParent());
    if (!former || !parent)
        return false;
    const string base = item->GetName();
    for (int n = 0; n < kAsideNames; ++n) {
        string candidate = base + string(" old");
        if (n > 0)
            candidate = candidate + string(" ") + string(std::to_string(n).c_str());
        std::unique_ptr<TovikFolderItem> taken(parent->GetChildByName(candidate, kChildOptions));
        if (!taken || taken->Exists())
            continue;
        if (item->SetName(candidate))
            return item->Assign(*former);
    }
    return false;
}

bool TovikFileAccess::IsValidFileName(const string& name)
{
    string bytes = FileNameBytes(name);
    long length = bytes.Length();
    const char* text = bytes.CString();
    if (length == 0 || memchr(text, '/', (size_t)length) || memchr(text, 0, (size_t)length))
        return false;
    return !(length == 1 && text[0] == '.') && !(length == 2 && text[0] == '.' && text[1] == '.');
}

bool TovikFileAccess::CanHoldName(const string& name) const
{
    return mFolder && IsValidFileName(name) && FileNameBytes(name).Length() <= mLongestName;
}

TovikFolderItem* TovikFileAccess::Child(const string& name)
{
    if (!mFolder || !IsValidFileName(name))
        return nullptr;
    return mFolder->GetChildByName(name, kChildOptions);
}

bool TovikFileAccess::VolumeDamaged() const
{
    return mVolumeUnreadable || (mVolume && mVolume->DamageSeen());
}

unsigned long TovikFileAccess::MissingVolumeFiles() const
{
    return mVolume && mVolume->mBlockStore ? mVolume->mBlockStore->MissingFiles() : 0;
}

bool TovikFileAccess::ContainsFile(const string& name)
{
    TovikFolderItem* child = Child(name);
    bool exists = child && child->Exists();
    delete child;
    return exists;
}

TovikStream* TovikFileAccess::OpenFile(const string& name, bool create, bool readOnly)
{
    TovikFolderItem* child = Child(name);
    if (!child)
        return nullptr;
    TovikStream* stream = nullptr;
    // Only a missing file is created: one that exists but will not open
    // (locked, unreadable, a folder) is never replaced.
    if (child->Exists())
        stream = child->OpenFile(true, !readOnly);
    else if (create && BeforeReusing(name)) {
        PassTovikStorageSeam();
        mFolderChanged = true;
        stream = child->CreateFile(string(kInnerFileType));
    }
    delete child;
    return BigEndian(stream);
}

bool TovikFileAccess::CreateFile(const string& name)
{
    TovikFolderItem* child = Child(name);
    if (!child)
        return false;
    PassTovikStorageSeam();
    mFolderChanged = true;
    child->DeleteFile();
    PassTovikStorageSeam();
    TovikStream* stream = BeforeReusing(name) ? child->CreateFile(string(kInnerFileType)) : nullptr;
    delete child;
    bool created = stream != nullptr;
    if (stream && !stream->Close())
        created = false;
    delete stream;
    return created;
}

bool TovikFileAccess::DeleteFile(const string& name)
{
    TovikFolderItem* child = Child(name);
    if (child) {
        PassTovikStorageSeam();
        mFolderChanged = true;
    }
    bool deleted = child && child->DeleteFile();
    delete child;
    return deleted;
}

bool TovikFileAccess::RenameFile(const string& from, const string& to)
{
    std::unique_ptr<TovikFolderItem> source(Child(from));
    if (!source || !IsValidFileName(to) || !source->Exists())
        return false;
    if (!BeforeReusing(to))
        return false;
    PassTovikStorageSeam();
    mFolderChanged = true;
    if (source->SetName(to)) {
        Freed(from);
        return true;
    }
    // A volume refuses a name another file has.
    if (!ContainsFile(to) || !DeleteFile(to) || !BeforeReusing(to))
        return false;
    PassTovikStorageSeam();
    if (!source->SetName(to))
        return false;
    Freed(from);
    return true;
}

void TovikFileAccess::Freed(const string& name)
{
    for (unsigned long i = 0; i < mFreedNames.count; ++i)
        if (mFreedNames.items[i].Compare(name) == 0)
            return;
    mFreedNames.push_back(name);
}

bool TovikFileAccess::BeforeReusing(const string& name)
{
    if (!mFolder || !mFolder->IsVirtual())
        return true;
    for (unsigned long i = 0; i < mFreedNames.count; ++i)
        if (mFreedNames.items[i].Compare(name) == 0)
            return SyncFolder();
    return true;
}

bool TovikFileAccess::FileStamp(const string& name, TovikFileStamp* stamp)
{
    if (!mFolder || mVolume || mFolder->IsVirtual() || mHostPath.IsEmpty() || !IsValidFileName(name))
        return false;
    const string path = FileNameBytes(mHostPath) + string("/") + FileNameBytes(name);
    struct statx status;
    const unsigned wanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
    if (statx(AT_FDCWD, path.CString(), AT_SYMLINK_NOFOLLOW, wanted, &status) != 0 ||
        (status.stx_mask & wanted) != wanted || !S_ISREG(status.stx_mode))
        return false;
    stamp->device = (uint64_t)status.stx_dev_major << 32 | status.stx_dev_minor;
    stamp->inode = status.stx_ino;
    stamp->bornSeconds = status.stx_btime.tv_sec;
    stamp->bornNanoseconds = status.stx_btime.tv_nsec;
    stamp->length = (int64_t)status.stx_size;
    stamp->writtenSeconds = status.stx_mtime.tv_sec;
    stamp->writtenNanoseconds = status.stx_mtime.tv_nsec;
    stamp->changedSeconds = status.stx_ctime.tv_sec;
    stamp->changedNanoseconds = status.stx_ctime.tv_nsec;
    return true;
}

void TovikFileAccess::FindFiles(const string& prefix, SimpleVector<string>& names)
{
    names.resize(0);
    if (!mFolder)
        return;
    long count = mFolder->GetChildCount();
    for (long i = 0; i < count; ++i) {
        TovikFolderItem* child = mFolder->GetChildByIndex(i, kChildOptions);
        if (!child)
            continue;
        string name = child->GetName();
        if (left(name, prefix.Length()).Compare(prefix) == 0)
            names.push_back(name);
        delete child;
    }
}

bool TovikFileAccess::SyncFolder()
{
    if (!mFolder)
        return false;
    if (!mFolderChanged)
        return true;
    if (!mFolder->SyncFolder())
        return false;
    mFolderChanged = false;
    mFreedNames.resize(0);
    return true;
}
