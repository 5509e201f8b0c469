// A map from 32-bit integer keys to 32-bit values with a fixed table of 1024
// bins inside the object and an insertion-ordered entry list. It serves as a
// cache: entries stay until the map is destroyed, and the map never owns
// what a value points to.
#pragma once

#include <stddef.h>
#include <stdint.h>

template <class T>
class IntMap {
    static_assert(sizeof(T) <= 4, "IntMap values are 32-bit");

public:
    struct Entry {
        Entry* chainNext;  // next in the bin
        Entry* orderNext;  // next in insertion order
        int32_t key;
        T value;
    };

    enum { kBinCount = 1024 };

    Entry* bins[kBinCount];
    Entry* first;  // oldest
    Entry* last;   // newest

    IntMap() : bins(), first(nullptr), last(nullptr) {}
    IntMap(const IntMap&) = delete;
    IntMap& operator=(const IntMap&) = delete;

    virtual ~IntMap()
    {
        for (Entry* entry = first; entry;) {
            Entry* next = entry->orderNext;
            delete entry;
            entry = next;
        }
    }

    // Adds the key, or replaces the value of a key already present.
    void AddEntry(int key, T value)
    {
        Entry*& bin = bins[hashInteger(key)];
        for (Entry* entry = bin; entry; entry = entry->chainNext) {
            if (entry->key == key) {
                entry->value = value;
                return;
            }
        }
        Entry* entry = new Entry{bin, nullptr, key, value};
        bin = entry;
        if (last)
            last->orderNext = entry;
        else
            first = entry;
        last = entry;
    }

    bool GetEntry(int key, T& value) const
    {
        for (Entry* entry = bins[hashInteger(key)]; entry; entry = entry->chainNext) {
            if (entry->key == key) {
                value = entry->value;
                return true;
            }
        }
        return false;
    }

    // The low 10 bits of key * 13.
    int hashInteger(int key) const { return (int)(((uint32_t)key * 13u) & 0x3FFu); }
};

static_assert(sizeof(IntMap<void*>) == 4 + 1024 * 4 + 8, "IntMap is its table and two ends");
static_assert(sizeof(IntMap<void*>::Entry) == 16, "an entry is four words");
