// The operation tables of the language's arrays: one-dimensional and
// multi-dimensional, per element type. Every size computed from bounds is
// checked, so no bound makes an operation write beyond its buffer.
#include <stdarg.h>
#include <string.h>

#include "Common/builtins/RuntimeArray.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/StackChecker.h"
#include "Universal/FailedAssertion.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/QZString.h"
#include "Universal/RandomNumbers.h"
#include "Universal/StringEntryPoints.h"

namespace {

const char kArrayFile[] = "../Common/RuntimeArrayFoundation";
const char kOneDimension[] = "1 == array->dimensions";

// The file and line reported are the fixed values given here and by the callers, so moving code in
// this file does not alter them. Callers are written for the call to come back: they return after
// it or, in Insert1, go on with a corrected size.
void Alert(long line, const char* condition)
{
    DisplayRuntimeError(4, kArrayFile, line, condition, nullptr);
}

void RaiseOutOfMemory()
{
    RaiseExceptionClass(OutOfMemoryExceptionClass());
}

// What differs between element types.
template <class T>
struct Element;

// The constants of a specialisation steer the shared code below: kCounted selects real or empty
// Retain and Release, kSortable decides whether the table gets a sort entry, and kSortAlertLine is
// the line Sort1 reports for an array of other dimensions.
template <>
struct Element<int32_t> {
    static const int32_t kType = kArrayInteger;
    static const bool kCounted = false, kSortable = true;
    static const long kSortAlertLine = 284;
    static bool Greater(int32_t a, int32_t b) { return a > b; }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};

template <>
struct Element<float> {
    static const int32_t kType = kArraySingle;
    static const bool kCounted = false, kSortable = true;
    static const long kSortAlertLine = 284;
    static bool Greater(float a, float b) { return a > b; }
    static bool Equal(float a, float b) { return a == b; }  // a NaN equals nothing
};

template <>
struct Element<double> {
    static const int32_t kType = kArrayDouble;
    static const bool kCounted = false, kSortable = true;
    static const long kSortAlertLine = 284;
    static bool Greater(double a, double b) { return a > b; }
    static bool Equal(double a, double b) { return a == b; }
};

template <>
struct Element<stringStorage*> {
    static const int32_t kType = kArrayString;
    static const bool kCounted = true, kSortable = true;
    static const long kSortAlertLine = 1162;
    static void Retain(stringStorage* s) { RuntimeLockString(s); }
    static void Release(stringStorage* s) { RuntimeUnlockString(s); }
    static bool Greater(stringStorage* a, stringStorage* b) { return RuntimeStringCompare(a, b) > 0; }
    // Without regard to case, as strings compare.
    static bool Equal(stringStorage* a, stringStorage* b) { return string(a).Compare(string(b)) == 0; }
};

template <>
struct Element<RuntimeObject*> {
    static const int32_t kType = kArrayObject;
    static const bool kCounted = true, kSortable = false;
    static const long kSortAlertLine = 0;
    static void Retain(RuntimeObject* o) { RuntimeLockObject(o); }
    static void Release(RuntimeObject* o) { RuntimeUnlockObject(o); }
    // Needed although objects have no sort entry: the table initialiser names Sort1 for this type
    // too, so QuickSort is instantiated and must compile.
    static bool Greater(RuntimeObject*, RuntimeObject*) { return false; }
    static bool Equal(RuntimeObject* a, RuntimeObject* b) { return a == b; }
};

// Lets ArrayOf call Retain and Release for any element type. The numeric Elements have no such
// functions; the primary template gives them empty bodies, and only the specialisation for counted
// types forwards to Element<T>.
template <class T, bool counted = Element<T>::kCounted>
struct Counting {
    static void Retain(T) {}
    static void Release(T) {}
};
template <class T>
struct Counting<T, true> {
    static void Retain(T value) { Element<T>::Retain(value); }
    static void Release(T value) { Element<T>::Release(value); }
};

// A zeroed block of `bytes` (a block of 0 bytes is still a block).
void* NewBuffer(int64_t bytes, bool zeroed)
{
    // The callers limit `bytes` to INT32_MAX first, so the cast keeps the value even where long
    // has 32 bits. Without `zeroed` the content is undefined, and the caller must fill or clear
    // each slot it counts as an element.
    void* buffer = OSalloc((long)bytes, kMemFullFatal);
    if (zeroed && bytes > 0) memset(buffer, 0, (size_t)bytes);
    return buffer;
}

// For counted types each element slot owns one reference. upperBound holds the highest index per
// dimension, so -1 means empty, while bufferLength is in bytes and may exceed what the elements
// need. Redim1, Insert1, Remove1 and RedimN replace the buffer and call UpdateArrayViews once
// buffer, length and bounds agree, except that Insert1 still has its bound and new element to
// write then.
template <class T>
struct ArrayOf {
    typedef Element<T> E;
    typedef Counting<T> C;
    static const int32_t kWidth = (int32_t)sizeof(T);

