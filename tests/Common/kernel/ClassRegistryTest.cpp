// The class registry: registration by name with entry-name binding, module
// checks, class lookup by name across framework and plug-in classes, and
// the interface queries of framework code.
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/plugins/LoadedClass.h"

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "support/AlertRecorder.h"

namespace {

// Descriptions live for the whole process, as registered ones do.
ObjectDefinition* Described(const char* name)
{
    // objectSize is not set here and keeps its non-zero default, so a caller that wants a
    // description acceptable as a module has to clear it, as the module cases do. LazyModule
    // leaves it alone and gets the size check's alert.
    ObjectDefinition* d = new ObjectDefinition;
    d->className = string(name);
    d->staticRecords = 1;
    return d;
}

// Null comes back both when the name has no row and when its row holds no code, so a case that
// must prove that no row was added compares the table size as well.
void* BoundTo(const char* name)
{
    const RelocEntry* row = resolveRelocEntry(string(name));
    return row ? row->code : nullptr;
}

// The cases compare the addresses of these functions, so two of them must not share one. The
// differing bodies keep that true even under a linker that merges identical functions.
extern "C" int32_t registryFirst(RuntimeObject*, int32_t) { return 1; }
extern "C" int32_t registrySecond(RuntimeObject*, int32_t) { return 2; }
extern "C" void registrySetter(RuntimeObject*, int32_t, int32_t) {}

// A description with one method, bound to registryFirst under `entryName`.
ObjectDefinition* DescribedWithOneMethod(const char* name, const char* methodName, const char* entryName)
{
    PropertyMethod method;
    method.Init();
    method.name = methodName;
    method.implementations[0] = {(void*)registryFirst, entryName, {0, 0, 0, 0, 0}};
    method.flags = 0;
    method.unavailablePlatforms = 0;
    ObjectDefinition* d = Described(name);
    d->methods = FillMethods(&method, 1);
    return d;
}

// Registrations and their entry rows are never undone: the cases that count
// them, or register a name twice, run in processes of their own.
TEST(ClassRegistryDeathTest, RegistrationBindsTheEntryNamesOfItsOwnMembers)
{
    RunInFreshProcess([] {
        ObjectDefinition* d = Described("RegistryBound");
        ObjectInstanceTemplate properties[] = {
            {0, "Value", &integerType, (void*)registryFirst, "registryValueGetter", (void*)registrySetter,
             "registryValueSetter", 24, 0},
            {0, "NoGetter", &integerType, nullptr, "registryNoGetter", nullptr, "registryNoSetter", 28, 0},
            {0, "Shared", &integerType, (void*)intGetter, "intGetter", (void*)intSetter, "intSetter", 32, 0},
        };
        d->SetPropertyListHead(FillInstances(properties, 3));
        PropertyMethod methods[1];
        methods[0].Init();
        methods[0].name = "Both";
        methods[0].implementations[0] = {(void*)registrySecond, "registryBothFirst", {0, 0, 0, 0, 0}};
        methods[0].implementations[1] = {(void*)registrySetter, "registryBothSecond", {0, 0, 0, 0, 0}};
        methods[0].flags = 0;
        methods[0].unavailablePlatforms = 0;
        d->methods = FillMethods(methods, 1);

        const long before = GetRelocEntryTableSize();
        addIntrinsicClass(d);  // the shared accessors are accepted again
        // Four rows are new: the getter and setter of Value and the two functions of Both.
        // NoGetter adds none since its functions are null, although it gives names, and Shared
        // adds none because intGetter and intSetter are already bound to the same code: 2 + 0 + 0
        // + 2.
        EXPECT_EQ(before + 4, GetRelocEntryTableSize());
        EXPECT_EQ((void*)registryFirst, BoundTo("REGISTRYVALUEGETTER"));
        EXPECT_EQ((void*)registrySetter, BoundTo("registryValueSetter"));
        EXPECT_EQ((void*)registrySecond, BoundTo("registryBothFirst"));
        EXPECT_EQ((void*)registrySetter, BoundTo("registryBothSecond"));
        EXPECT_EQ(nullptr, BoundTo("registryNoGetter"));
        EXPECT_EQ(nullptr, BoundTo("registryNoSetter"));
        EXPECT_EQ(d, getIntrinsicClass(string("registrybound")));
        EXPECT_EQ(nullptr, getIntrinsicClass(string("RegistryUnbound")));
    });
}

TEST(ClassRegistry, ASecondDescriptionOfTheSameNameReplacesTheFirst)
{
    ObjectInstanceTemplate first[] = {
        {0, "A", &integerType, (void*)registryFirst, "registryTwiceGetter", nullptr, nullptr, 24, 0}};
    ObjectInstanceTemplate second[] = {
        {0, "A", &integerType, (void*)registrySecond, "registryTwiceGetter", nullptr, nullptr, 24, 0},
        {0, "B", &integerType, (void*)registrySecond, "registryTwiceOther", nullptr, nullptr, 28, 0}};
    ObjectDefinition* one = Described("RegistryTwice");
    one->SetPropertyListHead(FillInstances(first, 1));
    ObjectDefinition* two = Described("REGISTRYTWICE");
    two->SetPropertyListHead(FillInstances(second, 2));
    addIntrinsicClass(one);
    AlertRecorder alerts;
    // The names differ only in case and count as one class. registryTwiceGetter is bound to
    // registryFirst and the new row offers registrySecond, so the comparison with the old code
    // fails and is reported; registration still carries on, binds registryTwiceOther and replaces
    // the class entry.
    addIntrinsicClass(two);
    EXPECT_TRUE(alerts.firedOnce("../Common/relocentry", 1288, "functionPtr == oldEntry->code"));
    EXPECT_EQ(two, getIntrinsicClass(string("RegistryTwice")));
    EXPECT_EQ((void*)registryFirst, BoundTo("registryTwiceGetter"));  // the first binding stays
    EXPECT_EQ((void*)registrySecond, BoundTo("registryTwiceOther"));
}

TEST(ClassRegistryDeathTest, ModuleChecksAreReportedAndTheModuleRegisteredAnyway)
{
    RunInFreshProcess([] {
        ObjectDefinition* interfaceDefinition = Described("RegistryModuleInterface");
        // An entry gives the line and condition text the alert must carry, and a function that
        // breaks that one condition. The second argument is a spare description, used by the super
        // and interfaces entries only.
        const struct {
            long line;
            const char* condition;
            void (*spoil)(ObjectDefinition*, ObjectDefinition*);
        } cases[] = {
            {134, "0 == defn->objectSize", [](ObjectDefinition* d, ObjectDefinition*) { d->objectSize = 24; }},
            {135, "NULL == defn->super", [](ObjectDefinition* d, ObjectDefinition* other) { d->super = other; }},
            {136, "NULL == defn->constructor",
             [](ObjectDefinition* d, ObjectDefinition*) { d->constructor = [](RuntimeObject*) {}; }},
            {137, "NULL == defn->destructor",
             [](ObjectDefinition* d, ObjectDefinition*) { d->destructor = [](RuntimeObject*) {}; }},
            {138, "NULL == defn->hooks", [](ObjectDefinition* d, ObjectDefinition*) { d->hooks = new ObjectHook; }},
            {139, "NULL == defn->hookInstances",
             [](ObjectDefinition* d, ObjectDefinition*) { d->hookInstances = new ObjectHookInstance; }},
            {140, "NULL == defn->menuHandlers",
             [](ObjectDefinition* d, ObjectDefinition*) { d->menuHandlers = new ObjectMenuHandler; }},
            {141, "NULL == defn->interfaces",
             [](ObjectDefinition* d, ObjectDefinition* other) { d->addInterface(other); }},
        };
        int n = 0;
        for (const auto& c : cases) {
            char name[32];
            // Names run from RegistryModule0 to RegistryModule7 and have to differ, as a repeated
            // one would set off the duplicate check too. With 14 letters, a digit and the
            // terminator they take 16 of the 32 bytes.
            snprintf(name, sizeof name, "RegistryModule%d", n++);
            ObjectDefinition* module = Described(name);
            // The size is cleared before spoil runs because the first entry sets it to 24 again.
            // Without the clear, the other modules would fail the size check in addition to their
            // own.
            module->objectSize = 0;
            c.spoil(module, interfaceDefinition);
            AlertRecorder alerts;
            AddIntrinsicModule(module);
            EXPECT_TRUE(alerts.firedOnce("../Common/intrinsicClass", c.line, c.condition)) << c.condition;
        }

        ObjectDefinition* module = DescribedWithOneMethod("RegistryModuleAgain", "Twice", "registryModuleTwice");
        module->objectSize = 0;
        AlertRecorder alerts;
        AddIntrinsicModule(module);
        EXPECT_EQ(0u, alerts.count());
        EXPECT_EQ((void*)registryFirst, BoundTo("registryModuleTwice"));
        // The second registration offers registryModuleTwice with the code it already has, which
        // the entry table accepts. The alert comes from the class name, which is in the module map
        // by now.
        AddIntrinsicModule(module);
        EXPECT_TRUE(alerts.firedOnce("../Common/intrinsicClass", 146, "not gIntrinsicModuleMap->HasEntry( defn->className )"));
        alerts.clear();
        AddIntrinsicModule(nullptr);
        EXPECT_TRUE(alerts.firedOnce("../Common/intrinsicClass", 131, "defn"));
    });
}

// Starts false and is not reset anywhere, so the case that reads it needs a process in which
// LazyModule has not run yet.
bool gLazyModuleBuilt;

// A module of one method, with instances it should not have.
ObjectDefinition* LazyModule()
{
    gLazyModuleBuilt = true;
    return DescribedWithOneMethod("RegistryLazyModule", "Once", "registryLazyModuleOnce");  // objectSize 24
}

// Start-up registers modules by name and builder: the builder runs, and the
// description is checked, when the module's entry names are first needed.
TEST(ClassRegistryDeathTest, AModuleRegisteredByItsBuilderIsBuiltAndCheckedWhenItsNamesAreNeeded)
{
    RunInFreshProcess([] {
        AlertRecorder alerts;
        AddIntrinsicModule("RegistryLazyModule", LazyModule);
        EXPECT_FALSE(gLazyModuleBuilt);
        EXPECT_EQ(0u, alerts.count());
        // This lookup is what runs the builder: the name has no row yet, so the waiting module is
        // built, checked and bound, and the search then finds registryFirst. The failed size check
        // does not stop the binding.
        EXPECT_EQ((void*)registryFirst, BoundTo("registryLazyModuleOnce"));
        EXPECT_TRUE(gLazyModuleBuilt);
        EXPECT_TRUE(alerts.firedOnce("../Common/intrinsicClass", 134, "0 == defn->objectSize"));
        alerts.clear();
        // A repeated name is reported by the registration itself, without waiting for a lookup,
        // and capitals do not make it a different name.
        AddIntrinsicModule("REGISTRYLAZYMODULE", LazyModule);
        EXPECT_TRUE(alerts.firedOnce("../Common/intrinsicClass", 146,
                                     "not gIntrinsicModuleMap->HasEntry( defn->className )"));
    });
}

TEST(ClassLookupDeathTest, FrameworkThenPluginClassesThenControlsByNameWithoutRegardToCase)
{
    RunInFreshProcess([] {
        ObjectDefinition* framework = Described("LookupFramework");
        addIntrinsicClass(framework);
        RuntimeClass* cls = RuntimeLookupClass(string("lookupframework").GetStringStorage());
        ASSERT_NE(nullptr, cls);
        EXPECT_EQ(LookupObjectDefinition(framework), cls);
        EXPECT_EQ(cls, RuntimeLookupClass(string("LOOKUPFRAMEWORK").GetStringStorage()));
        EXPECT_EQ(nullptr, RuntimeLookupClass(nullptr));

        // A miss is not remembered: a plug-in class registered later is found.
        EXPECT_EQ(nullptr, RuntimeLookupClass(string("LookupPlugin").GetStringStorage()));
        // The first initializer is the old list head, so assigning gLoadedClasses afterwards puts
        // the record in front without losing those behind it.
        LoadedClass* loaded = new LoadedClass{gLoadedClasses, {}, nullptr, nullptr};
        loaded->definition.className = string("LookupPlugin");
        loaded->definition.staticRecords = 1;
        gLoadedClasses = loaded;
        if (!gLoadedClassMap) gLoadedClassMap = new StringMap<LoadedClass*>(256);
        gLoadedClassMap->AddEntry(loaded->definition.className, loaded);
        RuntimeClass* pluginClass = RuntimeLookupClass(string("lookupPLUGIN").GetStringStorage());
        ASSERT_NE(nullptr, pluginClass);
        EXPECT_STREQ("LookupPlugin", stringStorage::CString(pluginClass->name));

        LoadedControl* control = new LoadedControl{gLoadedControls, {}, nullptr, nullptr, nullptr};
        control->self = control;
        control->definition.className = string("LookupControl");
        gLoadedControls = control;
        // The control was put on the gLoadedControls list alone, without a map entry, so the list
        // is where this lookup has to find it.
        RuntimeClass* controlClass = RuntimeLookupClass(string("LOOKUPCONTROL").GetStringStorage());
        ASSERT_NE(nullptr, controlClass);
        EXPECT_EQ(LookupObjectDefinition(&control->definition), controlClass);

        // A framework class wins over a plug-in class of the same name.
        ObjectDefinition* shadowed = Described("LookupShadowed");
        addIntrinsicClass(shadowed);
        LoadedClass* same = new LoadedClass{gLoadedClasses, {}, nullptr, nullptr};
        same->definition.className = string("LookupShadowed2");
        // The clash is on the map key alone: the record's own className is LookupShadowed2 and it
        // is not on the list. If the plug-in map were asked before the framework classes, the
        // lookup below would not return the class of shadowed.
        gLoadedClassMap->AddEntry(string("LookupShadowed"), same);
        EXPECT_EQ(LookupObjectDefinition(shadowed), RuntimeLookupClass(string("LookupShadowed").GetStringStorage()));
    });
}

// ---------------------------------------------------------------------------
// Functions named by kind letter, class and member

void* Routine(int n) { return reinterpret_cast<void*>(0x7000 + n); }

// The declaration text identifies the method, not its name: both methods built here are called
// Declared, and the specs find them by texts such as "Twice(x As Integer)". The functions passed
// in are made-up addresses, 0x7004 for Routine(4), which may be compared but not called.
ObjectMethod* DeclaredMethod(const char* declaration, void* first, void* second)
{
    PropertyMethod t;
    t.Init();
    t.flags = 0;
    t.unavailablePlatforms = 0;
    t.name = "Declared";
    t.implementations[0].function = first;
    t.implementations[1].function = second;
    ObjectMethod* m = FillMethods(&t, 1);
    m->declarationText = string(declaration);
    return m;
}

// Pushes the record onto the head of gLoadedMethods, so of two methods with equal declarations the
// one added last is met first.
LoadedMethod* GlobalMethod(const char* declaration, void* function, void* setter)
{
    ZEFAmethodDefinition* record = new ZEFAmethodDefinition{function, setter, declaration};
    LoadedMethod* loaded = new LoadedMethod{gLoadedMethods, {}, nullptr, record};
    gLoadedMethods = loaded;
    return loaded;
}

TEST(ClassRegistry, PluginRoutineTocFindsTheFunctionASpecNames)
{
    // A framework class with a property and a method only its subclass
    // inherits; a plug-in class with its own methods; a plug-in control; two
    // global methods of one declaration, the newer first.
    ObjectDefinition* framework = Described("TocFramework");
    ObjectInstanceTemplate property[] = {
        {0, "Count", &integerType, Routine(1), nullptr, Routine(2), nullptr, 24, 0}};
    framework->SetPropertyListHead(FillInstances(property, 1));
    framework->methods = DeclaredMethod("Inherited()", Routine(3), nullptr);
    addIntrinsicClass(framework);

    LoadedClass* plugin = new LoadedClass{gLoadedClasses, {}, nullptr, nullptr};
    plugin->definition.className = string("TocPluginClass");
    plugin->definition.staticRecords = 1;
    // The superclass link is here to show what is not searched: neither Inherited() nor Count of
    // TocFramework can be reached through TocPluginClass.
    plugin->definition.super = framework;
    plugin->definition.methods = DeclaredMethod("Twice(x As Integer)", Routine(4), Routine(5));
    gLoadedClasses = plugin;

    LoadedControl* control = new LoadedControl{gLoadedControls, {}, nullptr, nullptr, nullptr};
    control->self = control;
    control->definition.className = string("TocControl");
    ObjectInstanceTemplate shown[] = {
        {0, "Shown", &booleanType, Routine(6), nullptr, nullptr, nullptr, 104, 0}};
    control->definition.SetPropertyListHead(FillInstances(shown, 1));
    gLoadedControls = control;

    GlobalMethod("Greet(name As String)", Routine(7), Routine(8));
    GlobalMethod("GREET(NAME AS STRING)", Routine(9), Routine(10));

    struct Case {
        const char* spec;
        void* routine;
    };
    // A spec is a kind letter, a class name, '!' and a member. G and S pick a property's getter
    // and setter by name; M and W pick a method's first and second function by its whole
    // declaration, so "MGreet" finds nothing. Without a class, M and W search the global methods,
    // newest first. For example, "Wtocpluginclass!TWICE(X AS INTEGER)" splits into W, the plug-in
    // class and its method Twice, whose second function is Routine(5).
    const Case cases[] = {
        {"MTocPluginClass!Twice(x As Integer)", Routine(4)},
        {"Wtocpluginclass!TWICE(X AS INTEGER)", Routine(5)},
        {"MTocPluginClass!Inherited()", nullptr},  // its own methods only
        {"MTocPluginClass!Thrice(x As Integer)", nullptr},
        {"GTocFramework!count", Routine(1)},
        {"STOCFRAMEWORK!Count", Routine(2)},
        {"GTocControl!Shown", Routine(6)},
        {"STocControl!Shown", nullptr},
        {"GTocPluginClass!Count", nullptr},
        {"Mgreet(name as string)", Routine(9)},
        {"WGreet(name As String)", Routine(10)},
        {"M!Greet(name As String)", Routine(9)},  // an empty class name
        {"MGreet", nullptr},
        {"GCount", nullptr},
    };
    AlertRecorder alerts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_EQ(c.routine, getPluginRoutineToc(string(c.spec)));
    }
    // A member that is not found gives null silently; alerts are kept for an unknown class and an
    // unknown kind letter.
    EXPECT_EQ(0u, alerts.count());

