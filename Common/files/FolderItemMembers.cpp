// The FolderItem methods: items derived from an item, the streams a file
// opens, and the file operations. Failed file operations show in nil
// results and the item's last error, never in exceptions; a member called
// on an object without an item reports it and does nothing further.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FileStreams.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/FullOffsets.h"

namespace {

// Carries out the FolderItem methods by forwarding them to the platform item inside the object. A
// method first fetches that item, usually through RequireItem, which reports a missing one and
// yields null so that the method can stop. Child items are wrapped by NewItemLike in the
// receiver's class, and opened files are passed as handles to the stream makers. Creating a file
// or appending to one first tests whether the item is locked.
const char kFolderItemSource[] = "Common/runFolderItem";

// The flag of the child lookups that resolves a symbolic link.
const int32_t kResolveAlias = 64;

// The item of a Destination argument: NilObjectException for a nil one, a
// report for one without an item.
FolderItemImp* DestinationItem(RuntimeObject* destination)
{
    if (!destination) {
        RaiseNilObjectException();
        return nullptr;
    }
    return RequireItem(destination, __LINE__, "destination->mImp");
}

// A new file for writing, unless the item is Locked.
RandomAccessMechanism* CreateUnlessLocked(FolderItemImp* item, const string& type)
{
    // The null test lets callers pass the result of RequireItem straight in: a missing item has
    // been reported by then and simply yields no handle. The stream makers therefore have to
    // accept a null handle.
    if (!item || item->GetLocked()) return nullptr;
    return item->CreateFile(type);
}

}  // namespace

void ReportFolderItemCheck(long line, const char* condition)
{
    DisplayRuntimeError(4, kFolderItemSource, line, condition, nullptr);
}

FolderItemImp* RequireItem(RuntimeObject* object, long line, const char* condition)
{
    // A nil object and an object without an item both come back as null, so they produce the same
    // report.
    FolderItemImp* item = ItemOf(object);
    if (!item) ReportFolderItemCheck(line, condition);
    return item;
}

// Takes ownership of the item in every case: it ends up in the new object or is deleted. Callers
// must not use or delete it afterwards.
RuntimeObject* NewItemLike(RuntimeObject* receiver, FolderItemImp* item)
{
    if (!item) return nullptr;
    // Taking the class from the receiver is what gives an application's subclass children of that
    // same subclass.
    RuntimeObject* object = RuntimeNewObject(RuntimeClassOf(receiver));
    if (!object) {
        delete item;
        return nullptr;
    }
    reinterpret_cast<FolderItemObject*>(object)->mImp = item;
    return object;
}

extern "C" {

RuntimeObject* FolderItemItem(RuntimeObject* object, int32_t index)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    // The language counts children from 1 and the platform item from 0, so index 3 asks for child
    // 2. The range is not checked here: index 0 goes on as -1 and is left to GetChildByIndex.
    return item ? NewItemLike(object, item->GetChildByIndex(index - 1, kResolveAlias)) : nullptr;
}

RuntimeObject* FolderItemTrueItem(RuntimeObject* object, int32_t index)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    return item ? NewItemLike(object, item->GetChildByIndex(index - 1, 0)) : nullptr;
}

RuntimeObject* FolderChild(RuntimeObject* object, stringStorage* name)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    // A lookup that yields no item gives nil, because NewItemLike passes a null through.
    return item ? NewItemLike(object, item->GetChildByName(string(name), kResolveAlias)) : nullptr;
}

RuntimeObject* FolderTrueChild(RuntimeObject* object, stringStorage* name)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    return item ? NewItemLike(object, item->GetChildByName(string(name), 0)) : nullptr;
}

RuntimeObject* FolderItemOpenTextFile(RuntimeObject* object)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    // The second argument of OpenFile asks for write access, which a text input stream does not
    // need; FolderItemAppendTextFile passes true.
    return item ? NewTextInputStream(item->OpenFile(true, false)) : nullptr;
}

RuntimeObject* FolderItemCreateTextFile(RuntimeObject* object)
{
    return NewTextOutputStream(CreateUnlessLocked(RequireItem(object, __LINE__), string("text")));
}

RuntimeObject* FolderItemAppendTextFile(RuntimeObject* object)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    // This test covers both ways below, opening and creating, which is why the creation can call
    // CreateFile directly instead of CreateUnlessLocked.
    if (!item || item->GetLocked()) return nullptr;
    RandomAccessMechanism* handle = item->OpenFile(true, true);
    // When the existing file cannot be opened, a new one is made. It starts empty, so it needs no
    // seek before the stream takes it.
    if (!handle) return NewTextOutputStream(item->CreateFile(string("text")));
    // At the file's true end, however long it is.
    SeekToStreamEnd(handle);
    // The stream starts writing where the handle stands. Without the seek above, appended text
    // would overwrite the beginning of the file.
    return NewTextOutputStream(handle);
}

RuntimeObject* FolderItemOpenBinaryFile(RuntimeObject* object, int32_t readWrite)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    return item ? NewBinaryStream(item->OpenFile(true, readWrite != 0)) : nullptr;
}

RuntimeObject* FolderItemCreateBinaryFile(RuntimeObject* object, stringStorage* type)
{
    return NewBinaryStream(CreateUnlessLocked(RequireItem(object, __LINE__), string(type)));
}

