// The system's own growable array: elements by value in one heap buffer,
// with its own growth and shrink rules. The vector owns its buffer, never
// what pointer elements point to.
#pragma once

#include <stddef.h>

#include "Universal/FailedAssertion.h"

template <class T>
class SimpleVector {
public:
    // Growth step chosen by the owner; 0 means: grow by the current capacity.
    unsigned long step;
    T* items;  // `capacity` slots, or null while the capacity is 0
    unsigned long count;
    unsigned long capacity;

    // constexpr: a global vector is ready before any constructor runs.
    constexpr SimpleVector() : step(0), items(nullptr), count(0), capacity(0) {}
    ~SimpleVector() { delete[] items; }
    SimpleVector(const SimpleVector&) = delete;
    SimpleVector& operator=(const SimpleVector&) = delete;

    void push_back(const T& value)
    {
        T copy = value;  // `value` may live in the buffer that grows
        grow();
        items[count++] = copy;
    }

    // `index` must be at most `count`.
    void insert(const T& value, unsigned long index)
    {
        T copy = value;
        grow();
        for (unsigned long i = count; i > index; --i) items[i] = items[i - 1];
        items[index] = copy;
        ++count;
    }

    // `index` must be below `count`.
    void deleteIdx(unsigned long index)
    {
        for (unsigned long i = index + 1; i < count; ++i) items[i - 1] = items[i];
        --count;
        shrink();
    }

    // Sets the capacity exactly; elements beyond it are dropped.
    void resize(unsigned long newCapacity)
    {
        if (newCapacity == capacity) return;
        T* buffer = newCapacity ? new T[newCapacity] : nullptr;
        unsigned long kept = count < newCapacity ? count : newCapacity;
        for (unsigned long i = 0; i < kept; ++i) buffer[i] = items[i];
        delete[] items;
        items = buffer;
        capacity = newCapacity;
        if (count > newCapacity) count = newCapacity;
    }

    T pop_back()
    {
        if (count == 0 || count > capacity) {
            DisplayRuntimeError(4, "../Universal/SimpleVector", 264, "0", nullptr);
            return T();
        }
        T last = items[count - 1];
        --count;
        return last;
    }

    T peek_back() const
    {
        if (count == 0 || count > capacity) {
            DisplayRuntimeError(4, "../Universal/SimpleVector", 276, "0", nullptr);
            return T();
        }
        return items[count - 1];
    }

    // Checked against the capacity, not the count.
    const T& operator[](unsigned long index) const
    {
        if (index >= capacity) {
            DisplayRuntimeError(4, "../Universal/SimpleVector", 237, "0", nullptr);
            static const T sZero = T();
            return sZero;
        }
        return items[index];
    }

    // Access for writing: unchecked; an index at or past `count` makes the
    // vector that long. The index must stay below `capacity`.
    T& operator[](unsigned long index)
    {
        if (index >= count) count = index + 1;
        return items[index];
    }

    // Removes by value, scanning from the back: the last occurrence only,
    // or every occurrence when `all` is set.
    void deleteItem(const T& value, bool all)
    {
        const T target = value;  // `value` may be an element that moves
        for (unsigned long i = count; i-- > 0;) {
            if (items[i] == target) {
                deleteIdx(i);
                if (!all) return;
            }
        }
    }

private:
    void grow()
    {
        while (count >= capacity) {
            unsigned long extra = step ? step : capacity;
            if (extra < 16) extra = 16;
            resize(capacity + extra);
        }
    }

    void shrink()
    {
        unsigned long slack = capacity - count;
        if (step) {
            if (slack > 2 * step) resize(step * (count / step + 1));
        } else if (slack > 2 * count) {
            resize((count & ~15UL) + 16);
        }
    }
};

static_assert(sizeof(SimpleVector<void*>) == 16, "SimpleVector is four words");
static_assert(offsetof(SimpleVector<void*>, step) == 0 && offsetof(SimpleVector<void*>, items) == 4 &&
                  offsetof(SimpleVector<void*>, count) == 8 &&
                  offsetof(SimpleVector<void*>, capacity) == 12,
              "SimpleVector fields are step, items, count, capacity");
