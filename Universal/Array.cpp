/*
 * Keeps a packed run of elements in one relocatable block and shifts the tail when an element is
 * inserted or removed. Insertions pass through GrowForInsert, which enlarges the block in steps,
 * while SetCount sizes it exactly; both rely on ResizeBlock. Block sizes and removals follow
 * elementSize, but the item and double accessors use fixed 4 and 8 byte steps, so the mode must be
 * set before the first element goes in.
 */
#include "Universal/Array.h"

#include <string.h>

#include "Universal/FailedAssertion.h"
#include "Universal/MemoryAllocator.h"

namespace {

const char kArraySource[] = "../Common/array";

inline char* Bytes(QZ::Handle handle) { return *handle; }

// Moves `items` 4-byte items; an empty run may have no buffer at all.
inline void MoveItems(char* destination, const char* source, int items)
{
    if (items > 0) memmove(destination, source, (size_t)items * 4);
}

}  // namespace

Array::Array() : data(nullptr), count(0), allocated(0), elementSize(4), growBy(16) {}

Array::~Array() { QZ::DisposeHandle(data); }

// Only the element size changes; nothing stored is converted. Without this call a first
// InsertDoubleElement would get a block of 16 * 4 = 64 bytes, room for just 8 doubles.
void Array::SetDoubleMode() { elementSize = 8; }

// The block holds exactly `elements` elements afterwards (a block is made
// when there is none). Running out of memory here ends the program, as it
// does for every other allocation the caller cannot answer.
void Array::ResizeBlock(long elements)
{
    const long bytes = elements * elementSize;
    if (!data)
        data = QZ::NewHandle(bytes);
    else
        QZ::SetHandleSize(data, bytes);
    // The size of the block tells whether the request succeeded, for a new block and a resized one
    // alike.
    if (QZ::GetHandleSize(data) != bytes) HandleMemoryFull(kMemFullFatal);
}

void Array::SetCount(long n)
{
    // An array that has no block yet and is set to zero elements stays without one.
    if (data || n != 0) ResizeBlock(n);
    // Needs the enlarged block and the old count: going from 3 to 5 pointers clears 8 bytes from
    // byte 12 on. A smaller n clears nothing and cuts off the tail.
    if (n > count) memset(Bytes(data) + count * elementSize, 0, (size_t)((n - count) * elementSize));
    count = n;
    allocated = n;
}

void Array::GrowForInsert()
{
    // Spare room is used up first. From empty, the block grows to 16, 48, 112 and 240 elements,
    // since the step doubles each time until it reaches 4096.
    if (count != allocated) return;
    allocated += growBy;
    growBy = 2 * growBy > 4096 ? 4096 : 2 * growBy;
    ResizeBlock(allocated);
}

void* Array::GetElement(long index) const
{
    if (index < 0 || index >= count) {
        DisplayRuntimeError(4, kArraySource, 70, "0", nullptr);
        return nullptr;
    }
    void* item;
    memcpy(&item, Bytes(data) + index * 4, 4);
    return item;
}

double Array::GetDoubleElement(long index) const
{
    if (index < 0 || index >= count) {
        DisplayRuntimeError(4, kArraySource, 80, "0", nullptr);
        return 0.0;
    }
    double value;
    memcpy(&value, Bytes(data) + index * 8, 8);
    return value;
}

void Array::SetElement(long index, void* item)
{
    if (index < 0 || index >= count) {
        DisplayRuntimeError(4, kArraySource, 90, "0", nullptr);
        return;
    }
    memcpy(Bytes(data) + index * 4, &item, 4);
}

void Array::SetDoubleElement(long index, double value)
{
    if (index < 0 || index >= count) {
        DisplayRuntimeError(4, kArraySource, 99, "0", nullptr);
        return;
    }
    memcpy(Bytes(data) + index * 8, &value, 8);
}

void Array::InsertItem(long index, void* item)
{
    // Unlike the accessors, insertion accepts index == count, which appends; the move below then
    // covers zero bytes.
    if (index < 0 || index > count) {
        DisplayRuntimeError(4, kArraySource, 125, "0", nullptr);
        return;
    }
    GrowForInsert();
    // Fetched after GrowForInsert, because growing may move the block and leave an earlier address
    // stale.
    char* bytes = Bytes(data);
    memmove(bytes + (index + 1) * 4, bytes + index * 4, (size_t)((count - index) * 4));
    memcpy(bytes + index * 4, &item, 4);
    ++count;
}

void Array::InsertDoubleElement(long index, double value)
{
    if (index < 0 || index > count) {
        DisplayRuntimeError(4, kArraySource, 151, "0", nullptr);
        return;
    }
    GrowForInsert();
    char* bytes = Bytes(data);
    memmove(bytes + (index + 1) * 8, bytes + index * 8, (size_t)((count - index) * 8));
    memcpy(bytes + index * 8, &value, 8);
    ++count;
}

void Array::RemoveElement(long index)
{
    if (index < 0 || index >= count) {
        DisplayRuntimeError(4, kArraySource, 175, "not (idx < 0 || idx >= lCount)", nullptr);
        return;
    }
    char* bytes = Bytes(data);
    // Closes the gap by moving the elements behind it one place down: removing index 1 of 5 moves
    // 3 elements. The block keeps its size, so the freed place serves a later insertion.
    memmove(bytes + index * elementSize, bytes + (index + 1) * elementSize,
            (size_t)((count - index - 1) * elementSize));
    --count;
    // Growth starts over with the small step once elements are being removed.
    growBy = 16;
}

// Works in 4-byte items and checks no index, so the caller must pass runs that lie inside the
// array. The count stays the same.
void Array::SwapElements(int start1, int length1, int start2, int length2)
{
    char* bytes = Bytes(data);
    if (length1 == length2) {
        for (int i = 0; i < length1; ++i) {
            char held[4];
            memcpy(held, bytes + (start1 + i) * 4, 4);
            memcpy(bytes + (start1 + i) * 4, bytes + (start2 + i) * 4, 4);
            memcpy(bytes + (start2 + i) * 4, held, 4);
        }
        return;
    }
    // Order the runs by position: [front][between][back] becomes
    // [back][between][front], starting where the front run started.
    int frontStart = start1, frontLength = length1, backStart = start2, backLength = length2;
    if (start1 > start2) {
        frontStart = start2;
        frontLength = length2;
        backStart = start1;
        backLength = length1;
    }
    const int betweenStart = frontStart + frontLength;
    const int betweenLength = backStart - betweenStart;
    char* front = static_cast<char*>(OSalloclen(frontLength * 4, kMemFullFatal));
    char* back = static_cast<char*>(OSalloclen(backLength * 4, kMemFullFatal));
    // Both runs are saved before anything moves, because the moves below overwrite them.
    MoveItems(front, bytes + frontStart * 4, frontLength);
    MoveItems(back, bytes + backStart * 4, backLength);
    // With A B C D E, runs (0, 1) and (3, 2), the middle B C moves to index 2, D E goes to 0 and A
    // to 4, giving D E B C A. Old and new places of the middle may overlap.
    MoveItems(bytes + (frontStart + backLength) * 4, bytes + betweenStart * 4, betweenLength);
    MoveItems(bytes + frontStart * 4, back, backLength);
    MoveItems(bytes + (frontStart + backLength + betweenLength) * 4, front, frontLength);
    OSfreelen(front, frontLength * 4);
    OSfreelen(back, backLength * 4);
}
