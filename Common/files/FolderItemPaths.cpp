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

// A FolderItem just made, passed through: nil only when making it raised
// (no memory for the object), which `raised` then tells.
RuntimeObject* Made(RuntimeObject* object, bool& raised)
{
    if (!object) raised = true;
    return object;
}

RuntimeObject* FromSaveInfo(const string& saveInfo, bool& raised)
{
    FolderItemImp* item = FolderItemImpUnix::ConstructFromSaveInfoString(saveInfo, nullptr);
    return item ? Made(NewFolderItemObject(item), raised) : nullptr;
}

RuntimeObject* FromAbsolutePath(const string& path, bool resolveAlias, bool& raised)
{
    if (FolderItemImp::IsSaveInfoString(path)) return FromSaveInfo(path, raised);
    if (!IsUsablePath(path)) return nullptr;
    RuntimeObject* object = Made(CreateInstance(FolderItemClass()), raised);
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

RuntimeObject* FolderItemFromPathMode(const string& path, bool resolveAlias, int32_t mode, bool* raised)
{
    bool raisedHere = false;
    RuntimeObject* made = nullptr;
    switch (mode) {
    case kPathTypeAbsolute:
        made = FromAbsolutePath(path, resolveAlias, raisedHere);
        break;
    case kPathTypeShell:
        if (path.IsEmpty() || path.CString()[0] != '/') {
            RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(),
                                        string("Passing non-absolute shell paths is not currently supported"), 0);
            raisedHere = true;
            break;
        }
        made = Made(NewFolderItemObject(FolderItemImpUnix::ConstructFromShellPath(path)), raisedHere);
        break;
    default:
        break;
    }
    if (raised) *raised = raisedHere;
    return made;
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
    bool raised = false;
    RuntimeObject* made = FolderItemFromPathMode(string(path), true, mode, &raised);
    if (!made) {
        // An exception raised on the way (a relative shell path) already
        // has the handler: a second raise would find none, and the
        // application would end although it handles the first.
        if (!raised)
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
