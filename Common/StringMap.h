// StringMap<T>: the system's hash map from text keys to 32-bit values
// (pointers, function pointers or integers). Every name lookup of the runtime
// goes through it, so keys match without regard to case. Besides its hash
// bins a map keeps its entries in one list in insertion order, and it keeps
// the iterators attached to it, so that deleting an entry never leaves an
// iterator standing on freed memory.
//
// The map owns its entries, the bin array and the key references; it never
// owns what a value points to. An iterator belongs to whoever created it,
// but a map that is destroyed destroys the iterators still attached to it.
#pragma once

#include <stddef.h>

#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"

template <class T>
class StringMapIterator;

template <class T>
class StringMap {
    static_assert(sizeof(T) <= 4, "StringMap values are 32-bit");

public:
    struct Entry {
        Entry* chainNext;  // next entry in the same bin
        Entry* orderNext;  // next entry in insertion order
        string key;        // a shared reference to the caller's text
        T value;
        // hashString(key), kept so that rebuilding the bins and walking a
        // chain need not read the texts of other keys.
        unsigned long hash;
    };

    unsigned long binCount;
    unsigned long entryCount;
    Entry** bins;  // null until the first entry is added
    Entry* first;  // oldest
    Entry* last;   // newest
    StringMapIterator<T>* iterators;

    explicit StringMap(unsigned long initialBins = 256) { Initialize(initialBins); }
    StringMap(const StringMap&) = delete;
    StringMap& operator=(const StringMap&) = delete;

    virtual ~StringMap()
    {
        // Each iterator detaches itself from the list as it goes.
        while (iterators)
            delete iterators;
        for (Entry* entry = first; entry;) {
            Entry* next = entry->orderNext;
            delete entry;
            entry = next;
        }
        delete[] bins;
    }

    // For a new map: frees nothing.
    void Initialize(unsigned long newBinCount)
    {
        binCount = newBinCount;
        entryCount = 0;
        bins = nullptr;
        first = nullptr;
        last = nullptr;
        iterators = nullptr;
    }

    // Adds the key, or replaces the value of the entry whose key matches.
    void AddEntry(const string& key, T value)
    {
        if (!bins)
            bins = NewBins(binCount);
        unsigned long hash = hashString(key);
        Entry*& head = bins[BinOf(hash)];
        for (Entry* entry = head; entry; entry = entry->chainNext) {
            if (entry->hash == hash && StringsMatch(entry->key, key)) {
                entry->value = value;
                return;
            }
        }
        // Newest first within a bin; last in the order list.
        Entry* entry = new Entry{head, nullptr, key, value, hash};
        head = entry;
        if (last)
            last->orderNext = entry;
        else
            first = entry;
        last = entry;
        ++entryCount;
        if (entryCount > (3 * binCount) / 4)
            ResizeBinArray(2 * binCount);
    }

    // True and the value when the key is present; `value` is untouched
    // otherwise.
    bool GetEntry(const string& key, T& value) const
    {
        Entry* entry = Find(key);
        if (!entry)
            return false;
        value = entry->value;
        return true;
    }

    bool HasEntry(const string& key) const { return Find(key) != nullptr; }

    // Removes the entry the key finds; true when there was one.
    bool DeleteEntry(const string& key)
    {
        if (!bins)
            return false;
        // The entry found through the bins is the one unlinked from the order
        // list too: searching that list by key could find a different entry
        // whose key also matches (keys differing only in the case of a
        // non-ASCII letter live in different bins) and free an entry that a
        // bin still holds.
        Entry* entry = Find(key);
        if (!entry)
            return false;
        RemoveEntry(entry);
        return true;
    }

    // Calls the callback for every entry, bin by bin (not in insertion
    // order), each time with a reference of its own to the key. False as soon
    // as a callback does not return true; true otherwise.
    bool Iterate(bool (*callback)(string key, T value, long data), long data)
    {
        for (unsigned long bin = 0; bins && bin < binCount; ++bin) {
            for (Entry* entry = bins[bin]; entry;) {
                // Read before the call, which may delete this entry.
                Entry* next = entry->chainNext;
                if (!callback(entry->key, entry->value, data))
                    return false;
                entry = next;
            }
        }
        return true;
    }

    // An iterator attached to this map; the caller deletes it.
    StringMapIterator<T>* NewIterator() { return new StringMapIterator<T>(this); }

    // Rebuilds the bins; the order list is untouched.
    void ResizeBinArray(unsigned long newBinCount)
    {
        if (newBinCount == binCount)
            return;
        if (newBinCount == 0) {
            DisplayRuntimeError(4, "../Common/StringMap", 582, "newSize > 0", nullptr);
            return;
        }
        delete[] bins;
        binCount = newBinCount;
        bins = NewBins(binCount);
        for (Entry* entry = first; entry; entry = entry->orderNext) {
            Entry*& head = bins[BinOf(entry->hash)];
            entry->chainNext = head;
            head = entry;
        }
    }

