// The engine's map from a 32-bit row ID to an item: the row IDs in the order
// they were added (the vector this map extends), beside a chained hash table
// for finding one row. It serves record positions, pending rows, pending
// deletions and index entries. The map owns its nodes and bins, never what
// pointer items point to. Nodes are carved from blocks the map keeps, so
// that a map of many rows is filled and emptied without an allocation per
// row.
#pragma once

#include <stdint.h>

#include <type_traits>

#include "Universal/SimpleVector.h"

// The row ID that stands for no row.
const unsigned long kInvalidRowID = 0xFFFFFFFFUL;

// The bin count for an expected number of rows: the first prime of
// kHashBinPrimes above it. The map does not rehash by itself: the choice
// holds until the next Presize (or WidenBinsForRows).
long GoodBinCount(long rows);

template <class T>
class RowMap;
template <class T>
void WidenBinsForRows(RowMap<T>& map);

template <class T>
class RowMap : public SimpleVector<unsigned long> {
public:
    explicit RowMap(long rows)
        : mBinCount(0), mBins(nullptr), mDefaultItem(), mListedTwice(false), mFreeNodes(nullptr), mBlockNext(nullptr), mBlockLeft(0)
    {
        Presize(rows);
    }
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
        mListedTwice = false;
        for (long i = 0; i < mBinCount; ++i)
            mBins[i] = nullptr;
        for (unsigned long i = 0; i < mBlocks.count; ++i)
            delete[] mBlocks.items[i];
        mBlocks.count = 0;
        mFreeNodes = nullptr;
        mBlockLeft = 0;
    }

    struct Node {
        unsigned long rowID;
        T item;
        Node* next;
        // Where the row ID was listed when the node was made. Listings only
        // move down (removals shift later ones), never up, so the listing
        // lies at or below this position.
        unsigned long listedAt;
    };

    Node* FindNode(unsigned long rowID) const { return FindInBin(Bin(rowID), rowID); }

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
        const unsigned long bin = Bin(rowID);
        if (Node* node = FindInBin(bin, rowID)) {
            node->item = item;
            mListedTwice = true;
            return;
        }
        mBins[bin] = NewNode(Node{rowID, item, mBins[bin], count - 1});
    }

    // The first position of the row ID in the row list, or -1.
    long FindIndex(unsigned long rowID) const
    {
        if (!mListedTwice)
            if (const Node* node = FindNode(rowID))
                return FindSoleListing(rowID, node->listedAt);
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
            long index = mListedTwice ? FindIndex(rowID) : FindSoleListing(rowID, node->listedAt);
            node->next = mFreeNodes;
            mFreeNodes = node;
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
    friend void WidenBinsForRows<T>(RowMap<T>& map);

    // While no row ID was ever listed twice, the row's one listing is found
    // by walking down from where it was listed, past only the listings
    // removed since, in place of a scan from the start.
    long FindSoleListing(unsigned long rowID, unsigned long listedAt) const
    {
        unsigned long i = listedAt < count ? listedAt + 1 : count;
        while (i-- > 0)
            if (items[i] == rowID)
                return (long)i;
        return -1;
    }

    // Nodes hold plain items: a node handed back is only relinked.
    static_assert(std::is_trivially_destructible<T>::value, "row map items need no destructor");

    // A node removed earlier, or the next of the newest block; blocks double
    // in size up to a limit.
    Node* NewNode(const Node& made)
    {
        Node* node = mFreeNodes;
        if (node) {
            mFreeNodes = node->next;
        } else {
            if (mBlockLeft == 0) {
                const long size = mBlocks.count == 0 ? 16 : (mBlocks.count < 10 ? 16L << mBlocks.count : 8192);
                mBlocks.push_back(new Node[size]);
                mBlockLeft = size;
                mBlockNext = mBlocks.items[mBlocks.count - 1];
            }
            node = mBlockNext++;
            --mBlockLeft;
        }
        *node = made;
        return node;
    }

    Node* FindInBin(unsigned long bin, unsigned long rowID) const
    {
        for (Node* node = mBins[bin]; node; node = node->next)
            if (node->rowID == rowID)
                return node;
        return nullptr;
    }
    // Unsigned 32-bit arithmetic: the product wraps.
    unsigned long Bin(unsigned long rowID) const
    {
        return (unsigned long)((uint32_t)rowID * 13u) % (unsigned long)mBinCount;
    }

    long mBinCount;
    Node** mBins;
    T mDefaultItem;
    // Set once a row ID is listed a second time, until the map is emptied.
    bool mListedTwice;
    SimpleVector<Node*> mBlocks;  // owned, each an array of nodes
    Node* mFreeNodes;             // removed nodes, linked through `next`
    Node* mBlockNext;             // the newest block's first unused node
    long mBlockLeft;              // unused nodes there
};

// For callers that learn how many rows a map holds only as they arrive: once
// the map lists more than twice as many rows as it has bins, it is prepared
// again for four times as many and refilled in list order, so that its row
// list and items stay exactly as they were while chains stay short.
template <class T>
void WidenBinsForRows(RowMap<T>& map)
{
    const long rows = map.Count();
    if (rows <= 2 * map.BinCount())
        return;
    const long wanted = rows < 0x4000000L ? 4 * rows : 0x10000000L;
    if (GoodBinCount(wanted) <= map.BinCount())
        return;
    SimpleVector<unsigned long> listed;
    SimpleVector<typename RowMap<T>::Node*> nodes;
    for (long i = 0; i < rows; ++i) {
        listed.push_back(map.items[i]);
        nodes.push_back(map.FindNode(map.items[i]));
    }
    SimpleVector<T> items;
    for (long i = 0; i < rows; ++i)
        items.push_back(nodes.items[i] ? nodes.items[i]->item : T());
    const bool listedTwice = map.mListedTwice;
    map.Presize(wanted);
    for (long i = 0; i < rows; ++i) {
        // A listing left behind by the removal of a row listed twice has no
        // node, and must not gain one.
        if (nodes.items[i])
            map.SetItem(listed.items[i], items.items[i]);
        else
            map.push_back(listed.items[i]);
    }
    map.mListedTwice = listedTwice;
}
