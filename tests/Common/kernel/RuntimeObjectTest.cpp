// Objects and run-time classes: class layout and inheritance of tables,
// creation, counting, the order of hooks and deferred freeing, casts.
#include "Common/kernel/RuntimeObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Universal/MemoryAllocator.h"
#include "support/AddressSpaceExhaustion.h"
#include "support/AlertRecorder.h"
#include "support/RaiseRecorder.h"

namespace {

// Path that the failed checks are expected to report; firedOnce compares it together with a line
// and a condition text.
const char kFile[] = "../Common/Object Model/RuntimeObjectFoundation";

// Instances of the test classes carry a one-letter tag after the header.
struct TaggedObject {
    // Must stay the first member: hooks and tests cast a RuntimeObject pointer to TaggedObject,
    // which works only when both start at the same address.
    RuntimeObject header;
    // Zero until MakeObject writes it, which is after the construct hooks have run.
    char tag;
    // References the object gives up in FinalizeDerived. Unused slots stay null from creation, and
    // unlocking null does nothing.
    RuntimeObject* releaseOnFinalize[2];
};

std::vector<std::string> gLog;

// Reads the tag behind the header, so any object that reaches a hook or the monitor needs an
// instance size of at least sizeof(TaggedObject).
void Log(const char* what, RuntimeObject* object)
{
    const char tag = reinterpret_cast<TaggedObject*>(object)->tag;
    gLog.push_back(std::string(what) + ":" + (tag ? tag : '?'));  // '?': not tagged yet
}

void ConstructBase(RuntimeObject* o) { Log("construct-base", o); }
void ConstructDerived(RuntimeObject* o) { Log("construct-derived", o); }
void DestroyBase(RuntimeObject* o) { Log("destroy-base", o); }
void DestroyDerived(RuntimeObject* o) { Log("destroy-derived", o); }
void FinalizeBase(RuntimeObject* o) { Log("finalize-base", o); }
// Logs before it unlocks, so whatever the unlocking sets off appears after "finalize-derived" in
// gLog. The unlocks happen while this object is still being freed, which is the case the
// deferred-free test needs.
void FinalizeDerived(RuntimeObject* o)
{
    Log("finalize-derived", o);
    TaggedObject* t = reinterpret_cast<TaggedObject*>(o);
    for (RuntimeObject* other : t->releaseOnFinalize) RuntimeUnlockObject(other);
}
// Installed as the destruction monitor. It still reads the tag, so the object's memory has to be
// valid when the monitor is called.
void Monitor(RuntimeObject* o) { Log("freed", o); }

RuntimeClass* MakeClass(RuntimeClass* super, int m, int i, int e, int s, int p)
{
    RuntimeClass* c = RuntimeNewClass(super, m, i, e, s, p);
    // The counts go in the order methods, interfaces, events, static methods, properties. A new
    // class has instance size 0, so the size is filled in before an instance is made.
    c->instanceSize = sizeof(TaggedObject);
    return c;
}

// The caller owns the one reference the new object starts with and must unlock it.
RuntimeObject* MakeObject(RuntimeClass* c, char tag)
{
    RuntimeObject* o = RuntimeNewObject(c);
    reinterpret_cast<TaggedObject*>(o)->tag = tag;
    return o;
}

class RuntimeObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        base = MakeClass(nullptr, 0, 0, 0, 0, 0);
        base->constructHook = ConstructBase;
        base->destroyHook = DestroyBase;
        base->finalizeHook = FinalizeBase;
        derived = MakeClass(base, 0, 0, 0, 0, 0);
        derived->constructHook = ConstructDerived;
        derived->destroyHook = DestroyDerived;
        derived->finalizeHook = FinalizeDerived;
        SetObjectDestructionMonitor(Monitor);
    }
    // The monitor is global. Left installed, it would read a tag beyond the end of the 24-byte
    // instances that other tests free.
    void TearDown() override { SetObjectDestructionMonitor(nullptr); }

    RuntimeClass* base;
    RuntimeClass* derived;
};

