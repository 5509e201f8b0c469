/*
 * Checks a growable array of pointers or doubles by driving its calls and then reading both its
 * elements and its public bookkeeping: data, allocated, elementSize and growBy. Most tests store
 * small integers or characters disguised as pointers, so that a whole array can be compared as a
 * string. The expected sizes take a pointer to be four bytes. Bad indexes are checked through the
 * alert they raise as well as through the unchanged contents. The last test covers EmbeddedList,
 * which keeps its items in such an array.
 */
#include "Universal/Array.h"
#include "Universal/EmbeddedList.h"

#include <gtest/gtest.h>

#include <string>

#include "support/AlertRecorder.h"

namespace {

// Items are small integers stored as pointers.
void* Item(intptr_t n) { return reinterpret_cast<void*>(n); }

// Reads the elements back as characters, so it suits arrays whose items came from Fill or from
// character values.
std::string Letters(const Array& a)
{
    std::string text;
    for (long i = 0; i < a.GetCount(); ++i) text += (char)reinterpret_cast<intptr_t>(a.GetElement(i));
    return text;
}

void Fill(Array& a, const char* letters)
{
    for (const char* p = letters; *p; ++p) a.AppendItem(Item(*p));
}

}  // namespace

TEST(Array, StartsWithoutBlock)
{
    Array a;
    EXPECT_EQ(nullptr, a.data);
    EXPECT_EQ(0, a.GetCount());
    EXPECT_EQ(0, a.allocated);
    EXPECT_EQ(4, a.elementSize);
    EXPECT_EQ(16, a.growBy);
    // Asking for zero elements on an empty array must not allocate a block either.
    a.SetCount(0);
    EXPECT_EQ(nullptr, a.data);
}

TEST(Array, GrowthStepsDoubleUpTo4096)
{
    Array a;
    // Each size adds the current step to the one before: 16, then +32 gives 48, +64 gives 112, and
    // so on to +2048 for 4080. From there the step stays at 4096, giving 8176, 12272 and 16368.
    const long expected[] = {16, 48, 112, 240, 496, 1008, 2032, 4080, 8176, 12272, 16368};
    size_t next = 0;
    long previous = 0;
    // The loop ends exactly when the last block is full, so no further growth is due.
    for (long i = 0; i < 16368; ++i) {
        a.AppendItem(Item(i));
        if (a.allocated != previous) {
            // Stops the test before an unexpected extra growth would read past the table.
            ASSERT_LT(next, sizeof expected / sizeof expected[0]);
            EXPECT_EQ(expected[next++], a.allocated);
            EXPECT_EQ(a.allocated * 4, QZ::GetHandleSize(a.data));
            previous = a.allocated;
        }
    }
    EXPECT_EQ(sizeof expected / sizeof expected[0], next);
    EXPECT_EQ(4096, a.growBy);
    // Samples elements across all the blocks to show that their values survived each move.
    for (long i = 0; i < a.GetCount(); i += 997) EXPECT_EQ(Item(i), a.GetElement(i));
}

TEST(Array, RemoveResetsGrowthStepButKeepsTheBlock)
{
    Array a;
    // The 17th item no longer fits in 16, so the block grows by 32 to 48 and the next step becomes
    // 64.
    for (int i = 0; i < 17; ++i) a.AppendItem(Item(i));
    EXPECT_EQ(48, a.allocated);
    EXPECT_EQ(64, a.growBy);
    a.RemoveElement(0);
    EXPECT_EQ(16, a.growBy);
    EXPECT_EQ(48, a.allocated);
    EXPECT_EQ(16, a.GetCount());
    EXPECT_EQ(Item(1), a.GetElement(0));
    EXPECT_EQ(Item(16), a.GetElement(15));
}

TEST(Array, InsertSetAndRemoveKeepOrder)
{
    Array a;
    // The text goes "bd", "abd", "abcd", "abcde", then "aBcde" after the set, "aBcd" and at last
    // "Bcd".
    Fill(a, "bd");
    a.InsertItem(0, Item('a'));
    a.InsertItem(2, Item('c'));
    a.InsertItem(4, Item('e'));  // at count: appends
    EXPECT_EQ("abcde", Letters(a));
    a.SetElement(1, Item('B'));
    a.RemoveElement(4);
    a.RemoveElement(0);
    EXPECT_EQ("Bcd", Letters(a));
}

TEST(Array, SetCountMakesExactRoomAndZeroFills)
{
    Array a;
    a.SetCount(3);
    // SetCount takes no reserve: three elements of four bytes make a block of 12 bytes.
    EXPECT_EQ(3, a.allocated);
    EXPECT_EQ(12, QZ::GetHandleSize(a.data));
    for (long i = 0; i < 3; ++i) EXPECT_EQ(nullptr, a.GetElement(i));
    a.SetElement(2, Item(9));
    a.SetCount(5);
    EXPECT_EQ(Item(9), a.GetElement(2));
    EXPECT_EQ(nullptr, a.GetElement(4));
    a.AppendItem(Item(6));  // full: grows by the step
    // SetCount left the step at 16, so the full block of 5 grows to 21.
    EXPECT_EQ(21, a.allocated);
    a.SetCount(1);
    // Unlike RemoveElement, a smaller SetCount also shrinks the block.
    EXPECT_EQ(1, a.allocated);
    EXPECT_EQ(4, QZ::GetHandleSize(a.data));
}

