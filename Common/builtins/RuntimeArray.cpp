// Creating, counting and freeing arrays, and UBound.
#include "Common/builtins/RuntimeArray.h"

#include <stdarg.h>
#include <string.h>

#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Universal/FailedAssertion.h"
#include "Universal/MemoryAllocator.h"

namespace {

const char kArrayFile[] = "../Common/RuntimeArrayFoundation";

ArrayDestructionMonitor sArrayDestructionMonitor;

int32_t WidthOf(int32_t elementType)
{
    // String and Object elements are 4-byte pointers, the same width as Integer and Single.
    return elementType == kArrayDouble ? 8 : 4;
}

typedef int32_t (*UBoundSlot)(RuntimeArray*, int32_t);
typedef void (*DestroySlot)(RuntimeArray*);

}  // namespace

void SetArrayDestructionMonitor(ArrayDestructionMonitor monitor)
{
    sArrayDestructionMonitor = monitor;
}

RuntimeArray* CreateArray(int32_t dimensions, int32_t elementType, ...)
{
    // A record needs a dimension, and its size must be one the allocator
    // can be asked for.
    if (dimensions < 1) {
        RaiseOutOfBoundsException();
        return nullptr;
    }
    // The largest count let through is 536870905, whose record of 2147483644 bytes still fits a
    // signed 32-bit size.
    if (dimensions > (INT32_MAX - (int32_t)sizeof(RuntimeArray)) / 4) {
        RaiseExceptionClass(OutOfMemoryExceptionClass());
        return nullptr;
    }
    RuntimeArray* array = static_cast<RuntimeArray*>(
        OSalloc((long)(sizeof(RuntimeArray) + 4 * (size_t)dimensions), kMemFullFatal));
    va_list bounds;
    va_start(bounds, elementType);
    bool refused = false;
    for (int32_t d = 0; d < dimensions; ++d) {
        array->upperBound[d] = va_arg(bounds, int32_t);
        // One bad bound refuses the whole array; -1 is allowed and makes an empty dimension.
        refused = refused || array->upperBound[d] < -1;
    }
    va_end(bounds);
    // ArrayElementCount expects bounds of at least -1, so it is skipped once a bound was refused.
    const int64_t count = refused ? 0 : ArrayElementCount(dimensions, array->upperBound, WidthOf(elementType));
    if (refused || count < 0) {
        // Freed directly rather than through RuntimeUnlockArray, because refCount and ops are not
        // set yet.
        OSfree(array);
        if (refused)
            RaiseOutOfBoundsException();
        else
            RaiseExceptionClass(OutOfMemoryExceptionClass());
        return nullptr;
    }
    array->refCount = 1;
    array->ops = ArrayOpsFor(elementType, dimensions == 1);
    array->dimensions = dimensions;
    array->growthStep = 16;
    array->buffer = nullptr;
    array->bufferLength = 0;
    // The record still goes back to the caller, without a buffer, which is why the functions below
    // test ops before using it.
    if (!array->ops) {
        DisplayRuntimeError(4, kArrayFile, dimensions == 1 ? 1442 : 1451, "0", nullptr);
        return array;
    }
    // An array with no elements keeps a nil buffer. Ten Doubles (upper bound 9) take 80 bytes.
    if (count > 0) {
        array->bufferLength = (int32_t)(count * WidthOf(elementType));
        array->buffer = OSalloc(array->bufferLength, kMemFullFatal);
        // Zero bits also make every String or Object element nil, so there is no reference to
        // release yet.
        memset(array->buffer, 0, (size_t)array->bufferLength);
    }
    return array;
}

RuntimeArray* RuntimeLockArray(RuntimeArray* array)
{
    if (array) ++array->refCount;
    return array;
}

void RuntimeUnlockArray(RuntimeArray* array)
{
    if (!array || --array->refCount > 0) return;
    // Destroy needs the record, so it runs before the record is freed; the monitor comes last and
    // gets only the address.
    if (array->ops && array->ops->Destroy) reinterpret_cast<DestroySlot>(array->ops->Destroy)(array);
    OSfree(array);
    if (sArrayDestructionMonitor) sArrayDestructionMonitor(array);
}

void RuntimeLockUnlockArrays(RuntimeArray* newArray, RuntimeArray* oldArray)
{
    if (newArray == oldArray) return;
    // The new array is locked first, so that destroying the old one cannot take the last reference
    // to it.
    RuntimeLockArray(newArray);
    RuntimeUnlockArray(oldArray);
}

int32_t RuntimeUBound(RuntimeArray* array)
{
    if (!array) {
        RaiseNilObjectException();
        // After the exception this form answers 0, while the one with a dimension answers -1.
        return 0;
    }
    if (!array->ops || !array->ops->UBound) {
        DisplayRuntimeError(4, kArrayFile, 1483, "fp", nullptr);
        return 0;
    }
    // Dimensions are numbered from 1, so this asks for the first.
    return reinterpret_cast<UBoundSlot>(array->ops->UBound)(array, 1);
}

int32_t RuntimeUBound2Param(RuntimeArray* array, int32_t dimension)
{
    if (!array) {
        RaiseNilObjectException();
        return -1;
    }
    if (!array->ops || !array->ops->UBound) {
        DisplayRuntimeError(4, kArrayFile, 1507, "fp", nullptr);
        return -1;
    }
    return reinterpret_cast<UBoundSlot>(array->ops->UBound)(array, dimension);
}
