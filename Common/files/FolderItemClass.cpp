// The FolderItem class: its instance record and the hook that deletes the
// object's item. The language-visible properties, methods and constants of
// the class are not built yet: until they are, FolderItem objects are made
// and read through NewFolderItemObject and FolderItemGetImp.
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FolderItemImp/FolderItemImp.h"

namespace {

void DestroyFolderItem(RuntimeObject* object)
{
    FolderItemObject* item = reinterpret_cast<FolderItemObject*>(object);
    delete item->mImp;
    item->mImp = nullptr;
}

}  // namespace

ObjectDefinition* FolderItemClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(FolderItemObject);
    definition.destructor = DestroyFolderItem;
    definition.className = string("FolderItem");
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
