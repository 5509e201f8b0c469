// The four binders: `bind` connects a source object to a destination
// object; the enabling and string binders also register with a source that
// is a dataNotifier and bring the destination up to date at each change.
// A binder keeps its two objects without a reference (the source's receiver
// list holds one on the binder), so it watches them: once either object is
// gone its slot reads nil and the binder never reaches it again. Every
// object is held while one of its methods runs, and the binder's slots are
// read afresh after each call into compiled code, which may release them.
#include "Common/controls/ControlClasses.h"
#include "Common/database/DataBindClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/WeakObjectReference.h"

// Ties an EditField itself to a data notifier (the controls' service).
extern "C" void editBindValue(RuntimeObject* editField, RuntimeObject* notifier);

namespace {

// Calls the object's implementation of the interface method, holding the
// object meanwhile; false when there is none.
template <class Result, class... Arguments>
bool CallInterface(Result* result, RuntimeObject* object, ObjectDefinition* interfaceDefinition, const char* name,
                   Arguments... arguments)
{
    void* method = InterfaceMethod(object, interfaceDefinition, name);
    if (!method) return false;
    RuntimeLockObject(object);
    *result = CallEventHandler<Result>(method, object, arguments...);
    RuntimeUnlockObject(object);
    return true;
}

template <class... Arguments>
bool CallInterface(RuntimeObject* object, ObjectDefinition* interfaceDefinition, const char* name,
                   Arguments... arguments)
{
    void* method = InterfaceMethod(object, interfaceDefinition, name);
    if (!method) return false;
    RuntimeLockObject(object);
    CallEventHandler<void>(method, object, arguments...);
    RuntimeUnlockObject(object);
    return true;
}

BinderObject* AsBinder(RuntimeObject* object)
{
    return reinterpret_cast<BinderObject*>(object);
}

bool IsA(RuntimeObject* object, ObjectDefinition* definition)
{
    return object && RuntimeObjectIsa(object, LookupObjectDefinition(definition)) != 0;
}

void SetEnabled(RuntimeObject* destination, bool enabled)
{
    if (IsA(destination, ControlClass())) controlEnabledSetter(destination, 0, enabled ? 1 : 0);
}

// Steps 1-3 of binding a receiving binder: leave the old source's receivers,
// keep the new objects, join the new source's receivers.
void Rebind(BinderObject* binder, RuntimeObject* source, RuntimeObject* destination)
{
    RuntimeObject* self = &binder->header;
    if (binder->source)
        CallInterface(binder->source, DataNotifierClass(), "removeDataNotificationReceiver", self);
    SetWeakObjectReference(&binder->source, source);
    SetWeakObjectReference(&binder->destination, destination);
    if (binder->source) CallInterface(binder->source, DataNotifierClass(), "addDataNotificationReceiver", self);
}

void BinderDestructor(RuntimeObject* object)
{
    BinderObject* binder = AsBinder(object);
    SetWeakObjectReference(&binder->source, nullptr);
    SetWeakObjectReference(&binder->destination, nullptr);
}

}  // namespace

