// The FolderItem class: its instance record, the hook that deletes the
// object's item, the global function GetFolderItem and the GetRelative
// method. The class's other language-visible properties, methods and
// constants are not built yet: until they are, FolderItem objects are made
// and read through NewFolderItemObject and FolderItemGetImp.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FolderItemImp/FolderItemImp.h"
#include "Universal/TextEncodings.h"

#include <string.h>

namespace {

void DestroyFolderItem(RuntimeObject* object)
{
    FolderItemObject* item = reinterpret_cast<FolderItemObject*>(object);
    delete item->mImp;
    item->mImp = nullptr;
}

// The path modes of GetFolderItem.
enum : int32_t { kPathTypeAbsolute = 0, kPathTypeShell = 1 };

// A path that reaches the system as a C text must not hold a NUL byte
// (the system would read a shorter path); the test is made on the text's
// UTF-8 form, as the system sees it.
bool IsUsablePath(const string& path)
{
    if (path.IsEmpty()) return true;
    const string bytes = path.GetUTF8String();
    return memchr(bytes.CString(), 0, (size_t)bytes.Length()) == nullptr;
}

// A FolderItem for the path (an absolute path, or a name in the
// application's folder), or for the SaveInfo string; nil when the path
// cannot be used or the system fails on it for another reason than a
// missing file.
RuntimeObject* FolderItemFromPathMode(const string& path, bool resolveAlias, int32_t mode)
{
    if (mode == kPathTypeShell) {
        if (path.Length() > 0 && path.CString()[0] == '/')
            return NewFolderItemObject(FolderItemImpUnix::ConstructFromShellPath(path));
        RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(),
                                    string("Passing non-absolute shell paths is not currently supported"), 0);
        return nullptr;
    }
    if (mode != kPathTypeAbsolute) return nullptr;
    if (FolderItemImp::IsSaveInfoString(path))
        return NewFolderItemObject(FolderItemImpUnix::ConstructFromSaveInfoString(path, nullptr));
    if (!IsUsablePath(path)) return nullptr;
    bool failed = false;
    FolderItemImp* item = new FolderItemImpUnix(path, &failed);
    if (failed) {
        delete item;
        return nullptr;
    }
    if (resolveAlias) {
        FolderItemImp* target = item->ResolveAlias(64);
        if (target && target != item) {
            delete item;
            item = target;
        }
    }
    return NewFolderItemObject(item);
}

}  // namespace

extern "C" {

RuntimeObject* RuntimeGetFolderItem(stringStorage* path, int32_t mode)
{
    QZ_ENTRY_FRAME();
    return FolderItemFromPathMode(string(path), true, mode);
}

// A plain FolderItem (whatever the receiver's class) for the SaveInfo
// string, with the receiver's item as the base of a relative path; nil
// when the string names nothing.
RuntimeObject* FolderItemGetRelative(RuntimeObject* object, stringStorage* saveInfo)
{
    QZ_ENTRY_FRAME();
    FolderItemImp* base = FolderItemGetImp(object);
    if (!base) {
        RaiseNilObjectException();
        return nullptr;
    }
    return NewFolderItemObject(FolderItemImpUnix::ConstructFromSaveInfoString(string(saveInfo), base));
}

}  // extern "C"

ObjectDefinition* FolderItemClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The methods name the class as their result type.
    definition.className = string("FolderItem");
    static ObjectParameterTemplate saveInfoParameters[1] = {{"SaveInfo", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "GetRelative", saveInfoParameters, 1, &definition, (void*)FolderItemGetRelative,
                "FolderItemGetRelative", 4);
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(FolderItemObject);
    definition.destructor = DestroyFolderItem;
    definition.methods = FillMethods(methods, 1);
    return &definition;
}

RuntimeObject* NewFolderItemObject(FolderItemImp* item)
{
    if (!item) return nullptr;
    RuntimeObject* object = CreateInstance(FolderItemClass());
    if (!object) {
        delete item;
        return nullptr;
    }
    reinterpret_cast<FolderItemObject*>(object)->mImp = item;
    return object;
}

extern "C" FolderItemImp* FolderItemGetImp(RuntimeObject* object)
{
    return object ? reinterpret_cast<FolderItemObject*>(object)->mImp : nullptr;
}
