// How a pane keeps the object it stands under and its own children.
#pragma once

#include <stddef.h>

#include "Universal/Array.h"

template <class T>
class EmbeddedList {
public:
    T* parent;    // null until the owner is placed under another object
    Array array;  // the element pointers, in order

    EmbeddedList() : parent(nullptr) {}

    // Removes the first occurrence of `element`; nothing when it is absent.
    void Remove(T* element)
    {
        for (long i = 0; i < array.GetCount(); ++i) {
            if (array.GetElement(i) == element) {
                array.RemoveElement(i);
                return;
            }
        }
    }
};

static_assert(sizeof(EmbeddedList<void>) == 24, "EmbeddedList is a pointer and an Array");
static_assert(offsetof(EmbeddedList<void>, parent) == 0 && offsetof(EmbeddedList<void>, array) == 4,
              "EmbeddedList is parent, then array");
