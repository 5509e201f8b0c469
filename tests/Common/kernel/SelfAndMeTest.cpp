// Event code written in a window for one of its controls: handlers
// installed on one object, and the exchange of Self and Me before such code
// runs.
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "support/AlertRecorder.h"
#include "support/TestPanes.h"

#include <gtest/gtest.h>

extern "C" {
void RuntimeInstallInstanceEventHandler(RuntimeObject* target, stringStorage* name, void* handler);
// Both variables are passed by address because the exchange rewrites both: Me takes over the
// object and the reference Self held, and Self gets the new object with a reference of its own.
void RuntimeExchangeSelfAndMe(RuntimeObject** selfVar, RuntimeObject** meVar);
void RuntimeExchangeSelfAndMeClass(RuntimeObject** selfVar, RuntimeObject** meVar, RuntimeClass* cls);
void RuntimeExchangeSelfAndMeObj(RuntimeObject** selfVar, RuntimeObject** meVar, RuntimeObject* object);
}

namespace {

void HandlerA(RuntimeObject*) {}
void HandlerB(RuntimeObject*) {}

// Installing a handler on one instance must leave the class's shared table unchanged, since other
// instances still use it.
TEST(InstanceEventHandlers, GoIntoTheObjectsOwnCopyOfTheEventTable)
{
    AlertRecorder alerts;
    RuntimeObject* first = CreateInstance(RectControlClass());
    RuntimeObject* second = CreateInstance(RectControlClass());
    RuntimeTableEntry* classTable = first->objectClass->eventTable;
    const int32_t close = ControlHooks[kControlClose].hook->eventIndex;

    // The odd capitals show that the event name is matched without regard to case.
    RuntimeInstallInstanceEventHandler(first, string("cLOSE").GetStringStorage(), (void*)HandlerA);
    EXPECT_NE(first->eventTable, classTable);
    EXPECT_EQ(FindObjectCode(first, ControlHooks[kControlClose].hook), (void*)HandlerA);
    EXPECT_EQ(classTable[close].function, nullptr) << "the class's table stays as it was";
    EXPECT_EQ(FindObjectCode(second, ControlHooks[kControlClose].hook), nullptr);
    EXPECT_EQ(second->eventTable, classTable);

    RuntimeInstallInstanceEventHandler(first, string("MouseExit").GetStringStorage(), (void*)HandlerB);
    EXPECT_EQ(FindObjectCode(first, ComponentHooks[kComponentMouseExit].hook), (void*)HandlerB);
    // An unknown event name is passed over silently: the alert count below covers all three
    // installs so far.
    RuntimeInstallInstanceEventHandler(first, string("NoSuchEvent").GetStringStorage(), (void*)HandlerB);
    EXPECT_EQ(alerts.count(), 0u);

    // Close already holds HandlerA in this object's table, so the install raises an alert, yet the
    // new handler still takes the entry.
    RuntimeInstallInstanceEventHandler(first, string("Close").GetStringStorage(), (void*)HandlerB);
    EXPECT_TRUE(alerts.firedOnce("../Common/runctl", 1710, "NULL == target->eventTable[ctr].vector"));
    EXPECT_EQ(FindObjectCode(first, ControlHooks[kControlClose].hook), (void*)HandlerB) << "replaced";

    alerts.clear();
    RuntimeInstallInstanceEventHandler(nullptr, string("Close").GetStringStorage(), (void*)HandlerA);
    EXPECT_TRUE(alerts.firedOnce("../Common/runctl", 1684, "target"));
    RuntimeUnlockObject(first);  // frees its own table with it
    RuntimeUnlockObject(second);
}

// A window with a group holding a button.
class SelfAndMe : public ::testing::Test {
protected:
    // Members are built in the order they are declared, whatever the order listed here: window has
    // to come before groupPane, which needs window.root, and groupPane before buttonPane, which is
    // created under it.
    SelfAndMe() : groupPane(new TestPane(window.root, "Group")), buttonPane(new TestPane(groupPane, "Button"))
    {
        // The group is of a subclass of its own, as compiled code makes
        // for a control with event code.
        RuntimeClass* base = LookupObjectDefinition(RectControlClass());
        // The subclass takes its counts from the base and adds nothing; what matters is that it is
        // a distinct class, which the class form can search for.
        groupClass = RuntimeNewClass(base, base->methodCount, base->interfaceCount, base->eventCount,
                                     base->staticMethodCount, base->propertyCount);
        // RuntimeNewClass is not given the instance size, so it is copied here; instances need
        // room for the base's fields.
        groupClass->instanceSize = base->instanceSize;
        group = window.Add("Group", kNotInControlArray, groupPane, {0, 0, 0, 0}, groupClass);
        button = window.Add("Button", kNotInControlArray, buttonPane);
    }

