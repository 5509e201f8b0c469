// Run-time classes from class descriptions: tables built from the member
// records, inheritance of events and interfaces, the caches, framework
// object creation and the lookup of event handlers.
#include "Common/controls/CanvasControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectClass.h"
#include "Common/kernel/ObjectCursor.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <ctype.h>

#include <memory>
#include <string>
#include <vector>

#include "support/AlertRecorder.h"

namespace {

const char kConverterFile[] = "../Common/Object Model/ObjectDefinitionConverter";

// Each test builds its own descriptions; names carry a prefix of the test
// and of the run so that conversion never finds a class another test, or an
// earlier run of the same test, made.
class Descriptions : public ::testing::Test {
protected:
    void SetUp() override { ++sRuns; }
    // The class name Make gives `name`.
    static std::string Named(const char* name)
    {
        // Joins test name, run number and `name`: if sRuns is 3 in a test called Sample, "Base"
        // becomes "Sample3.Base". Expected link names must be built through this method too.
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + std::to_string(sRuns) +
               "." + name;
    }
    ObjectDefinition* Make(const char* name, ObjectDefinition* super = nullptr)
    {
        // Descriptions live as long as the process, as in the runtime: the
        // conversion cache is keyed by their addresses.
        ObjectDefinition* d = new ObjectDefinition;
        d->className = string(Named(name).c_str());
        d->super = super;
        d->staticRecords = 1;
        return d;
    }
    // Appends to the end of the list, because the order of declaration decides the event's index
    // in the class table.
    ObjectHook* AddEvent(ObjectDefinition* d, const char* name)
    {
        ObjectHook* hook = new ObjectHook;
        hook->name = string(name);
        ObjectHook** tail = &d->hooks;
        while (*tail) tail = reinterpret_cast<ObjectHook**>(&(*tail)->next);
        *tail = hook;
        return hook;
    }
    // Puts the implementation at the head of the list, so the one added last is found first. No
    // event has to be declared under that name; the tests use this for names that match nothing.
    ObjectHookInstance* Implement(ObjectDefinition* d, const char* name, void* function)
    {
        ObjectHookInstance* item = new ObjectHookInstance;
        item->name = string(name);
        item->function = function;
        item->next = d->hookInstances;
        d->hookInstances = item;
        return item;
    }
    // `first` and `second` are the functions of the two implementation slots, and either may be
    // null. A null `returns` means no return value, which the link name shows as a "%" without a
    // letter. Methods keep their order of declaration.
    ObjectMethod* AddMethod(ObjectDefinition* d, const char* name, void* first, void* second = nullptr,
                            PropertyType* returns = nullptr)
    {
        PropertyMethod t;
        t.Init();
        t.flags = 0;
        t.unavailablePlatforms = 0;
        t.name = name;
        t.returnType = returns;
        t.implementations[0].function = first;
        t.implementations[1].function = second;
        ObjectMethod* m = FillMethods(&t, 1);
        ObjectMethod** tail = &d->methods;
        while (*tail) tail = reinterpret_cast<ObjectMethod**>(&(*tail)->next);
        *tail = m;
        return m;
    }
    // Uses the integer accessors whatever `type` is, so a test can tell the type's letter in the
    // link name from the functions in the table. `parameter` is what the accessors receive as the
    // offset in the object.
    void AddProperty(ObjectDefinition* d, const char* name, PropertyType* type, int32_t parameter,
                     int32_t storageKind = 0)
    {
        ObjectInstanceTemplate t = {0, name, type, (void*)intGetter, nullptr, (void*)intSetter, nullptr, parameter, 0};
        InstanceVariable* p = FillInstances(&t, 1);
        p->storageKind = storageKind;
        // A null tail means that the description has no property yet, and the new one becomes the
        // head.
        InstanceVariable* tail = d->GetPropertyListTail();
        if (tail)
            tail->next = p;
        else
            d->SetPropertyListHead(p);
    }
    static int sRuns;
};

int Descriptions::sRuns;

// RebuildAllVTables renumbers every description of the process, the
// framework's interfaces among them: a process of its own.
using DescriptionsDeathTest = Descriptions;

void* Fn(int n) { return reinterpret_cast<void*>(0x1000 + n); }

// Converts a two-level hierarchy and checks that inherited entries come first in the event, method
// and property tables, with the subclass's own entries after them.
TEST_F(Descriptions, ConversionBuildsEveryTableAfterTheSuperclassOnes)
{
    ObjectDefinition* base = Make("Base");
    base->objectSize = 32;
    AddEvent(base, "Open");
    AddMethod(base, "Refresh", Fn(1));
    AddProperty(base, "Left", &integerType, 24);
    ObjectDefinition* sub = Make("Sub", base);
    sub->objectSize = 40;
    sub->constructor = reinterpret_cast<RuntimeObjectHook>(Fn(50));
    sub->destructor = reinterpret_cast<RuntimeObjectHook>(Fn(51));
    AddEvent(sub, "Close");
    AddEvent(sub, "Paint");
    AddMethod(sub, "Show", Fn(2), Fn(3), &booleanType);
    AddMethod(sub, "Assign", nullptr, Fn(4));
    AddProperty(sub, "Plugged", &integerType, 0, kPluginStorageKind);
    AddProperty(sub, "Caption", &stringType, 28);

    // Only the subclass is asked for; its superclass has to be converted on the way, since its
    // tables are the start of these.
    RuntimeClass* cls = LookupObjectDefinition(sub);
    ASSERT_NE(nullptr, cls);
    RuntimeClass* baseClass = LookupObjectDefinition(base);
    EXPECT_EQ(baseClass, cls->superclass);
    EXPECT_EQ(cls, LookupObjectDefinition(sub));  // cached
    EXPECT_EQ(sub->className.GetStringStorage(), cls->name);
    EXPECT_EQ(40, cls->instanceSize);
    EXPECT_EQ(0, cls->isAnInterface);
    EXPECT_EQ(Fn(50), (void*)cls->constructHook);
    // The description's destructor becomes the finalize hook, and the destroy hook stays empty.
    EXPECT_EQ(nullptr, cls->destroyHook);
    EXPECT_EQ(Fn(51), (void*)cls->finalizeHook);

    ASSERT_EQ(3, cls->eventCount);
    EXPECT_STREQ("Open", stringStorage::CString(cls->eventTable[0].name));
    EXPECT_STREQ("Close", stringStorage::CString(cls->eventTable[1].name));
    EXPECT_STREQ("Paint", stringStorage::CString(cls->eventTable[2].name));
    // Paint is second in Sub's own list, after one inherited event: 1 + 1 = 2.
    EXPECT_EQ(2, sub->hooks->Next()->eventIndex);

    // One entry for the inherited Refresh, two for Show, which has both implementations, and one
    // for Assign: 1 + 2 + 1 = 4.
    ASSERT_EQ(4, cls->staticMethodCount);
    // A link name is the method name, "%" with the return type's letter, then "%o<Class>" for the
    // object it is called on. Show returns a Boolean, hence "%b"; Refresh returns nothing, hence
    // the bare "%".
    const std::string refresh = "Refresh%%o<" + Named("Base") + ">", show = "Show%b%o<" + Named("Sub") + ">";
    const struct {
        void* function;
        const char* name;
    } statics[] = {{Fn(1), refresh.c_str()},
                   {Fn(2), show.c_str()},
                   {Fn(3), nullptr},
                   {Fn(4), nullptr}};  // only a second-slot function: one entry without name
    // A name belongs to a first-slot function only, so the entries for Fn(3) and Fn(4) must have a
    // null name.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(statics[i].function, cls->staticMethodTable[i].function) << i;
        if (statics[i].name)
            EXPECT_STREQ(statics[i].name, stringStorage::CString(cls->staticMethodTable[i].name)) << i;
        else
            EXPECT_EQ(nullptr, cls->staticMethodTable[i].name) << i;
    }