TEST(RuntimeClass, TablesFollowTheHeaderInOrderAndStartWithTheSuperclassEntries)
{
    RuntimeClass* super = RuntimeNewClass(nullptr, 2, 1, 2, 1, 1);
    ASSERT_NE(nullptr, super);
    EXPECT_EQ(super, GetClassListHead());
    char* block = reinterpret_cast<char*>(super);
    // Offsets for a build with 4-byte pointers: 68 bytes of class header, then 12 for the single
    // interface entry (class, count, table). Two method entries of 8 bytes put the events 16
    // further on, two events put the static methods at 32, and one static method puts the
    // properties at 40.
    EXPECT_EQ(block + 68 + 12, reinterpret_cast<char*>(super->methodTable));
    EXPECT_EQ(block + 68 + 12 + 16, reinterpret_cast<char*>(super->eventTable));
    EXPECT_EQ(block + 68 + 12 + 32, reinterpret_cast<char*>(super->staticMethodTable));
    EXPECT_EQ(block + 68 + 12 + 40, reinterpret_cast<char*>(super->propertyTable));
    int word = 0;
    // Hands out distinct non-null values 1, 2, 3 and so on, which are compared but not called.
    // Methods get 1 and 2, the interface table 3, events 4 and 5, the static method 6, the
    // property 7 and 8, so an entry copied from the wrong table shows up.
    auto fn = [&]() { return reinterpret_cast<void*>(++word); };
    for (int i = 0; i < 2; ++i) super->methodTable[i].function = fn();
    super->interfaces()[0] = {super, 3, reinterpret_cast<RuntimeTableEntry*>(fn())};
    for (int i = 0; i < 2; ++i) super->eventTable[i].function = fn();
    super->staticMethodTable[0].function = fn();
    super->propertyTable[0] = {nullptr, 77, fn(), fn()};

    // Each table is one entry longer than in the superclass: the leading entries must be copies
    // and the extra last one must be null.
    RuntimeClass* sub = RuntimeNewClass(super, 3, 2, 3, 2, 2);
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(super, sub->superclass);
    EXPECT_EQ(sub, GetClassListHead());
    // The class list is linked from newest to oldest through previousClass.
    EXPECT_EQ(super, sub->previousClass);
    EXPECT_EQ(3, sub->methodCount);
    EXPECT_EQ(2, sub->interfaceCount);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(super->methodTable[i].function, sub->methodTable[i].function);
    EXPECT_EQ(nullptr, sub->methodTable[2].function);
    EXPECT_EQ(super, sub->interfaces()[0].interfaceClass);
    EXPECT_EQ(3, sub->interfaces()[0].methodCount);
    EXPECT_EQ(nullptr, sub->interfaces()[1].interfaceClass);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(super->eventTable[i].function, sub->eventTable[i].function);
    EXPECT_EQ(nullptr, sub->eventTable[2].function);
    EXPECT_EQ(super->staticMethodTable[0].function, sub->staticMethodTable[0].function);
    EXPECT_EQ(nullptr, sub->staticMethodTable[1].function);
    EXPECT_EQ(77, sub->propertyTable[0].parameter);
    EXPECT_EQ(super->propertyTable[0].setter, sub->propertyTable[0].setter);
    EXPECT_EQ(nullptr, sub->propertyTable[1].getter);
    EXPECT_EQ(0, sub->instanceSize);
    EXPECT_EQ(nullptr, sub->name);
}

TEST(RuntimeClass, SubclassTableSmallerThanItsSuperclassIsReportedAndTruncated)
{
    RuntimeClass* super = RuntimeNewClass(nullptr, 2, 2, 2, 2, 2);
    // Marks the event entries 1 and 2, so that the copy can be recognised in each case below.
    for (int i = 0; i < 2; ++i) super->eventTable[i].function = reinterpret_cast<void*>(i + 1);
    const struct {
        int counts[5];  // methods, interfaces, events, statics, properties
        // Line number the failed check must report; it is tied to the position of that check in
        // the source named by kFile.
        long line;
        const char* condition;
    } cases[] = {
        {{1, 2, 2, 2, 2}, 130, "out->methodCount >= base->methodCount"},
        {{2, 1, 2, 2, 2}, 132, "out->interfaceCount >= base->interfaceCount"},
        {{2, 2, 1, 2, 2}, 134, "out->eventCount >= base->eventCount"},
        {{2, 2, 2, 1, 2}, 136, "out->staticMethodCount >= base->staticMethodCount"},
        {{2, 2, 2, 2, 1}, 138, "out->propertyCount >= base->propertyCount"},
    };
    // Each case makes one count 1 where the superclass has 2, so just one check may fail. The
    // recorder is created inside the loop so that an alert from one case can't satisfy the next.
    for (const auto& c : cases) {
        AlertRecorder alerts;
        RuntimeClass* sub =
            RuntimeNewClass(super, c.counts[0], c.counts[1], c.counts[2], c.counts[3], c.counts[4]);
        ASSERT_NE(nullptr, sub);
        EXPECT_TRUE(alerts.firedOnce(kFile, c.line, c.condition)) << c.condition;
        // The class is still built and the entries that fit are copied: even with room for one
        // event, entry 0 holds 1.
        EXPECT_EQ(reinterpret_cast<void*>(1), sub->eventTable[0].function);
    }
}

