// Class descriptions and their member records (see ObjectDefinition.h).
#include "Common/kernel/ObjectDefinition.h"

#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

namespace {

// A plain pointer is zero before any constructor runs, so descriptions built during static
// initialization can link themselves in whatever order they come.
ObjectDefinition* sDefinitionListHead;

// Frees a whole list of records. The next pointer is read before the delete, and the cast is
// needed where a record inherits its next pointer from a base class.
template <class Item>
void DeleteList(Item* head)
{
    while (head) {
        Item* next = static_cast<Item*>(head->next);
        delete head;
        head = next;
    }
}

}  // namespace

int32_t gVTableGeneration = 1;

ObjectDefinition* GetObjectDefinitionListHead()
{
    return sDefinitionListHead;
}

// ---------------------------------------------------------------------------
// Templates

void MethodImplementation::Init()
{
    function = nullptr;
    entryName = nullptr;
    for (int32_t& word : attributes) word = 0;
}

// The flags and unavailablePlatforms words keep what they held, so whoever calls this must set
// them, as the ObjectMethod constructor does.
void PropertyMethod::Init()
{
    name = nullptr;
    returnType = nullptr;
    parameters = nullptr;
    parameterCount = 0;
    implementations[0].Init();
    implementations[1].Init();
    declarationKind = kMethodPlain;
}

// ---------------------------------------------------------------------------
// Member records

void LinkedObjectDefItem::SetAttributes(int32_t flags)
{
    // Either console bit sets the first and third bytes alike: 0x804 gives 1, 0, 1, while 0x08
    // alone gives 0, 1, 0.
    attribute1 = (flags & (kTemplateConsole | kTemplateConsoleOnly)) != 0;
    attribute2 = (flags & 0x08) != 0;
    attribute3 = (flags & (kTemplateConsole | kTemplateConsoleOnly)) != 0;
}

InstanceVariable::InstanceVariable()
    : type(nullptr),
      userFlags(0),
      systemFlags(0),
      getter(nullptr),
      getterName(nullptr),
      setter(nullptr),
      setterName(nullptr),
      parameter(0),
      mPropertyTableIndex(-1),
      storageKind(0),
      pluginRecord(nullptr),
      ownArrayType{{kBuiltinTypeKind}, nullptr, 0},
      extraText(nullptr)
{
}

InstanceVariable::~InstanceVariable()
{
    delete[] extraText;
}

// The typed head is handed out as a base pointer so that list code can serve every kind of record.
// This relies on LinkedObjectDefItem being the first and only base, so both pointers hold the same
// address.
LinkedObjectDefItem** InstanceVariable::GetListHead(ObjectDefinition* definition)
{
    return reinterpret_cast<LinkedObjectDefItem**>(&definition->propertyListHead);
}

LinkedObjectDefItem** ObjectMethod::GetListHead(ObjectDefinition* definition)
{
    return reinterpret_cast<LinkedObjectDefItem**>(&definition->methods);
}

LinkedObjectDefItem** ObjectHook::GetListHead(ObjectDefinition* definition)
{
    return reinterpret_cast<LinkedObjectDefItem**>(&definition->hooks);
}

ObjectHookInstance** ObjectHookInstance::GetListHead(ObjectDefinition* definition)
{
    return &definition->hookInstances;
}

ObjectMenuHandler** ObjectMenuHandler::GetListHead(ObjectDefinition* definition)
{
    return &definition->menuHandlers;
}

ObjectMethod::ObjectMethod() : userFlags(0), textsPending(false)
{
    record.Init();
    record.flags = 0;
    record.unavailablePlatforms = 0;
}

ObjectHook::ObjectHook()
    : eventIndex(0), flags(0x21), returnType(nullptr), parameters(nullptr), parameterCount(0)
{
}

ObjectHook::~ObjectHook()
{
    delete[] parameters;
}

// ---------------------------------------------------------------------------
// The description

ObjectDefinition::ObjectDefinition()
    : PropertyType{kClassTypeKind},
      typeWords{0, 0, 0, 0, 0},
      nonGUI(0),
      reservedByte(0),
      consoleOnly(0),
      unavailablePlatforms(0),
      propertyListHead(nullptr),
      super(nullptr),
      methodTable(nullptr),
      vtableGeneration(0),
      methodTableCount(0),
      staticRecords(0),
      creatable(0),
      deprecated(0),
      mPropertyTableSize(0),
      nextDefinition(sDefinitionListHead),
      objectSize(24),
      methods(nullptr),
      hooks(nullptr),
      hookInstances(nullptr),
      menuHandlers(nullptr),
      interfaces(nullptr),
      isInterface(0),
      constructor(nullptr),
      destructor(nullptr),
      builder(nullptr)
{
    // The initializer has already saved the old head in nextDefinition, so this completes the
    // insertion at the front.
    sDefinitionListHead = this;
}

ObjectDefinition::~ObjectDefinition()
{
    DeleteList(propertyListHead);
    // Methods need their own loop: parameter arrays and names belong to the record only when
    // staticRecords is 0. Otherwise they lie in static tables, where delete[] would be invalid.
    for (ObjectMethod* method = methods; method;) {
        ObjectMethod* next = method->Next();
        if (!staticRecords) {
            PropertyMethod& r = method->record;
            for (int32_t i = 0; r.parameters && i < r.parameterCount; ++i) delete[] r.parameters[i].name;
            delete[] r.parameters;
        }
        delete method;
        method = next;
    }
    DeleteList(hooks);
    DeleteList(hookInstances);
    DeleteList(menuHandlers);
    // The link owns its method table but not the interface description it names, which is left
    // alone.
    for (ObjectDefinitionInterface* link = interfaces; link;) {
        ObjectDefinitionInterface* next = link->next;
        delete[] link->methodTable;
        delete link;
        link = next;
    }
    // Walking the addresses of the links treats the head like any other entry: removing B from C,
    // B, A stores A in C's nextDefinition.
    for (ObjectDefinition** p = &sDefinitionListHead; *p; p = &(*p)->nextDefinition) {
        if (*p == this) {
            *p = nextDefinition;
            break;
        }
    }
}

// Gives null for an empty list.
InstanceVariable* ObjectDefinition::GetPropertyListTail() const
{
    InstanceVariable* tail = propertyListHead;
    while (tail && tail->Next()) tail = tail->Next();
    return tail;
}

void ObjectDefinition::addInterface(ObjectDefinition* interfaceDefinition)
{
    // The new link starts with no method table and length 0.
    interfaces = new ObjectDefinitionInterface{interfaces, interfaceDefinition, nullptr, 0};
}

// Only the superclass chain is followed, so an implemented interface does not count, and a null
// argument gives false.
bool ObjectDefinition::IsA(const ObjectDefinition* other) const
{
    for (const ObjectDefinition* d = this; d; d = d->super) {
        if (d == other) return true;
    }
    return false;
}

ObjectDefinition* NameBeforeBuilding(ObjectDefinition& definition, const char* name, ObjectDefinition* (*builder)())
{
    // An already named description is left as it is, so a repeated call cannot bring back a
    // builder that has run.
    if (definition.className.IsEmpty()) {
        definition.className = string(name);
        definition.builder = builder;
    }
    return &definition;
}

ObjectDefinition* BuiltDescription(ObjectDefinition* definition)
{
    // The builder's result is ignored because it fills this same description. It must clear the
    // builder field, or each call here would run it again. A null description passes through.
    if (definition && definition->builder) definition->builder();
    return definition;
}
