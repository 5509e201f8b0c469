// Registering plug-in classes, interfaces, modules, extensions and global
// methods as a loading plug-in does, and building the classes afterwards.
// Registrations are never undone, so every case uses names of its own.
#include "Common/plugins/LoadedClass.h"
#include "Common/plugins/PluginClassBuilding.h"
#include "Common/plugins/PluginClassRegistration.h"
#include "Common/plugins/PluginLoading.h"

#include "Common/files/FileClasses.h"
#include "LoadingPlugin.h"
#include "StartUpClasses.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "support/AlertRecorder.h"

namespace {

// Fields not set here stay zero or null, so a case fills in just the lists and counts it needs.
// The name pointers are stored as given, which is why the callers pass literals. The odd offset 99
// tells later whether building has written to the record: a built root class shows 24 there, an
// ignored one still shows 99.
ZEFAclassDefinition ClassRecord(const char* name, const char* super = nullptr, int32_t dataSize = 0)
{
    ZEFAclassDefinition record = {};
    record.name = name;
    record.superName = super;
    record.dataSize = dataSize;
    record.dataOffset = 99;  // whatever the plug-in left
    return record;
}

// Goes by way of the definition, because the lookup by name yields the definition embedded in a
// LoadedClass and not the LoadedClass itself. A name that was not registered comes out as null,
// and the cases on refused registrations rely on that.
LoadedClass* Loaded(const char* name)
{
    return LoadedClassOfDefinition(FindLoadedClassDefinition(string(name)));
}

// Walks the definition's linked list and returns the first match, or null when the property was
// dropped while building. Callers that dereference the result directly count on the property being
// there.
InstanceVariable* Property(ObjectDefinition* definition, const char* name)
{
    for (InstanceVariable* p = definition->GetPropertyListHead(); p; p = p->Next()) {
        if (p->name == name) return p;
    }
    return nullptr;
}

// The counterpart of Property for the method list. Null is a meaningful answer here: it is how a
// case sees that a declaration which could not be resolved left no method behind.
ObjectMethod* Method(ObjectDefinition* definition, const char* name)
{
    for (ObjectMethod* m = definition->methods; m; m = m->Next()) {
        if (m->name == name) return m;
    }
    return nullptr;
}

// Stands in for a class the framework itself brings. An existing class of that name is reused, so
// a second call cannot add a duplicate. A new one is handed to the intrinsic class table and
// therefore not deleted here; its 24 bytes equal the offset at which a plug-in class without
// superclass starts its data.
ObjectDefinition* FrameworkClass(const char* name)
{
    if (ObjectDefinition* existing = getIntrinsicClass(string(name))) return existing;
    ObjectDefinition* made = new ObjectDefinition;
    made->className = string(name);
    made->objectSize = 24;
    addIntrinsicClass(made);
    return made;
}

// Names are matched without regard to case, so "regwidget" counts as a repetition of "RegWidget".
// Both refused records must stay untouched, and the first one must be the record that the loaded
// class points to.
TEST(PluginRegistration, FirstClassOfANameWinsAndFrameworkClassesStay)
{
    // Read before anything is registered, because the build takes it as the boundary between the
    // classes of earlier cases and those of this one.
    LoadedClass* const before = gLoadedClasses;
    FrameworkClass("FrameworkThing");
    // Static because a loaded class keeps the address of its record for the rest of the process,
    // long after this function has returned.
    static ZEFAclassDefinition first = ClassRecord("RegWidget", nullptr, 8);
    static ZEFAclassDefinition second = ClassRecord("regwidget", nullptr, 16);
    static ZEFAclassDefinition framework = ClassRecord("FrameworkThing");
    {
        // Registration calls take effect only while a Loading object is alive, and its number is
        // the version the plug-in claims. The block ends the load before the classes are built.
        Loading plugin(3);
        PluginRegisterClass(&first);
        PluginRegisterClass(&second);
        PluginRegisterClass(&framework);
    }
    BuildPendingPluginClasses(before);  // only what this case registered
    LoadedClass* loaded = Loaded("RegWidget");
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(&first, loaded->record);
    // 24 bytes of plain object followed by the record's 8 bytes of data make 32. The data begins
    // at 24, which is what the build writes back into dataOffset.
    EXPECT_EQ(32, loaded->definition.objectSize);
    EXPECT_EQ(24, first.dataOffset);
    EXPECT_EQ(99, second.dataOffset);  // never recorded, never built
    EXPECT_EQ(99, framework.dataOffset);
    EXPECT_EQ(&loaded->definition, pluginObjectType("REGWIDGET"));
    EXPECT_EQ(nullptr, pluginObjectType(nullptr));
    EXPECT_EQ(nullptr, pluginObjectType("NoSuchRegClass"));
}

// The gate is checked at each call against the version known at that moment. Raising the version
// later does not bring back what was refused, so GateEarly stays unknown although its plug-in ends
// up at version 3.
TEST(PluginRegistration, VersionGatesDecideAtTheTimeOfTheCall)
{
    static ZEFAclassDefinition early = ClassRecord("GateEarly");
    static ZEFAclassDefinition late = ClassRecord("GateLate");
    static ZEFAmethodDefinition methods[] = {{nullptr, nullptr, "Hello()"}};
    static ZEFAmoduleDefinition module = {0, "GateModule", methods, 1};
    static ZEFAinterfaceDefinition interface = {0, "GateInterface", methods, 1};
    {
        Loading plugin(1);
        PluginRegisterClass(&early);  // judged by version 1
        PluginRegisterModule(&module);
        PluginRegisterInterface(&interface);
        // A change in the middle of the load: version 3 is enough for the class that follows but
        // not for the module or the interface, so both kinds are tried on either side of this
        // call.
        RegisterPluginVersion(3);
        PluginRegisterClass(&late);
        PluginRegisterModule(&module);  // needs above 3
        PluginRegisterInterface(&interface);
    }
    EXPECT_EQ(nullptr, Loaded("GateEarly"));
    EXPECT_NE(nullptr, Loaded("GateLate"));
    EXPECT_EQ(nullptr, Loaded("GateInterface"));
    LoadedModule* found = nullptr;
    // The module map may not exist yet if no module has been registered in this process, so the
    // pointer is tested before the map is asked.
    EXPECT_FALSE(gLoadedModuleMap && gLoadedModuleMap->GetEntry(string("GateModule"), found));
    // Outside a load nothing is registered and the version goes nowhere.
    RegisterPluginVersion(9);
    PluginRegisterClass(&early);
    EXPECT_EQ(nullptr, Loaded("GateEarly"));
}

// Superclasses are resolved by name when the classes are built, not when they are registered. That
// lets a child arrive before its parent, and it also means a cycle can only be noticed while
// building.
TEST(PluginRegistration, SuperclassFromALaterPluginAndCyclesAreRefused)
{
    LoadedClass* const before = gLoadedClasses;
    static ZEFAclassDefinition child = ClassRecord("LaterChild", "LaterParent", 4);
    static ZEFAclassDefinition parent = ClassRecord("LaterParent", "", 12);
    static ZEFAclassDefinition loopA = ClassRecord("LoopA", "LoopB", 4);
    static ZEFAclassDefinition loopB = ClassRecord("LoopB", "LoopA", 4);
    // Names itself as superclass in different letter case, so the check for a cycle has to compare
    // names as loosely as the lookup does.
    static ZEFAclassDefinition self = ClassRecord("LoopSelf", "loopself", 4);
    // An unknown superclass does not discard the class. It is built as a root class instead: 24
    // bytes plus its own 4 give the 28 expected at the end.
    static ZEFAclassDefinition orphan = ClassRecord("Orphan", "NoSuchParent", 4);
    {
        Loading first(3);
        PluginRegisterClass(&child);
        PluginRegisterClass(&loopA);
        PluginRegisterClass(&self);
        PluginRegisterClass(&orphan);
    }
    {
        Loading second(3);
        PluginRegisterClass(&parent);
        PluginRegisterClass(&loopB);
    }
    // Called once, after both loads have ended. Building between them would leave LaterChild
    // without the parent that the second plug-in supplies.
    BuildPendingPluginClasses(before);  // only what this case registered
    EXPECT_EQ(&Loaded("LaterParent")->definition, Loaded("LaterChild")->definition.super);
    // The parent has no superclass, so its data starts at 24 and its 12 bytes end at 36. The
    // child's data starts there, and its 4 bytes bring the object size to 40.
    EXPECT_EQ(24, parent.dataOffset);
    EXPECT_EQ(36, child.dataOffset);
    EXPECT_EQ(40, Loaded("LaterChild")->definition.objectSize);
    EXPECT_EQ(nullptr, Loaded("LoopSelf")->definition.super);
    EXPECT_EQ(24, self.dataOffset);
    // One class of the cycle is built without its superclass, the other on it.
    ObjectDefinition* a = &Loaded("LoopA")->definition;
    ObjectDefinition* b = &Loaded("LoopB")->definition;
    // Either class may be the one that loses its superclass, since that depends on which is built
    // first. What matters is that the chain ends: exactly one of the two links is set.
    EXPECT_TRUE((a->super == b && b->super == nullptr) || (b->super == a && a->super == nullptr));
    EXPECT_NE(0, loopA.dataOffset);
    EXPECT_NE(0, loopB.dataOffset);
    EXPECT_EQ(nullptr, Loaded("Orphan")->definition.super);
    EXPECT_EQ(28, Loaded("Orphan")->definition.objectSize);
}

// An accessor given as kZEFAnoImplementation is replaced by a generic one chosen by the declared
// type, and the record's number is then an offset into the class's data. Accessors of the
// plug-in's own are kept, together with their number.
TEST(PluginRegistration, PropertiesGetGenericOrOwnAccessors)
{
    LoadedClass* const before = gLoadedClasses;
    // The type name "FolderItem" has to resolve while the class is built. A property whose type is
    // unknown is dropped, as "Lost" shows further down.
    RegisterAsStartUpDoes({FolderItemClass()});
    // Used only for their distinct addresses. Nothing calls them, so plain integers can take the
    // place of functions.
    static int ownGetter, ownSetter;
    static ZEFAproperty properties[] = {
        {nullptr, "DatabaseFile", "FolderItem", 0, kZEFAnoImplementation, kZEFAnoImplementation, 12, {}},
        {nullptr, "Name", "string", 2, kZEFAnoImplementation, kZEFAnoImplementation, 0, {}},
        {nullptr, "On", "Boolean", 0, kZEFAnoImplementation, kZEFAnoImplementation, 4, {}},
        {nullptr, "Tint", "Color", 0, kZEFAnoImplementation, kZEFAnoImplementation, 8, {}},
        {nullptr, "Ratio", "Single", 0, kZEFAnoImplementation, kZEFAnoImplementation, 16, {}},
        {nullptr, "Size", "Double", 0, kZEFAnoImplementation, kZEFAnoImplementation, 20, {}},
        {nullptr, "Own", "Integer", 0, &ownGetter, &ownSetter, 77, {}},
        {nullptr, "Lost", "NoSuchType", 0, kZEFAnoImplementation, kZEFAnoImplementation, 0, {}},
    };
    // The 28 bytes cover the offsets in the table: the last field, the Double at 20, takes 8 bytes
    // and ends at 28.
    static ZEFAclassDefinition record = ClassRecord("PropHolder", nullptr, 28);
    record.properties = properties;
    record.propertyCount = 8;
    {
        Loading plugin(3);
        PluginRegisterClass(&record);
    }
    BuildPendingPluginClasses(before);  // only what this case registered
    ObjectDefinition* definition = &Loaded("PropHolder")->definition;

    InstanceVariable* file = Property(definition, "DatabaseFile");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(getIntrinsicClass(string("FolderItem")), file->type);
    EXPECT_EQ((void*)objGetter, file->getter);
    EXPECT_EQ((void*)objSetter, file->setter);
    // The record's offset 12 is relative to the class's own data, which starts at 24, so the
    // accessor is given 36 as the offset within the whole object.
    EXPECT_EQ(36, file->parameter);
    EXPECT_EQ(kPluginStorageKind, file->storageKind);
    EXPECT_EQ(kPluginPropertyFlag, file->systemFlags);
    // The computed flags are written back into the plug-in's record too, so the table has to be
    // writable.
    EXPECT_EQ(kPluginPropertyFlag, properties[0].flags);

    InstanceVariable* name = Property(definition, "Name");
    EXPECT_EQ((void*)stringGetter, name->getter);
    EXPECT_EQ((void*)stringSetter, name->setter);
    // The only record with a flag set: its 2 comes out as bit 1 in the definition, added to the
    // flag that marks the plug-in properties.
    EXPECT_EQ(kPluginPropertyFlag | 1, name->systemFlags);
    EXPECT_EQ((void*)boolGetter, Property(definition, "On")->getter);
    // Color has no accessor of its own and is stored through the integer one.
    EXPECT_EQ((void*)intSetter, Property(definition, "Tint")->setter);
    EXPECT_EQ((void*)singleGetter, Property(definition, "Ratio")->getter);
    EXPECT_EQ((void*)singleSetter, Property(definition, "Ratio")->setter);
    EXPECT_EQ((void*)doubleGetter, Property(definition, "Size")->getter);
    EXPECT_EQ((void*)doubleSetter, Property(definition, "Size")->setter);
    EXPECT_EQ(44, Property(definition, "Size")->parameter);
    InstanceVariable* own = Property(definition, "Own");
    EXPECT_EQ((void*)&ownGetter, own->getter);
    EXPECT_EQ((void*)&ownSetter, own->setter);
    // With its own accessors the number belongs to the plug-in, so 77 passes through without the
    // 24 being added.
    EXPECT_EQ(77, own->parameter);
    EXPECT_EQ(nullptr, Property(definition, "Lost"));

    // The same record on a control lies behind the control's own fields.
    ObjectDefinition control;
    control.className = string("PropControl");
    LoadedPlugin plugin = {nullptr, nullptr, 0, 4, string(), nullptr};
    // Builds a single property directly, without registering a class, to reach the control layout.
    // The result 116 less the record's 12 leaves 104 bytes in front of the plug-in's data, where a
    // plain object has 24.
    BuildClassProperty(&plugin, &control, &properties[0], true, kPluginControlDataOffset);
    EXPECT_EQ(116, Property(&control, "DatabaseFile")->parameter);
}

// Its interfaces are registered by name for good: a process of its own.
TEST(PluginRegistrationDeathTest, MethodsEventsHandlersAndInterfaces)
{
    RunInFreshProcess([] {
        LoadedClass* const before = gLoadedClasses;
        static int twice, put, handler;
        static ZEFAmethodDefinition interfaceMethods[] = {{nullptr, nullptr, "Ping() As Integer"}};
        static ZEFAinterfaceDefinition pinging = {4, "Pinging", interfaceMethods, 1};
        static ZEFAinterfaceDefinition other = {4, "Ponging", interfaceMethods, 1};
        // One method with a getter only, one whose setter is marked by Assigns, and one whose
        // parameter type cannot be resolved. The last must vanish without taking the class or its
        // other methods with it.
        static ZEFAmethodDefinition methods[] = {
            {&twice, nullptr, "Twice(x As Integer) As Integer"},
            {&put, &put, "Value(Assigns v As Integer)"},
            {&twice, nullptr, "Broken(x As Nothing)"},
        };
        // The second event differs from the first only in case and the third does not parse. These
        // are treated differently: the repeated name raises an alert but is still built, the
        // malformed one is left out.
        static ZEFAevent events[] = {{"Changed(v As Integer)", nullptr}, {"changed()", nullptr}, {"Bad(", nullptr}};
        static ZEFAeventInstance handlers[] = {{"Open", &handler}};
        static ZEFAclassDefinition record = ClassRecord("Member", nullptr, 0);
        record.methods = methods;
        record.methodCount = 3;
        record.events = events;
        record.eventCount = 3;
        record.eventInstances = handlers;
        record.eventInstanceCount = 1;
        record.interfaces = "Pinging, Ponging,NoSuchInterface,Member";
        {
            Loading plugin(4);
            PluginRegisterInterface(&pinging);
            PluginRegisterInterface(&other);
            PluginRegisterClass(&record);
        }
        // Has to exist before the build, because the alert about the repeated event name is raised
        // during it.
        AlertRecorder alerts;
        BuildPendingPluginClasses(before);  // only what this case registered
        EXPECT_TRUE(alerts.firedOnce("../Common/plugin", 3831, "tail->name != h->name",
                                     "Duplicate name found while trying to build class events.  Matched names are: changed"));

        ObjectDefinition* definition = &Loaded("Member")->definition;
        ObjectMethod* twiceMethod = Method(definition, "Twice");
        ASSERT_NE(nullptr, twiceMethod);
        EXPECT_EQ(&twice, twiceMethod->record.implementations[0].function);
        EXPECT_EQ(kClassMethodKind, twiceMethod->record.implementations[0].attributes[2]);
        // The setter slot carries its kind even for Twice, which has no setter. Slot 0 is the
        // function itself and slot 1 the assigning form throughout these checks.
        EXPECT_EQ(kClassMethodSetterKind, twiceMethod->record.implementations[1].attributes[2]);
        EXPECT_STREQ("x As Integer", twiceMethod->parameterText.CString());
        // An unchecked cast that holds because methods built for a plug-in class are of this
        // derived type, which adds the name of the class.
        EXPECT_STREQ("Member", static_cast<CustomControlObjectMethod*>(twiceMethod)->className.CString());
        EXPECT_EQ(&put, Method(definition, "Value")->record.implementations[1].function);
        EXPECT_EQ(nullptr, Method(definition, "Broken"));

        ASSERT_NE(nullptr, definition->hooks);
        // Hooks keep the order of the event table, so the chain is "Changed", then "changed", then
        // the end.
        EXPECT_STREQ("Changed", definition->hooks->name.CString());
        ASSERT_NE(nullptr, definition->hooks->Next());
        EXPECT_STREQ("changed", definition->hooks->Next()->name.CString());
        EXPECT_EQ(nullptr, definition->hooks->Next()->Next());
        // The hook is written back into the event record. A plug-in later presents exactly this
        // pointer to ask for the handler of its event.
        EXPECT_EQ(definition->hooks, events[0].hook);
        EXPECT_EQ(nullptr, events[2].hook);
        ASSERT_NE(nullptr, definition->hookInstances);
        EXPECT_EQ(&handler, definition->hookInstances->function);

        ObjectDefinition* pingingClass = &Loaded("Pinging")->definition;
        // An interface shares the class definition type, so two flags tell it apart: it is marked
        // as an interface and cannot be instantiated.
        EXPECT_TRUE(pingingClass->isInterface);
        EXPECT_FALSE(pingingClass->creatable);
        ASSERT_NE(nullptr, Method(pingingClass, "Ping"));
        // Only "Pinging" names an interface as written: " Ponging" has a blank,
        // and Member is no interface.
        int interfaces = 0;
        for (ObjectDefinitionInterface* i = definition->interfaces; i; i = i->next) {
            EXPECT_EQ(pingingClass, i->interface);
            ++interfaces;
        }
        EXPECT_EQ(1, interfaces);
    });
}

// None of these kinds waits for the later building step: the checks run straight after the load,
// with no build call in between.
TEST(PluginRegistration, ModulesExtensionsAndGlobalMethods)
{
    static int function, exported;
    static ZEFAmethodDefinition methods[] = {{&function, nullptr, "Hash(s As String) As String"}};
    static ZEFAmoduleDefinition module = {4, "Hashing", methods, 1};
    // The framework class must exist before the extension is registered, since the members are
    // added to it on the spot.
    ObjectDefinition* target = FrameworkClass("ExtendedThing");
    static ZEFAproperty properties[] = {{nullptr, "Extra", "Integer", 0, &function, &function, 1, {}}};
    // Found despite the lower case spelling; the members must then appear on the existing class
    // and not on a new one.
    static ZEFAclassDefinition extension = ClassRecord("extendedthing");
    extension.properties = properties;
    extension.propertyCount = 1;
    extension.methods = methods;
    extension.methodCount = 1;
    static ZEFAclassDefinition system = ClassRecord("SystemClass");
    // An old method record names its function by a position in this table, counted from 0. The 1
    // in oldMethod therefore selects the second entry, which holds the address of exported.
    static ZEFAexport table[] = {{0, nullptr, 0}, {0, &exported, 0}};
    static ZEFAmethodDefinitionV1 oldMethod = {1, "Old() As Integer"};
    static ZEFAmethodDefinition newMethod = {&function, nullptr, "New() As Integer"};
    LoadedMethod* before = gLoadedMethods;
    {
        Loading plugin(4);
        PluginRegisterModule(&module);
        PluginRegisterClassExtension(&extension);
        PluginRegisterClassExtension(&system);
        PluginRegisterMethod(&newMethod);
    }
    LoadedModule* loadedModule = nullptr;
    ASSERT_TRUE(gLoadedModuleMap->GetEntry(string("hashing"), loadedModule));
    // A module has no instances, so its definition has no size, not even the 24 bytes of a plain
    // object.
    EXPECT_EQ(0, loadedModule->definition.objectSize);
    ASSERT_NE(nullptr, Method(&loadedModule->definition, "Hash"));
    EXPECT_NE(nullptr, Property(target, "Extra"));
    EXPECT_NE(nullptr, Method(target, "Hash"));
    // The registration replaced the name in the plug-in's own record and put that record at the
    // head of the extension list.
    EXPECT_STREQ("_SystemClass", system.name);
    EXPECT_EQ(&system, gLoadedClassExtensions->record);
    ASSERT_NE(before, gLoadedMethods);
    EXPECT_EQ(&newMethod, gLoadedMethods->record);
    EXPECT_EQ(kGlobalMethodKind, gLoadedMethods->method.implementations[0].attributes[2]);
    EXPECT_EQ(kGlobalMethodSetterKind, gLoadedMethods->method.implementations[1].attributes[2]);

    // Moved to the current head, so the two loads below are compared with the list as it stands
    // after newMethod was added.
    before = gLoadedMethods;
    {
        Loading plugin(2);
        PluginRegisterMethod(&newMethod);
    }
    EXPECT_EQ(before, gLoadedMethods);
    {
        Loading plugin(1);
        PluginRegisterMethod(&oldMethod);  // no export table yet: skipped
        EXPECT_EQ(before, gLoadedMethods);
        // The table belongs to the load in progress, so it is supplied inside the same block,
        // ahead of the second attempt to register the method.
        RegisterPluginExports(table);
        PluginRegisterMethod(&oldMethod);
    }
    ASSERT_NE(before, gLoadedMethods);
    // The list holds records of the newer form, so the old one was translated: function taken from
    // the table, no setter, declaration carried over.
    EXPECT_EQ(&exported, gLoadedMethods->record->function);
    EXPECT_EQ(nullptr, gLoadedMethods->record->setter);
    EXPECT_STREQ("Old() As Integer", gLoadedMethods->record->declaration);
}

}  // namespace
