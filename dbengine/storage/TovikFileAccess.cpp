#include "dbengine/storage/TovikFileAccess.h"

#include <string.h>

#include "dbengine/storage/TovikFolderItem.h"
#include "dbengine/storage/TovikStream.h"

namespace {

// The resolve word passed when asking a folder for a child.
const long kChildOptions = 64;
const char kInnerFileType[] = "Tovk/BINA";

TovikStream* BigEndian(TovikStream* stream)
{
    if (stream) {
        stream->SetBigEndian();
        stream->SetSwapDoubles(true);
    }
    return stream;
}

}  // namespace

TovikFileAccess::TovikFileAccess(TovikFolderItem* item, bool create) : mFolder(nullptr)
{
    CreateOrOpenDataFolder(item, create);
}

TovikFileAccess::~TovikFileAccess()
{
    delete mFolder;
}

bool TovikFileAccess::CreateOrOpenDataFolder(TovikFolderItem* item, bool)
{
    delete mFolder;
    mFolder = nullptr;
    if (!item || !item->Exists() || !item->IsDirectory())
        return false;
    mFolder = item->Clone();
    return mFolder != nullptr;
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

TovikFolderItem* TovikFileAccess::Child(const string& name)
{
    if (!mFolder || !IsValidFileName(name))
        return nullptr;
    return mFolder->GetChildByName(name, kChildOptions);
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
    else if (create)
        stream = child->CreateFile(string(kInnerFileType));
    delete child;
    return BigEndian(stream);
}

bool TovikFileAccess::CreateFile(const string& name)
{
    TovikFolderItem* child = Child(name);
    if (!child)
        return false;
    child->DeleteFile();
    TovikStream* stream = child->CreateFile(string(kInnerFileType));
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
    bool deleted = child && child->DeleteFile();
    delete child;
    return deleted;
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
