// The language's arrays as compiled code holds them. Compiled code reads
// the record's fields, calls the operations of its table by slot number and
// reaches the rest through the entry points below; the remote debugger reads
// buffers and bounds. Record, view and table layouts are a contract: never
// reorder, resize or add fields or slots.
//
// Elements lie first index fastest: (i1, i2, ..., in) at
// i1 + (u1+1)*(i2 + (u2+1)*(i3 + ...)). New elements are zero bits. String
// and Object arrays own one reference of every non-nil element.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

// The operation table: 16 slots of 4 bytes, called by slot number. Ten
// tables exist, one-dimensional and multi-dimensional per element type; the
// slots a table does not have are null. Values travel in the element's own
// type (int32_t, float, double, stringStorage*, RuntimeObject*); Get returns
// String and Object elements with one reference for the caller.
struct ArrayOps {
    void* Get;           // (array, index1[, index2 ...]) -> element
    void* Set;           // (array, value, index1[, index2 ...])
    void* GetUnchecked;  // as Get, without bounds checks
    void* SetUnchecked;  // as Set, without bounds checks
    void* Redim;         // (array, newUpperBound1[, newUpperBound2 ...])
    void* Insert;        // (array, index, value); one dimension only
    void* Remove;        // (array, index); one dimension only
    void* Sort;          // (array); one dimension, not Object
    void* IndexOf;       // (array, value, startIndex) -> index or -1; one dimension only
    void* Shuffle;       // (array)
    void* UBound;        // (array, dimension) -> int32_t
    void* Retain;        // (element); String and Object only
    void* Release;       // (element); String and Object only
    void* Destroy;       // (array)
    void* unused14;
    void* unused15;
};
static_assert(sizeof(ArrayOps) == 64, "16 slots");
static_assert(offsetof(ArrayOps, Get) == 0 && offsetof(ArrayOps, Set) == 4 && offsetof(ArrayOps, GetUnchecked) == 8 &&
                  offsetof(ArrayOps, SetUnchecked) == 12 && offsetof(ArrayOps, Redim) == 16 &&
                  offsetof(ArrayOps, Insert) == 20 && offsetof(ArrayOps, Remove) == 24 &&
                  offsetof(ArrayOps, Sort) == 28 && offsetof(ArrayOps, IndexOf) == 32 &&
                  offsetof(ArrayOps, Shuffle) == 36 && offsetof(ArrayOps, UBound) == 40 &&
                  offsetof(ArrayOps, Retain) == 44 && offsetof(ArrayOps, Release) == 48 &&
                  offsetof(ArrayOps, Destroy) == 52,
              "slot n at 4 * n");

// Element type codes of CreateArray.
enum ArrayElementType : int32_t {
    kArrayInteger = 0,  // int32_t, 4 bytes
    kArraySingle = 1,   // float, 4 bytes
    kArrayDouble = 2,   // double, 8 bytes
    kArrayString = 3,   // stringStorage*, counted
    kArrayObject = 4,   // RuntimeObject*, counted
};

// One block of 24 + 4 * dimensions bytes.
struct RuntimeArray {
    int32_t refCount;      // 1 at creation
    ArrayOps* ops;         // chosen at creation, never changed
    void* buffer;          // element storage; nil when created without elements
    int32_t dimensions;
    int32_t bufferLength;  // bytes in `buffer` (Insert may leave room to spare)
    int32_t growthStep;    // elements Insert adds to a full buffer; 16 after any exact sizing
    int32_t upperBound[];  // per dimension, first first; -1: empty
};
static_assert(sizeof(RuntimeArray) == 24, "24 bytes before the upper bounds");
static_assert(offsetof(RuntimeArray, refCount) == 0 && offsetof(RuntimeArray, ops) == 4 &&
                  offsetof(RuntimeArray, buffer) == 8 && offsetof(RuntimeArray, dimensions) == 12 &&
                  offsetof(RuntimeArray, bufferLength) == 16 && offsetof(RuntimeArray, growthStep) == 20 &&
                  offsetof(RuntimeArray, upperBound) == 24,
              "array record layout");

// A typed view of a one-dimensional Object array, shaped like the head of
// a RuntimeArray: its operations forward to the target after checking that
// every stored object belongs to `elementClass`. Recognised by its table.
struct ArrayCastWrapper {
    int32_t refCount;
    ArrayOps* ops;               // the view table
    void* buffer;                // the target's buffer, kept current
    RuntimeArray* target;        // one reference
    RuntimeClass* elementClass;
};
static_assert(sizeof(ArrayCastWrapper) == 20, "a view is 20 bytes");
static_assert(offsetof(ArrayCastWrapper, refCount) == 0 && offsetof(ArrayCastWrapper, ops) == 4 &&
                  offsetof(ArrayCastWrapper, buffer) == 8 && offsetof(ArrayCastWrapper, target) == 12 &&
                  offsetof(ArrayCastWrapper, elementClass) == 16,
              "view layout");

// Called with the address of every array record freed (the record is gone;
// the address serves as an identity).
typedef void (*ArrayDestructionMonitor)(void* array);
void SetArrayDestructionMonitor(ArrayDestructionMonitor monitor);

extern "C" {
// CreateArray(dimensions, elementType, upperBound1, ..., upperBoundN):
// refCount 1, elements zero. An element type above 4 is reported and leaves
// `ops` nil. A bound below -1, or a size beyond what a buffer can hold,
// raises (OutOfBoundsException, OutOfMemoryException) and yields nil.
RuntimeArray* CreateArray(int32_t dimensions, int32_t elementType, ...);
RuntimeArray* RuntimeLockArray(RuntimeArray* array);
// At zero the table's Destroy runs and the record is freed.
void RuntimeUnlockArray(RuntimeArray* array);
void RuntimeLockUnlockArrays(RuntimeArray* newArray, RuntimeArray* oldArray);
// UBound(array) and UBound(array, dimension); nil raises NilObjectException.
int32_t RuntimeUBound(RuntimeArray* array);
int32_t RuntimeUBound2Param(RuntimeArray* array, int32_t dimension);
// The array itself or a view of it checking stored objects against
// `elementClass`, with one reference for the caller.
RuntimeArray* RuntimeCreateArrayCastWrapper(RuntimeArray* array, RuntimeClass* elementClass);
}

// For runtime code that builds and reads arrays.
ArrayOps* ArrayOpsFor(int32_t elementType, bool oneDimension);  // nil above 4
bool IsArrayCastWrapper(const RuntimeArray* array);
// Views of `array` take its current buffer (after a buffer change).
void UpdateArrayViews(RuntimeArray* array);
// Forgets a view that is going.
void ForgetArrayView(ArrayCastWrapper* view);
// The element counts of bounds, each at least -1; -1 when the product does
// not fit a buffer of `width`-byte elements.
int64_t ArrayElementCount(int32_t dimensions, const int32_t* upperBounds, int32_t width);
