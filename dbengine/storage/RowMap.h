// The engine's map from a 32-bit row ID to an item: the row IDs in the order
// they were added (the vector this map extends), beside a chained hash table
// for finding one row. It serves record positions, pending rows, pending
// deletions and index entries. The map owns its nodes and bins, never what
// pointer items point to.
#pragma once

#include <stdint.h>

#include "Universal/SimpleVector.h"

// The row ID that stands for no row.
const unsigned long kInvalidRowID = 0xFFFFFFFFUL;

// The bin count for an expected number of rows: the first listed prime above
// it, 65521 at most. There is no rehashing, so the choice is final until the
// next Presize.
long GoodBinCount(long rows);

template <class T>
class RowMap : public SimpleVector<unsigned long> {
public:
    explicit RowMap(long rows) : mBinCount(0), mBins(nullptr), mDefaultItem() { Presize(rows); }
    ~RowMap()
    {
        RemoveAll();
        delete[] mBins;
    }
    RowMap(const RowMap&) = delete;
    RowMap& operator=(const RowMap&) = delete;

    // Empties the map and gives it the bins for `rows` expected rows.
    void Presize(long rows)
    {
        RemoveAll();
        delete[] mBins;
        mBinCount = GoodBinCount(rows);
        mBins = new Node*[mBinCount]();
    }

    void RemoveAll()
    {
        resize(0);
        for (long i = 0; i < mBinCount; ++i) {
            while (Node* node = mBins[i]) {
                mBins[i] = node->next;
                delete node;
            }
        }
    }

    struct Node {
        unsigned long rowID;
        T item;
        Node* next;
    };

    Node* FindNode(unsigned long rowID) const
    {
        for (Node* node = mBins[Bin(rowID)]; node; node = node->next)
            if (node->rowID == rowID)
                return node;
        return nullptr;
    }

    T GetItem(unsigned long rowID) const
    {
        Node* node = FindNode(rowID);
        return node ? node->item : mDefaultItem;
    }

    // Lists the row ID again even when it is already present (the record
    // file does so when an update moves a record); the hash keeps one node.
    void SetItem(unsigned long rowID, T item)
    {
        push_back(rowID);
        if (Node* node = FindNode(rowID)) {
            node->item = item;
            return;
        }
        unsigned long bin = Bin(rowID);
        mBins[bin] = new Node{rowID, item, mBins[bin]};
    }

    // The first position of the row ID in the row list, or -1.
    long FindIndex(unsigned long rowID) const
    {
        for (unsigned long i = 0; i < count; ++i)
            if (items[i] == rowID)
                return (long)i;
        return -1;
    }

    // Unlinks the row's node and its first listing; false when absent.
    bool RemoveItem(unsigned long rowID)
    {
        for (Node** link = &mBins[Bin(rowID)]; *link; link = &(*link)->next) {
            Node* node = *link;
            if (node->rowID != rowID)
                continue;
            *link = node->next;
            delete node;
            long index = FindIndex(rowID);
            if (index >= 0)
                deleteIdx((unsigned long)index);
            return true;
        }
        return false;
    }

    long Count() const { return (long)count; }

    unsigned long GetRowIDByIndex(long index) const
    {
        if (index < 0 || (unsigned long)index >= count)
            return kInvalidRowID;
        return items[index];
    }

    T GetItemByIndex(long index) const { return GetItem(GetRowIDByIndex(index)); }

    long BinCount() const { return mBinCount; }

private:
    // Unsigned 32-bit arithmetic: the product wraps.
    unsigned long Bin(unsigned long rowID) const
    {
        return (unsigned long)((uint32_t)rowID * 13u) % (unsigned long)mBinCount;
    }

    long mBinCount;
    Node** mBins;
    T mDefaultItem;
};