    ASSERT_EQ(2, cls->propertyCount);  // the plug-in property has no entry
    EXPECT_STREQ("Left%i", stringStorage::CString(cls->propertyTable[0].linkName));
    EXPECT_STREQ("Caption%s", stringStorage::CString(cls->propertyTable[1].linkName));
    EXPECT_EQ(28, cls->propertyTable[1].parameter);
    EXPECT_EQ((void*)intGetter, cls->propertyTable[1].getter);
    EXPECT_EQ((void*)intSetter, cls->propertyTable[1].setter);
    // The size counts the inherited Left as well as Caption. Plugged has no place in the table and
    // is marked with -1, so Caption follows Left directly at index 1.
    EXPECT_EQ(2, sub->mPropertyTableSize);
    EXPECT_EQ(-1, sub->GetPropertyListHead()->mPropertyTableIndex);
    EXPECT_EQ(1, sub->GetPropertyListTail()->mPropertyTableIndex);
}

// Checks how implementations are matched with events: by name without regard to case, and against
// the events of the superclasses. Top's Open is entry 0; Mid's OPEN, Action and Later are entries
// 1 to 3.
TEST_F(Descriptions, EventImplementationsFillTheAncestorsEntriesOnly)
{
    ObjectDefinition* top = Make("Top");
    AddEvent(top, "Open");
    ObjectDefinition* mid = Make("Mid", top);
    AddEvent(mid, "OPEN");
    AddEvent(mid, "Action");
    ObjectDefinition* leaf = Make("Leaf", mid);  // declares no events
    // Matches two inherited events, Open and OPEN, and so has to fill entries 0 and 1 both.
    ObjectHookInstance* open = Implement(leaf, "open", Fn(7));
    ObjectHookInstance* none = Implement(leaf, "Missing", Fn(8));
    AddEvent(mid, "Later");  // declared after nothing: index 3
    ObjectDefinition* self = Make("Self", mid);
    AddEvent(self, "Own");
    Implement(self, "Own", Fn(9));  // only ancestors are searched

    RuntimeClass* leafClass = LookupObjectDefinition(leaf);
    RuntimeClass* midClass = LookupObjectDefinition(mid);
    ASSERT_EQ(midClass->eventCount, leafClass->eventCount);
    ASSERT_EQ(4, leafClass->eventCount);
    EXPECT_EQ(Fn(7), leafClass->eventTable[0].function);
    EXPECT_EQ(Fn(7), leafClass->eventTable[1].function);
    EXPECT_EQ(nullptr, leafClass->eventTable[2].function);
    EXPECT_EQ(nullptr, leafClass->eventTable[3].function);
    // An index of 0 does not by itself mean a match: `open` has it from Top's event, while `none`,
    // which matched nothing, has it too.
    EXPECT_EQ(0, open->eventIndex);  // the more distant ancestor's
    EXPECT_EQ(0, none->eventIndex);
    // Leaf works on its own copy of the table. If it shared Mid's, the implementations would show
    // up in the superclass as well.
    for (int i = 0; i < midClass->eventCount; ++i) EXPECT_EQ(nullptr, midClass->eventTable[i].function) << i;

    RuntimeClass* selfClass = LookupObjectDefinition(self);
    // Four inherited entries and Own at index 4, which stays empty although Self implements that
    // name.
    ASSERT_EQ(5, selfClass->eventCount);
    EXPECT_EQ(nullptr, selfClass->eventTable[4].function);
}

