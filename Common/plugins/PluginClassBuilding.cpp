// Building plug-in classes and their members (see PluginClassBuilding.h).
#include "Common/plugins/PluginClassBuilding.h"

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/plugins/PluginDeclaration.h"
#include "Common/plugins/PluginLoading.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

// The generic setters of plug-in control properties that redraw the
// control after a set.
extern "C" {
void intInvalidateSetter(RuntimeObject* object, int32_t offset, int32_t value);
void boolInvalidateSetter(RuntimeObject* object, int32_t offset, int32_t value);
void stringInvalidateSetter(RuntimeObject* object, int32_t offset, stringStorage* value);
void objInvalidateSetter(RuntimeObject* object, int32_t offset, RuntimeObject* value);
}

namespace {

const char kPluginFile[] = "../Common/plugin";

// Built-in names are tried first and without regard to case, so a class called "integer" cannot
// take the place of the built-in type. Null means that neither a built-in type nor a class has the
// name.
PropertyType* PropertyTypeNamed(const char* name)
{
    if (!name) return nullptr;
    BuiltinPropertyType* const builtins[] = {&colourType, &integerType, &booleanType,
                                             &singleType, &doubleType,  &stringType};
    for (BuiltinPropertyType* type : builtins) {
        if (ustrcmpi(name, type->name) == 0) return type;
    }
    return LookupPluginVisibleClass(string(name));
}

// The accessors have different signatures for each type, so they are held as untyped pointers; the
// pair fits only fields of the type it was chosen for.
struct GenericAccessors {
    void* getter;
    void* setter;
};

// The runtime's field accessors for a value of this type. Single and Double
// fields get the floating-point accessors: the integer ones would hand a
// Single back in the wrong register and cut a Double in half.
GenericAccessors GenericAccessorsFor(const PropertyType* type, bool invalidates)
{
    // Built-in types are single objects, so comparing addresses identifies them. What falls
    // through to the last return is Integer and Color, which share the integer accessors.
    if (type == &stringType)
        return {(void*)stringGetter, invalidates ? (void*)stringInvalidateSetter : (void*)stringSetter};
    if (type == &booleanType)
        return {(void*)boolGetter, invalidates ? (void*)boolInvalidateSetter : (void*)boolSetter};
    if (type->kind == kClassTypeKind)
        return {(void*)objGetter, invalidates ? (void*)objInvalidateSetter : (void*)objSetter};
    // A Single arrives as its four bytes, which the integer setter stores
    // unchanged; there is no redrawing Double setter.
    if (type == &singleType)
        return {(void*)singleGetter, invalidates ? (void*)intInvalidateSetter : (void*)singleSetter};
    if (type == &doubleType) return {(void*)doubleGetter, (void*)doubleSetter};
    return {(void*)intGetter, invalidates ? (void*)intInvalidateSetter : (void*)intSetter};
}

// A record's dataOffset doubles as its built mark: zero means not built yet, and BuildOneClass
// sets it to where the class's own data begins. Framework classes and controls have no LoadedClass
// and so never count as unbuilt.
bool IsUnbuiltPluginClass(const ObjectDefinition* definition)
{
    const LoadedClass* loaded = LoadedClassOfDefinition(definition);
    return loaded && loaded->record && loaded->record->dataOffset == 0;
}

ObjectDefinition* SuperclassOf(const LoadedClass* loaded)
{
    const char* name = loaded->record->superName;
    if (!name || !name[0]) return nullptr;
    return LookupPluginVisibleClass(string(name));
}

}  // namespace

// Names that match nothing, or match a class that is not an interface, are passed over silently. A
// trailing comma adds no lookup, but two commas in a row look up an empty name.
void AddPluginInterfaces(ObjectDefinition* definition, const char* list)
{
    // Fields are taken as they stand: a blank stays part of the name.
    for (const char* start = list; start && *start;) {
        const char* end = start;
        while (*end && *end != ',') ++end;
        ObjectDefinition* found = LookupPluginVisibleClass(StringFromBytes(start, end - start, kEncodingASCII));
        if (found && found->isInterface) definition->addInterface(found);
        // In "Foo,Bar" the first name ends at index 3, so the next starts at 4; at the final NUL
        // start stays there and the loop ends.
        start = *end ? end + 1 : end;
    }
}

// Each instance goes to the front of the list, so the handlers end up in the reverse of their
// order in the array.
void AddPluginEventInstances(ObjectDefinition* definition, const ZEFAeventInstance* instances, int32_t count)
{
    for (int32_t i = 0; instances && i < count; ++i) {
        const ZEFAeventInstance& handler = instances[i];
        if (!handler.name) continue;
        ObjectHookInstance* item = new ObjectHookInstance;
        item->name = string(handler.name);
        item->function = handler.function;
        item->next = definition->hookInstances;
        definition->hookInstances = item;
    }
}

