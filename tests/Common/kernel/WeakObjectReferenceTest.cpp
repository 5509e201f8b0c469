// Weak references: watched slots empty themselves when their object's last
// reference goes, and only theirs.
#include "Common/kernel/WeakObjectReference.h"

#include <gtest/gtest.h>

namespace {

RuntimeClass* PlainClass()
{
    static RuntimeClass* cls = [] {
        RuntimeClass* c = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        c->instanceSize = sizeof(RuntimeObject);
        return c;
    }();
    return cls;
}

TEST(WeakObjectReference, SlotsEmptyWhenTheirObjectGoes)
{
    RuntimeObject* a = RuntimeNewObject(PlainClass());
    RuntimeObject* b = RuntimeNewObject(PlainClass());
    RuntimeObject* slots[4] = {};
    SetWeakObjectReference(&slots[0], a);
    SetWeakObjectReference(&slots[1], a);
    SetWeakObjectReference(&slots[2], b);
    SetWeakObjectReference(&slots[3], a);
    SetWeakObjectReference(&slots[3], b);  // moved: no longer watches a
    EXPECT_EQ(1, a->refCount) << "no reference is taken";

    RuntimeLockObject(a);
    RuntimeUnlockObject(a);
    EXPECT_EQ(a, slots[0]) << "only the last release counts";
    RuntimeUnlockObject(a);
    EXPECT_EQ(nullptr, slots[0]);
    EXPECT_EQ(nullptr, slots[1]);
    EXPECT_EQ(b, slots[2]);
    EXPECT_EQ(b, slots[3]);

    // An emptied slot is no longer watched: the object going leaves it be.
    SetWeakObjectReference(&slots[2], nullptr);
    slots[2] = reinterpret_cast<RuntimeObject*>(&slots);  // reused for something else
    RuntimeUnlockObject(b);
    EXPECT_EQ(reinterpret_cast<RuntimeObject*>(&slots), slots[2]);
    EXPECT_EQ(nullptr, slots[3]);
}

}  // namespace
