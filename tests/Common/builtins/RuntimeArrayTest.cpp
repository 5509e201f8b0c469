/*
 * Drives runtime arrays through their per-type operation tables, using the untyped slot calls that
 * compiled code makes, and checks bounds, byte sizes and reference counts along the way.
 * One-dimensional tests go through a template that casts each slot to the signature for its
 * element type; tests with two dimensions cast to variadic signatures instead. A recorder collects
 * raised exceptions by name, so a refused call shows both in its result and in the recorder. A new
 * array carries one reference, which the test gives back with RuntimeUnlockArray, and stored
 * strings or objects gain a reference of their own. The stack limit and the destruction monitor
 * outlive a single call, so the tests that set them also reset them.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>

#include "Common/builtins/RuntimeArray.h"
#include "Common/builtins/StringFields.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/StackChecker.h"
#include "StringTestRecords.h"
#include "Universal/RandomNumbers.h"
#include "support/AlertRecorder.h"
#include "support/RaiseRecorder.h"

namespace {

// The slots as compiled code calls them.
template <class T>
struct Slots {
    // Borrowed: the struct has no destructor, so a test must unlock the array itself. T has to
    // match the element type the array was created with, because the casts below are unchecked.
    RuntimeArray* array;
    T Get(int32_t i) const { return ((T(*)(RuntimeArray*, int32_t))array->ops->Get)(array, i); }
    // The value comes before the index here, while Insert takes the index first. A cast with the
    // two swapped would still compile and would pass the arguments in the wrong places.
    void Set(T v, int32_t i) const { ((void (*)(RuntimeArray*, T, int32_t))array->ops->Set)(array, v, i); }
    T GetUnchecked(int32_t i) const { return ((T(*)(RuntimeArray*, int32_t))array->ops->GetUnchecked)(array, i); }
    void Redim(int32_t u) const { ((void (*)(RuntimeArray*, int32_t))array->ops->Redim)(array, u); }
    void Insert(int32_t i, T v) const { ((void (*)(RuntimeArray*, int32_t, T))array->ops->Insert)(array, i, v); }
    void Remove(int32_t i) const { ((void (*)(RuntimeArray*, int32_t))array->ops->Remove)(array, i); }
    void Sort() const { ((void (*)(RuntimeArray*))array->ops->Sort)(array); }
    int32_t IndexOf(T v, int32_t start) const
    {
        return ((int32_t(*)(RuntimeArray*, T, int32_t))array->ops->IndexOf)(array, v, start);
    }
    void Shuffle() const { ((void (*)(RuntimeArray*))array->ops->Shuffle)(array); }
    int32_t UBound(int32_t d) const { return ((int32_t(*)(RuntimeArray*, int32_t))array->ops->UBound)(array, d); }
    // The pointer is good only until the next call that may move the buffer, such as Insert,
    // Remove or Redim.
    T* Elements() const { return static_cast<T*>(array->buffer); }
};

// Copies a one-dimensional array for comparison. An upper bound of -1 gives a count of 0 and so an
// empty vector. String elements would be copied as bare pointers without a reference.
template <class T>
std::vector<T> Contents(const Slots<T>& a)
{
    return std::vector<T>(a.Elements(), a.Elements() + (a.array->upperBound[0] + 1));
}

}  // namespace

TEST(RuntimeArray, InsertGrowsByADoublingStepAndRemoveSizesExactly)
{
    RaiseRecorder raises;
    // An upper bound of -1 makes an empty array: it exists and holds a reference, but no buffer is
    // allocated until the first insertion.
    Slots<int32_t> a{CreateArray(1, kArrayInteger, -1)};
    ASSERT_NE(nullptr, a.array);
    EXPECT_EQ(1, a.array->refCount);
    EXPECT_EQ(nullptr, a.array->buffer);
    EXPECT_EQ(16, a.array->growthStep);
    a.Insert(0, 7);
    // Room is added for growthStep elements at once: 16 integers of 4 bytes are 64 bytes. The step
    // then doubles to 32 for the next growth.
    EXPECT_EQ(64, a.array->bufferLength);
    EXPECT_EQ(32, a.array->growthStep);
    for (int i = 1; i < 16; ++i) a.Insert(i, 7 + i);
    EXPECT_EQ(64, a.array->bufferLength) << "16 elements fit";
    // The 17th element no longer fits, so the buffer grows by the current step: 16 + 32 = 48
    // elements, or 192 bytes, and the step becomes 64.
    a.Insert(16, 23);
    EXPECT_EQ(48 * 4, a.array->bufferLength);
    EXPECT_EQ(64, a.array->growthStep);
    // Inserting at the front moves the 17 present elements up by one, so the 23 that was at index
    // 16 is now at 17.
    a.Insert(0, -1);
    EXPECT_EQ(17, a.array->upperBound[0]);
    EXPECT_EQ(-1, a.Get(0));
    EXPECT_EQ(23, a.Get(17));
    EXPECT_TRUE(raises.raised().empty());
    // The upper bound is 17. Index 18 would append, but 19 would leave a gap and is refused.
    a.Insert(19, 0);
    EXPECT_EQ(1, raises.count("OutOfBoundsException")) << "u + 2 is out of bounds";
    // Removal gives up the spare room: 17 elements remain in exactly 68 bytes, and the growth step
    // starts again from 16.
    a.Remove(0);
    EXPECT_EQ(17 * 4, a.array->bufferLength);
    EXPECT_EQ(16, a.array->growthStep);
    EXPECT_EQ(7, a.Get(0));
    // A read out of bounds raises and still returns a value, 0 for integers, so the caller must
    // look at the exception and not at the result.
    EXPECT_EQ(0, a.Get(18));
    EXPECT_EQ(2, raises.count("OutOfBoundsException"));
    // Dimension -1 asks for the number of dimensions, here 1, hence 1 + 16 = 17. Dimensions count
    // from 1, so asking for dimension 0 returns -1 and raises.
    EXPECT_EQ(17, a.UBound(-1) + 16);
    EXPECT_EQ(-1, a.UBound(0));
    EXPECT_EQ(3, raises.count("OutOfBoundsException"));
    EXPECT_EQ(16, RuntimeUBound(a.array));
    EXPECT_EQ(1, RuntimeUBound2Param(a.array, -1));
    RuntimeUnlockArray(a.array);

    Slots<int32_t> one{CreateArray(1, kArrayInteger, 0)};
    // Removing the last element leaves a buffer of zero bytes rather than a null pointer, unlike
    // an array created empty. Sort, Shuffle and IndexOf must cope with this state too.
    one.Remove(0);
    EXPECT_EQ(-1, one.array->upperBound[0]);
    EXPECT_NE(nullptr, one.array->buffer);
    EXPECT_EQ(0, one.array->bufferLength);
    one.Sort();
    one.Shuffle();
    EXPECT_EQ(-1, one.IndexOf(0, 0));
    RuntimeUnlockArray(one.array);
}

TEST(RuntimeArray, SortSearchAndShuffleEveryElementType)
{
    RaiseRecorder raises;
    Slots<int32_t> ints{CreateArray(1, kArrayInteger, 5)};
    const int32_t values[] = {5, -3, 9, 0, -3, 2};
    for (int i = 0; i < 6; ++i) ints.Set(values[i], i);
    ints.Sort();
    EXPECT_EQ((std::vector<int32_t>{-3, -3, 0, 2, 5, 9}), Contents(ints));
    EXPECT_EQ(3, ints.IndexOf(2, 0));
    // A start of -1 searches from the beginning. A start of 4 lies past the match at 3 and finds
    // nothing, while 6 is beyond the upper bound of 5. The four searches raise once in all.
    EXPECT_EQ(3, ints.IndexOf(2, -1));
    EXPECT_EQ(-1, ints.IndexOf(2, 4));
    EXPECT_EQ(-1, ints.IndexOf(2, 6));
    EXPECT_EQ(1, raises.count("OutOfBoundsException"));
    RuntimeUnlockArray(ints.array);

    Slots<float> singles{CreateArray(1, kArraySingle, 3)};
    const float floats[] = {2.5f, -1.25f, 1e10f, 0.5f};
    for (int i = 0; i < 4; ++i) singles.Set(floats[i], i);
    EXPECT_EQ(2.5f, singles.Get(0));
    singles.Sort();
    EXPECT_EQ((std::vector<float>{-1.25f, 0.5f, 2.5f, 1e10f}), Contents(singles));
    EXPECT_EQ(2, singles.IndexOf(2.5f, 0));
    // The NaN replaces the 0.5 at index 1. The search compares by floating-point equality, so even
    // the stored NaN is not found; a comparison of raw bytes would have found it.
    singles.Set(NAN, 1);
    EXPECT_EQ(-1, singles.IndexOf(NAN, 0)) << "a NaN equals nothing";
    RuntimeUnlockArray(singles.array);

    Slots<double> doubles{CreateArray(1, kArrayDouble, 2)};
    EXPECT_EQ(24, doubles.array->bufferLength);
    doubles.Set(3.75, 0);
    doubles.Set(-2.0, 1);
    doubles.Set(1e300, 2);
    doubles.Sort();
    EXPECT_EQ((std::vector<double>{-2.0, 3.75, 1e300}), Contents(doubles));
    EXPECT_EQ(1, doubles.IndexOf(3.75, 0));
    RuntimeUnlockArray(doubles.array);

    // Strings sort and match without regard to case.
    Slots<stringStorage*> strings{CreateArray(1, kArrayString, 3)};
    const char* texts[] = {"pear", "Apple", "banana", "abc"};
    for (int i = 0; i < 4; ++i) {
        // The new record has one reference, the test's. Once the test drops it, the array alone
        // keeps the string alive.
        stringStorage* s = Record(texts[i], kEncodingASCII);
        strings.Set(s, i);
        EXPECT_EQ(2, s->refCount) << "Set adds a reference";
        stringStorage::RemoveReference(s);
    }
    strings.Sort();
    std::vector<std::string> sorted;
    for (int i = 0; i < 4; ++i) sorted.push_back(Bytes(strings.Elements()[i]));
    EXPECT_EQ((std::vector<std::string>{"abc", "Apple", "banana", "pear"}), sorted);
    stringStorage* key = Record("ABC", kEncodingASCII);
    // The lookup ignores case, so "ABC" finds "abc" at index 0. The key is only borrowed, and its
    // count stays at 1.
    EXPECT_EQ(0, strings.IndexOf(key, 0));
    EXPECT_EQ(1, key->refCount);
    stringStorage::RemoveReference(key);
    stringStorage* got = strings.Get(1);
    EXPECT_EQ(2, got->refCount) << "Get returns one reference for the caller";
    // The stored string gains a reference as the new value and loses one as the old value, so the
    // count remains 2: one for the array and one for the test.
    strings.Set(got, 1);
    EXPECT_EQ(2, got->refCount) << "setting the stored string again keeps it alive";
    stringStorage::RemoveReference(got);
    EXPECT_EQ("Apple", Bytes(strings.Elements()[1]));

    // Shuffle exchanges whole elements and changes no reference.
    srnd(3);
    strings.Shuffle();
    std::vector<std::string> shuffled;
    for (int i = 0; i < 4; ++i) {
        shuffled.push_back(Bytes(strings.Elements()[i]));
        EXPECT_EQ(1, strings.Elements()[i]->refCount);
    }
    // std::sort compares bytes, and 'A' (65) precedes 'a' (97). "Apple" therefore comes before
    // "abc" here, the reverse of the array's own order. Sorting also makes the check independent
    // of the order the shuffle produced.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ((std::vector<std::string>{"Apple", "abc", "banana", "pear"}), shuffled);
    RuntimeUnlockArray(strings.array);

    Slots<double> pair{CreateArray(1, kArrayDouble, 1)};
    pair.Set(1.5, 0);
    pair.Set(2.5, 1);
    pair.Shuffle();
    // The sum is 1.5 + 2.5 in either order. An exchange of only 4 bytes per element would mix
    // halves of the two doubles and change it.
    EXPECT_EQ(4.0, pair.Elements()[0] + pair.Elements()[1]) << "8-byte elements move whole";
    RuntimeUnlockArray(pair.array);
    Slots<int32_t> single{CreateArray(1, kArrayInteger, 0)};
    single.Set(5, 0);
    single.Shuffle();
    EXPECT_EQ(5, single.Get(0));
    RuntimeUnlockArray(single.array);
    EXPECT_EQ(nullptr, ArrayOpsFor(kArrayObject, true)->Sort) << "Object arrays have no Sort";
}

// Sort checks the stack as it goes deeper. Once the check raised
// stackOverflowException the sort stops: going on, it would reach the same
// depth again and raise again, and that raise would find no handler. With
// the stack's end placed ever further below, the check meets every depth of
// the sort.
TEST(RuntimeArray, SortRaisesStackOverflowOnce)
{
    RaiseRecorder raises;
    StackOverflowExceptionClass();
    const int32_t kCount = 2000;
    const uintptr_t kCheckReserve = 4096;  // the check raises within this of the stack's end
    InitStackChecker(1 << 20);
    // The address of this frame is the reference point: the sort's frames lie below it, because
    // the stack grows downwards.
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    size_t most = 0;  // raises in one sort, at most
    uintptr_t roomOfMost = 0;
    int others = 0;
    // Steps of 16 bytes move the depth at which the check fires. With room = 160 the limit is here
    // - 4256, so the check raises once the stack reaches about 160 bytes below this frame.
    for (uintptr_t room = 0; room <= 4096; room += 16) {
        Slots<int32_t> ints{CreateArray(1, kArrayInteger, kCount - 1)};
        // The same seed in every round gives the same values and thus the same course of the sort.
        // Only the room differs between rounds.
        srnd(7);
        for (int32_t i = 0; i < kCount; ++i) ints.Set((int32_t)(rnd() * 1e6), i);
        raises.clear();
        SetStackLimit(here - room - kCheckReserve);
        ints.Sort();
        // The limit is reset right after the sort, before unlocking and recording, so that this
        // later work is not measured against the artificial end.
        SetStackLimit(0);
        RuntimeUnlockArray(ints.array);
        // Counts raises of any other name, which would mean that the sort failed in a way this
        // test does not expect.
        others += (int)raises.raised().size() - raises.count("stackOverflowException");
        if (raises.raised().size() > most) {
            most = raises.raised().size();
            roomOfMost = room;
        }
    }
    // Exactly 1 is wanted. A maximum of 0 would mean the limit never took effect during a sort,
    // and 2 or more that a sort went on after its first raise.
    EXPECT_EQ(1u, most) << most << " raises with " << roomOfMost << " bytes of room (none: the check never met the sort)";
    EXPECT_EQ(0, others);
}

TEST(RuntimeArray, TwoDimensionsFirstIndexFastest)
{
    RaiseRecorder raises;
    RuntimeArray* array = CreateArray(2, kArrayString, 1, 2);
    // The indexes (and new bounds) of several dimensions are variadic.
    typedef void (*SetN)(RuntimeArray*, stringStorage*, int32_t, ...);
    typedef stringStorage* (*GetN)(RuntimeArray*, int32_t, ...);
    typedef void (*RedimN)(RuntimeArray*, int32_t, ...);
    SetN set = (SetN)array->ops->Set;
    GetN get = (GetN)array->ops->Get;
    EXPECT_EQ(nullptr, array->ops->Insert);
    // Bounds 1 and 2 give 2 * 3 = 6 elements. At 24 bytes in all a string pointer takes 4 bytes,
    // so this expectation holds for 32-bit builds.
    EXPECT_EQ(24, array->bufferLength);
    stringStorage* record[2][3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i) {
            char text[3] = {(char)('0' + i), (char)('0' + j), 0};
            record[i][j] = Record(text, kEncodingASCII);
            set(array, record[i][j], i, j);
        }
    // The linear position is i + j * 2, since the first dimension has two entries: 1 + 2 * 2 = 5.
    EXPECT_EQ(record[1][2], static_cast<stringStorage**>(array->buffer)[5]) << "(1, 2) at linear position 5";
    get(array, 2, 0);
    set(array, record[0][0], 0, 3);
    EXPECT_EQ(2, raises.count("OutOfBoundsException"));
    stringStorage* got = get(array, 1, 1);
    EXPECT_EQ(record[1][1], got);
    stringStorage::RemoveReference(got);
    ((RedimN)array->ops->Redim)(array, 2, 1);
    // The new shape is 3 by 2, so the position is now i + j * 3. Element (0, 1) moves from 2 to 3
    // and (1, 1) from 3 to 4, while the new (2, 0) at position 2 is nil. Copying the buffer
    // straight across would put elements under the wrong indexes.
    EXPECT_EQ(2, array->upperBound[0]);
    EXPECT_EQ(1, array->upperBound[1]);
    // The buffer is fetched again because Redim may have replaced it.
    stringStorage** elements = static_cast<stringStorage**>(array->buffer);
    EXPECT_EQ(record[0][0], elements[0]);
    EXPECT_EQ(record[1][0], elements[1]);
    EXPECT_EQ(nullptr, elements[2]);
    EXPECT_EQ(record[0][1], elements[3]);
    EXPECT_EQ(record[1][1], elements[4]);
    EXPECT_EQ(2, record[1][1]->refCount) << "kept elements keep their reference";
    // Column 2 no longer exists, so the array has given up its reference to (1, 2) and the test's
    // own is left.
    EXPECT_EQ(1, record[1][2]->refCount) << "dropped elements are released";
    EXPECT_EQ(2, RuntimeUBound2Param(array, -1));
    // Dimension 2 is the second one, whose upper bound is now 1.
    EXPECT_EQ(1, RuntimeUBound2Param(array, 2));
    RuntimeUnlockArray(array);
    for (auto& row : record)
        for (stringStorage* s : row) {
            EXPECT_EQ(1, s->refCount);
            stringStorage::RemoveReference(s);
        }
}

TEST(RuntimeArray, BoundsAndSizesThatCannotBeHeldAreRefused)
{
    RaiseRecorder raises;
    OutOfMemoryExceptionClass();
    EXPECT_EQ(nullptr, CreateArray(1, kArrayInteger, -2));
    // The size must fit a signed 32-bit count: (0x10000000 + 1) * 8 is 2147483656, just over
    // 2147483647. An upper bound of -2 is refused for another reason, as -1 is the lowest allowed.
    EXPECT_EQ(nullptr, CreateArray(1, kArrayDouble, 0x10000000));
    // 65537 * 65537 elements exceed 32 bits. A product that wrapped would come out as 131073 and
    // look like a harmless size.
    EXPECT_EQ(nullptr, CreateArray(2, kArrayInteger, 0x10000, 0x10000));
    EXPECT_EQ(nullptr, CreateArray(0, kArrayInteger));
    EXPECT_EQ((std::vector<std::string>{"OutOfBoundsException", "OutOfMemoryException", "OutOfMemoryException",
                                        "OutOfBoundsException"}),
              raises.raised());
    raises.clear();
    Slots<int32_t> a{CreateArray(1, kArrayInteger, 2)};
    a.Redim(-5);
    // The element count, upper bound + 1, would already overflow a signed 32-bit integer before
    // any multiplication by the element size.
    a.Redim(0x7FFFFFFF);
    // A refused Redim leaves the array as it was, with three integers in 12 bytes.
    EXPECT_EQ(2, a.array->upperBound[0]);
    EXPECT_EQ(12, a.array->bufferLength);
    RuntimeArray* grid = CreateArray(2, kArrayInteger, 1, 1);
    ((void (*)(RuntimeArray*, int32_t, ...))grid->ops->Redim)(grid, 0x10000, 0x10000);
    ((void (*)(RuntimeArray*, int32_t, ...))grid->ops->Redim)(grid, -3, 1);
    EXPECT_EQ(1, grid->upperBound[0]);
    EXPECT_EQ(16, grid->bufferLength);
    EXPECT_EQ((std::vector<std::string>{"OutOfBoundsException", "OutOfMemoryException", "OutOfMemoryException",
                                        "OutOfBoundsException"}),
              raises.raised());
    RuntimeUnlockArray(grid);
    RuntimeUnlockArray(a.array);

    AlertRecorder alerts;
    // An element type without operations still yields an array, with a null ops pointer and an
    // alert. None of its slots may be called, but it can and must be unlocked.
    RuntimeArray* untyped = CreateArray(1, 5, 3);
    EXPECT_TRUE(alerts.firedOnce("../Common/RuntimeArrayFoundation", 1442, "0"));
    EXPECT_EQ(nullptr, untyped->ops);
    // Cleared between steps so that firedOnce judges just the alert of the next call.
    alerts.clear();
    EXPECT_EQ(0, RuntimeUBound(untyped));
    EXPECT_TRUE(alerts.firedOnce("../Common/RuntimeArrayFoundation", 1483, "fp"));
    RuntimeUnlockArray(untyped);
    alerts.clear();
    RuntimeUnlockArray(CreateArray(3, 7, 1, 1, 1));
    EXPECT_TRUE(alerts.firedOnce("../Common/RuntimeArrayFoundation", 1451, "0"));
    raises.clear();
    // The two functions answer nil differently, with 0 and with -1. As 0 is also the bound of an
    // array with one element, the exception is what tells them apart.
    EXPECT_EQ(0, RuntimeUBound(nullptr));
    EXPECT_EQ(-1, RuntimeUBound2Param(nullptr, 1));
    EXPECT_EQ(2, raises.count("NilObjectException"));
}

namespace {
// Addresses of destroyed arrays in order of destruction. They are compared as values only and must
// not be followed.
std::vector<void*> sFreed;
void RecordFreed(void* array) { sFreed.push_back(array); }
}  // namespace

TEST(RuntimeArray, ReferencesAndTheDestructionMonitor)
{
    sFreed.clear();
    SetArrayDestructionMonitor(RecordFreed);
    RuntimeArray* a = CreateArray(1, kArrayString, 0);
    RuntimeArray* b = CreateArray(1, kArrayString, 0);
    stringStorage* s = Record("x", kEncodingASCII);
    ((void (*)(RuntimeArray*, stringStorage*, int32_t))a->ops->Set)(a, s, 0);
    // Locking adds a reference and returns its argument, which lets a caller lock and assign in
    // one expression. Nil passes through.
    EXPECT_EQ(a, RuntimeLockArray(a));
    EXPECT_EQ(nullptr, RuntimeLockArray(nullptr));
    // Locks the first array and unlocks the second. With the same array twice the count ends where
    // it began, at 2; with b and a it moves one reference from a to b.
    RuntimeLockUnlockArrays(a, a);
    EXPECT_EQ(2, a->refCount);
    RuntimeLockUnlockArrays(b, a);
    EXPECT_EQ(2, b->refCount);
    EXPECT_EQ(1, a->refCount);
    RuntimeUnlockArray(a);
    EXPECT_EQ(1, s->refCount) << "the last release releases the elements";
    EXPECT_EQ((std::vector<void*>{a}), sFreed);
    RuntimeUnlockArray(b);
    // The first unlock takes b from 2 to 1 and this one destroys it. Unlocking nil reports
    // nothing, so two arrays have been freed in all.
    RuntimeUnlockArray(b);
    RuntimeUnlockArray(nullptr);
    EXPECT_EQ(2u, sFreed.size());
    // The monitor stays set across tests, so it is removed before arrays of other tests are
    // destroyed.
    SetArrayDestructionMonitor(nullptr);
    stringStorage::RemoveReference(s);
}

TEST(ArrayCastWrapper, ViewsCheckStoredObjectsAndFollowTheirTarget)
{
    RaiseRecorder raises;
    ObjectDefinition* base = RuntimeExceptionClass();
    RuntimeClass* exceptionClass = LookupObjectDefinition(base);
    RuntimeClass* castClass = LookupObjectDefinition(IllegalCastExceptionClass());
    RuntimeObject* general = RuntimeNewObject(exceptionClass);
    RuntimeObject* specific = RuntimeNewObject(castClass);

    RuntimeArray* target = CreateArray(1, kArrayObject, 0);
    // The view passes for an ordinary array to its users. It holds a reference to the target and
    // checks stored objects against castClass.
    RuntimeArray* view = RuntimeCreateArrayCastWrapper(target, castClass);
    ASSERT_NE(target, view);
    EXPECT_TRUE(IsArrayCastWrapper(view));
    EXPECT_EQ(2, target->refCount);
    Slots<RuntimeObject*> slots{view};
    slots.Set(general, 0);
    EXPECT_EQ(1, raises.count("IllegalCastException"));
    EXPECT_EQ(nullptr, static_cast<RuntimeObject**>(target->buffer)[0]) << "nothing stored";
    slots.Set(specific, 0);
    // Nil passes the class check. The array is now {specific, nil}, and the refused insertion that
    // follows leaves its upper bound at 1.
    slots.Insert(1, nullptr);
    slots.Insert(0, general);
    EXPECT_EQ(2, raises.count("IllegalCastException"));
    EXPECT_EQ(1, slots.UBound(1));
    // The view keeps its own copy of the buffer pointer, which must be refreshed whenever the
    // target's buffer changes. A stale copy would point to released memory.
    EXPECT_EQ(target->buffer, reinterpret_cast<ArrayCastWrapper*>(view)->buffer) << "the view follows a growth";
    // Changed through the target itself, the view still shows its buffer.
    ((void (*)(RuntimeArray*, int32_t))target->ops->Remove)(target, 1);
    EXPECT_EQ(target->buffer, reinterpret_cast<ArrayCastWrapper*>(view)->buffer);
    ((void (*)(RuntimeArray*, int32_t))target->ops->Redim)(target, 5);
    EXPECT_EQ(target->buffer, reinterpret_cast<ArrayCastWrapper*>(view)->buffer);
    RuntimeObject* got = slots.Get(0);
    EXPECT_EQ(specific, got);
    RuntimeUnlockObject(got);
    EXPECT_EQ(0, slots.IndexOf(specific, 0));
    slots.Sort();  // Object arrays have none: nothing happens

    // The existing view comes back with one more reference, even though another class was asked
    // for. The caller has to unlock it like a new one.
    RuntimeArray* again = RuntimeCreateArrayCastWrapper(view, exceptionClass);
    EXPECT_EQ(view, again) << "a view is never wrapped again";
    RuntimeUnlockArray(again);
    // Without a class there is nothing to check, so the target itself is returned, also with an
    // added reference.
    RuntimeArray* same = RuntimeCreateArrayCastWrapper(target, nullptr);
    EXPECT_EQ(target, same);
    RuntimeUnlockArray(same);
    EXPECT_EQ(nullptr, RuntimeCreateArrayCastWrapper(nullptr, castClass));

    RuntimeUnlockArray(target);
    EXPECT_EQ(1, target->refCount) << "the view keeps its target";
    // The last reference to the view releases the target, which in turn releases the stored
    // object. That leaves the test's own reference to specific.
    RuntimeUnlockArray(view);
    EXPECT_EQ(1, specific->refCount);
    RuntimeUnlockObject(general);
    RuntimeUnlockObject(specific);
}

TEST(SplitJoin, FieldsToArrayAndBack)
{
    stringStorage* source = Record("a,,b", kEncodingASCII);
    stringStorage* comma = Record(",", kEncodingASCII);
    RuntimeArray* fields = StringSplit(source, comma);
    ASSERT_NE(nullptr, fields);
    // Two separators give three fields. The empty one between them is kept, as a nil element.
    EXPECT_EQ(2, RuntimeUBound(fields));
    stringStorage** elements = static_cast<stringStorage**>(fields->buffer);
    EXPECT_EQ("a", Bytes(elements[0]));
    EXPECT_EQ(nullptr, elements[1]);
    EXPECT_EQ(1, elements[2]->refCount) << "the array holds the only reference";
    stringStorage* separator = Record(", ", kEncodingASCII);
    // A nil element joins as empty text but still gets its separators: "a" + ", " + "" + ", " +
    // "b".
    EXPECT_EQ("a, , b", Returned(StringJoin(fields, separator)).bytes);
    RuntimeUnlockArray(fields);

    stringStorage* space = Record(" ", kEncodingASCII);
    stringStorage* ab = Record("a b", kEncodingASCII);
    fields = StringSplit(ab, space);
    EXPECT_EQ(1, RuntimeUBound(fields));
    RuntimeUnlockArray(fields);
    // Splitting nil gives an empty array, not a nil one, and joining that gives nil.
    fields = StringSplit(nullptr, comma);
    EXPECT_EQ(-1, RuntimeUBound(fields));
    EXPECT_TRUE(Returned(StringJoin(fields, separator)).nil);
    RuntimeUnlockArray(fields);
    EXPECT_EQ(nullptr, StringJoin(nullptr, separator));
    // The literal is in two parts because a hexadecimal escape takes in all hex digits that
    // follow: "\xA9a" would be read as a single escape.
    stringStorage* eA = Record("\xC3\xA9" "a", kEncodingUTF8);
    // Without a separator the text is split into characters, not bytes: three bytes give two
    // fields, the first of them two bytes long.
    fields = StringSplit(eA, nullptr);
    EXPECT_EQ(1, RuntimeUBound(fields));
    EXPECT_EQ("\xC3\xA9", Bytes(static_cast<stringStorage**>(fields->buffer)[0]));
    // Join converts to a common encoding where the elements differ.
    EXPECT_EQ("\xC3\xA9, a", Returned(StringJoin(fields, separator)).bytes);
    RuntimeUnlockArray(fields);
    // Sources and separators were only borrowed, so each is back to the one reference made here.
    for (stringStorage* s : {source, comma, separator, space, ab, eA}) {
        EXPECT_EQ(1, s->refCount);
        stringStorage::RemoveReference(s);
    }
}
