#include "dbengine/storage/RowMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

TEST(RowMap, FindsItemsByRowIDAndListsRowsInTheOrderAdded)
{
    RowMap<char> map(3);
    EXPECT_EQ(61, map.BinCount());
    map.SetItem(1, 'a');
    map.SetItem(3, 'c');
    map.SetItem(2, 'b');
    EXPECT_EQ('a', map.GetItem(1));
    EXPECT_EQ('b', map.GetItem(2));
    EXPECT_EQ('c', map.GetItem(3));
    EXPECT_EQ(0, map.GetItem(4));
    EXPECT_EQ(3, map.Count());

    long index = map.FindIndex(2);
    EXPECT_EQ(2, index);
    EXPECT_EQ('b', map.GetItemByIndex(index));
    EXPECT_EQ(2u, map.GetRowIDByIndex(index));
    EXPECT_EQ(kInvalidRowID, map.GetRowIDByIndex(-1));
    EXPECT_EQ(kInvalidRowID, map.GetRowIDByIndex(map.Count()));
    EXPECT_EQ(-1, map.FindIndex(4));

    EXPECT_TRUE(map.RemoveItem(3));
    EXPECT_EQ(0, map.GetItem(3));
    EXPECT_EQ('a', map.GetItem(1));
    EXPECT_EQ('b', map.GetItem(2));
    EXPECT_FALSE(map.RemoveItem(3));
    EXPECT_TRUE(map.RemoveItem(2));
    EXPECT_TRUE(map.RemoveItem(1));
    EXPECT_EQ(0, map.Count());
    EXPECT_EQ(0, map.GetItem(1));
}

// Past 65521 the primes go on doubling, so a map prepared for a million rows
// keeps its chains short.
TEST(RowMap, BinCountIsTheFirstPrimeAboveTheRows)
{
    EXPECT_EQ(61, GoodBinCount(0));
    EXPECT_EQ(61, GoodBinCount(60));
    EXPECT_EQ(127, GoodBinCount(61));
    EXPECT_EQ(1021, GoodBinCount(1000));
    EXPECT_EQ(65521, GoodBinCount(32749));
    EXPECT_EQ(131041, GoodBinCount(65521));
    EXPECT_EQ(1048291, GoodBinCount(1000000));
    EXPECT_EQ(16772453, GoodBinCount(10000000));
    EXPECT_EQ(67089793, GoodBinCount(2000000000));
}

// A row set again is listed twice but has one node; removing it unlists its
// first occurrence only. Row IDs whose bins collide (the product wraps) stay
// apart.
TEST(RowMap, RepeatedAndCollidingRowIDs)
{
    RowMap<long> map(3);
    map.SetItem(7, 100);
    map.SetItem(8, 200);
    map.SetItem(7, 300);
    EXPECT_EQ(3, map.Count());
    EXPECT_EQ(300, map.GetItem(7));
    EXPECT_EQ(0, map.FindIndex(7));
    EXPECT_TRUE(map.RemoveItem(7));
    EXPECT_EQ(2, map.Count());
    EXPECT_EQ(8u, map.GetRowIDByIndex(0));
    EXPECT_EQ(7u, map.GetRowIDByIndex(1));
    EXPECT_EQ(0, map.GetItem(7));

    // 61 bins: 0, 61 and 0xFFFFFFFF land where (id * 13 mod 2^32) mod 61 says.
    map.SetItem(0, 1);
    map.SetItem(61, 2);
    map.SetItem(0xFFFFFFFFUL, 3);
    EXPECT_EQ(1, map.GetItem(0));
    EXPECT_EQ(2, map.GetItem(61));
    EXPECT_EQ(3, map.GetItem(0xFFFFFFFFUL));

    map.Presize(1000);
    EXPECT_EQ(1021, map.BinCount());
    EXPECT_EQ(0, map.Count());
    EXPECT_EQ(0, map.GetItem(61));
}

// Removals and widening against a plain model: a list of row IDs and a map
// of live items. Widening after every addition must leave the list, the
// items and the first positions exactly as they were, and removals must
// unlist the first occurrence whether or not a row was ever set twice.
TEST(RowMap, WideningAndRemovalsKeepTheListAndItems)
{
    for (bool repeats : {false, true}) {
        RowMap<long> map(0);
        std::vector<unsigned long> listed;
        std::map<unsigned long, long> live;
        std::mt19937 random(repeats ? 7 : 11);
        for (int step = 0; step < 6000; ++step) {
            unsigned long rowID = random() % 3000;
            if (random() % 3 != 0) {
                if (!repeats && live.count(rowID))
                    continue;
                // Without repeats a removed row never comes back either, so
                // no row ID is ever listed twice.
                if (!repeats && std::find(listed.begin(), listed.end(), rowID) != listed.end())
                    continue;
                map.SetItem(rowID, step);
                WidenBinsForRows(map);
                listed.push_back(rowID);
                live[rowID] = step;
            } else {
                bool present = live.count(rowID) != 0;
                ASSERT_EQ(present, map.RemoveItem(rowID));
                if (present) {
                    listed.erase(std::find(listed.begin(), listed.end(), rowID));
                    live.erase(rowID);
                }
            }
        }
        EXPECT_GT(map.BinCount(), 61);
        ASSERT_EQ((long)listed.size(), map.Count());
        for (size_t i = 0; i < listed.size(); ++i)
            ASSERT_EQ(listed[i], map.GetRowIDByIndex((long)i));
        for (unsigned long rowID = 0; rowID < 3000; ++rowID) {
            auto found = live.find(rowID);
            EXPECT_EQ(found == live.end() ? 0 : found->second, map.GetItem(rowID));
            EXPECT_EQ(found != live.end(), map.FindNode(rowID) != nullptr);
            auto first = std::find(listed.begin(), listed.end(), rowID);
            EXPECT_EQ(first == listed.end() ? -1 : (long)(first - listed.begin()), map.FindIndex(rowID));
        }
    }
}