    // h := h * 31 + byte over the stored bytes, ASCII lower-case letters
    // folded to upper case and each byte taken as signed; nil hashes to 0.
    virtual unsigned long hashString(const string& key) const
    {
        const unsigned char* text = key.PString() + 1;
        unsigned long h = 0;
        for (long i = 0, n = key.Length(); i < n; ++i) {
            unsigned char byte = text[i];
            if (byte >= 'a' && byte <= 'z')
                byte -= 0x20;
            h = h * 31 + (unsigned long)(long)(signed char)byte;
        }
        return h;
    }

    // The comparison of `string`: case-insensitive, across encodings. It is
    // asked only about keys of equal hash; the hash folds ASCII letters only,
    // so keys that differ in the case of other letters, and one text stored
    // in two encodings, stay two keys. Comparing only within a bin instead
    // would make them one key or two by the bin count, which grows with the
    // map.
    virtual bool StringsMatch(const string& a, const string& b) const { return a.Compare(b) == 0; }

private:
    friend class StringMapIterator<T>;

    static Entry** NewBins(unsigned long count) { return new Entry*[count](); }

    // hash modulo binCount; a mask for the powers of two every map in the
    // system uses, which spares a division on every lookup.
    unsigned long BinOf(unsigned long hash) const
    {
        return (binCount & (binCount - 1)) == 0 ? hash & (binCount - 1) : hash % binCount;
    }

    Entry* Find(const string& key) const
    {
        if (!bins)
            return nullptr;
        unsigned long hash = hashString(key);
        for (Entry* entry = bins[BinOf(hash)]; entry; entry = entry->chainNext) {
            if (entry->hash == hash && StringsMatch(entry->key, key))
                return entry;
        }
        return nullptr;
    }

    // Unlinks this very entry from its bin chain and from the order list,
    // moves every iterator standing on it to the entry that follows, and
    // frees it.
    void RemoveEntry(Entry* entry)
    {
        bool foundInHash = false;
        for (Entry** link = &bins[BinOf(entry->hash)]; *link; link = &(*link)->chainNext) {
            if (*link == entry) {
                *link = entry->chainNext;
                foundInHash = true;
                break;
            }
        }
        // Every iterator on the entry moves on, started or not: one not yet
        // started (new, or just after its own Delete) stands on it as well.
        for (StringMapIterator<T>* it = iterators; it; it = it->nextIterator) {
            if (it->current == entry) {
                it->current = entry->orderNext;
                it->started = false;
            }
        }
        bool foundInOrder = false;
        Entry* previous = nullptr;
        for (Entry* e = first; e; previous = e, e = e->orderNext) {
            if (e == entry) {
                if (previous)
                    previous->orderNext = e->orderNext;
                else
                    first = e->orderNext;
                if (last == e)
                    last = previous;
                foundInOrder = true;
                break;
            }
        }
        if (foundInHash != foundInOrder)
            DisplayRuntimeError(4, "../Common/StringMap", 499, "foundInHash == foundInOrder", nullptr);
        if (foundInOrder) {
            --entryCount;
            // Only an entry out of every list may be freed.
            if (foundInHash)
                delete entry;
        }
    }
};

template <class T>
class StringMapIterator {
public:
    StringMap<T>* map;
    bool started;
    typename StringMap<T>::Entry* current;
    StringMapIterator* nextIterator;  // next iterator attached to the same map
    void* unused;

    explicit StringMapIterator(StringMap<T>* p)
        : map(p), started(false), current(nullptr), nextIterator(nullptr), unused(nullptr)
    {
        if (!p) {
            DisplayRuntimeError(4, "../Common/StringMap", 614, "p", nullptr);
            return;
        }
        nextIterator = p->iterators;
        p->iterators = this;
        current = p->first;
    }
    StringMapIterator(const StringMapIterator&) = delete;
    StringMapIterator& operator=(const StringMapIterator&) = delete;

    virtual ~StringMapIterator()
    {
        if (!map) {
            DisplayRuntimeError(4, "../Common/StringMap", 633, "map", nullptr);
            return;
        }
        for (StringMapIterator** link = &map->iterators; *link; link = &(*link)->nextIterator) {
            if (*link == this) {
                *link = nextIterator;
                break;
            }
        }
    }

    // The first call reports whether there is a current entry; later calls
    // move to the next entry in insertion order and report whether there is
    // one. At the end it stays at the end.
    bool Next()
    {
        if (!current)
            return false;
        if (!started) {
            started = true;
            return true;
        }
        current = current->orderNext;
        return current != nullptr;
    }

    bool Next(T& value) { return Next() && Value(value); }

    bool Value(T& value) const
    {
        if (!started || !current)
            return false;
        value = current->value;
        return true;
    }

    // The current key, or the empty string.
    string Key() const
    {
        if (!started || !current)
            return string();
        return current->key;
    }

    // Removes the current entry; the next Next() reports the entry that
    // followed it, so a loop of Next()/Delete() visits every entry once.
    void Delete()
    {
        if (!started || !current)
            return;
        typename StringMap<T>::Entry* entry = current;
        current = entry->orderNext;
        started = false;
        // This very entry, not the first one whose key matches.
        map->RemoveEntry(entry);
    }
};

static_assert(sizeof(StringMap<void*>) == 28, "a map is its table pointer and six words");
static_assert(sizeof(StringMap<void*>::Entry) == 20, "an entry is five words");
static_assert(sizeof(StringMapIterator<void*>) == 24, "an iterator is its table pointer and five words");
