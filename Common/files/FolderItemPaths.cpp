// FolderItems from paths and SaveInfo strings: the path modes of
// GetFolderItem, GetTrueFolderItem and the FolderItem constructors, and the
// path services of plug-ins and the older built-in database. Paths are data:
// they go to the platform item unchanged and no shell reads them.
#include <string.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

FolderItemObject* AsItem(RuntimeObject* object)
{
    return reinterpret_cast<FolderItemObject*>(object);
}

// Gives the object the item of `path` (replacing its item), resolved when
// asked; false when the platform could not examine the path for any
// reason but a missing file (the object keeps the new item then).
bool SetItemFromPath(RuntimeObject* object, const string& path, bool resolveAlias)
{
    FolderItemObject* entry = AsItem(object);
    delete entry->mImp;
    bool failed = false;
    entry->mImp = new FolderItemImpUnix(path, &failed);
    if (failed) return false;
    if (resolveAlias) {
        FolderItemImp* resolved = entry->mImp->ResolveAlias(64);
        if (resolved && resolved != entry->mImp) {
            delete entry->mImp;
            entry->mImp = resolved;
        }
    }
    return true;
}

// A path the system can be given: empty, or without a byte 0 in its UTF-8
// form.
bool IsUsablePath(const string& path)
{
    if (path.IsEmpty()) return true;
    const string utf8 = path.GetUTF8String();
    return memchr(utf8.CString(), 0, (size_t)utf8.Length()) == nullptr;
}

RuntimeObject* FromSaveInfo(const string& saveInfo)
{
    FolderItemImp* item = FolderItemImpUnix::ConstructFromSaveInfoString(saveInfo, nullptr);
    return item ? NewFolderItemObject(item) : nullptr;
}

RuntimeObject* FromAbsolutePath(const string& path, bool resolveAlias)
{
    if (FolderItemImp::IsSaveInfoString(path)) return FromSaveInfo(path);
    if (!IsUsablePath(path)) return nullptr;
    RuntimeObject* object = CreateInstance(FolderItemClass());
    if (!object) return nullptr;
    if (!SetItemFromPath(object, path, resolveAlias)) {
        RuntimeUnlockObject(object);
        return nullptr;
    }
    return object;
}

// Moves the item of `made` (which the caller lets go of) into `receiver`.
void TakeItemOf(RuntimeObject* receiver, RuntimeObject* made)
{
    delete AsItem(receiver)->mImp;
    AsItem(receiver)->mImp = AsItem(made)->mImp;
    AsItem(made)->mImp = nullptr;
    RuntimeUnlockObject(made);
}

}  // namespace

RuntimeObject* FolderItemFromPathMode(const string& path, bool resolveAlias, int32_t mode)
{
    switch (mode) {
    case kPathTypeAbsolute:
        return FromAbsolutePath(path, resolveAlias);
    case kPathTypeShell:
        if (path.IsEmpty() || path.CString()[0] != '/') {
            RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(),
                                        string("Passing non-absolute shell paths is not currently supported"), 0);
            return nullptr;
        }
        return NewFolderItemObject(FolderItemImpUnix::ConstructFromShellPath(path));
    default:
        return nullptr;
    }
}

extern "C" {

void FolderItemPathCtorNoParams(RuntimeObject* object)
{
    if (!object) {
        ReportFolderItemCheck(__LINE__, "entry");
        return;
    }
    SetItemFromPath(object, string(), true);
}

void FolderItemPathCtor(RuntimeObject* object, stringStorage* path, int32_t mode)
{
    if (!object) {
        ReportFolderItemCheck(__LINE__, "entry");
        return;
    }
    RuntimeObject* made = FolderItemFromPathMode(string(path), true, mode);
    if (!made) {
        RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(),
                                    string("The path passed into new FolderItem was invalid"), 0);
        return;
    }
    TakeItemOf(object, made);
}

void FolderItemCopyCtor(RuntimeObject* object, RuntimeObject* source)
{
    FolderItemImp* item = ItemOf(source);
    if (!object || !item) {
        RaiseNilObjectException();
        return;
    }
    FolderItemImp* copy = item->Clone();
    delete AsItem(object)->mImp;
    AsItem(object)->mImp = copy;
}

RuntimeObject* RuntimeGetFolderItem(stringStorage* path, int32_t mode)
{
    return FolderItemFromPathMode(string(path), true, mode);
}

RuntimeObject* RuntimeGetTrueFolderItem(stringStorage* path, int32_t mode)
{
    return FolderItemFromPathMode(string(path), false, mode);
}

RuntimeObject* FolderItemFromPath(const char* path)
{
    RuntimeObject* object = CreateInstance(FolderItemClass());
    if (!object) return nullptr;
    if (!SetItemFromPath(object, string(path), true)) {
        RuntimeUnlockObject(object);
        return nullptr;
    }
    return object;
}

stringStorage* ZEFApathFromFolderItem(RuntimeObject* object)
{
    FolderItemImp* item = ItemOf(object);
    return item ? item->GetAbsolutePath().ExtractStringStorage() : nullptr;
}

int32_t ZEFAPathFromFolderItem(char* buffer, RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // The callers' buffers hold 1024 bytes.
    const long kBufferSize = 1024;
    FolderItemImp* item = ItemOf(object);
    const string path = item ? item->GetAbsolutePath() : string();
    const long length = path.Length() < kBufferSize - 1 ? path.Length() : kBufferSize - 1;
    memcpy(buffer, path.CString(), (size_t)length);
    buffer[length] = 0;
    return 1;
}

}  // extern "C"
