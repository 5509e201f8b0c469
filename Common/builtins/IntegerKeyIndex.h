// An exact index from Integer key values to the Dictionary entries that
// hold them, kept beside the hash chains. The language's Integer hash folds
// the two halves of the value into one 16-bit pattern, so once a table
// holds more than some tens of thousands of Integer keys its chains grow
// long whatever the bin count; this index finds such a key in about one
// probe instead. Open addressing with linear probing over a power-of-two
// table at most 3/4 full; removal moves the following slots back, so no
// markers of removed keys pile up. A slot holds the key beside the entry,
// so that probing past other keys reads no entry.
//
// Plain data with no constructor: it lives inside the block of the bins.
#pragma once

#include <stdint.h>

#include "Universal/MemoryAllocator.h"

struct DictEntry;

class IntegerKeyIndex {
public:
    struct Slot {
        int32_t key;
        DictEntry* entry;  // null: the slot is free
    };

    void Reset()
    {
        slots = nullptr;
        mask = 0;
        count = 0;
    }

    void Release()
    {
        OSfree(slots);
        Reset();
    }

    uint32_t Count() const { return count; }

    DictEntry* Find(int32_t key) const
    {
        if (!slots) return nullptr;
        for (uint32_t i = Home(key);; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (!slot.entry || slot.key == key) return slot.entry;
        }
    }

    // Adds an entry whose key is not in the index; false when the table could not
    // grow (the index then no longer lists every key).
    bool Add(int32_t key, DictEntry* entry)
    {
        if (4 * ((uint64_t)count + 1) > 3 * ((uint64_t)mask + 1) && !Grow()) return false;
        Place(key, entry);
        ++count;
        return true;
    }

    // Removes a key, if listed.
    void Remove(int32_t key)
    {
        if (!slots) return;
        uint32_t hole = Home(key);
        while (slots[hole].entry && slots[hole].key != key) hole = (hole + 1) & mask;
        if (!slots[hole].entry) return;
        // Each later key of the run moves into the hole unless that would
        // put it before its home slot.
        for (uint32_t next = (hole + 1) & mask; slots[next].entry; next = (next + 1) & mask) {
            const uint32_t home = Home(slots[next].key);
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                slots[hole] = slots[next];
                hole = next;
            }
        }
        slots[hole].entry = nullptr;
        --count;
    }

private:
    // Mixes every bit of the key into the slot number, so keys that differ
    // only in their high bits (record numbers times a stride) spread too.
    uint32_t Home(int32_t key) const
    {
        uint32_t h = (uint32_t)key;
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
        return h & mask;
    }

    void Place(int32_t key, DictEntry* entry)
    {
        uint32_t i = Home(key);
        while (slots[i].entry) i = (i + 1) & mask;
        slots[i].key = key;
        slots[i].entry = entry;
    }

    bool Grow()
    {
        const uint32_t size = slots ? 2 * (mask + 1) : 16;
        if (size > 0x7fffffffUL / sizeof(Slot)) return false;
        const long bytes = (long)(size * sizeof(Slot));
        Slot* grown = static_cast<Slot*>(OSalloc(bytes, kMemFullReturnNil));
        if (!grown) return false;
        for (uint32_t i = 0; i < size; ++i) grown[i].entry = nullptr;
        Slot* old = slots;
        const uint32_t oldSize = old ? mask + 1 : 0;
        slots = grown;
        mask = size - 1;
        for (uint32_t i = 0; i < oldSize; ++i)
            if (old[i].entry) Place(old[i].key, old[i].entry);
        OSfree(old);
        return true;
    }

    Slot* slots;  // mask + 1 slots, or null before the first key
    uint32_t mask;
    uint32_t count;
};
