// The Collection as compiled code uses it: 1-based positions, keys matched
// without regard to case (and across encodings) by the first match, the
// exceptions of positions outside the items, and the references it holds.
#include "Common/builtins/Collection.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

#include "support/HeldObject.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the collection's entry points with boxed integers and reads them back by position or key.
// AddInt puts values in, IntOf unboxes one result and Values lists the whole collection in order.
// Reads hand the caller a reference that must be unlocked, while HeldObject gives up its own at
// the end of its scope. RaiseRecorder gathers the names of raised exceptions, so a test carries on
// after a call that raises.
RuntimeObject* NewCollection()
{
    return CreateInstance(CollectionClass());
}

// The local holder drops its reference on return, so the item lives on by the reference the
// collection took for itself.
void AddInt(RuntimeObject* c, int32_t value, const string& key)
{
    HeldObject v(intToVariant(value));
    collectionAdd(c, v, key.GetStringStorage());
}

// Takes over the caller's reference: the value is read first, since unlocking may free the box. A
// null result becomes -1, so a missing item shows up in a comparison and does not crash the test.
int32_t IntOf(RuntimeObject* boxed)
{
    const int32_t value = boxed ? variantToInt(boxed) : -1;
    if (boxed) RuntimeUnlockObject(boxed);
    return value;
}

std::vector<int32_t> Values(RuntimeObject* c)
{
    std::vector<int32_t> values;
    // Positions run from 1 to the count inclusive; IntOf unlocks each item as it is read.
    for (int32_t p = 1; p <= collectionCount(c, 0); ++p) values.push_back(IntOf(collectionIdxItem(c, p)));
    return values;
}

TEST(CollectionTest, AnEmptyCollection)
{
    RaiseRecorder raises;
    HeldObject c(NewCollection());
    const string x("x");
    EXPECT_EQ(collectionCount(c, 0), 0);
    EXPECT_EQ(collectionIdxItem(c, 1), nullptr);
    EXPECT_EQ(collectionItem(c, x.GetStringStorage()), nullptr);
    collectionKeyRemove(c, x.GetStringStorage());
    collectionIdxRemove(c, 1);
    // One name comes from reading position 1 and one from removing it; the lookup and the removal
    // by key add none.
    EXPECT_EQ(raises.raised(), (std::vector<std::string>{"OutOfBoundsException", "OutOfBoundsException"}))
        << "positions raise; a missing key does not";
}

TEST(CollectionTest, PositionsCountFromOne)
{
    RaiseRecorder raises;
    HeldObject c(NewCollection());
    for (int32_t v : {10, 20, 30, 40}) AddInt(c, v, string());
    EXPECT_EQ(Values(c), (std::vector<int32_t>{10, 20, 30, 40}));
    EXPECT_TRUE(raises.raised().empty());
    // {position, raises}: 0 and Count + 1 lie outside.
    const struct {
        int32_t position;
        bool inside;
    } cases[] = {{0, false}, {1, true}, {4, true}, {5, false}, {-1, false}};
    for (const auto& k : cases) {
        // Cleared on each round so that the count below covers this one read.
        raises.clear();
        RuntimeObject* got = collectionIdxItem(c, k.position);
        EXPECT_EQ(got != nullptr, k.inside) << k.position;
        EXPECT_EQ(raises.count("OutOfBoundsException"), k.inside ? 0 : 1) << k.position;
        if (got) RuntimeUnlockObject(got);
    }
    raises.clear();
    collectionIdxRemove(c, 2);
    EXPECT_EQ(Values(c), (std::vector<int32_t>{10, 30, 40})) << "later items move down";
    // Three items are left, so position 3 is the last one, 40. After that two remain, and removing
    // position 4 raises the single exception expected below.
    collectionIdxRemove(c, 3);
    collectionIdxRemove(c, 4);
    EXPECT_EQ(Values(c), (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(raises.raised(), std::vector<std::string>{"OutOfBoundsException"});
}

TEST(CollectionTest, KeysMatchWithoutCaseFirstItemFirst)
{
    RaiseRecorder raises;
    HeldObject c(NewCollection());
    AddInt(c, 1, string("k"));
    AddInt(c, 2, string("K"));
    string wideName;
    // Stored as wide capitals and looked up below as a narrow lower-case name, so this key differs
    // in both case and encoding.
    wideName.ConstructFromWString(L"NAME", 4);
    AddInt(c, 3, wideName);
    EXPECT_EQ(collectionCount(c, 0), 3) << "Add never checks for a present key";
    EXPECT_EQ(IntOf(collectionItem(c, string("k").GetStringStorage())), 1);
    EXPECT_EQ(IntOf(collectionItem(c, string("name").GetStringStorage())), 3) << "across encodings";
    // K removes the item stored under k, because that one was added first; the item under K is
    // then what a lookup of k finds.
    collectionKeyRemove(c, string("K").GetStringStorage());
    EXPECT_EQ(Values(c), (std::vector<int32_t>{2, 3})) << "the first match goes";
    EXPECT_EQ(IntOf(collectionItem(c, string("k").GetStringStorage())), 2);
    EXPECT_EQ(collectionItem(c, string("kk").GetStringStorage()), nullptr);
    EXPECT_EQ(collectionItem(c, nullptr), nullptr) << "no item was given an empty key";
    AddInt(c, 4, string());
    EXPECT_EQ(IntOf(collectionItem(c, nullptr)), 4) << "the empty key is a key too";
    EXPECT_TRUE(raises.raised().empty());
}

TEST(CollectionTest, HoldsOneReferencePerItem)
{
    HeldObject value(intToVariant(5));
    {
        // The inner scope ends the collection while value is still held, so its last count can be
        // read afterwards.
        HeldObject c(NewCollection());
        collectionAdd(c, value, nullptr);
        collectionAdd(c, value, nullptr);
        collectionAdd(c, nullptr, nullptr);
        // One reference is the test's own and two are the collection's.
        EXPECT_EQ(value.object->refCount, 3) << "the same value added twice: two items, two references";
        RuntimeObject* got = collectionIdxItem(c, 2);
        EXPECT_EQ(got, value.object);
        EXPECT_EQ(value.object->refCount, 4) << "one reference for the caller";
        RuntimeUnlockObject(got);
        // Null is also what a position outside the items returns, so the result alone does not
        // tell a nil item from a missing one.
        EXPECT_EQ(collectionIdxItem(c, 3), nullptr) << "a nil value is kept as an item";
        collectionIdxRemove(c, 1);
        EXPECT_EQ(value.object->refCount, 2);
    }
    EXPECT_EQ(value.object->refCount, 1) << "the collection's end releases its items";
}

TEST(CollectionTest, ClassDescriptions)
{
    // The sizes are literal numbers, so a layout change that alters either one shows up here.
    EXPECT_EQ(RuntimeLookupCollectionClass()->instanceSize, 28);
    EXPECT_EQ(RuntimeLookupCollectionElementClass()->instanceSize, 24);
    EXPECT_EQ(string(RuntimeLookupCollectionElementClass()->name), string("CollectionElement"));
}

}  // namespace