    static T* Elements(RuntimeArray* array) { return static_cast<T*>(array->buffer); }

    // Stores with the new value retained and the old one released last,
    // when the array is already consistent again.
    static void Store(RuntimeArray* array, int64_t position, T value)
    {
        // Retaining first matters when an element is assigned to itself: releasing first could
        // drop the last reference to the very value being stored.
        C::Retain(value);
        T old = Elements(array)[position];
        Elements(array)[position] = value;
        C::Release(old);
    }

    // The caller gets a reference of its own and has to release it; the slot keeps the one it had.
    static T Fetch(RuntimeArray* array, int64_t position)
    {
        T value = Elements(array)[position];
        C::Retain(value);
        return value;
    }

    static int64_t Count(RuntimeArray* array)
    {
        return ArrayElementCount(array->dimensions, array->upperBound, kWidth);
    }

    // --- one dimension ---

    static bool InBounds(RuntimeArray* array, int32_t index)
    {
        if (index >= 0 && index <= array->upperBound[0]) return true;
        RaiseOutOfBoundsException();
        return false;
    }

    // After an out-of-bounds exception the result is T(), which is zero or a null pointer, and
    // nothing is retained.
    static T Get1(RuntimeArray* array, int32_t index)
    {
        return InBounds(array, index) ? Fetch(array, index) : T();
    }

    static void Set1(RuntimeArray* array, T value, int32_t index)
    {
        if (InBounds(array, index)) Store(array, index, value);
    }

    // The caller must already know that the index lies between 0 and upperBound[0]; nothing here
    // tests it.
    static T GetUnchecked1(RuntimeArray* array, int32_t index) { return Fetch(array, index); }
    static void SetUnchecked1(RuntimeArray* array, T value, int32_t index) { Store(array, index, value); }

    static void Redim1(RuntimeArray* array, int32_t newUpper)
    {
        if (!array) return Alert(627, "array");
        // A record of other dimensions keeps its bounds: going on would
        // leave them describing more elements than the buffer holds.
        if (array->dimensions != 1) return Alert(628, kOneDimension);
        const int32_t upper = array->upperBound[0];
        if (newUpper == upper) return;
        if (newUpper < -1) return RaiseOutOfBoundsException();
        const int64_t bytes = ((int64_t)newUpper + 1) * kWidth;
        if (bytes > INT32_MAX) return RaiseOutOfMemory();
        T* buffer = static_cast<T*>(NewBuffer(bytes, false));
        T* old = Elements(array);
        // bufferLength may include spare room left by Insert1, so the copy is cut to the smaller
        // block. Integers with upper 2 in an 80-byte buffer, resized to upper 4, give bytes 20 and
        // kept 20.
        const int64_t kept = array->bufferLength < bytes ? array->bufferLength : bytes;
        if (old && kept > 0) memcpy(buffer, old, (size_t)kept);
        // The copy may have carried undefined spare bytes into the new slots, so they are cleared
        // even where something was copied. In the 80-byte case this clears 8 bytes from offset 12.
        if (newUpper > upper) memset(buffer + (upper + 1), 0, (size_t)(newUpper - upper) * kWidth);
        array->buffer = buffer;
        array->bufferLength = (int32_t)bytes;
        array->growthStep = 16;
        array->upperBound[0] = newUpper;
        UpdateArrayViews(array);
        // Dropped elements are released from the old block, which therefore has to outlive the
        // loop. Going from upper 5 to 2 releases old[3] to old[5]; when the array grows the loop
        // does not run.
        if (old) {
            for (int64_t i = (int64_t)newUpper + 1; i <= upper; ++i) C::Release(old[i]);
            OSfree(old);
        }
    }

