// An exact index from Integer key values to the Dictionary entries that
// hold them, kept beside the hash chains. The language's Integer hash folds
// the two halves of the value into one 16-bit pattern, so once a table
// holds more than some tens of thousands of Integer keys its chains grow
// long whatever the bin count; this index finds such a key in about one
// probe instead. A slot holds the key beside the entry, so that probing
// past other keys reads no entry.
//
// Open addressing with linear probing: a key's home slot is one of `size`
// (at most 7/8 of them in use), and a run of keys goes on past it into the
// following slots, into an overflow area of size / 8 after the last home
// slot rather than round to the first. The last slot of the overflow area
// always stays free, so every probe ends by that slot at the latest and a
// lookup tests no bound: a key whose run would need it makes the table grow
// instead. Removal moves the following keys of the run back, so no markers
// of removed keys pile up.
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
        size = 0;
        count = 0;
    }

    void Release()
    {
        OSfree(slots);
        Reset();
    }

    uint32_t Count() const { return count; }
    uint32_t HomeSlots() const { return size; }

    // The top bits of the key times an odd constant near 2^32 divided by
    // the golden ratio pick the slot (the product with the count scales
    // them onto any number of slots, with no division). Every bit of the
    // key reaches the top bits, so keys that differ only in their high bits
    // (record numbers times a stride) spread too. Keys in a row, or a step
    // apart, land almost evenly spread, so their runs stay a few slots long
    // (random homes make runs of hundreds in a large table); looked up in
    // that order, they are looked up a nearly fixed distance apart, which
    // the processor fetches ahead. One product keeps the common road short.
    static uint32_t Home(int32_t key, uint32_t homes)
    {
        const uint32_t h = (uint32_t)key * 0x9e3779b1u;
        return (uint32_t)(((uint64_t)h * homes) >> 32);
    }

    // Null when the key is not listed. Only for an index holding some key.
    DictEntry* Find(int32_t key) const
    {
        const Slot* slot = slots + Home(key);
        while (slot->key != key) {
            if (!slot->entry) return nullptr;
            ++slot;
        }
        return slot->entry;
    }

    // Adds an entry whose key is not in the index; false when the table could not
    // grow (the index then no longer lists every key).
    bool Add(int32_t key, DictEntry* entry)
    {
        if (8 * ((uint64_t)count + 1) > 7 * (uint64_t)size && !Grow()) return false;
        while (!Place(slots, size, key, entry)) {
            if (!Grow()) return false;
        }
        ++count;
        return true;
    }

    // Removes a key, if listed.
    void Remove(int32_t key)
    {
        if (!slots) return;
        Slot* hole = slots + Home(key);
        while (hole->entry && hole->key != key) ++hole;
        if (!hole->entry) return;
        // Each later key of the run moves into the hole unless its home
        // slot lies past the hole.
        for (Slot* next = hole + 1; next->entry; ++next) {
            if (Home(next->key) <= (uint32_t)(hole - slots)) {
                *hole = *next;
                hole = next;
            }
        }
        hole->entry = nullptr;
        --count;
    }

private:
    // All the slots of a table of `homes` home slots.
    static uint32_t Room(uint32_t homes) { return homes + homes / 8; }

    uint32_t Home(int32_t key) const { return Home(key, size); }

    // False, leaving the table as it was, when the run from the key's home
    // would reach the last slot.
    static bool Place(Slot* table, uint32_t homes, int32_t key, DictEntry* entry)
    {
        Slot* slot = table + Home(key, homes);
        while (slot->entry) ++slot;
        if (slot == table + Room(homes) - 1) return false;
        slot->key = key;
        slot->entry = entry;
        return true;
    }

    // Half as many home slots again, or more while some run would reach the
    // last slot. Growing by half rather than doubling keeps a large table
    // fuller (between 7/12 and 7/8 in use instead of 7/16 and 7/8): less
    // memory, and fewer lookups wait on memory outside the caches.
    bool Grow()
    {
        for (uint32_t homes = slots ? size + size / 2 : 16;; homes += homes / 2) {
            if (homes > 0x7fffffffUL / sizeof(Slot) / 2) return false;
            const uint32_t room = Room(homes);
            Slot* grown = static_cast<Slot*>(OSalloc((long)(room * sizeof(Slot)), kMemFullReturnNil));
            if (!grown) return false;
            for (uint32_t i = 0; i < room; ++i) grown[i].entry = nullptr;
            bool placed = true;
            for (uint32_t i = 0; placed && slots && i < Room(size); ++i) {
                if (slots[i].entry) placed = Place(grown, homes, slots[i].key, slots[i].entry);
            }
            if (!placed) {
                OSfree(grown);
                continue;
            }
            OSfree(slots);
            slots = grown;
            size = homes;
            return true;
        }
    }

    Slot* slots;    // Room(size) slots, or null before the first key
    uint32_t size;  // home slots
    uint32_t count;
};
