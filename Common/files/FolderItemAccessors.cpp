// The FolderItem properties: thin forwarders to the object's platform
// item. A getter of an object without an item answers nil, 0, False or the
// empty string; setters and ShellPath report the missing item.
#include <string.h>

#include "Common/builtins/BuiltinClasses.h"
#include "Common/builtins/DateClass.h"
#include "Common/files/FolderItemObject.h"
#include "Common/files/VirtVolObject.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FolderItemImp/FolderItemImpVirtual.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"

namespace {

// Turns a string into the bare storage that compiled code receives; the text getters that find an
// item all end here.
stringStorage* Text(const string& text)
{
    return text.ExtractStringStorage();
}

// The getters that forward to one query of the item: nothing without one.
template <bool (FolderItemImp::*Query)()>
int32_t Flag(RuntimeObject* object)
{
    // The query is a template argument, so each property gets its own instance and the null test
    // is written once for all of them.
    FolderItemImp* item = ItemOf(object);
    // Answers exactly 1 or 0, the form in which Booleans cross to compiled code here.
    return item && (item->*Query)() ? 1 : 0;
}

// The same pattern for integers. A missing item answers 0, which a caller cannot tell from a real
// count or length of 0.
template <int32_t (FolderItemImp::*Query)()>
int32_t Number(RuntimeObject* object)
{
    FolderItemImp* item = ItemOf(object);
    return item ? (item->*Query)() : 0;
}

// The same pattern for texts. The null storage answered without an item stands for the empty
// string.
template <string (FolderItemImp::*Query)()>
stringStorage* Words(RuntimeObject* object)
{
    FolderItemImp* item = ItemOf(object);
    return item ? Text((item->*Query)()) : nullptr;
}

// The setters of a Boolean: the missing item is reported.
template <bool (FolderItemImp::*Change)(bool)>
void SetFlag(RuntimeObject* object, int32_t value, long line)
{
    // The line comes from the calling setter: __LINE__ written here would name this template for
    // every property. Any nonzero value counts as true.
    if (FolderItemImp* item = RequireItem(object, line)) (item->*Change)(value != 0);
}

// A four-character code as the four bytes it holds in memory, Mac Roman.
stringStorage* CodeText(uint32_t code)
{
    // The inverse of CodeOfText: both copy the bytes in memory order, so a code that is read and
    // written back keeps its four bytes whatever the machine's byte order.
    return Text(StringFromBytes(&code, 4, kEncodingMacRoman));
}

// The text's first (at most four) Mac Roman bytes over four spaces; false
// for the empty text.
bool CodeOfText(stringStorage* text, uint32_t& code)
{
    const string value(text);
    if (value.IsEmpty()) return false;
    // Converted before it is cut, because a code is four bytes and not four characters: an
    // accented letter takes two bytes in UTF-8 but one in Mac Roman.
    const string macRoman = ConvertEncoding(value, kEncodingMacRoman);
    char bytes[4] = {' ', ' ', ' ', ' '};
    // "AB" gives "AB  " and "TEXTS" gives "TEXT". The code is written only on the way to answering
    // true, so callers must test the result before they use it.
    memcpy(bytes, macRoman.CString(), (size_t)(macRoman.Length() < 4 ? macRoman.Length() : 4));
    memcpy(&code, bytes, 4);
    return true;
}

// Wraps a number of seconds in a new Date object, going through the Date class's own setter so
// that its record is filled in one place. Answers nil when no instance could be created.
RuntimeObject* NewDate(double seconds)
{
    RuntimeObject* date = CreateInstance(DateClass());
    if (date) dateTotalSecondsSetter(date, 0, seconds);
    return date;
}

}  // namespace

extern "C" {

stringStorage* fileAbsolutePathGetter(RuntimeObject* object, int32_t)
{
    return Words<&FolderItemImp::GetAbsolutePath>(object);
}

int32_t fileCountGetter(RuntimeObject* object, int32_t)
{
    return Number<&FolderItemImp::GetChildCount>(object);
}

stringStorage* fileNameGetter(RuntimeObject* object, int32_t)
{
    return Words<&FolderItemImp::GetName>(object);
}

void fileNameSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    // RequireItem does the reporting and answers null, so the setter only has to skip the change.
    if (FolderItemImp* item = RequireItem(object, __LINE__)) item->SetName(string(name));
}

stringStorage* FileDisplayNameGetter(RuntimeObject* object, int32_t)
{
    return Words<&FolderItemImp::GetDisplayName>(object);
}