    static void Insert1(RuntimeArray* array, int32_t index, T value)
    {
        if (!array) return RaiseNilObjectException();
        if (array->dimensions != 1) return Alert(380, kOneDimension);
        const int64_t count = (int64_t)array->upperBound[0] + 1;
        // An index equal to the count is allowed and appends.
        if (index < 0 || index > count) return RaiseOutOfBoundsException();
        const int64_t minimum = (count + 1) * kWidth;
        if (minimum > INT32_MAX) return RaiseOutOfMemory();
        T* elements = Elements(array);
        if (array->bufferLength >= minimum) {
            // The ranges overlap, so this must be memmove; the other branch copies between
            // separate blocks.
            memmove(elements + index + 1, elements + index, (size_t)(count - index) * kWidth);
        } else {
            // The growth step counts elements, not bytes. An empty Integer array with step 16 gets
            // 64 bytes at its first insertion; the 17th needs 68, and with the step now 32 the
            // buffer becomes 64 + 128 = 192 bytes.
            int64_t length = array->bufferLength + (int64_t)array->growthStep * kWidth;
            if (length < minimum) {
                Alert(403, "array->bufferLength >= minimumBufferSize");
                length = minimum;
            }
            // `minimum` is a multiple of the width and at most INT32_MAX, so rounding the limit
            // down to whole elements still leaves room for it.
            if (length > INT32_MAX) length = (INT32_MAX / kWidth) * kWidth;
            T* buffer = static_cast<T*>(NewBuffer(length, false));
            if (index > 0) memcpy(buffer, elements, (size_t)index * kWidth);
            if (count > index) memcpy(buffer + index + 1, elements + index, (size_t)(count - index) * kWidth);
            if (elements) OSfree(elements);
            array->buffer = buffer;
            array->bufferLength = (int32_t)length;
            // Doubling makes repeated insertions reallocate less and less often. Starting from 16,
            // the step stops at 0x20000 elements.
            if (array->growthStep <= 0x1FFFF) array->growthStep *= 2;
            UpdateArrayViews(array);
        }
        array->upperBound[0] = (int32_t)count;
        Elements(array)[index] = value;
        C::Retain(value);
    }

    // Each removal moves the rest into a block of exactly the remaining size, so spare room is
    // given up and the growth step starts again at 16. Removing index 1 of five Integers copies 4
    // bytes, then 12, into 16. Removing the last element leaves upper bound -1 and a block of 0
    // bytes.
    static void Remove1(RuntimeArray* array, int32_t index)
    {
        if (!array) return RaiseOutOfBoundsException();
        if (array->dimensions != 1) return Alert(457, kOneDimension);
        const int32_t upper = array->upperBound[0];
        if (index < 0 || index > upper) return RaiseOutOfBoundsException();
        T* old = Elements(array);
        const T removed = old[index];
        const int64_t bytes = (int64_t)upper * kWidth;
        T* buffer = static_cast<T*>(NewBuffer(bytes, false));
        if (index > 0) memcpy(buffer, old, (size_t)index * kWidth);
        if (upper > index) memcpy(buffer + index, old + index + 1, (size_t)(upper - index) * kWidth);
        OSfree(old);
        array->buffer = buffer;
        array->bufferLength = (int32_t)bytes;
        array->growthStep = 16;
        array->upperBound[0] = upper - 1;
        UpdateArrayViews(array);
        C::Release(removed);
    }

    static void Swap(T* elements, int64_t a, int64_t b)
    {
        T saved = elements[a];
        elements[a] = elements[b];
        elements[b] = saved;
    }