// Conversion looks for a class of the same name before it builds one, so a description and a class
// that was made elsewhere end up as one class.
TEST_F(Descriptions, ADescriptionNamedLikeAnExistingClassUsesThatClass)
{
    ObjectDefinition* d = Make("Compiled");
    RuntimeClass* compiled = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    string lower = d->className;  // the same name in other letter case
    for (long i = 0; i < lower.Length(); ++i) *lower.MutableChar(i) = (char)tolower(lower.CString()[i]);
    compiled->name = lower.ExtractStringStorage();
    RuntimeClass* other = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    // A class may have no name at all; the search by name has to pass over it without reading the
    // null pointer.
    other->name = nullptr;
    EXPECT_EQ(compiled, LookupObjectDefinition(d));
}

// Circle implements Drawable with one inherited method and one of its own, both spelled in another
// letter case than in the interface. The interface's table follows the order of the interface's
// methods, not that of the class.
TEST_F(Descriptions, InterfacesAreImplementedByMethodsOfTheClassOrItsAncestors)
{
    ObjectDefinition* iface = Make("Drawable");
    iface->isInterface = 1;
    AddMethod(iface, "Draw", nullptr);
    AddMethod(iface, "Size", nullptr);
    ObjectDefinition* base = Make("Shape");
    AddMethod(base, "draw", Fn(1));
    ObjectDefinition* sub = Make("Circle", base);
    AddMethod(sub, "SIZE", Fn(2), nullptr, &integerType);
    sub->addInterface(iface);

    RuntimeClass* cls = LookupObjectDefinition(sub);
    ASSERT_EQ(1, cls->interfaceCount);
    const RuntimeInterfaceEntry& entry = cls->interfaces()[0];
    EXPECT_EQ(LookupObjectDefinition(iface), entry.interfaceClass);
    EXPECT_EQ(1, entry.interfaceClass->isAnInterface);
    ASSERT_EQ(2, entry.methodCount);
    EXPECT_EQ(Fn(1), entry.methodTable[0].function);
    // The entry carries the implementing method's spelling and the class that declares it, here
    // Shape and not Circle.
    EXPECT_EQ("draw%%o<" + Named("Shape") + ">", stringStorage::CString(entry.methodTable[0].name));
    EXPECT_EQ(Fn(2), entry.methodTable[1].function);
    EXPECT_EQ("SIZE%i%o<" + Named("Circle") + ">", stringStorage::CString(entry.methodTable[1].name));
    // Two methods need a length of 3, because method slots are numbered from 1 and index 0 is not
    // used for a method.
    EXPECT_EQ(3, sub->interfaces->tableLength);
    // Looking the class up has also built the description's own table, which is therefore up to
    // date for the current generation.
    EXPECT_EQ(gVTableGeneration, sub->vtableGeneration);

    RuntimeObject* object = RuntimeNewObject(cls);
    // The lookup on an object returns the class's table itself, not a copy.
    EXPECT_EQ(entry.methodTable, RuntimeLookupInterfaceVtable(object, entry.interfaceClass));
    RuntimeUnlockObject(object);
}