int32_t fileSizeGetter(RuntimeObject* object, int32_t)
{
    return Number<&FolderItemImp::GetLength>(object);
}

int32_t fileRFSizeGetter(RuntimeObject* object, int32_t)
{
    return Number<&FolderItemImp::GetResourceForkLength>(object);
}

int32_t FileExtensionVisibleGetter(RuntimeObject* object, int32_t)
{
    return Flag<&FolderItemImp::GetExtensionVisible>(object);
}

void FileExtensionVisibleSetter(RuntimeObject* object, int32_t, int32_t visible)
{
    SetFlag<&FolderItemImp::SetExtensionVisible>(object, visible, __LINE__);
}

int32_t fileLockedGetter(RuntimeObject* object, int32_t)
{
    return Flag<&FolderItemImp::GetLocked>(object);
}

void fileLockedSetter(RuntimeObject* object, int32_t, int32_t locked)
{
    SetFlag<&FolderItemImp::SetLocked>(object, locked, __LINE__);
}

int32_t fileExistsGetter(RuntimeObject* object, int32_t)
{
    return Flag<&FolderItemImp::Exists>(object);
}

int32_t fileAliasGetter(RuntimeObject* object, int32_t)
{
    return Flag<&FolderItemImp::IsAlias>(object);
}

int32_t fileVisibleGetter(RuntimeObject* object, int32_t)
{
    return Flag<&FolderItemImp::GetVisible>(object);
}

void fileVisibleSetter(RuntimeObject* object, int32_t, int32_t visible)
{
    SetFlag<&FolderItemImp::SetVisible>(object, visible, __LINE__);
}

int32_t fileDirectoryGetter(RuntimeObject* object, int32_t)
{
    return Flag<&FolderItemImp::IsDirectory>(object);
}

stringStorage* fileTypeGetter(RuntimeObject* object, int32_t)
{
    return Words<&FolderItemImp::GetTypeString>(object);
}

RuntimeObject* folderParentGetter(RuntimeObject* object, int32_t)
{
    FolderItemImp* item = ItemOf(object);
    // The parent is wrapped by NewItemLike, which is also given the object that was asked, as
    // folderFindFolder does.
    return item ? NewItemLike(object, item->GetParent()) : nullptr;
}

RuntimeObject* folderGetCreation(RuntimeObject* object, int32_t)
{
    FolderItemImp* item = ItemOf(object);
    // Each read makes a new Date, so changing the one a program got does not change the file; it
    // has to be assigned back to the property.
    return item ? NewDate(item->GetCreationDate()) : nullptr;
}

void folderSetCreation(RuntimeObject* object, int32_t, RuntimeObject* date)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    // A missing item has already been reported by now; a nil date is passed over in silence and
    // the file keeps its creation date.
    if (item && date) item->SetCreationDate(dateTotalSecondsGetter(date, 0));
}

RuntimeObject* folderGetModified(RuntimeObject* object, int32_t)
{
    FolderItemImp* item = ItemOf(object);
    return item ? NewDate(item->GetModificationDate()) : nullptr;
}

void folderSetModified(RuntimeObject* object, int32_t, RuntimeObject* date)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    // Follows folderSetCreation: the item is checked first, so its absence is reported even when
    // the date is nil as well.
    if (item && date) item->SetModificationDate(dateTotalSecondsGetter(date, 0));
}

stringStorage* fileMacTypeGetter(RuntimeObject* object, int32_t)
{
    FolderItemImp* item = ItemOf(object);
    return item ? CodeText(item->GetFourCharType()) : nullptr;
}

void fileMacTypeSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    uint32_t code;
    // An empty text leaves the type as it was instead of setting four spaces. The order of the
    // tests matters: the code has no value until CodeOfText has answered true.
    if (item && CodeOfText(text, code)) item->SetFourCharType(code);
}

stringStorage* fileMacCreatorGetter(RuntimeObject* object, int32_t)
{
    FolderItemImp* item = ItemOf(object);
    return item ? CodeText(item->GetFourCharCreator()) : nullptr;
}

void fileMacCreatorSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    FolderItemImp* item = RequireItem(object, __LINE__);
    uint32_t code;
    // As for the type, an empty text changes nothing.
    if (item && CodeOfText(text, code)) item->SetFourCharCreator(code);
}