TEST(RuntimeClass, ImpossibleSizesRaiseNilObjectException)
{
    RaiseRecorder raises;
    EXPECT_EQ(nullptr, RuntimeNewClass(nullptr, -1, 0, 0, 0, 0));
    // A count this large, at several bytes an entry, gives a table size that does not fit in 32
    // bits.
    EXPECT_EQ(nullptr, RuntimeNewClass(nullptr, 0, 0, 0, 0, 0x7FFFFFFF));
    EXPECT_EQ(nullptr, RuntimeNewVtable(-1));
    EXPECT_EQ(std::vector<std::string>(3, "NilObjectException"), raises.raised());
}

TEST_F(RuntimeObjectTest, NewObjectHasItsHeaderZeroedFieldsAndRunsConstructHooksRootFirst)
{
    // Made-up address, never followed. It proves that the object takes its table pointer from the
    // class as it stands at creation.
    derived->methodTable = reinterpret_cast<RuntimeTableEntry*>(0x1000);
    long before = CountAllocatedObjects();
    // Objects may already be alive, so the list and the count are compared with their state before
    // creation, not with empty and zero.
    RuntimeObject* older = GetActiveObjectListHead();
    RuntimeObject* o = RuntimeNewObject(derived);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(derived->methodTable, o->methodTable);
    EXPECT_EQ(derived, o->objectClass);
    EXPECT_EQ(derived->eventTable, o->eventTable);
    EXPECT_EQ(1, o->refCount);
    EXPECT_EQ(0, reinterpret_cast<TaggedObject*>(o)->tag);
    EXPECT_EQ(o, GetActiveObjectListHead());
    EXPECT_EQ(nullptr, o->newer);
    EXPECT_EQ(older, o->older);
    EXPECT_EQ(before + 1, CountAllocatedObjects());
    // The question marks show that the hooks run inside RuntimeNewObject, before a caller can set
    // the tag.
    EXPECT_EQ((std::vector<std::string>{"construct-base:?", "construct-derived:?"}), gLog);
    EXPECT_EQ(derived, RuntimeClassOf(o));
    EXPECT_EQ(nullptr, RuntimeClassOf(nullptr));

    // The last release now runs without a monitor, and must still take the object off the list and
    // out of the count.
    SetObjectDestructionMonitor(nullptr);
    RuntimeUnlockObject(o);
    EXPECT_EQ(older, GetActiveObjectListHead());
    EXPECT_EQ(before, CountAllocatedObjects());
}

TEST_F(RuntimeObjectTest, ObjectsThatCannotBeCreatedRaiseNilObjectException)
{
    RaiseRecorder raises;
    long before = CountAllocatedObjects();
    EXPECT_EQ(nullptr, RuntimeNewObject(nullptr));
    RuntimeClass* huge = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    // 64 MB, a size the allocator is meant to be unable to supply while the exhaustion object
    // below exists.
    huge->instanceSize = 64 << 20;
    RuntimeObject* o;
    {
        // Scoped to the one creation, so address space is available again before the checks
        // allocate strings and vectors.
        AddressSpaceExhaustion exhaustion;
        o = RuntimeNewObject(huge);
    }
    EXPECT_EQ(nullptr, o);
    EXPECT_EQ(std::vector<std::string>(2, "NilObjectException"), raises.raised());
    // A failed creation must leave no trace in the object count.
    EXPECT_EQ(before, CountAllocatedObjects());
}

TEST_F(RuntimeObjectTest, InstantiatingAnInterfaceIsReportedButTheObjectIsMade)
{
    RuntimeClass* iface = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    iface->isAnInterface = 1;
    iface->instanceSize = sizeof(TaggedObject);  // the monitor reads the tag
    AlertRecorder alerts;
    RuntimeObject* o = RuntimeNewObject(iface);
    EXPECT_TRUE(alerts.firedOnce(kFile, 214, "!parent->isAnInterface"));
    ASSERT_NE(nullptr, o);
    RuntimeUnlockObject(o);
}