    // Quicksort with a three-way partition; the elements equal to the
    // pivot stay where they end up. False once the stack check raised
    // stackOverflowException: the sort stops there, since going on would
    // reach the same depth again and raise again, and that raise would find
    // no handler.
    static bool QuickSort(T* elements, int64_t lo, int64_t hi)
    {
        for (;;) {
            if (StackCheckRaised()) return false;
            if (lo >= hi) return true;
            const T pivot = elements[lo + (hi - lo) / 2];
            int64_t i = lo, k = lo, j = hi;
            // Within the range, slots before k are less than the pivot, k to i - 1 equal it, i to
            // j are unexamined and those after j are greater. Each pass settles one element. For
            // 3, 1, 2 the pivot is 1: j steps past 2, the 1 is swapped to the front, j steps past
            // 3, and k = 0, j = 0 remain.
            while (i <= j) {
                if (E::Greater(elements[j], pivot)) {
                    --j;
                    continue;
                }
                Swap(elements, i, j);
                if (E::Greater(pivot, elements[i])) Swap(elements, k++, i);
                ++i;
            }
            // The smaller elements are sorted by recursion and the greater ones by the next turn
            // of the loop, so only the left part adds stack depth. The equal ones, k to j, take no
            // further part.
            if (!QuickSort(elements, lo, k - 1)) return false;
            lo = j + 1;
        }
    }

    static void Sort1(RuntimeArray* array)
    {
        if (!array) return;
        if (array->dimensions != 1) return Alert(E::kSortAlertLine, kOneDimension);
        if (!array->buffer || array->upperBound[0] < 0) return;
        // The result can be ignored: the sort changes the array by swaps alone, so a sort that
        // stopped early still leaves every element present once with its reference.
        QuickSort(Elements(array), 0, array->upperBound[0]);
    }

    static int32_t IndexOf1(RuntimeArray* array, T value, int32_t start)
    {
        // An empty array answers -1 before `start` is looked at, so no start position raises an
        // exception there.
        if (!array || !array->buffer || array->upperBound[0] < 0) return -1;
        const int32_t upper = array->upperBound[0];
        if (start < -1 || start > upper) {
            RaiseOutOfBoundsException();
            return -1;
        }
        // -1 searches from the first element.
        C::Retain(value);
        int32_t found = -1;
        for (int32_t i = start < 0 ? 0 : start; i <= upper; ++i) {
            if (E::Equal(Elements(array)[i], value)) {
                found = i;
                break;
            }
        }
        C::Release(value);
        return found;
    }

    // --- any dimension ---

    static void Shuffle(RuntimeArray* array)
    {
        if (!array || !array->buffer || array->upperBound[0] < 1) return;
        const int64_t count = Count(array);
        T* elements = Elements(array);
        // Fisher-Yates from the end: slot i receives a random pick from 0 to i and is then final.
        // Swaps move references without changing their number.
        for (int64_t i = count - 1; i >= 1; --i) {
            int64_t j = (int64_t)(rnd() * (double)(i + 1));
            // Keeps the pick inside the unsettled part even if the product reaches i + 1.
            if (j > i) j = i;
            Swap(elements, i, j);
        }
    }

    // Dimensions are numbered from 1; -1 asks for their number instead of a bound.
    static int32_t UBound(RuntimeArray* array, int32_t dimension)
    {
        if (dimension == -1) return array->dimensions;
        if (dimension >= 1 && dimension <= array->dimensions) return array->upperBound[dimension - 1];
        RaiseOutOfBoundsException();
        return -1;
    }

    static void Destroy(RuntimeArray* array)
    {
        if (!array) return Alert(709, "array");
        if (!array->buffer) return;
        if (E::kCounted) {
            const int64_t count = Count(array);
            for (int64_t i = 0; i < count; ++i) C::Release(Elements(array)[i]);
        }
        OSfree(array->buffer);
        // The null buffer makes a second call return early instead of releasing the elements
        // twice.
        array->buffer = nullptr;
    }

    // --- several dimensions: the indexes follow the fixed arguments ---

    // The linear position of the indexes, or -1 (after raising) when one is
    // out of bounds and `checked`.
    static int64_t Locate(RuntimeArray* array, int32_t first, va_list indexes, bool checked)
    {
        // The first dimension varies fastest. With upper bounds 2 and 3 the strides are 1 and 3,
        // so the indexes (1, 2) give 1 + 2 * 3 = 7. The caller must pass one index per dimension,
        // since that many are read.
        int64_t position = 0, stride = 1;
        for (int32_t d = 0; d < array->dimensions; ++d) {
            const int32_t index = d == 0 ? first : va_arg(indexes, int32_t);
            if (checked && (index < 0 || index > array->upperBound[d])) {
                RaiseOutOfBoundsException();
                return -1;
            }
            position += index * stride;
            stride *= (int64_t)array->upperBound[d] + 1;
        }
        return position;
    }

