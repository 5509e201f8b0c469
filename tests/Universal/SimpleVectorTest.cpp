/*
 * Pins down how SimpleVector manages its buffer: when it grows and shrinks, what happens to the
 * elements, and how misuse is reported. The tests read the public fields items, count, capacity
 * and step directly, because the exact capacities are part of what is promised. Elements go in
 * through push_back, insert or the writing index and leave through deleteIdx, deleteItem, pop_back
 * or resize. Counted elements reveal construction and destruction, and AlertRecorder catches the
 * alerts raised by calls on an empty vector or past its capacity.
 */
#include "Universal/SimpleVector.h"

#include <gtest/gtest.h>

#include "support/AlertRecorder.h"

namespace {

// An element with a constructor and destructor, counting live instances.
struct Counted {
    // Shared by the tests that use Counted, which compare it with absolute numbers, so a test must
    // leave it at 0 for the next one.
    static int live;
    int value;
    // The value -1 marks a slot that was built but not yet stored into.
    Counted() : value(-1) { ++live; }
    Counted(int v) : value(v) { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    // Assignment leaves the live count alone, since the target was already counted when it was
    // built.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
    bool operator==(const Counted& other) const { return value == other.value; }
};
int Counted::live = 0;

void PushRange(SimpleVector<long>& v, long from, long to)
{
    // The end is not included, so a later call can go on from the previous end without a gap or a
    // repeat.
    for (long i = from; i < to; ++i) v.push_back(i);
}

}  // namespace

TEST(SimpleVector, StartsEmptyAndGrowsByDoubling)
{
    SimpleVector<long> v;
    EXPECT_EQ(0u, v.step);
    EXPECT_EQ(nullptr, v.items);
    EXPECT_EQ(0u, v.count);
    EXPECT_EQ(0u, v.capacity);

    // The pushes are running totals, not increments: the row for 17 adds one element to the 16
    // already there, which forces the doubling to 32.
    const struct { long pushes; unsigned long capacity; } cases[] = {
        {1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {65, 128}};
    long pushed = 0;
    for (const auto& c : cases) {
        PushRange(v, pushed, c.pushes);
        pushed = c.pushes;
        EXPECT_EQ(c.capacity, v.capacity) << "after " << c.pushes << " pushes";
        EXPECT_EQ((unsigned long)c.pushes, v.count);
    }
    for (long i = 0; i < pushed; ++i) EXPECT_EQ(i, v.items[i]);
}

TEST(SimpleVector, DeletingEverythingShrinksToSixteenSlots)
{
    SimpleVector<long> v;
    PushRange(v, 0, 64);
    ASSERT_EQ(64u, v.capacity);
    unsigned long previous = v.capacity;
    bool shrankInSteps = false;
    while (v.count > 0) {
        v.deleteIdx(0);
        ASSERT_LE(v.capacity, previous);
        // Only a stop between 64 and 16 counts here, so a vector that fell straight to 16 slots
        // would fail the test.
        if (v.capacity < previous && v.capacity > 16) shrankInSteps = true;
        previous = v.capacity;
    }
    EXPECT_TRUE(shrankInSteps);
    EXPECT_EQ(16u, v.capacity);
    EXPECT_EQ(0u, v.count);
}

TEST(SimpleVector, ShrinkFollowsFirstDeletions)
{
    // With step 0 the first shrink of a 64-slot vector happens at count 21
    // (slack 43 > 42) to 32 slots, the next at count 10 to 16 slots.
    SimpleVector<long> v;
    PushRange(v, 0, 64);
    while (v.count > 22) v.deleteIdx(v.count - 1);
    EXPECT_EQ(64u, v.capacity);
    v.deleteIdx(v.count - 1);
    EXPECT_EQ(32u, v.capacity);
    while (v.count > 11) v.deleteIdx(0);
    EXPECT_EQ(32u, v.capacity);
    v.deleteIdx(0);
    EXPECT_EQ(16u, v.capacity);
    // The first 43 deletions took the tail and left 0 to 20; the next 11 took the front, leaving
    // 11 to 20 in order after both moves to a smaller buffer.
    for (unsigned long i = 0; i < v.count; ++i) EXPECT_EQ((long)(i + 11), v.items[i]);
}

TEST(SimpleVector, OwnerStepGrowsAtLeastSixteenAndShrinksByStep)
{
    SimpleVector<long> v;
    v.step = 10;
    // Reserving exactly ten slots first makes the growth visible by itself: 10 + 16 = 26.
    v.resize(10);
    PushRange(v, 0, 10);
    ASSERT_EQ(10u, v.capacity);
    v.push_back(10);  // extra 10 is raised to 16
    EXPECT_EQ(26u, v.capacity);
    while (v.count > 6) v.deleteIdx(0);
    EXPECT_EQ(26u, v.capacity);  // slack 20 is not above 20
    v.deleteIdx(0);              // 5 left: slack 21
    EXPECT_EQ(10u, v.capacity);
    for (unsigned long i = 0; i < v.count; ++i) EXPECT_EQ((long)(i + 6), v.items[i]);

    SimpleVector<long> wide;
    wide.step = 40;
    // A step above 16 is used as it is, so the first buffer has 40 slots.
    wide.push_back(1);
    EXPECT_EQ(40u, wide.capacity);
}

TEST(SimpleVector, InsertMovesTheTailUp)
{
    SimpleVector<long> v;
    PushRange(v, 1, 4);  // 1 2 3
    v.insert(0, 0);
    v.insert(4, v.count);
    // The value comes first and the index second: 0 1 2 3 4 becomes 0 1 99 2 3 4.
    v.insert(99, 2);
    const long expected[] = {0, 1, 99, 2, 3, 4};
    ASSERT_EQ(6u, v.count);
    for (unsigned long i = 0; i < v.count; ++i) EXPECT_EQ(expected[i], v.items[i]);

    SimpleVector<long> full;
    PushRange(full, 0, 16);
    // The vector is full, so the insertion must both double the buffer and move all 16 elements
    // up; 15 ends at index 16.
    full.insert(-1, 0);
    EXPECT_EQ(32u, full.capacity);
    EXPECT_EQ(-1, full.items[0]);
    EXPECT_EQ(15, full.items[16]);
}

TEST(SimpleVector, ResizeKeepsOrDropsElements)
{
    SimpleVector<long> v;
    PushRange(v, 0, 5);
    long* buffer = v.items;
    v.resize(16);
    EXPECT_EQ(buffer, v.items);  // same capacity: nothing happens
    v.resize(3);
    EXPECT_EQ(3u, v.capacity);
    EXPECT_EQ(3u, v.count);
    EXPECT_EQ(2, v.items[2]);
    v.resize(0);
    EXPECT_EQ(nullptr, v.items);
    EXPECT_EQ(0u, v.count);
}

TEST(SimpleVector, ElementsWithConstructorsAreBuiltCopiedAndReleased)
{
    {
        SimpleVector<Counted> v;
        v.push_back(Counted(7));
        // The temporary passed to push_back is gone by now, so only the buffer's 16 slots are
        // counted.
        EXPECT_EQ(16, Counted::live);  // every slot of the buffer is built
        EXPECT_EQ(-1, v.items[1].value);
        for (int i = 1; i < 17; ++i) v.push_back(Counted(i));
        EXPECT_EQ(32, Counted::live);
        EXPECT_EQ(7, v.items[0].value);
        EXPECT_EQ(16, v.items[16].value);
        v.resize(2);  // the dropped tail is destroyed with the old buffer
        EXPECT_EQ(2, Counted::live);
        EXPECT_EQ(1, v.items[1].value);
    }
    EXPECT_EQ(0, Counted::live);
}

TEST(SimpleVector, PushingAnOwnElementThroughGrowthCopiesIt)
{
    SimpleVector<Counted> v;
    for (int i = 0; i < 16; ++i) v.push_back(Counted(i));
    // With 16 elements in 16 slots, the argument lies in the very buffer that growth gives up, so
    // its value has to outlive that buffer.
    v.push_back(v.items[3]);  // the buffer is replaced before the store
    EXPECT_EQ(3, v.items[16].value);
}

TEST(SimpleVector, PopAndPeekBack)
{
    SimpleVector<long> v;
    PushRange(v, 5, 8);
    EXPECT_EQ(7, v.peek_back());
    EXPECT_EQ(3u, v.count);
    EXPECT_EQ(7, v.pop_back());
    EXPECT_EQ(6, v.pop_back());
    EXPECT_EQ(1u, v.count);
}

TEST(SimpleVector, EmptyPopPeekAndIndexPastCapacityAlert)
{
    SimpleVector<long> v;
    struct Case {
        const char* name;
        long line;
        long (*act)(SimpleVector<long>&);
    };
    const Case cases[] = {
        {"pop_back", 264, [](SimpleVector<long>& s) { return s.pop_back(); }},
        {"peek_back", 276, [](SimpleVector<long>& s) { return s.peek_back(); }},
        {"operator[] const", 237,
         [](SimpleVector<long>& s) { return static_cast<const SimpleVector<long>&>(s)[16]; }},
    };
    // Makes 16 the first index past the capacity while count stays 0, so one vector serves all
    // three cases.
    v.resize(16);
    for (const Case& c : cases) {
        // A fresh recorder in each round keeps an alert of one case from counting in the next.
        AlertRecorder alerts;
        EXPECT_EQ(0, c.act(v)) << c.name;
        EXPECT_TRUE(alerts.firedOnce("../Universal/SimpleVector", c.line, "0")) << c.name;
        EXPECT_EQ(0u, v.count) << c.name;
    }
}

TEST(SimpleVector, ConstIndexChecksCapacityNotCount)
{
    SimpleVector<long> v;
    v.push_back(41);
    v.items[5] = 42;
    const SimpleVector<long>& constant = v;
    EXPECT_EQ(42, constant[5]);  // beyond count, within capacity: no alert
    EXPECT_EQ(1u, v.count);
}

TEST(SimpleVector, WritingIndexRaisesCount)
{
    SimpleVector<long> v;
    v.resize(16);
    // Index 4 becomes the last element, so count is 4 + 1 = 5 and includes the four slots before
    // it; the later write to index 1 must not lower it.
    v[4] = 9;
    EXPECT_EQ(5u, v.count);
    EXPECT_EQ(9, v.items[4]);
    v[1] = 3;
    EXPECT_EQ(5u, v.count);
}

TEST(SimpleVector, DeleteItemRemovesLastOccurrenceOrAll)
{
    SimpleVector<long> v;
    const long values[] = {1, 2, 3, 2, 4};
    for (long value : values) v.push_back(value);
    v.deleteItem(2, false);
    ASSERT_EQ(4u, v.count);
    EXPECT_EQ(2, v.items[1]);  // the earlier occurrence stays
    EXPECT_EQ(4, v.items[3]);

    v.push_back(2);
    v.deleteItem(2, true);
    ASSERT_EQ(3u, v.count);
    EXPECT_EQ(1, v.items[0]);
    EXPECT_EQ(3, v.items[1]);
    EXPECT_EQ(4, v.items[2]);

    // The argument refers to slot 0, which is itself removed. If it were read again after the move
    // it would be 3, and the wrong element would go too.
    v.deleteItem(v.items[0], true);  // the value is read before elements move
    ASSERT_EQ(2u, v.count);
    EXPECT_EQ(3, v.items[0]);
}
