// RegistryItem and GetApplicationRegistryItem: the system registry of
// another platform. There is none here: opening an item raises
// RegistryAccessErrorException and everything else reports nothing.
#include "Common/builtins/Variant.h"
#include "Common/files/FileClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RelocEntry.h"

// Expands to two arguments, an entry point and its own name as text, which the tables below take
// side by side. The cast to void* drops the signature, so the compiler cannot compare a function
// with the parameter list registered for it; keep the two in step by hand.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

// The word after the header is neither read nor written here. It counts towards the instance size
// that the definition passes on as objectSize.
struct RegistryItemObject {
    RuntimeObject header;
    int32_t unused;
};
// 28 bytes is a 24-byte header plus the 4-byte word with no padding; the build stops if the header
// changes size.
static_assert(sizeof(RegistryItemObject) == 28, "a RegistryItem is its header and one word");

// Shared by both constructors and the default item getter, so every way of opening an item refuses
// in the same manner.
void RefuseAccess()
{
    RaiseExceptionClass(RegistryAccessErrorExceptionClass());
}

// An instance owns nothing, so there is nothing to release; the function fills the definition's
// destructor field.
void DestroyRegistryItem(RuntimeObject*) {}

}  // namespace

extern "C" {

RuntimeObject* RegistryParentGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
// The two counts and KeyType answer -1 rather than 0, which keeps the answer distinct from the
// count of an item that is merely empty.
int32_t RegistryItemKeyCountGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return -1; }
int32_t RegistryItemFolderCountGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return -1; }
stringStorage* RegistryItemPathGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }

void RegistryItemPathCtor(RuntimeObject*, stringStorage*)
{
    QZ_ENTRY_FRAME();
    RefuseAccess();
}

// Refuses without looking at the source item, so a nil source gives the same exception as a real
// one.
void RegistryItemCopyCtor(RuntimeObject*, RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    RefuseAccess();
}

RuntimeObject* RegistryItemAddFolder(RuntimeObject*, stringStorage*) { QZ_ENTRY_FRAME(); return nullptr; }
void RegistryItemDelete(RuntimeObject*, stringStorage*) { QZ_ENTRY_FRAME(); }
RuntimeObject* RegistryItemValueGetter(RuntimeObject*, stringStorage*) { QZ_ENTRY_FRAME(); return nullptr; }
void RegistryItemValueSetter(RuntimeObject*, stringStorage*, RuntimeObject*) { QZ_ENTRY_FRAME(); }
RuntimeObject* RegistryItemNumValueGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
void RegistryItemNumValueSetter(RuntimeObject*, int32_t, RuntimeObject*) { QZ_ENTRY_FRAME(); }
RuntimeObject* RegistryItemDefaultValueGetter(RuntimeObject*) { QZ_ENTRY_FRAME(); return nullptr; }
void RegistryItemDefaultValueSetter(RuntimeObject*, RuntimeObject*) { QZ_ENTRY_FRAME(); }
RuntimeObject* RegistryItemChild(RuntimeObject*, stringStorage*) { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* RegistryItemItem(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
stringStorage* RegistryItemNameGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
int32_t RegistryItemKeyTypeGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return -1; }

RuntimeObject* RuntimeGetDefaultApplicationRegistryItem()
{
    QZ_ENTRY_FRAME();
    RefuseAccess();
    return nullptr;
}

}  // extern "C"

