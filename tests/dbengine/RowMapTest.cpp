#include "dbengine/storage/RowMap.h"

#include <gtest/gtest.h>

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

TEST(RowMap, BinCountIsTheFirstPrimeAboveTheRowsAndAtMost65521)
{
    EXPECT_EQ(61, GoodBinCount(0));
    EXPECT_EQ(61, GoodBinCount(60));
    EXPECT_EQ(127, GoodBinCount(61));
    EXPECT_EQ(1021, GoodBinCount(1000));
    EXPECT_EQ(65521, GoodBinCount(32749));
    EXPECT_EQ(65521, GoodBinCount(65521));
    EXPECT_EQ(65521, GoodBinCount(10000000));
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
