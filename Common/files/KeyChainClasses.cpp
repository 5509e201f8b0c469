// KeyChain and KeyChainItem: the password store of another platform. There
// is none here: nothing is stored and nothing is found, and a password
// handed over is never kept.
#include <stddef.h>

#include "Common/files/FileClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RelocEntry.h"

// Expands to two arguments, a function's address and its name as text, so one use fills two
// neighbouring fields or parameters: QZ_ACCESSOR(intGetter) becomes (void*)intGetter, "intGetter".
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

struct KeyChainObject {
    RuntimeObject header;
    int32_t handle;  // always 0
};
// The Handle property is read through intGetter at this offset, so the field must stay right
// behind the 24-byte header: 24 + 4 = 28.
static_assert(sizeof(KeyChainObject) == 28 && offsetof(KeyChainObject, handle) == 24, "KeyChain layout");

struct KeyChainItemObject {
    RuntimeObject header;
    int32_t handle;                  // always 0
    stringStorage* attributes[5];    // stay nil
};
// 24 bytes of header, 4 of handle and five pointers of 4 bytes make 48, so the layout holds only
// where pointers are 32 bits wide.
static_assert(sizeof(KeyChainItemObject) == 48 && offsetof(KeyChainItemObject, handle) == 24,
              "KeyChainItem layout");

}  // namespace

extern "C" {

void KeyChainConstructor(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); }
void KeyChainUnlock(RuntimeObject*, stringStorage*) { QZ_ENTRY_FRAME(); }
void KeyChainLock(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); }
void KeyChainAddPassword(RuntimeObject*, RuntimeObject*, stringStorage*) { QZ_ENTRY_FRAME(); }
// The second argument is left unwritten, so the caller's KCItem variable keeps what it held; the
// nil result is the only answer.
stringStorage* KeyChainFindPassword(RuntimeObject*, RuntimeObject**) { QZ_ENTRY_FRAME(); return nullptr; }
// One getter serves all five text attributes, and it reads neither the object nor its attributes
// array.
stringStorage* KeyChainItemAttributeGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
// Takes no reference to the text, so there is nothing to release later and the getter goes on
// answering nil.
void KeyChainItemAttributeSetter(RuntimeObject*, int32_t, stringStorage*) { QZ_ENTRY_FRAME(); }
void KeyChainItemDelete(RuntimeObject*) { QZ_ENTRY_FRAME(); }

}  // extern "C"

// Fills the static definition on the first call and returns the same address ever after; the
// static tables must outlive the call because the definition refers to them.
ObjectDefinition* KeyChainClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the "already built" mark, which is why it is assigned last, once
    // everything else is in place.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[1] = {
        {1, "Handle", &integerType, QZ_ACCESSOR(intGetter), nullptr, nullptr, offsetof(KeyChainObject, handle), 0},
    };
#define QZ_PARAMETER(name, type) {name, type, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}
    static ObjectParameterTemplate index[1] = {QZ_PARAMETER("Index", &integerType)};
    static ObjectParameterTemplate password[1] = {QZ_PARAMETER("Password", &stringType)};
    static ObjectParameterTemplate lockAll[1] = {QZ_PARAMETER("LockAll", &booleanType)};
    static ObjectParameterTemplate addPassword[2] = {QZ_PARAMETER("KCItem", nullptr),
                                                     QZ_PARAMETER("Password", &stringType)};
    // Written out by hand because its third field is 1, where QZ_PARAMETER puts 0; it matches the
    // RuntimeObject** that KeyChainFindPassword takes.
    static ObjectParameterTemplate findPassword[1] = {{"KCItem", nullptr, 1, 0, {0, 0}, 0, {0, 0, 0, 0}}};
#undef QZ_PARAMETER
    // Both KCItem rows start with a null type and get the item class here, before the methods are
    // set up with them.
    addPassword[0].parameterType = findPassword[0].parameterType = KeyChainItemClass();
    static PropertyMethod methods[5];
    SetUpMethod(methods[0], "KeyChain", index, 1, nullptr, QZ_ACCESSOR(KeyChainConstructor));
    SetUpMethod(methods[1], "Unlock", password, 1, nullptr, QZ_ACCESSOR(KeyChainUnlock));
    SetUpMethod(methods[2], "Lock", lockAll, 1, nullptr, QZ_ACCESSOR(KeyChainLock));
    SetUpMethod(methods[3], "AddPassword", addPassword, 2, nullptr, QZ_ACCESSOR(KeyChainAddPassword));
    SetUpMethod(methods[4], "FindPassword", findPassword, 1, &stringType, QZ_ACCESSOR(KeyChainFindPassword));

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.unavailablePlatforms = -9;
    definition.objectSize = sizeof(KeyChainObject);
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, 5);
    definition.className = string("KeyChain");
    return &definition;
}

ObjectDefinition* KeyChainItemClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
// The five attributes differ in name alone: they share one getter and one setter.
#define QZ_ATTRIBUTE(name)                                                                                  \
    {0, name, &stringType, QZ_ACCESSOR(KeyChainItemAttributeGetter), QZ_ACCESSOR(KeyChainItemAttributeSetter), \
     0, 0}
    static ObjectInstanceTemplate properties[6] = {
        {1, "Handle", &integerType, QZ_ACCESSOR(intGetter), nullptr, nullptr, offsetof(KeyChainItemObject, handle),
         0},
        QZ_ATTRIBUTE("Description"),
        QZ_ATTRIBUTE("Comment"),
        QZ_ATTRIBUTE("Label"),
        QZ_ATTRIBUTE("ServiceName"),
        QZ_ATTRIBUTE("AccountName"),
    };
#undef QZ_ATTRIBUTE
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "Delete", nullptr, 0, nullptr, QZ_ACCESSOR(KeyChainItemDelete));

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.unavailablePlatforms = -9;
    definition.objectSize = sizeof(KeyChainItemObject);
    // The count must match the rows of the table: Handle plus five attributes.
    definition.SetPropertyListHead(FillInstances(properties, 6));
    definition.methods = FillMethods(methods, 1);
    definition.className = string("KeyChainItem");
    return &definition;
}