    // An unknown class is reported and the search goes on without one.
    EXPECT_EQ(Routine(9), getPluginRoutineToc(string("MTocNoSuchClass!Greet(name As String)")));
    EXPECT_TRUE(alerts.firedOnce("../Common/RuntimeMain", 770, "0", "Unable to load class: TocNoSuchClass"));
    alerts.clear();
    // TocFramework and its Count both exist, so the letter X alone causes this alert. The empty
    // spec below has no kind letter and ends at the same check.
    EXPECT_EQ(nullptr, getPluginRoutineToc(string("XTocFramework!Count")));
    EXPECT_TRUE(alerts.firedOnce("../Common/RuntimeMain", 806, "0"));
    EXPECT_FALSE(alerts.alerts()[0].hasMessage);
    alerts.clear();
    EXPECT_EQ(nullptr, getPluginRoutineToc(string()));
    EXPECT_TRUE(alerts.firedOnce("../Common/RuntimeMain", 806, "0"));
}

// ---------------------------------------------------------------------------
// Interfaces of application classes

class InterfaceQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        iface = Described(Name("Iface"));
        iface->isInterface = 1;
        ifaceClass = LookupObjectDefinition(iface);
        other = Described(Name("Other"));
        other->isInterface = 1;
        // An application class as compiled code builds it: an interface
        // listed by the superclass and again by the class itself.
        base = RuntimeNewClass(nullptr, 0, 1, 0, 0, 0);
        base->instanceSize = 24;
        // The second value counts the filled rows of the table: one for Draw here, two for sub
        // once Resize is in place.
        base->interfaces()[0] = {ifaceClass, 1, Table("Draw%%o<Base>", (void*)registryFirst)};
        // Room for two interface entries, the one that base lists and sub's own, which is why
        // sub's goes to index 1.
        sub = RuntimeNewClass(base, 0, 2, 0, 0, 0);
        sub->instanceSize = 24;
        sub->interfaces()[1] = {ifaceClass, 2, Table("Draw%%o<Sub>", (void*)registrySecond)};
        // Table leaves slot 1 empty, and it is filled here. Of this link name only "Resize" takes
        // part in a search: the part up to the dot and the part from the percent sign on are
        // skipped.
        sub->interfaces()[1].methodTable[1] = {(void*)registrySetter,
                                               string("Widget.Resize%%o<Sub>ii").ExtractStringStorage()};
        object = RuntimeNewObject(sub);
    }
    void TearDown() override { RuntimeUnlockObject(object); }

    const char* Name(const char* suffix)
    {
        // The pointer is good only until the next call: push_back may move the strings, and short
        // ones carry their characters inside them. SetUp therefore hands it straight to Described.
        // Starting with the test's name keeps the interface names of different tests apart.
        names.push_back(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix);
        return names.back().c_str();
    }
    static RuntimeTableEntry* Table(const char* linkName, void* function)
    {
        RuntimeTableEntry* table = RuntimeNewVtable(2);
        table[0] = {function, string(linkName).ExtractStringStorage()};
        table[1] = {nullptr, nullptr};
        return table;
    }

    std::vector<std::string> names;
    ObjectDefinition *iface, *other;
    RuntimeClass *ifaceClass, *base, *sub;
    RuntimeObject* object;
};

TEST_F(InterfaceQueries, SupportsInterface)
{
    EXPECT_TRUE(supportsInterface(object, iface));
    EXPECT_FALSE(supportsInterface(object, other));
    EXPECT_FALSE(supportsInterface(nullptr, iface));
}

TEST_F(InterfaceQueries, MethodByNameSearchesTheLastEntryWithoutRegardToCase)
{
    // Base's table would give registryFirst for Draw. Getting registrySecond shows that sub's
    // entry, the later one for the same interface, is the one searched.
    EXPECT_EQ((void*)registrySecond, interfaceMethodProc(object, iface, string("draw")));
    EXPECT_EQ((void*)registrySetter, interfaceMethodProc(object, iface, string("RESIZE")));  // "Class." dropped
    EXPECT_EQ(nullptr, interfaceMethodProc(object, iface, string("Widget")));
    EXPECT_EQ(nullptr, interfaceMethodProc(object, other, string("Draw")));
    EXPECT_EQ(nullptr, interfaceMethodProc(nullptr, iface, string("Draw")));
}

}  // namespace