namespace {

// Builds one class whose plug-in superclass (if any) is built, or is part
// of a cycle and so is left out.
void BuildOneClass(LoadedClass* loaded)
{
    ZEFAclassDefinition* record = loaded->record;
    ObjectDefinition& definition = loaded->definition;
    ObjectDefinition* super = SuperclassOf(loaded);
    // BuildPluginClass builds ancestors first, so a superclass still unbuilt here belongs to a
    // cycle. Its object size is not settled yet, so the class is laid out as if it had no
    // superclass.
    if (super && IsUnbuiltPluginClass(super)) super = nullptr;
    if (super) {
        definition.super = super;
        // The class's own data follows everything inherited: with a superclass of 40 bytes and a
        // dataSize of 12, dataOffset becomes 40 and objectSize 52.
        definition.objectSize = super->objectSize + record->dataSize;
        record->dataOffset = super->objectSize;
    } else {
        definition.objectSize = record->dataSize + (int32_t)sizeof(RuntimeObject);
        record->dataOffset = (int32_t)sizeof(RuntimeObject);
    }

    // Properties take dataOffset by value to work out their field positions, so the layout above
    // has to be settled first.
    for (int32_t i = 0; record->properties && i < record->propertyCount; ++i)
        BuildClassProperty(loaded->plugin, &definition, &record->properties[i], false, record->dataOffset);
    for (int32_t i = 0; record->methods && i < record->methodCount; ++i)
        BuildClassMethod(loaded->plugin, &definition, &record->methods[i]);
    for (int32_t i = 0; record->events && i < record->eventCount; ++i)
        BuildClassEvent(&definition, &record->events[i]);
    AddPluginEventInstances(&definition, record->eventInstances, record->eventInstanceCount);
    AddPluginInterfaces(&definition, record->interfaces);
}

}  // namespace

// Builds the classes from the newest down to, but not including, `stop`; a null `stop` takes the
// whole list.
void BuildPendingPluginClasses(LoadedClass* stop)
{
    // The marks are all cleared before anything is built, because building one class consults its
    // ancestors' marks; a value left in a record would pass for a finished class.
    for (LoadedClass* loaded = gLoadedClasses; loaded && loaded != stop; loaded = loaded->next) {
        if (loaded->record) loaded->record->dataOffset = 0;
    }
    for (LoadedClass* loaded = gLoadedClasses; loaded && loaded != stop; loaded = loaded->next) {
        // A class may have been built already as the ancestor of a newer one; building it again
        // would add its members twice.
        if (!loaded->record || loaded->record->dataOffset != 0) continue;
        if (loadingPlugin) DisplayRuntimeError(4, kPluginFile, 4864, "!loadingPlugin", nullptr);
        // Stays set while the class's unbuilt ancestors are built too, even where they come from
        // another plug-in.
        loadingPlugin = loaded->plugin;
        BuildPluginClass(loaded);
        loadingPlugin = nullptr;
    }
}

void BuildPluginClass(LoadedClass* loaded)
{
    if (!loaded || !loaded->record) return;
    // Climb to the first ancestor that needs nothing built, linking each
    // class to the one that waits for it, then build on the way down. A
    // superclass already on the way up closes a cycle: the climb stops.
    loaded->building = 1;
    // If C extends B and B extends A, the climb goes C, B, A, and the waiting links then lead back
    // from A to B to C, the order in which they are built.
    LoadedClass* top = loaded;
    for (;;) {
        LoadedClass* super = LoadedClassOfDefinition(SuperclassOf(top));
        // If A and B extend each other and A is asked for, the climb stops at B because A is
        // marked as building. B is then built without a superclass, and A on top of B.
        if (!super || !super->record || super->record->dataOffset != 0 || super->building) break;
        super->building = 1;
        super->waiting = top;
        top = super;
    }
    while (top) {
        BuildOneClass(top);
        // The link is read before it is cleared; both fields are reset so that a later climb does
        // not mistake this class for part of its own chain.
        LoadedClass* next = top->waiting;
        top->waiting = nullptr;
        top->building = 0;
        top = next;
    }
}