// DesktopFolder, TrashFolder, SharedTrashFolder and TemporaryFolder: the
// property's parameter word is the folder's code.
RuntimeObject* folderFindFolder(RuntimeObject* object, int32_t code)
{
    FolderItemImp* item = ItemOf(object);
    // The code arrives as a signed word from the property table and is only reinterpreted here, so
    // all 32 bits are kept.
    return item ? NewItemLike(object, item->GetSpecialFolder((uint32_t)code)) : nullptr;
}

RuntimeObject* folderVirtVolGetter(RuntimeObject* object, int32_t)
{
    FolderItemImp* item = ItemOf(object);
    // Nil for an item that is not inside a virtual volume as well as for a missing one.
    if (!item || !item->IsVirtual()) return nullptr;
    // The cast is checked, so an item that calls itself virtual but is of another class gives nil
    // rather than a wrong pointer.
    FolderItemImpVirtual* inside = dynamic_cast<FolderItemImpVirtual*>(item);
    RuntimeObject* volume = inside ? reinterpret_cast<RuntimeObject*>(inside->GetVirtVolObject()) : nullptr;
    // The volume is an existing object obtained from the item, not one created for this call as
    // the dates are, so it is locked before it is handed out.
    RuntimeLockObject(volume);
    return volume;
}

int32_t FolderItemIsCurrentlyReadable(RuntimeObject* object, int32_t)
{
    return Flag<&FolderItemImp::IsCurrentlyReadable>(object);
}

int32_t FolderItemIsCurrentlyWriteable(RuntimeObject* object, int32_t)
{
    return Flag<&FolderItemImp::IsCurrentlyWriteable>(object);
}

int32_t FolderItemGetLastError(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    FolderItemImp* item = ItemOf(object);
    // Reads the item's field directly; the code belongs to the item, not to the object around it.
    // Without an item the answer is 0.
    return item ? item->mLastErrorCode : 0;
}

void FolderItemSetLastError(RuntimeObject* object, int32_t, int32_t error)
{
    FolderItemImp* item = ItemOf(object);
    if (!item) {
        // Raises the exception itself where the other property setters go through RequireItem.
        RaiseNilObjectException();
        return;
    }
    item->mLastErrorCode = error;
}

int32_t fileVRefNumGetter(RuntimeObject* object, int32_t)
{
    return Number<&FolderItemImp::GetVRefNum>(object);
}

int32_t fileDirIDGetter(RuntimeObject* object, int32_t)
{
    return Number<&FolderItemImp::GetDirID>(object);
}

stringStorage* FileShellPathGetter(RuntimeObject* object, int32_t)
{
    // The two checks report different expressions, so a nil object can be told from an object that
    // has lost its item.
    if (!object) {
        ReportFolderItemCheck(__LINE__, "obj");
        return nullptr;
    }
    FolderItemImp* item = RequireItem(object, __LINE__, "obj->mImp");
    return item ? Text(item->GetShellPath()) : nullptr;
}

// Owner and group names: no class table lists them; plug-ins bind them.
stringStorage* FolderItemOwnerGetter(RuntimeObject* object, int32_t)
{
    if (!object) {
        ReportFolderItemCheck(__LINE__, "obj");
        return nullptr;
    }
    FolderItemImp* item = ItemOf(object);
    // Only a nil object is reported here; an object without an item quietly gives the empty
    // string.
    return item ? Text(item->GetOwner()) : nullptr;
}

void FolderItemOwnerSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    if (!object) {
        ReportFolderItemCheck(__LINE__, "obj");
        return;
    }
    FolderItemImp* item = ItemOf(object);
    // An empty name is ignored, so the owner cannot be cleared this way. An object without an item
    // is passed over without a report.
    if (item && stringStorage::Length(name) > 0) item->SetOwner(string(name));
}

stringStorage* FolderItemGroupGetter(RuntimeObject* object, int32_t)
{
    if (!object) {
        ReportFolderItemCheck(__LINE__, "obj");
        return nullptr;
    }
    FolderItemImp* item = ItemOf(object);
    return item ? Text(item->GetGroup()) : nullptr;
}

void FolderItemGroupSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    if (!object) {
        ReportFolderItemCheck(__LINE__, "obj");
        return;
    }
    FolderItemImp* item = ItemOf(object);
    // The same rule as for the owner: an empty group name or a missing item changes nothing.
    if (item && stringStorage::Length(name) > 0) item->SetGroup(string(name));
}

}  // extern "C"