// A missing implementation is reported once and leaves one slot empty, while the class stays
// usable. Absent stands between two methods that exist, and a second interface follows, to show
// that filling goes on after the gap.
TEST_F(Descriptions, MissingInterfaceMethodIsReported)
{
    ObjectDefinition* iface = Make("Iface");
    iface->isInterface = 1;
    AddMethod(iface, "Present", nullptr);
    AddMethod(iface, "Absent", nullptr);
    AddMethod(iface, "Later", nullptr);
    ObjectDefinition* other = Make("Other");
    other->isInterface = 1;
    AddMethod(other, "Second", nullptr);
    ObjectDefinition* d = Make("Lacking");
    // Without the test's prefix: a "." in the link name would hide the
    // method's name from interfaceMethodProc. Still a name of this run's.
    const std::string lacking = "LackingOneInterfaceMethod" + std::to_string(sRuns);
    d->className = string(lacking.c_str());
    AddMethod(d, "Present", Fn(1));
    AddMethod(d, "Later", Fn(2));
    AddMethod(d, "Second", Fn(3));
    d->addInterface(other);
    d->addInterface(iface);  // listed first
    AlertRecorder alerts;
    // False tells the caller that an implementation was missing. The next call for the same
    // generation returns true without searching again, so true does not mean that the table is
    // complete.
    EXPECT_FALSE(d->RebuildVTable());
    ASSERT_EQ(1u, alerts.count());
    EXPECT_EQ(2, alerts.alerts()[0].number);
    EXPECT_EQ("../Common/Object Model/ObjectDefinition", alerts.alerts()[0].file);
    EXPECT_EQ(3163, alerts.alerts()[0].line);
    EXPECT_TRUE(d->RebuildVTable());  // this generation is done

    // Only the missing method's slot is empty; the rest of its interface and
    // the interface listed after it are filled.
    RuntimeClass* cls = LookupObjectDefinition(d);
    ASSERT_EQ(2, cls->interfaceCount);
    const RuntimeInterfaceEntry& entry = cls->interfaces()[0];
    ASSERT_EQ(3, entry.methodCount);
    EXPECT_EQ(Fn(1), entry.methodTable[0].function);
    EXPECT_EQ(nullptr, entry.methodTable[1].function);
    const stringStorage* emptyName = entry.methodTable[1].name;
    // Both a null name and an empty one are accepted for the unfilled slot.
    EXPECT_TRUE(!emptyName || !*stringStorage::CString(emptyName));
    EXPECT_EQ(Fn(2), entry.methodTable[2].function);
    EXPECT_EQ("Later%%o<" + lacking + ">", stringStorage::CString(entry.methodTable[2].name));
    RuntimeObject* object = RuntimeNewObject(cls);
    RuntimeClass* otherClass = LookupObjectDefinition(other);
    const RuntimeTableEntry* second = RuntimeLookupInterfaceVtable(object, otherClass);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(Fn(3), second[0].function);
    // The search by name ignores case, so "present" finds Present. Asking for the missing method
    // gives null and raises no further alert, as the last count confirms.
    EXPECT_EQ(Fn(1), interfaceMethodProc(object, iface, string("present")));
    EXPECT_EQ(Fn(2), interfaceMethodProc(object, iface, string("Later")));
    EXPECT_EQ(nullptr, interfaceMethodProc(object, iface, string("Absent")));
    RuntimeUnlockObject(object);
    EXPECT_EQ(1u, alerts.count());
}