// A property without a name or with an unknown type is left out silently. For a class, dataOffset
// must already be final, since the field position is stored here and not worked out again.
void BuildClassProperty(LoadedPlugin* plugin, ObjectDefinition* definition, ZEFAproperty* property,
                        bool isControl, int32_t dataOffset)
{
    if (!definition || !property || !property->name) return;
    // This writes into the plug-in's own record, and does so before the type is looked up, so the
    // flag stays even when the property is then left out.
    property->flags |= kPluginPropertyFlag;
    PropertyType* type = PropertyTypeNamed(property->type);
    if (!type) return;

    InstanceVariable* variable = new InstanceVariable;
    variable->name = string(property->name);
    variable->type = type;
    variable->systemFlags = kPluginPropertyFlag | ((property->flags & kZEFAPropertyReadOnly) ? 1 : 0);
    variable->storageKind = kPluginStorageKind;
    variable->pluginRecord = new PluginPropertyOrigin{plugin, definition->className, property};

    // The redraw flag counts for controls alone; on a class property it has no effect.
    const GenericAccessors generic =
        GenericAccessorsFor(type, isControl && (property->flags & kZEFAPropertyInvalidates));
    const bool genericGetter = property->getter == kZEFAnoImplementation;
    const bool genericSetter = property->setter == kZEFAnoImplementation;
    variable->getter = genericGetter ? generic.getter : property->getter;
    variable->setter = genericSetter ? generic.setter : property->setter;
    // One parameter serves both accessors. If either is generic it is a field offset within the
    // object: dataOffset 40 and parameter 8 give 48. If the plug-in supplies both, its value
    // passes through unchanged.
    variable->parameter =
        genericGetter || genericSetter ? dataOffset + property->parameter : property->parameter;

    // Added at the front, so the property declared last is met first when the list is walked.
    variable->next = definition->GetPropertyListHead();
    definition->SetPropertyListHead(variable);
}

namespace {

// Returns null, with nothing linked to the definition, when no prototype can be built from the
// declaration; otherwise the definition's method list holds the result.
CustomControlObjectMethod* NewPluginMethod(LoadedPlugin* plugin, ObjectDefinition* definition,
                                           ZEFAmethodDefinition* method)
{
    CustomControlObjectMethod* built = new CustomControlObjectMethod;
    built->plugin = plugin;
    built->className = definition->className;
    built->pluginRecord = method;
    built->declarationText = string(method->declaration);
    if (!BuildPluginMethodPrototype(built, method)) {
        delete built;
        return nullptr;
    }
    // Each slot keeps the function it already has and gains its kind and owner. The owner is the
    // address of this very object, so the method must not be moved or copied afterwards.
    for (int slot = 0; slot < 2; ++slot) {
        MethodImplementation& implementation = built->record.implementations[slot];
        SetPluginImplementation(implementation, implementation.function,
                                slot == 0 ? kClassMethodKind : kClassMethodSetterKind, built);
    }
    built->next = definition->methods;
    definition->methods = built;
    return built;
}

}  // namespace

void BuildClassMethod(LoadedPlugin* plugin, ObjectDefinition* definition, ZEFAmethodDefinition* method)
{
    if (!plugin || !definition || !method) {
        DisplayRuntimeError(4, kPluginFile, 3778, "plugin and defn and meth", nullptr);
        return;
    }
    // Class methods also get their parameter and return texts, a step that BuildControlMethod
    // leaves out.
    if (CustomControlObjectMethod* built = NewPluginMethod(plugin, definition, method)) {
        built->parameterText = built->BuildPrototypeParams();
        built->returnText = built->BuildPrototypeReturn();
    }
}

void BuildControlMethod(LoadedPlugin* plugin, ObjectDefinition* definition, ZEFAmethodDefinition* method)
{
    if (definition && method) NewPluginMethod(plugin, definition, method);
}

// An event whose declaration cannot be parsed adds no hook and leaves its record's hook field
// untouched.
void BuildClassEvent(ObjectDefinition* definition, ZEFAevent* event)
{
    if (!definition || !event) return;
    PluginDeclaration parsed;
    if (!ParsePluginDeclaration(event->declaration, &parsed)) return;
    ObjectHook* hook = new ObjectHook;
    hook->name = parsed.name;
    hook->parameterText = parsed.parameterText;
    hook->returnTypeName = parsed.returnTypeName;
    hook->returnType = parsed.returnType;
    hook->parameters = parsed.parameters;
    hook->parameterCount = parsed.parameterCount;

    ObjectHook* tail = nullptr;
    // One walk both compares names and finds the last hook. New hooks go at the end, so events
    // keep their declared order, unlike methods and properties.
    for (ObjectHook* h = definition->hooks; h; h = h->Next()) {
        if (h->name == hook->name) {
            const string message =
                string("Duplicate name found while trying to build class events.  Matched names are: ") + hook->name;
            DisplayRuntimeError(4, kPluginFile, 3831, "tail->name != h->name", message.CString());
        }
        tail = h;
    }
    if (tail)
        tail->next = hook;
    else
        definition->hooks = hook;
    // Ties the plug-in's event record to the hook, which therefore has to stay at this address.
    event->hook = hook;
}