    static T GetAt(RuntimeArray* array, int32_t first, va_list indexes, bool checked)
    {
        const int64_t position = Locate(array, first, indexes, checked);
        // -1 signals a refused index only when checking; unchecked, the position is used as
        // computed.
        return position < 0 && checked ? T() : Fetch(array, position);
    }

    static void SetAt(RuntimeArray* array, T value, int32_t first, va_list indexes, bool checked)
    {
        if (!array) return Alert(675, "array");
        const int64_t position = Locate(array, first, indexes, checked);
        if (position >= 0 || !checked) Store(array, position, value);
    }

    static T GetN(RuntimeArray* array, int32_t first, ...)
    {
        va_list indexes;
        va_start(indexes, first);
        T value = GetAt(array, first, indexes, true);
        va_end(indexes);
        return value;
    }

    static T GetUncheckedN(RuntimeArray* array, int32_t first, ...)
    {
        va_list indexes;
        va_start(indexes, first);
        T value = GetAt(array, first, indexes, false);
        va_end(indexes);
        return value;
    }

    // The value comes before the indexes and is no variadic argument, so a
    // Single travels as 32 bits.
    static void SetN(RuntimeArray* array, T value, int32_t first, ...)
    {
        va_list indexes;
        va_start(indexes, first);
        SetAt(array, value, first, indexes, true);
        va_end(indexes);
    }

    static void SetUncheckedN(RuntimeArray* array, T value, int32_t first, ...)
    {
        va_list indexes;
        va_start(indexes, first);
        SetAt(array, value, first, indexes, false);
        va_end(indexes);
    }

    static void RedimN(RuntimeArray* array, int32_t first, ...)
    {
        if (!array) return;
        const int32_t dimensions = array->dimensions;
        // New bounds, index odometer and new strides, one block.
        int64_t* scratch = static_cast<int64_t*>(OSalloc((long)(3 * sizeof(int64_t) * dimensions), kMemFullFatal));
        int64_t* bounds = scratch;
        int64_t* index = scratch + dimensions;
        int64_t* stride = scratch + 2 * dimensions;
        va_list list;
        va_start(list, first);
        bool refused = false;
        // Every bound is read before any is acted on, and the array stays untouched until all are
        // accepted.
        for (int32_t d = 0; d < dimensions; ++d) {
            bounds[d] = d == 0 ? first : va_arg(list, int32_t);
            refused = refused || bounds[d] < -1;
        }
        va_end(list);
        int64_t count = 1;
        for (int32_t d = 0; d < dimensions && !refused; ++d) {
            stride[d] = count;
            count *= bounds[d] + 1;
            // Testing after each factor also keeps the 64-bit product from overflowing: count *
            // kWidth was at most INT32_MAX before, and the next factor is at most 2^31.
            if (count * kWidth > INT32_MAX) {
                OSfree(scratch);
                return RaiseOutOfMemory();
            }
        }
        if (refused) {
            OSfree(scratch);
            return RaiseOutOfBoundsException();
        }
        // Zeroed because slots without an old counterpart are not written below. A bound of -1
        // makes the count 0 and the buffer null; no index fits that bound, so the loop then
        // releases all old elements and writes none.
        T* buffer = count > 0 ? static_cast<T*>(NewBuffer(count * kWidth, true)) : nullptr;
        T* old = Elements(array);
        const int64_t oldCount = old ? Count(array) : 0;
        for (int32_t d = 0; d < dimensions; ++d) index[d] = 0;
        // Walks the old buffer in order while index[] tracks the matching indexes, first dimension
        // fastest as in Locate. Going from bounds (1, 1) to (2, 1), old position 2 is index (0, 1)
        // and moves to 0 + 1 * 3 = 3. Elements that fit keep their reference; the others are
        // released.
        for (int64_t position = 0; position < oldCount; ++position) {
            bool fits = true;
            int64_t target = 0;
            for (int32_t d = 0; d < dimensions; ++d) {
                fits = fits && index[d] <= bounds[d];
                target += index[d] * stride[d];
            }
            if (fits) buffer[target] = old[position];
            else C::Release(old[position]);
            for (int32_t d = 0; d < dimensions; ++d) {
                if (++index[d] <= array->upperBound[d]) break;
                index[d] = 0;
            }
        }
        if (old) OSfree(old);
        array->buffer = buffer;
        array->bufferLength = (int32_t)(count * kWidth);
        array->growthStep = 16;
        // Only now may the bounds change: Count and the odometer above needed the old ones.
        for (int32_t d = 0; d < dimensions; ++d) array->upperBound[d] = (int32_t)bounds[d];
        OSfree(scratch);
        UpdateArrayViews(array);
    }