TEST(Array, DoubleMode)
{
    Array a;
    // Switched while the array is still empty, before any element has been stored in the other
    // size.
    a.SetDoubleMode();
    EXPECT_EQ(8, a.elementSize);
    for (int i = 0; i < 20; ++i) a.AppendDoubleElement(i + 0.5);
    EXPECT_EQ(48 * 8, QZ::GetHandleSize(a.data));
    // The array becomes -1.25, 0.5, 1.5 up to 19.5, which is 21 elements. Index 20 is then
    // overwritten, and removing index 1 drops 0.5, so 1.5 moves to index 1 and 1e300 to index 19.
    a.InsertDoubleElement(0, -1.25);
    a.SetDoubleElement(20, 1e300);
    a.RemoveElement(1);
    EXPECT_EQ(20, a.GetCount());
    EXPECT_EQ(-1.25, a.GetDoubleElement(0));
    EXPECT_EQ(1.5, a.GetDoubleElement(1));
    EXPECT_EQ(1e300, a.GetDoubleElement(19));
    a.SetCount(22);
    EXPECT_EQ(0.0, a.GetDoubleElement(21));
}

TEST(Array, BadIndexesAlertAndChangeNothing)
{
    Array a;
    Fill(a, "pq");
    // One bad call with the alert it must raise. The line and condition are those of the array's
    // own source, so moving code there means updating this table.
    struct Case {
        const char* name;
        long line;
        const char* condition;
        void (*act)(Array&);
    };
    const Case cases[] = {
        {"GetElement", 70, "0", [](Array& x) { EXPECT_EQ(nullptr, x.GetElement(2)); }},
        {"GetElement -1", 70, "0", [](Array& x) { EXPECT_EQ(nullptr, x.GetElement(-1)); }},
        {"GetDoubleElement", 80, "0", [](Array& x) { EXPECT_EQ(0.0, x.GetDoubleElement(5)); }},
        {"SetElement", 90, "0", [](Array& x) { x.SetElement(2, Item('z')); }},
        {"SetDoubleElement", 99, "0", [](Array& x) { x.SetDoubleElement(-1, 2.0); }},
        {"InsertItem", 125, "0", [](Array& x) { x.InsertItem(3, Item('z')); }},
        {"InsertItem -1", 125, "0", [](Array& x) { x.InsertItem(-1, Item('z')); }},
        {"InsertDoubleElement", 151, "0", [](Array& x) { x.InsertDoubleElement(3, 1.0); }},
        {"RemoveElement", 175, "not (idx < 0 || idx >= lCount)", [](Array& x) { x.RemoveElement(2); }},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that firedOnce counts only the alert of this call. The
        // array is shared, and each case must hand it on unchanged.
        AlertRecorder alerts;
        c.act(a);
        EXPECT_TRUE(alerts.firedOnce("../Common/array", c.line, c.condition)) << c.name;
        EXPECT_EQ("pq", Letters(a)) << c.name;
        EXPECT_EQ(16, a.allocated) << c.name;
    }
}

TEST(Array, SwapElements)
{
    // The two ranges may differ in length and come in either order, and what lies between them
    // keeps its order. In the first case p and st change places around qr. In the last one the
    // range at 2 is empty, so ef simply moves in front of cd.
    const struct {
        const char* before;
        int start1, length1, start2, length2;
        const char* after;
    } cases[] = {
        {"pqrst", 0, 1, 3, 2, "stqrp"},
        {"pqrst", 3, 2, 0, 1, "stqrp"},
        {"pqrs", 0, 2, 2, 2, "rspq"},
        {"abcdefg", 1, 3, 5, 1, "afebcdg"},
        {"abcdefg", 5, 1, 1, 3, "afebcdg"},
        {"abcdef", 0, 1, 1, 4, "bcdeaf"},
        {"abcdef", 2, 0, 4, 2, "abefcd"},
    };
    for (const auto& c : cases) {
        Array a;
        Fill(a, c.before);
        a.SwapElements(c.start1, c.length1, c.start2, c.length2);
        EXPECT_EQ(c.after, Letters(a)) << c.before << " " << c.start1 << "," << c.length1 << " "
                                       << c.start2 << "," << c.length2;
    }
}

TEST(EmbeddedList, StartsEmptyAndRemovesFirstOccurrence)
{
    EmbeddedList<int> list;
    EXPECT_EQ(nullptr, list.parent);
    EXPECT_EQ(0, list.array.GetCount());
    int a = 1, b = 2, c = 3;
    list.array.AppendItem(&a);
    list.array.AppendItem(&b);
    list.array.AppendItem(&c);
    list.array.AppendItem(&b);
    // Items are matched by address, and only the first match goes: a, b, c, b becomes a, c, b.
    list.Remove(&b);
    ASSERT_EQ(3, list.array.GetCount());
    EXPECT_EQ(&a, list.array.GetElement(0));
    EXPECT_EQ(&c, list.array.GetElement(1));
    EXPECT_EQ(&b, list.array.GetElement(2));
    int absent = 4;
    list.Remove(&absent);
    EXPECT_EQ(3, list.array.GetCount());
}
