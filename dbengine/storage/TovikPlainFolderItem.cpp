#include "dbengine/storage/TovikPlainFolderItem.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbengine/storage/TovikDiskFile.h"

TovikFolderItem* TovikPlainFolderItem::Clone() const
{
    return new TovikPlainFolderItem(mPath);
}

bool TovikPlainFolderItem::Exists()
{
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

string TovikPlainFolderItem::GetName()
{
    const char* path = mPath.CString();
    long end = mPath.Length();
    while (end > 1 && path[end - 1] == '/')
        --end;
    long start = end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    return StringFromBytes(path + start, end - start, kEncodingUTF8);
}

TovikStream* TovikPlainFolderItem::OpenFile(bool read, bool write)
{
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
    if ((IsDirectory() ? rmdir(mPath.CString()) : unlink(mPath.CString())) == 0)
        return true;
    mLastError = errno;
    return false;
}

template <class Visit>
void TovikPlainFolderItem::ListEntries(Visit visit)
{
    DIR* folder = opendir(mPath.CString());
    if (!folder) {
        mLastError = errno;
        return;
    }
    while (struct dirent* entry = readdir(folder)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
        if (!visit(entry->d_name))
            break;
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
    if (length > 0)
        memcpy(path.MutableChar(folderLength), name, (size_t)length);
    path.SetEncoding(kEncodingUTF8);
    return path;
}

long TovikPlainFolderItem::GetChildCount()
{
    long count = 0;
    ListEntries([&count](const char*) {
        ++count;
        return true;
    });
    return count;
}

TovikFolderItem* TovikPlainFolderItem::GetChildByIndex(long index, long)
{
    TovikFolderItem* child = nullptr;
    if (index < 0)
        return nullptr;
    long at = 0;
    ListEntries([&](const char* name) {
        if (at++ != index)
            return true;
        child = new TovikPlainFolderItem(ChildPath((const unsigned char*)name, (long)strlen(name)));
        return false;
    });
    return child;
}

TovikFolderItem* TovikPlainFolderItem::GetChildByName(const string& name, long)
{
    if (!IsDirectory())
        return nullptr;
    string bytes = FileNameBytes(name);
    return new TovikPlainFolderItem(
        ChildPath((const unsigned char*)bytes.CString(), bytes.Length()));
}