extern "C" {

void enablingBinderBind(RuntimeObject* object, RuntimeObject* source, RuntimeObject* destination)
{
    QZ_ENTRY_FRAME();
    BinderObject* binder = AsBinder(object);
    if (!binder) return;
    RuntimeLockObject(&binder->header);
    Rebind(binder, source, destination);
    enablingBinderReload(object);
    RuntimeUnlockObject(&binder->header);
}

void enablingBinderReload(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    BinderObject* binder = AsBinder(object);
    if (!binder) return;
    RuntimeLockObject(&binder->header);
    // A source that provides no Boolean disables its destination.
    int32_t value = 0;
    CallInterface(&value, binder->source, BooleanProviderClass(), "getBoolean");
    SetEnabled(binder->destination, value != 0);
    RuntimeUnlockObject(&binder->header);
}

void actionBinderBind(RuntimeObject*, RuntimeObject* source, RuntimeObject* destination)
{
    QZ_ENTRY_FRAME();
    CallInterface(source, ActionSourceClass(), "addActionNotificationReceiver", destination);
}

void stringBinderBind(RuntimeObject* object, RuntimeObject* source, RuntimeObject* destination)
{
    QZ_ENTRY_FRAME();
    BinderObject* binder = AsBinder(object);
    if (!binder) return;
    RuntimeLockObject(&binder->header);
    Rebind(binder, source, destination);
    stringBinderReload(object);
    RuntimeUnlockObject(&binder->header);
}

void stringBinderReload(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    BinderObject* binder = AsBinder(object);
    if (!binder) return;
    RuntimeLockObject(&binder->header);
    stringStorage* received = nullptr;
    CallInterface(&received, binder->source, StringProviderClass(), "getString");
    const string text = OwningString(received);
    int32_t available = 1;
    CallInterface(&available, binder->source, DataAvailableProviderClass(), "dataAvailable");
    if (CallInterface(binder->destination, StringInterfaceClass(), "setString", text.GetStringStorage()) &&
        IsA(binder->destination, EditClass()))
        editBindValue(binder->destination, binder->source);
    SetEnabled(binder->destination, available != 0);
    RuntimeUnlockObject(&binder->header);
}

void listBinderBind(RuntimeObject*, RuntimeObject* source, RuntimeObject* destination)
{
    QZ_ENTRY_FRAME();
    CallInterface(destination, ListInterfaceClass(), "BindList", source);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

namespace {

ObjectParameterTemplate* BindParameters()
{
    static ObjectParameterTemplate parameters[2] = {
        {"source", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"dest", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    parameters[0].parameterType = parameters[1].parameterType = ObjectClass();
    return parameters;
}

// A binder class: `bind` with its attribute word, and DataChanged for the
// binders that receive data notifications.
ObjectDefinition* BuildBinder(ObjectDefinition& definition, const char* className, PropertyMethod* methods,
                              void* bind, const char* bindName, int32_t bindFlags, void* reload,
                              const char* reloadName)
{
    if (!definition.className.IsEmpty()) return &definition;
    SetUpMethod(methods[0], "bind", BindParameters(), 2, nullptr, bind, bindName, bindFlags);
    int count = 1;
    if (reload) SetUpMethod(methods[count++], "DataChanged", nullptr, 0, nullptr, reload, reloadName, 0);
    definition.creatable = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(BinderObject);
    definition.destructor = BinderDestructor;
    definition.methods = FillMethods(methods, count);
    definition.className = string(className);
    return &definition;
}

}  // namespace

ObjectDefinition* EnablingBinderClass()
{
    static ObjectDefinition definition;
    static PropertyMethod methods[2];
    if (!definition.className.IsEmpty()) return &definition;
    definition.addInterface(DataNotificationReceiverClass());
    definition.addInterface(BindingInterfaceClass());
    return BuildBinder(definition, "enablingBinder", methods, (void*)enablingBinderBind, "enablingBinderBind", 0,
                       (void*)enablingBinderReload, "enablingBinderReload");
}

ObjectDefinition* ActionBinderClass()
{
    static ObjectDefinition definition;
    static PropertyMethod methods[1];
    if (!definition.className.IsEmpty()) return &definition;
    definition.addInterface(BindingInterfaceClass());
    return BuildBinder(definition, "actionBinder", methods, (void*)actionBinderBind, "actionBinderBind", 4, nullptr,
                       nullptr);
}

ObjectDefinition* StringBinderClass()
{
    static ObjectDefinition definition;
    static PropertyMethod methods[2];
    if (!definition.className.IsEmpty()) return &definition;
    definition.addInterface(BindingInterfaceClass());
    definition.addInterface(DataNotificationReceiverClass());
    return BuildBinder(definition, "stringBinder", methods, (void*)stringBinderBind, "stringBinderBind", 0,
                       (void*)stringBinderReload, "stringBinderReload");
}

ObjectDefinition* ListBinderClass()
{
    static ObjectDefinition definition;
    static PropertyMethod methods[1];
    if (!definition.className.IsEmpty()) return &definition;
    definition.addInterface(BindingInterfaceClass());
    return BuildBinder(definition, "listBinder", methods, (void*)listBinderBind, "listBinderBind", 4, nullptr,
                       nullptr);
}

void CreateDataBindClasses()
{
    static const IntrinsicClassBuilder kClasses[] = {
        {"StringProvider", StringProviderClass},
        {"BooleanProvider", BooleanProviderClass},
        {"StringInterface", StringInterfaceClass},
        {"ListInterface", ListInterfaceClass},
        {"DataAvailableProvider", DataAvailableProviderClass},
        {"dataNotifier", DataNotifierClass},
        {"dataNotificationReceiver", DataNotificationReceiverClass},
        {"listSelectionNotifier", ListSelectionNotifierClass},
        {"listSelectionNotificationReceiver", ListSelectionNotificationReceiverClass},
        {"listDataProvider", ListDataProviderClass},
        {"listDataNotifier", ListDataNotifierClass},
        {"listDataNotificationReceiver", ListDataNotificationReceiverClass},
        {"tupleInterface", TupleInterfaceClass},
        {"actionSource", ActionSourceClass},
        {"actionNotificationReceiver", ActionNotificationReceiverClass},
        {"bindingInterface", BindingInterfaceClass},
        {"enablingBinder", EnablingBinderClass},
        {"actionBinder", ActionBinderClass},
        {"stringBinder", StringBinderClass},
        {"listBinder", ListBinderClass},
        {"bindingPartInterface", BindingPartInterfaceClass},
    };
    addIntrinsicClasses(kClasses);
}