// Rebuilding advances the generation and gives interface methods their slots, which the tables of
// the implementing descriptions then use as indexes.
TEST_F(DescriptionsDeathTest, RebuildAllVTablesNumbersInterfaceMethods)
{
    RunInFreshProcess([this] {
        ObjectDefinition* iface = Make("Numbered");
        iface->isInterface = 1;
        ObjectMethod* a = AddMethod(iface, "A", nullptr);
        ObjectMethod* b = AddMethod(iface, "B", nullptr);
        ObjectDefinition* d = Make("Impl");
        ObjectMethod* m = AddMethod(d, "A", Fn(1));
        // Leaves a stale virtual flag and slot 9 on a method of an ordinary class. The rebuild has
        // to clear both, or calls to it would be taken for calls through an interface.
        m->userFlags = systemPropertyVirtual;
        m->record.implementations[0].interfaceSlot() = 9;
        AddMethod(d, "B", Fn(2));
        d->addInterface(iface);
        // Kept for comparison, since the counter belongs to the process and its value here depends
        // on what ran before.
        const int32_t generation = gVTableGeneration;
        // Descriptions of other tests in this process may lack implementations.
        AlertRecorder alerts;
        RebuildAllVTables();
        EXPECT_EQ(generation + 1, gVTableGeneration);
        // Slots follow the order of declaration and start at 1, which leaves 0 to mean that a
        // method has no interface slot.
        EXPECT_EQ(1, a->record.implementations[0].interfaceSlot());
        EXPECT_EQ(2, b->record.implementations[0].interfaceSlot());
        EXPECT_TRUE(b->userFlags & systemPropertyVirtual);
        EXPECT_EQ(0, m->userFlags & systemPropertyVirtual);
        EXPECT_EQ(0, m->record.implementations[0].interfaceSlot());
        EXPECT_EQ(gVTableGeneration, d->vtableGeneration);
        // B has slot 2, and its implementation is found at that same index.
        EXPECT_EQ(Fn(2), d->interfaces->methodTable[2]);
    });
}

// Construct hooks run from the superclass down, so a subclass hook can rely on fields that its
// superclass has set.
TEST_F(Descriptions, CreateInstanceRunsTheConstructHooksAndCountsOneReference)
{
    static int constructed;
    // A static keeps its value when the test is repeated in one process, so it is reset here.
    constructed = 0;
    ObjectDefinition* base = Make("Made");
    // The hook below writes a four-byte integer at offset 24, which ends exactly at 28. The
    // subclass adds one more at 28 and needs 32.
    base->objectSize = 28;
    base->constructor = [](RuntimeObject* o) {
        ++constructed;
        intSetter(o, 24, 5);
    };
    ObjectDefinition* sub = Make("MadeSub", base);
    sub->objectSize = 32;
    sub->constructor = [](RuntimeObject* o) {
        constructed *= 10;
        intSetter(o, 28, intGetter(o, 24) + 1);
    };
    RuntimeObject* o = CreateInstance(sub);
    ASSERT_NE(nullptr, o);
    // Superclass first gives 0 + 1 = 1, then 1 * 10 = 10. The opposite order would give 0 * 10 + 1
    // = 1.
    EXPECT_EQ(10, constructed);
    // The subclass hook read the 5 at offset 24 and stored 5 + 1 at offset 28.
    EXPECT_EQ(6, intGetter(o, 28));
    EXPECT_EQ(1, o->refCount);
    EXPECT_EQ(LookupObjectDefinition(sub), o->objectClass);
    RuntimeUnlockObject(o);
}

TEST_F(Descriptions, NullDescriptionsAreReported)
{
    AlertRecorder alerts;
    EXPECT_EQ(nullptr, LookupObjectDefinition(nullptr));
    EXPECT_TRUE(alerts.firedOnce(kConverterFile, 358, "defn"));
    alerts.clear();
    EXPECT_EQ(nullptr, CreateInstance(nullptr));
    // CreateInstance reports the null itself and then goes on to the lookup, which reports it
    // again. The order of these first two is fixed; further alerts are tolerated.
    ASSERT_GE(alerts.count(), 2u);
    EXPECT_EQ(57, alerts.alerts()[0].line);
    EXPECT_EQ(358, alerts.alerts()[1].line);
}

