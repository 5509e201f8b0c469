// A growable array of 4-byte items (pointers) kept in a handle, with an
// optional mode for 8-byte doubles. The block may move when it grows, so it
// is reached through the handle on every access. The array owns the block,
// never what its items point to.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Universal/Handles.h"

class Array {
public:
    QZ::Handle data;  // null until the first element is stored
    int32_t count;
    int32_t allocated;
    int32_t elementSize;  // 4, or 8 in double mode
    int32_t growBy;

    Array();
    ~Array();
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // To be called while the array is empty.
    void SetDoubleMode();
    long GetCount() const { return count; }
    // Exactly `n` elements; new ones are zero.
    void SetCount(long n);

    // The item operations work in 4-byte units and the double operations in
    // 8-byte units, whatever the mode: an array is used in one mode only.
    void* GetElement(long index) const;
    double GetDoubleElement(long index) const;
    void SetElement(long index, void* item);
    void SetDoubleElement(long index, double value);
    void InsertItem(long index, void* item);
    void InsertDoubleElement(long index, double value);
    void AppendItem(void* item) { InsertItem(count, item); }
    void AppendDoubleElement(double value) { InsertDoubleElement(count, value); }
    void RemoveElement(long index);
    // Exchanges two runs of items that do not overlap; the items between
    // them keep their order.
    void SwapElements(int start1, int length1, int start2, int length2);

private:
    void GrowForInsert();
    void ResizeBlock(long elements);
};

static_assert(sizeof(Array) == 20, "Array is five words");
static_assert(offsetof(Array, data) == 0 && offsetof(Array, count) == 4 &&
                  offsetof(Array, allocated) == 8 && offsetof(Array, elementSize) == 12 &&
                  offsetof(Array, growBy) == 16,
              "Array fields are data, count, allocated, elementSize, growBy");