// Resource forks do not exist on this platform.
RuntimeObject* folderOpenResourceFork(RuntimeObject* object)
{
    // Called only for its report; the answer is nil with or without an item.
    RequireItem(object, __LINE__);
    return nullptr;
}

RuntimeObject* folderCreateResourceFork(RuntimeObject* object, stringStorage*)
{
    RequireItem(object, __LINE__);
    return nullptr;
}

RuntimeObject* FolderItemOpenImage(RuntimeObject* object)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    // The number alone separates the two image methods: 0 here, 1 in FolderItemOpenVectorImage.
    return item ? item->OpenAsImage(eOpenPictureFormat(0)) : nullptr;
}

RuntimeObject* FolderItemOpenVectorImage(RuntimeObject* object)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    return item ? item->OpenAsImage(eOpenPictureFormat(1)) : nullptr;
}

RuntimeObject* FolderItemOpenSound(RuntimeObject* object)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    return item ? item->OpenAsSound() : nullptr;
}

RuntimeObject* FolderItemOpenMovie(RuntimeObject* object)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    return item ? item->OpenAsMovie() : nullptr;
}

RuntimeObject* FolderItemOpenResourceMovie(RuntimeObject* object, int32_t)
{
    RequireItem(object, __LINE__, "obj->mImp");
    return nullptr;
}

RuntimeObject* FolderItemOpenJPEG(RuntimeObject* object)
{
    FolderItemImp* item = RequireItem(object, __LINE__, "obj->mImp");
    return item ? item->OpenAsJPEG() : nullptr;
}

void FolderItemOpenStyledEditField(RuntimeObject* object, RuntimeObject* field)
{
    if (FolderItemImp* item = RequireItem(object, __LINE__))
        item->OpenAsStyledEditField(reinterpret_cast<EditControlObject*>(field));
}

void FolderItemSaveStyledEditField(RuntimeObject* object, RuntimeObject* field)
{
    if (FolderItemImp* item = RequireItem(object, __LINE__))
        item->SaveAsStyledEditField(reinterpret_cast<EditControlObject*>(field));
}

void FolderItemSaveAsPicture(RuntimeObject* object, RuntimeObject* picture, int32_t format)
{
    if (FolderItemImp* item = RequireItem(object, __LINE__))
        item->SaveAsPicture(reinterpret_cast<PictureObject*>(picture), ePictureFormat(format));
}

void FolderItemSaveAsJPEG(RuntimeObject* object, RuntimeObject* picture)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    if (!item) return;
    // Tested after the item, so an object without an item gets the report and not an exception
    // about the picture.
    if (!picture) {
        RaiseNilObjectException();
        return;
    }
    item->SaveAsJPEG(reinterpret_cast<PictureObject*>(picture));
}

void FolderItemDelete(RuntimeObject* object)
{
    if (FolderItemImp* item = RequireItem(object, __LINE__)) item->DeleteFile();
}

void FolderItemCreateAsFolder(RuntimeObject* object)
{
    if (FolderItemImp* item = RequireItem(object, __LINE__)) item->CreateFolder();
}

// The Activate argument is not passed on.
void FolderItemLaunch(RuntimeObject* object, int32_t)
{
    if (FolderItemImp* item = RequireItem(object, __LINE__)) item->Launch(true);
}

void FolderItemCopyFileTo(RuntimeObject* object, RuntimeObject* destination)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    // With no item in the receiver the destination is not looked at, so one call cannot both
    // report the receiver and raise for the destination.
    FolderItemImp* target = item ? DestinationItem(destination) : nullptr;
    if (target) item->CopyFileTo(target);
}

void FolderItemMoveFileTo(RuntimeObject* object, RuntimeObject* destination)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    FolderItemImp* target = item ? DestinationItem(destination) : nullptr;
    if (target) item->MoveFileTo(target);
}

stringStorage* FolderItemGetSaveInfo(RuntimeObject* object, RuntimeObject* relativeTo, int32_t mode)
{
    FolderItemImp* item = RequireItem(object, __LINE__, "obj->mImp");
    // GetSaveInfo returns a temporary string that ends with this statement, so its storage is
    // extracted to be returned.
    return item ? item->GetSaveInfo(ItemOf(relativeTo), eSaveInfoMode(mode)).ExtractStringStorage() : nullptr;
}

// Always a plain FolderItem, whatever the receiver's class.
RuntimeObject* FolderItemGetRelative(RuntimeObject* object, stringStorage* saveInfo)
{
    FolderItemImp* item = ItemOf(object);
    if (!item) {
        RaiseNilObjectException();
        return nullptr;
    }
    // The receiver's item is the base for resolving the saved text. If no item comes of it,
    // NewFolderItemObject turns the null into nil.
    return NewFolderItemObject(FolderItemImpUnix::ConstructFromSaveInfoString(string(saveInfo), item));
}

void FolderItemImpMakeFileExecutable(RuntimeObject* object)
{
    // RequireItem would treat a nil object like one without an item; testing it first lets the
    // report name "obj" instead of "obj->mImp".
    if (!object) {
        ReportFolderItemCheck(__LINE__, "obj");
        return;
    }
    if (FolderItemImp* item = RequireItem(object, __LINE__, "obj->mImp")) item->MakeFileExecutable();
}

// Counts the file system's changes; nothing reads the count.
long currentFileGeneration;

void FileSystemYield()
{
    ++currentFileGeneration;
}

}  // extern "C"