ObjectDefinition* RegistryItemClass()
{
    static ObjectDefinition definition;
    // The name doubles as the mark that the build has begun. It is set ahead of the other fields,
    // so a call that arrives during the build gets this same address instead of starting a second
    // build, though the fields may not be filled yet.
    if (!definition.className.IsEmpty()) return &definition;
    // The class names itself as a type: it carries its name first.
    definition.className = string("RegistryItem");
    static ObjectInstanceTemplate properties[4] = {
        {0x84, "Parent", nullptr, QZ_ACCESSOR(RegistryParentGetter), nullptr, nullptr, 0, 0},
        {0x84, "KeyCount", &integerType, QZ_ACCESSOR(RegistryItemKeyCountGetter), nullptr, nullptr, 0, 0},
        {0x84, "FolderCount", &integerType, QZ_ACCESSOR(RegistryItemFolderCountGetter), nullptr, nullptr, 0, 0},
        {0x84, "Path", &stringType, QZ_ACCESSOR(RegistryItemPathGetter), nullptr, nullptr, 0, 0},
    };
    // Parent is itself a RegistryItem. Its type is null in the table above and is filled in here,
    // before FillInstances receives the table.
    properties[0].type = &definition;
#define QZ_PARAMETER(name, type) {name, type, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}
    static ObjectParameterTemplate path[1] = {QZ_PARAMETER("Path", &stringType)};
    static ObjectParameterTemplate source[1] = {QZ_PARAMETER("Source", nullptr)};
    static ObjectParameterTemplate name[1] = {QZ_PARAMETER("Name", &stringType)};
    static ObjectParameterTemplate index[1] = {QZ_PARAMETER("Index", &integerType)};
#undef QZ_PARAMETER
    // The copy constructor's parameter is a RegistryItem too, which tells it apart from the
    // constructor that takes a path string.
    source[0].parameterType = &definition;
    ObjectDefinition* variant = VariantClass();
    static PropertyMethod methods[12];
    int n = 0;
    SetUpMethod(methods[n++], "RegistryItem", path, 1, nullptr, QZ_ACCESSOR(RegistryItemPathCtor));
    SetUpMethod(methods[n++], "RegistryItem", source, 1, nullptr, QZ_ACCESSOR(RegistryItemCopyCtor));
    SetUpMethod(methods[n++], "AddFolder", name, 1, &definition, QZ_ACCESSOR(RegistryItemAddFolder));
    SetUpMethod(methods[n++], "Delete", name, 1, nullptr, QZ_ACCESSOR(RegistryItemDelete));
    // n is not advanced here, so the assignment on the next line lands in the same record as the
    // getter; only then does n move on. Value by name takes slot 4 this way, Value by index slot 5
    // and DefaultValue slot 6. Advancing n in both calls would split a getter from its setter.
    SetUpMethod(methods[n], "Value", name, 1, variant, QZ_ACCESSOR(RegistryItemValueGetter), 4);
    SetUpAssignment(methods[n++], QZ_ACCESSOR(RegistryItemValueSetter));
    SetUpMethod(methods[n], "Value", index, 1, variant, QZ_ACCESSOR(RegistryItemNumValueGetter), 4);
    SetUpAssignment(methods[n++], QZ_ACCESSOR(RegistryItemNumValueSetter));
    SetUpMethod(methods[n], "DefaultValue", nullptr, 0, variant, QZ_ACCESSOR(RegistryItemDefaultValueGetter), 4);
    SetUpAssignment(methods[n++], QZ_ACCESSOR(RegistryItemDefaultValueSetter));
    SetUpMethod(methods[n++], "Child", name, 1, &definition, QZ_ACCESSOR(RegistryItemChild));
    SetUpMethod(methods[n++], "Item", index, 1, &definition, QZ_ACCESSOR(RegistryItemItem));
    SetUpMethod(methods[n++], "Name", index, 1, &stringType, QZ_ACCESSOR(RegistryItemNameGetter));
    SetUpMethod(methods[n++], "KeyType", index, 1, &integerType, QZ_ACCESSOR(RegistryItemKeyTypeGetter));

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.unavailablePlatforms = -3;
    definition.objectSize = sizeof(RegistryItemObject);
    definition.destructor = DestroyRegistryItem;
    definition.SetPropertyListHead(FillInstances(properties, 4));
    // n is 11 by now while the array has 12 slots, so the number filled is passed and not the
    // array size.
    definition.methods = FillMethods(methods, n);
    return &definition;
}
