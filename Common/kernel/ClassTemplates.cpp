// The fill routines (see ClassTemplates.h).
#include "Common/kernel/ClassTemplates.h"

namespace {

// Templates may leave a text null, as ControlHooks does for parameters and result; the record then
// gets an empty string.
string TextOrEmpty(const char* text)
{
    return text ? string(text) : string();
}

// Appends `item` behind `tail` (or makes it the head).
template <class Item>
void Append(Item*& head, Item*& tail, Item* item)
{
    // A null tail means the list is still empty. The item's own next is not written here, so the
    // list ends properly only if a new record starts with a null next.
    if (tail)
        tail->next = item;
    else
        head = item;
    tail = item;
}

}  // namespace

InstanceVariable* FillInstances(ObjectInstanceTemplate* templates, long count)
{
    InstanceVariable* head = nullptr;
    InstanceVariable* tail = nullptr;
    for (long i = 0; i < count; ++i) {
        const ObjectInstanceTemplate& t = templates[i];
        InstanceVariable* property = new InstanceVariable;
        property->name = TextOrEmpty(t.name);
        property->type = t.type;
        property->systemFlags = t.flags;
        property->getter = t.getter;
        property->getterName = t.getterName;
        property->setter = t.setter;
        property->setterName = t.setterName;
        property->parameter = t.parameter;
        property->unavailablePlatforms = t.unavailablePlatforms;
        property->SetAttributes(t.flags);
        // Added after SetAttributes, so the bit is there whatever that call did with the flags.
        // The bit alone does not prove a property read-only: Control's TabPanelIndex has a setter
        // and carries 0x01 from its table.
        if (!t.setter) property->systemFlags |= kTemplateHiddenRuntimeOnly;
        Append(head, tail, property);
    }
    return head;
}

ObjectMethod* FillMethods(PropertyMethod* templates, long count)
{
    ObjectMethod* head = nullptr;
    ObjectMethod* tail = nullptr;
    for (long i = 0; i < count; ++i) {
        const PropertyMethod& t = templates[i];
        ObjectMethod* method = new ObjectMethod;
        method->name = TextOrEmpty(t.name);
        // The template is copied here, so later changes to it do not reach this method.
        // SetUpMethod and SetUpAssignment must both have run before.
        method->record = t;
        method->textsPending = true;
        method->SetAttributes(t.flags);
        method->unavailablePlatforms = t.unavailablePlatforms;
        if (t.flags & kTemplatePrivateMethod) method->userFlags |= 0x21;
        Append(head, tail, method);
    }
    return head;
}

// Implementation 0 is the ordinary call. The parameter array is kept by pointer, so it must live
// as long as the methods filled from it; builders use static arrays.
void SetUpMethod(PropertyMethod& method, const char* name, ObjectParameterTemplate* parameters, int32_t count,
                 PropertyType* returnType, void* function, const char* entryName, int32_t flags)
{
    method.Init();
    method.name = name;
    method.parameters = parameters;
    method.parameterCount = count;
    method.returnType = returnType;
    method.implementations[0].function = function;
    method.implementations[0].entryName = entryName;
    method.flags = flags;
    method.unavailablePlatforms = 0;
}

// Call it after SetUpMethod, whose Init would clear this slot again, and before FillMethods copies
// the template.
void SetUpAssignment(PropertyMethod& method, void* function, const char* entryName)
{
    method.implementations[1].function = function;
    method.implementations[1].entryName = entryName;
}

void FillHooks(ObjectDefinition* definition, ObjectHookTemplate* templates, long count)
{
    // The earlier records stay where they are: a template may still point
    // at one of them.
    definition->hooks = nullptr;
    ObjectHook* tail = nullptr;
    for (long i = 0; i < count; ++i) {
        ObjectHookTemplate& t = templates[i];
        ObjectHook* hook = new ObjectHook;
        hook->name = TextOrEmpty(t.name);
        hook->parameterText = TextOrEmpty(t.parameterText);
        hook->returnTypeName = TextOrEmpty(t.returnTypeName);
        hook->SetAttributes(t.flags);
        hook->unavailablePlatforms = t.unavailablePlatforms;
        // A template array filled a second time points at the newest record from then on.
        t.hook = hook;
        Append(definition->hooks, tail, hook);
    }
}

void FillConstants(ObjectDefinition*, ObjectConstantTemplate*, long)
{
}