    AlertRecorder alerts;
    RuntimeClass* groupClass;
    TestWindow window;
    TestPane *groupPane, *buttonPane;
    RuntimeControl *group, *button;
};

TEST_F(SelfAndMe, AControlsEventCodeRunsWithItsWindowAsSelf)
{
    RuntimeObject* self = &button->header;
    RuntimeObject* me = nullptr;
    RuntimeLockObject(self);  // the variable's reference
    // Read before the exchange, which adds one reference to the window for Self, while the
    // button's reference passes to Me; the two unlocks below give back one each.
    const int32_t windowRefs = window.view->refCount;
    RuntimeExchangeSelfAndMe(&self, &me);
    EXPECT_EQ(me, &button->header);
    EXPECT_EQ(self, window.view);
    EXPECT_EQ(window.view->refCount, windowRefs + 1);
    RuntimeUnlockObject(self);
    RuntimeUnlockObject(me);

    RuntimeExchangeSelfAndMe(nullptr, &me);
    EXPECT_TRUE(alerts.firedOnce("../Common/runctl", 1582, "selfVar"));
}

// Kept at file scope because PaneChildWindow goes into a table as a plain function pointer and can
// capture nothing.
RuntimeObject* sPaneChildWindow;

RuntimeObject* PaneChildWindow(RuntimeObject*)
{
    // The result carries a reference for the caller; the test gives it back through Self after the
    // exchange.
    RuntimeLockObject(sPaneChildWindow);
    return sPaneChildWindow;
}

TEST_F(SelfAndMe, AWindowObjectThatIsNoControlGivesItsWindowThroughItsInterface)
{
    // A class implementing _PaneChild the way compiled code lays it out:
    // Window is the second entry of its interface table.
    RuntimeClass* cls = RuntimeNewClass(nullptr, 0, 1, 0, 0, 0);
    cls->instanceSize = sizeof(RuntimeObject);
    RuntimeTableEntry* table = RuntimeNewVtable(4);
    for (int i = 0; i < 4; ++i) table[i] = {nullptr, nullptr};
    table[1].function = (void*)PaneChildWindow;
    cls->interfaces()[0] = {LookupObjectDefinition(PaneChildInterface()), 4, table};
    RuntimeObject* child = RuntimeNewObject(cls);
    sPaneChildWindow = window.view;

    // No extra lock: Self takes over the reference from creation, which the exchange moves to Me
    // and the test's last line releases through child.
    RuntimeObject* self = child;
    RuntimeObject* me = nullptr;
    RuntimeExchangeSelfAndMe(&self, &me);
    EXPECT_EQ(me, child);
    EXPECT_EQ(self, window.view);
    EXPECT_EQ(alerts.count(), 0u);
    RuntimeUnlockObject(self);

    // Neither a control nor a _PaneChild: Self stays, and both variables
    // hold a reference of their own.
    RuntimeClass* plainClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    RuntimeObject* plain = RuntimeNewObject(plainClass);
    self = plain;
    RuntimeExchangeSelfAndMe(&self, &me);
    EXPECT_TRUE(alerts.firedOnce("../Common/runctl", 1598, "0", "Non-control object has a window event implementation"));
    EXPECT_EQ(self, plain);
    EXPECT_EQ(me, plain);
    // One reference from creation, now Me's, plus one taken for Self, hence the two unlocks.
    EXPECT_EQ(plain->refCount, 2);
    RuntimeUnlockObject(plain);
    RuntimeUnlockObject(plain);
    RuntimeUnlockObject(child);
}

TEST_F(SelfAndMe, TheClassFormWalksUpTheParentsToAnInstanceOfTheClass)
{
    RuntimeObject* self = &button->header;
    RuntimeLockObject(self);
    RuntimeObject* me = nullptr;
    const int32_t groupRefs = group->header.refCount;
    // The button is no instance of groupClass, so the walk passes it and stops at its parent, the
    // group.
    RuntimeExchangeSelfAndMeClass(&self, &me, groupClass);
    EXPECT_EQ(me, &button->header);
    EXPECT_EQ(self, &group->header);
    EXPECT_EQ(group->header.refCount, groupRefs + 1);
    RuntimeUnlockObject(self);

    // No enclosing control of that class: reported, Self is nil.
    RuntimeClass* nowhere = LookupObjectDefinition(ObjectClass());
    // Self's reference to the group is already released, so Me's reference to the button moves
    // back without a lock.
    self = me;
    RuntimeExchangeSelfAndMeClass(&self, &me, nowhere);
    EXPECT_TRUE(alerts.firedOnce("../Common/runctl", 1636, "0", "couldn't find Object in container chain"));
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(me, &button->header);
    EXPECT_EQ(group->header.refCount, groupRefs) << "the walk gave back what it took";
    RuntimeUnlockObject(me);
}

TEST_F(SelfAndMe, TheObjectFormSetsSelfToTheObjectGiven)
{
    RuntimeObject* self = &button->header;
    RuntimeLockObject(self);
    RuntimeObject* me = nullptr;
    // Nil is accepted as the object: Self becomes nil without an alert, and Me still receives the
    // button.
    RuntimeExchangeSelfAndMeObj(&self, &me, nullptr);
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(me, &button->header);
    self = me;
    RuntimeExchangeSelfAndMeObj(&self, &me, &group->header);
    EXPECT_EQ(self, &group->header);
    RuntimeUnlockObject(self);
    RuntimeUnlockObject(me);
    EXPECT_EQ(alerts.count(), 0u);
}

}  // namespace