// The handler is found through the object's own table pointer, at the index that conversion gave
// the event. The object normally points at its class's table.
TEST_F(Descriptions, FindObjectCodeReadsTheObjectsEventTable)
{
    ObjectDefinition* base = Make("Fired");
    ObjectHook* open = AddEvent(base, "Open");
    ObjectHook* close = AddEvent(base, "Close");
    ObjectDefinition* sub = Make("FiredSub", base);
    Implement(sub, "Close", Fn(3));
    RuntimeObject* o = CreateInstance(sub);
    // Open is declared but has no implementation, so its entry exists and is null.
    EXPECT_EQ(nullptr, FindObjectCode(o, open));
    EXPECT_EQ(Fn(3), FindObjectCode(o, close));
    EXPECT_EQ(nullptr, FindObjectCode(nullptr, close));

    // An object with a table of its own answers from that table.
    RuntimeTableEntry* own = RuntimeNewVtable(2);
    // The reverse of the class's table: Open is filled and Close empty, so an answer taken from
    // the class would fail both checks below.
    own[0] = {Fn(4), nullptr};
    own[1] = {nullptr, nullptr};
    o->eventTable = own;
    EXPECT_EQ(Fn(4), FindObjectCode(o, open));
    EXPECT_EQ(nullptr, FindObjectCode(o, close));
    RuntimeUnlockObject(o);

    // A class without events: the table is not read.
    ObjectDefinition* quiet = Make("Quiet");
    RuntimeObject* q = CreateInstance(quiet);
    q->eventTable = reinterpret_cast<RuntimeTableEntry*>(0x10);  // would fault if read
    EXPECT_EQ(nullptr, FindObjectCode(q, open));
    // Puts the class's table back before the object is released, so that the release cannot meet
    // the invalid pointer.
    q->eventTable = q->objectClass->eventTable;
    RuntimeUnlockObject(q);
}

// What the event lookups take: a record whose second word is a class
// description.
struct Record {
    // The lookups are given the address of the whole record; this word only puts the description
    // in second place.
    void* first;
    ObjectDefinition* definition;
};

// The search favours the implementation closest to the class that declares the event, so Mid's
// wins over Leaf's. RuntimeFindHookCode, tested next, goes the other way and starts at the
// object's own class.
TEST_F(Descriptions, FindObjectCodeInstancePrefersImplementationsNearTheDeclaringClass)
{
    ObjectDefinition* top = Make("T");
    ObjectHook* open = AddEvent(top, "Open");
    ObjectDefinition* mid = Make("M", top);
    ObjectHookInstance* midOpen = Implement(mid, "Open", Fn(1));
    ObjectDefinition* leaf = Make("L", mid);
    Implement(leaf, "open", Fn(2));
    ObjectDefinition* shadow = Make("S", mid);
    AddEvent(shadow, "Open");  // declares its own event of that name
    ObjectDefinition* below = Make("B", shadow);
    Implement(below, "Open", Fn(3));

    Record leafRecord = {nullptr, leaf}, belowRecord = {nullptr, below}, topRecord = {nullptr, top};
    EXPECT_EQ(midOpen, FindObjectCodeInstance(&leafRecord, open));
    // Shadow declares another Open in between, and Below implements that name; neither changes the
    // answer for Top's event.
    EXPECT_EQ(midOpen, FindObjectCodeInstance(&belowRecord, open));
    EXPECT_EQ(nullptr, FindObjectCodeInstance(&topRecord, open));
    ObjectHook unrelated;
    // Equal names are not enough: this event is in no class of the hierarchy, so nothing
    // implements it.
    unrelated.name = string("Open");
    EXPECT_EQ(nullptr, FindObjectCodeInstance(&leafRecord, &unrelated));
    EXPECT_EQ(nullptr, FindObjectCodeInstance(nullptr, open));
    AlertRecorder alerts;
    EXPECT_EQ(nullptr, FindObjectCodeInstance(&leafRecord, nullptr));
    EXPECT_TRUE(alerts.firedOnce("../Common/objects", 3453, "hook"));
}