TEST_F(RuntimeObjectTest, CountingRules)
{
    RuntimeObject* o = MakeObject(derived, 'o');
    gLog.clear();

    // With a count of 0, three locks and five unlocks change nothing and free nothing.
    o->refCount = 0;  // never counted
    for (int i = 0; i < 3; ++i) RuntimeLockObject(o);
    for (int i = 0; i < 5; ++i) RuntimeUnlockObject(o);
    EXPECT_EQ(0, o->refCount);

    // Unlocking leaves a negative count as it is too, where a plain decrement would give -4.
    o->refCount = -3;
    RuntimeUnlockObject(o);
    EXPECT_EQ(-3, o->refCount);

    o->refCount = 1;
    // Self-assignment with a single reference: the count must end at 1 and the object must not be
    // freed on the way.
    RuntimeLockUnlockObjects(o, o);
    EXPECT_EQ(1, o->refCount);
    RuntimeLockObject(o);
    EXPECT_EQ(2, o->refCount);
    RuntimeLockObject(nullptr);
    RuntimeUnlockObject(nullptr);
    // The log was cleared after creation, so an empty log proves that nothing above ran a destroy
    // or finalize hook.
    EXPECT_TRUE(gLog.empty());

    RuntimeObject* other = MakeObject(derived, 'x');
    // The first argument gains and the second loses: other goes from 1 to 2, o from 2 to 1.
    RuntimeLockUnlockObjects(other, o);  // assignment: other gains, o loses
    EXPECT_EQ(2, other->refCount);
    EXPECT_EQ(1, o->refCount);
    RuntimeLockUnlockObjects(nullptr, other);
    EXPECT_EQ(1, other->refCount);
    gLog.clear();
    RuntimeUnlockObject(o);
    RuntimeUnlockObject(other);
    // Five entries for each of the two objects: two destroy hooks, two finalize hooks and the
    // monitor.
    EXPECT_EQ(10u, gLog.size());
}

TEST_F(RuntimeObjectTest, LastReleaseRunsDestroyThenFinalizeHooksMostDerivedFirst)
{
    // Stays alive as the list neighbour, to show that the links are repaired when the newer object
    // goes.
    RuntimeObject* older = MakeObject(base, 'p');
    RuntimeObject* o = MakeObject(derived, 'a');
    gLog.clear();
    RuntimeUnlockObject(o);
    // The whole chain of destroy hooks runs before the first finalize hook, and the monitor comes
    // last.
    EXPECT_EQ((std::vector<std::string>{"destroy-derived:a", "destroy-base:a", "finalize-derived:a",
                                        "finalize-base:a", "freed:a"}),
              gLog);
    EXPECT_EQ(older, GetActiveObjectListHead());
    EXPECT_EQ(nullptr, older->newer);
    RuntimeUnlockObject(older);
}

TEST_F(RuntimeObjectTest, ObjectsReleasedDuringAFreeAreFreedAfterItLastQueuedFirst)
{
    RuntimeObject* b = MakeObject(base, 'b');
    RuntimeObject* c = MakeObject(base, 'c');
    RuntimeObject* a = MakeObject(derived, 'a');
    // Hands the only references to b and c over to a; the test must not unlock them itself.
    reinterpret_cast<TaggedObject*>(a)->releaseOnFinalize[0] = b;
    reinterpret_cast<TaggedObject*>(a)->releaseOnFinalize[1] = c;
    gLog.clear();
    RuntimeUnlockObject(a);
    // Unlocking b and then c inside a's finalize hook runs their destroy hooks at once but only
    // queues the rest. Then a finishes with "finalize-base" and "freed", and the queue is emptied
    // from its end: c first, then b.
    EXPECT_EQ((std::vector<std::string>{"destroy-derived:a", "destroy-base:a", "finalize-derived:a",
                                        "destroy-base:b", "destroy-base:c", "finalize-base:a", "freed:a",
                                        "finalize-base:c", "freed:c", "finalize-base:b", "freed:b"}),
              gLog);

    // The queue is empty again: a later release frees at once.
    RuntimeObject* d = MakeObject(base, 'd');
    gLog.clear();
    RuntimeUnlockObject(d);
    EXPECT_EQ((std::vector<std::string>{"destroy-base:d", "finalize-base:d", "freed:d"}), gLog);
}

TEST(RuntimeObject, AnEventTableOfTheObjectsOwnIsReleasedWithIt)
{
    RuntimeClass* plain = RuntimeNewClass(nullptr, 0, 0, 2, 0, 0);
    plain->instanceSize = 24;
    // Taken after the class is made, so the class and its tables are already in the total.
    const int32_t before = gTotalAllocLen;
    RuntimeObject* o = RuntimeNewObject(plain);
    EXPECT_EQ(plain->eventTable, o->eventTable);
    // The object now has a table that differs from its class's. Freeing the object must release
    // this one and leave the class's table alone, so the total returns exactly to the earlier
    // value and not below it.
    o->eventTable = RuntimeNewVtable(4);
    EXPECT_GT(gTotalAllocLen, before);
    RuntimeUnlockObject(o);
    EXPECT_EQ(before, gTotalAllocLen);
}