    static ArrayOps oneDimension, severalDimensions;
};

// Fills the table's retain and release entries, with null for types that are not counted.
template <class T, bool counted = Element<T>::kCounted>
struct CountingSlots {
    static void* Retain() { return nullptr; }
    static void* Release() { return nullptr; }
};
template <>
struct CountingSlots<stringStorage*, true> {
    static void* Retain() { return (void*)&RuntimeLockString; }
    static void* Release() { return (void*)&RuntimeUnlockString; }
};
template <>
struct CountingSlots<RuntimeObject*, true> {
    static void* Retain() { return (void*)&RuntimeLockObject; }
    static void* Release() { return (void*)&RuntimeUnlockObject; }
};

// The entries are positional and must follow the member order of ArrayOps. The casts to void*
// remove the signatures, so the compiler cannot notice a swapped entry; a caller has to use the
// signature of the element type.
template <class T>
ArrayOps ArrayOf<T>::oneDimension = {
    (void*)&Get1, (void*)&Set1, (void*)&GetUnchecked1, (void*)&SetUnchecked1, (void*)&Redim1,
    (void*)&Insert1, (void*)&Remove1, Element<T>::kSortable ? (void*)&Sort1 : nullptr, (void*)&IndexOf1,
    (void*)&Shuffle, (void*)&UBound, CountingSlots<T>::Retain(), CountingSlots<T>::Release(), (void*)&Destroy,
    nullptr, nullptr,
};

// Insert, remove, sort and search have no entry here. Shuffle, UBound and Destroy are shared with
// the other table, as they work from the bounds or the linear buffer.
template <class T>
ArrayOps ArrayOf<T>::severalDimensions = {
    (void*)&GetN, (void*)&SetN, (void*)&GetUncheckedN, (void*)&SetUncheckedN, (void*)&RedimN,
    nullptr, nullptr, nullptr, nullptr,
    (void*)&Shuffle, (void*)&UBound, CountingSlots<T>::Retain(), CountingSlots<T>::Release(), (void*)&Destroy,
    nullptr, nullptr,
};

}  // namespace

// Returns a shared static table, which the caller must not free, or null for an unknown element
// type.
ArrayOps* ArrayOpsFor(int32_t elementType, bool oneDimension)
{
    switch (elementType) {
    case kArrayInteger: return oneDimension ? &ArrayOf<int32_t>::oneDimension : &ArrayOf<int32_t>::severalDimensions;
    case kArraySingle: return oneDimension ? &ArrayOf<float>::oneDimension : &ArrayOf<float>::severalDimensions;
    case kArrayDouble: return oneDimension ? &ArrayOf<double>::oneDimension : &ArrayOf<double>::severalDimensions;
    case kArrayString:
        return oneDimension ? &ArrayOf<stringStorage*>::oneDimension : &ArrayOf<stringStorage*>::severalDimensions;
    case kArrayObject:
        return oneDimension ? &ArrayOf<RuntimeObject*>::oneDimension : &ArrayOf<RuntimeObject*>::severalDimensions;
    default: return nullptr;
    }
}

// -1 reports a bound below -1 or a size above INT32_MAX bytes, as distinct from 0 for an empty
// array. Bounds 2 and 3 with width 8 give 3 * 4 = 12 elements, 96 bytes.
int64_t ArrayElementCount(int32_t dimensions, const int32_t* upperBounds, int32_t width)
{
    int64_t count = 1;
    for (int32_t d = 0; d < dimensions; ++d) {
        if (upperBounds[d] < -1) return -1;
        count *= (int64_t)upperBounds[d] + 1;
        if (count * width > INT32_MAX) return -1;
    }
    return count;
}