// This lookup knows the event by name only and climbs from the record's class to its superclasses.
// It returns the function itself, not the implementation record.
TEST_F(Descriptions, RuntimeFindHookCodeTakesTheNearestImplementationOfTheName)
{
    ObjectDefinition* top = Make("T");
    AddEvent(top, "Open");
    AddEvent(top, "Close");
    ObjectDefinition* mid = Make("M", top);
    Implement(mid, "Open", Fn(1));
    Implement(mid, "Close", Fn(4));
    ObjectDefinition* leaf = Make("L", mid);
    Implement(leaf, "open", Fn(2));

    Record leafRecord = {nullptr, leaf}, midRecord = {nullptr, mid}, topRecord = {nullptr, top};
    struct Case {
        const Record* record;
        const char* key;
        void* code;
    } cases[] = {
        {&leafRecord, "Open", Fn(2)},    // the class's own implementation first
        {&leafRecord, "CLOSE", Fn(4)},   // then its superclass's, the name without regard to case
        {&midRecord, "Open", Fn(1)},
        {&topRecord, "Open", nullptr},   // declared, not implemented
        {&leafRecord, "Paint", nullptr}, // no such event
        {&leafRecord, "", nullptr},
        {nullptr, "Open", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, RuntimeFindHookCode(c.record, string(c.key).GetStringStorage())) << c.key;
    // A null name gives null, just as the empty name in the table does.
    EXPECT_EQ(nullptr, RuntimeFindHookCode(&leafRecord, nullptr));

    // A framework class: every control class implements CreatePane.
    Record canvasRecord = {nullptr, CanvasClass()};
    EXPECT_EQ((void*)&CanvasCreatePane, RuntimeFindHookCode(&canvasRecord, string("CreatePane").GetStringStorage()));
}

// A new description goes to the front of the list, so the two made here come before those left by
// earlier tests.
TEST_F(Descriptions, IterateClassesVisitsNewestFirstUntilFalse)
{
    ObjectDefinition* older = Make("Older");
    ObjectDefinition* newer = Make("Newer");
    std::vector<ObjectDefinition*> seen;
    auto collect = [](ObjectDefinition* d, void* refcon) {
        auto* list = static_cast<std::vector<ObjectDefinition*>*>(refcon);
        list->push_back(d);
        // Returns false at the second description, which ends the walk; IterateClasses then
        // returns false as well.
        return list->size() < 2;
    };
    EXPECT_FALSE(IterateClasses(collect, &seen));
    EXPECT_EQ((std::vector<ObjectDefinition*>{newer, older}), seen);
}

// ---------------------------------------------------------------------------
// ObjectCursor

int gNextCalls;
// How many objects the event still has to give. It is 3 at the start of each cursor test, so calls
// one to three return an object and the fourth returns nil.
int gSupply;
RuntimeClass* gItemClass;

// Stands in for a NextObject handler. The new object carries one reference, which passes to the
// cursor and is the one the cursor drops when it is destroyed.
RuntimeObject* SupplyNext(RuntimeObject*)
{
    ++gNextCalls;
    return gSupply-- > 0 ? RuntimeNewObject(gItemClass) : nullptr;
}

// Gives each test a fresh cursor class with its own handler and one cursor of it. The counters and
// gItemClass are globals because the handler receives nothing but the object.
class ObjectCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNextCalls = 0;
        gSupply = 3;
        gItemClass = LookupObjectDefinition(ObjectClass());
        RuntimeClass* cursorClass = LookupObjectDefinition(ObjectCursorClass());
        // A subclass as compiled code makes it: the NextObject handler in
        // its event table.
        subclass = RuntimeNewClass(cursorClass, cursorClass->methodCount, cursorClass->interfaceCount,
                                   cursorClass->eventCount, cursorClass->staticMethodCount,
                                   cursorClass->propertyCount);
        // RuntimeNewClass was given only table sizes, so the instance size has to be copied;
        // without it the objects would have no room for the cursor's fields.
        subclass->instanceSize = cursorClass->instanceSize;
        // Entry 0 is NextObject, as the test of the description confirms. The handler is set
        // before the cursor is created.
        subclass->eventTable[0].function = (void*)SupplyNext;
        cursor = RuntimeNewObject(subclass);
    }
    // A test may release the cursor itself if it then sets the member to null; the release of null
    // here does nothing.
    void TearDown() override { RuntimeUnlockObject(cursor); }
    RuntimeClass* subclass;
    RuntimeObject* cursor;
};