// ---------------------------------------------------------------------------
// Casts and interfaces

class CastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ifaceA = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        ifaceA->isAnInterface = 1;
        ifaceB = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        ifaceB->isAnInterface = 1;
        root = RuntimeNewClass(nullptr, 0, 1, 0, 0, 0);
        root->instanceSize = 24;
        root->interfaces()[0] = {ifaceA, 1, &tableRootA};
        // Slot 0 is the copy of root's entry for ifaceA and slot 1 is free for mid's own, so mid
        // holds two entries for the same interface.
        mid = RuntimeNewClass(root, 0, 2, 0, 0, 0);
        mid->interfaces()[1] = {ifaceA, 1, &tableMidA};  // implemented again
        other = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        other->instanceSize = 24;
        object = RuntimeNewObject(mid);
    }
    // Drops the fixture's one reference, so a test must give back every reference it gains on the
    // object.
    void TearDown() override { RuntimeUnlockObject(object); }

    // Only the addresses of these tables matter; they tell which entry a lookup chose.
    RuntimeTableEntry tableRootA{}, tableMidA{};
    RuntimeClass *ifaceA, *ifaceB, *root, *mid, *other;
    RuntimeObject* object;
};

TEST_F(CastTest, IsaFollowsSuperclassesAndInterfaceEntries)
{
    const struct {
        RuntimeObject* obj;
        RuntimeClass* cls;
        int expected;
    } cases[] = {
        {object, mid, 1},   {object, root, 1}, {object, other, 0}, {object, ifaceA, 1},
        {object, ifaceB, 0}, {object, nullptr, 1}, {nullptr, root, 0}, {nullptr, nullptr, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(cases[i].expected, RuntimeObjectIsa(cases[i].obj, cases[i].cls)) << i;
}

TEST_F(CastTest, CheckCastLocksOnSuccessAndRaisesIllegalCastOtherwise)
{
    RaiseRecorder raises;
    EXPECT_EQ(object, RuntimeCheckCast(object, root));
    // A successful cast adds a reference for the caller, so the count goes from 1 to 2 and needs a
    // matching unlock.
    EXPECT_EQ(2, object->refCount);
    RuntimeUnlockObject(object);
    EXPECT_EQ(object, RuntimeCheckCast(object, ifaceA));
    RuntimeUnlockObject(object);

    // Casting null gives null without raising, unlike a cast to a class that doesn't fit.
    EXPECT_EQ(nullptr, RuntimeCheckCast(nullptr, root));
    EXPECT_TRUE(raises.raised().empty());

    EXPECT_EQ(nullptr, RuntimeCheckCast(object, other));
    EXPECT_EQ(nullptr, RuntimeCheckCast(object, ifaceB));
    EXPECT_EQ(std::vector<std::string>(2, "IllegalCastException"), raises.raised());
    // The failed casts have added no reference.
    EXPECT_EQ(1, object->refCount);

    // Without a class the object passes unchecked and without a reference.
    EXPECT_EQ(object, RuntimeCheckCast(object, nullptr));
    EXPECT_EQ(1, object->refCount);
}

TEST_F(CastTest, InterfaceLookupGivesTheMostDerivedTableOrRaises)
{
    RaiseRecorder raises;
    // Both entries of mid match ifaceA. The answer must be slot 1, mid's own, and not the
    // inherited tableRootA in slot 0.
    EXPECT_EQ(&tableMidA, RuntimeLookupInterfaceVtable(object, ifaceA));
    EXPECT_TRUE(raises.raised().empty());

    EXPECT_EQ(nullptr, RuntimeLookupInterfaceVtable(nullptr, ifaceA));
    EXPECT_EQ(nullptr, RuntimeLookupInterfaceVtable(object, nullptr));
    EXPECT_EQ(std::vector<std::string>(2, "NilObjectException"), raises.raised());
    // Cleared so that the next comparison sees just the two cast errors.
    raises.clear();
    EXPECT_EQ(nullptr, RuntimeLookupInterfaceVtable(object, ifaceB));
    EXPECT_EQ(nullptr, RuntimeLookupInterfaceVtable(object, root));  // not an interface
    EXPECT_EQ(std::vector<std::string>(2, "IllegalCastException"), raises.raised());
}

}  // namespace
