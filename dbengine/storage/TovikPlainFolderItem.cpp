/*
 * Carries out each folder-item operation as system calls on one stored path, so an item may name
 * something that does not exist yet. Renaming, naming and finding the parent share one scan for
 * the path's last name, and children are built by joining names onto the path. Child indexes refer
 * to a listing kept in the item, which goes stale when the folder changes until the children are
 * counted again. The system calls made here record their error number on failure and leave it
 * alone on success, so it means something only right after a failure.
 */
#include "dbengine/storage/TovikPlainFolderItem.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Universal/FileIO/FolderSync.h"
#include "Universal/FileIO/RegularFile.h"
#include "Universal/FileIO/UnixDataFile.h"
#include "dbengine/storage/TovikDiskFile.h"
#include "dbengine/storage/TovikFileAccess.h"

TovikFolderItem* TovikPlainFolderItem::Clone() const
{
    return new TovikPlainFolderItem(mPath);
}

bool TovikPlainFolderItem::Exists()
{
    // stat follows symbolic links, so a link whose target is gone counts as missing here, though
    // DeleteFile can still remove it.
    struct stat status;
    if (stat(mPath.CString(), &status) == 0)
        return true;
    mLastError = errno;
    return false;
}

bool TovikPlainFolderItem::IsDirectory()
{
    struct stat status;
    if (stat(mPath.CString(), &status) == 0)
        return S_ISDIR(status.st_mode);
    mLastError = errno;
    return false;
}

// For "/a/b//" the end moves back from 6 to 4 and the start stops at 3, giving "b". For "/" both
// are 1, so the name is empty.
long TovikPlainFolderItem::NameStart(long* end) const
{
    const char* path = mPath.CString();
    *end = mPath.Length();
    while (*end > 1 && path[*end - 1] == '/')
        --*end;
    long start = *end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    return start;
}

string TovikPlainFolderItem::GetName()
{
    long end;
    const long start = NameStart(&end);
    return StringFromBytes(mPath.CString() + start, end - start, kEncodingUTF8);
}

TovikStream* TovikPlainFolderItem::OpenFile(bool read, bool write)
{
    // Only the write flag is passed on, so asking for writing alone opens the same way as asking
    // for both.
    if (!read && !write)
        return nullptr;
    return TovikDiskFile::Open(mPath.CString(), write, &mLastError);
}

TovikStream* TovikPlainFolderItem::CreateFile(const string&)
{
    return TovikDiskFile::Create(mPath.CString(), &mLastError);
}

bool TovikPlainFolderItem::DeleteFile()
{
    // A symbolic link is removed itself, whatever it points to.
    struct stat status;
    // When lstat fails, unlink is tried and its error is the one reported. rmdir removes only an
    // empty folder.
    bool folder = lstat(mPath.CString(), &status) == 0 && S_ISDIR(status.st_mode);
    if ((folder ? rmdir(mPath.CString()) : unlink(mPath.CString())) == 0)
        return true;
    mLastError = errno;
    return false;
}

void TovikPlainFolderItem::List()
{
    mListing.resize(0);
    // Set before the folder is opened, so one that cannot be read counts as empty and
    // GetChildByIndex does not try it again.
    mListed = true;
    DIR* folder = opendir(mPath.CString());
    if (!folder) {
        mLastError = errno;
        return;
    }
    while (struct dirent* entry = readdir(folder)) {
        if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
            mListing.push_back(
                StringFromBytes(entry->d_name, (long)strlen(entry->d_name), kEncodingUTF8));
    }
    closedir(folder);
}

string TovikPlainFolderItem::ChildPath(const unsigned char* name, long length) const
{
    long folderLength = mPath.Length();
    bool slash = folderLength > 0 && mPath.CString()[folderLength - 1] == '/';
    string path;
    path.AllocateBuffer(folderLength + (slash ? 0 : 1) + length);
    if (path.IsEmpty())
        return path;
    memcpy(path.MutableChar(0), mPath.CString(), (size_t)folderLength);
    if (!slash)
        *path.MutableChar(folderLength++) = '/';
    // The length was advanced past the added slash, so "/a" and "b" give "/a/b", while "/" and "b"
    // give "/b".
    if (length > 0)
        memcpy(path.MutableChar(folderLength), name, (size_t)length);
    path.SetEncoding(kEncodingUTF8);
    return path;
}

long TovikPlainFolderItem::GetChildCount()
{
    List();
    return (long)mListing.count;
}

TovikFolderItem* TovikPlainFolderItem::GetChildByIndex(long index, long)
{
    if (!mListed)
        List();
    if (index < 0 || (unsigned long)index >= mListing.count)
        return nullptr;
    const string& name = mListing.items[index];
    return new TovikPlainFolderItem(ChildPath((const unsigned char*)name.CString(), name.Length()));
}

// The child need not exist; null means only that this item is not a folder.
TovikFolderItem* TovikPlainFolderItem::GetChildByName(const string& name, long)
{
    if (!IsDirectory())
        return nullptr;
    string bytes = FileNameBytes(name);
    return new TovikPlainFolderItem(
        ChildPath((const unsigned char*)bytes.CString(), bytes.Length()));
}

bool TovikPlainFolderItem::SetName(const string& name)
{
    if (!TovikFileAccess::IsValidFileName(name))
        return false;
    const string bytes = FileNameBytes(name);
    long end;
    const long start = NameStart(&end);
    const string target =
        StringFromBytes(mPath.CString(), start, kEncodingUTF8) + bytes;
    if (rename(mPath.CString(), target.CString()) != 0) {
        mLastError = errno;
        return false;
    }
    // The item follows the file to its new name, and only once the rename has succeeded; after a
    // failure it still names the old one.
    mPath = target;
    return true;
}

bool TovikPlainFolderItem::SyncFolder()
{
    int error = 0;
    if (SyncFolderNames(mPath.CString(), &error))
        return true;
    mLastError = error;
    return false;
}

TovikFolderItem* TovikPlainFolderItem::GetParent()
{
    long end;
    long start = NameStart(&end);
    if (end == 0 || (end == 1 && mPath.CString()[0] == '/'))
        return nullptr;  // the root has none
    if (start == 0)
        return new TovikPlainFolderItem(string("."));
    // Drops the slashes before the name but keeps a leading one: "/a/b" gives "/a", and "/a" gives
    // "/".
    while (start > 1 && mPath.CString()[start - 1] == '/')
        --start;
    return new TovikPlainFolderItem(StringFromBytes(mPath.CString(), start, kEncodingUTF8));
}

// A volume file's flush waits until the system has its data on the disk,
// as a database folder's files do: a database in a volume is as safe as one
// in a folder.
RandomAccessMechanism* TovikPlainFolderItem::OpenVolumeStream()
{
    UnixDataFile* file = new UnixDataFile;
    // Opened without waiting; nothing but a regular file is read.
    if (IsDirectory() || !file->Open(mPath, 3) || !IsRegularFileDescriptor(fileno(file->file))) {
        delete file;
        return nullptr;
    }
    file->WaitForTheDisk();
    return file;
}

RandomAccessMechanism* TovikPlainFolderItem::CreateVolumeStream(const string&)
{
    UnixDataFile* file = new UnixDataFile;
    if (!file->Create(mPath) || !IsRegularFileDescriptor(fileno(file->file))) {
        delete file;
        return nullptr;
    }
    file->WaitForTheDisk();
    return file;
}