TEST_F(ObjectCursorTest, DescriptionAndLinkNames)
{
    ObjectDefinition* d = ObjectCursorClass();
    // The description is made once, and later calls return the same one.
    EXPECT_EQ(d, ObjectCursorClass());
    RuntimeClass* cls = LookupObjectDefinition(d);
    EXPECT_STREQ("ObjectCursor", stringStorage::CString(cls->name));
    ASSERT_EQ(5, cls->eventCount);
    EXPECT_STREQ("NextObject", stringStorage::CString(cls->eventTable[0].name));
    ASSERT_EQ(2, cls->staticMethodCount);
    EXPECT_STREQ("NextObject%o<Object>%o<ObjectCursor>", stringStorage::CString(cls->staticMethodTable[0].name));
    // The letter after the object part stands for the parameter: GetItem takes an integer index.
    EXPECT_STREQ("GetItem%o<Object>%o<ObjectCursor>i", stringStorage::CString(cls->staticMethodTable[1].name));
    ASSERT_EQ(1, cls->propertyCount);
    EXPECT_STREQ("Count%i", stringStorage::CString(cls->propertyTable[0].linkName));
    EXPECT_EQ((void*)objectCursorCountGetter, cls->propertyTable[0].getter);
    // No setter: Count is read-only.
    EXPECT_EQ(nullptr, cls->propertyTable[0].setter);
}

// Follows the handler's call count to show when the cursor fetches and what it keeps. Objects
// already fetched are answered from the cursor's own store.
TEST_F(ObjectCursorTest, GetItemFetchesOnlyAsFarAsNeededAndCountFetchesTheRest)
{
    // Positions start at 1, so 0 gives nil, and the count of 2 further down shows that it fetched
    // nothing.
    EXPECT_EQ(nullptr, objectCursorGetItem(cursor, 0));
    RuntimeObject* second = objectCursorGetItem(cursor, 2);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, gNextCalls);
    EXPECT_EQ(2, second->refCount);  // the cursor's and ours
    RuntimeObject* first = objectCursorGetItem(cursor, 1);
    // Item 1 was fetched on the way to item 2, so the handler is not called again.
    EXPECT_EQ(2, gNextCalls);
    // Counting needs the end of the supply: one call for the third object and one that returns
    // nil, 2 + 2 = 4 in all.
    EXPECT_EQ(3, objectCursorCountGetter(cursor, 0));
    EXPECT_EQ(4, gNextCalls);  // until the event gave nil
    EXPECT_EQ(3, objectCursorCountGetter(cursor, 0));
    // The cursor remembers that the supply has ended and does not ask again.
    EXPECT_EQ(4, gNextCalls);
    EXPECT_EQ(nullptr, objectCursorGetItem(cursor, 4));
    // NextObject draws on the same supply as GetItem: it does not start over with objects that
    // GetItem has already fetched.
    EXPECT_EQ(nullptr, objectCursorNextObject(cursor));

    const long live = CountAllocatedObjects();
    RuntimeUnlockObject(cursor);  // releases what it fetched
    cursor = nullptr;
    // The first and second items survive because this test still holds a reference to each.
    EXPECT_EQ(live - 2, CountAllocatedObjects());  // the cursor and the third item
    EXPECT_EQ(1, second->refCount);
    RuntimeUnlockObject(first);
    RuntimeUnlockObject(second);
}

TEST_F(ObjectCursorTest, NextObjectHandsOutEachObjectWithAReference)
{
    RuntimeObject* a = objectCursorNextObject(cursor);
    RuntimeObject* b = objectCursorNextObject(cursor);
    ASSERT_TRUE(a && b && a != b);
    // One reference is the cursor's, which keeps the object for GetItem, and one is the caller's
    // to release.
    EXPECT_EQ(2, a->refCount);
    RuntimeObject* again = objectCursorGetItem(cursor, 1);
    // GetItem finds what NextObject fetched, and at the same position.
    EXPECT_EQ(a, again);
    RuntimeUnlockObject(again);
    RuntimeUnlockObject(a);
    RuntimeUnlockObject(b);

    // Without a handler the cursor is exhausted at once.
    subclass->eventTable[0].function = nullptr;
    // Made after the handler was removed. The class belongs to this test alone, so later tests are
    // not affected.
    RuntimeObject* plain = RuntimeNewObject(subclass);
    EXPECT_EQ(nullptr, objectCursorNextObject(plain));
    EXPECT_EQ(0, objectCursorCountGetter(plain, 0));
    RuntimeUnlockObject(plain);
}

}  // namespace
