/*
 * Checks a map from int keys to values that spreads its entries over 1024 bins and also links them
 * in insertion order through first, orderNext and last. Lookups report success by their return
 * value and deliver the value through a reference.
 */
#include "Universal/IntMap.h"

#include <gtest/gtest.h>

#include <memory>

// A map is 4 KiB: keep it off the stack.
template <class T>
using MapPtr = std::unique_ptr<IntMap<T>>;

TEST(IntMap, HashIsLowTenBitsOfKeyTimesThirteen)
{
    MapPtr<int> map(new IntMap<int>);
    // Key 79 gives 1027, which wraps to bin 3. Keys -1 and 0x7FFFFFFF agree in their low ten bits,
    // so both land in bin 1011.
    const struct { int key; int bin; } cases[] = {
        {0, 0}, {1, 13}, {1024, 0}, {79, (79 * 13) & 0x3FF}, {-1, (int)((0xFFFFFFFFu * 13u) & 0x3FF)},
        {0x7FFFFFFF, (int)((0x7FFFFFFFu * 13u) & 0x3FF)}};
    for (const auto& c : cases) EXPECT_EQ(c.bin, map->hashInteger(c.key)) << c.key;
}

TEST(IntMap, KeysSharingABinKeepTheirValues)
{
    MapPtr<const char*> map(new IntMap<const char*>);
    map->AddEntry(0, "zero");
    map->AddEntry(1024, "kilo");
    map->AddEntry(-5, "minus five");
    const char* value = nullptr;
    ASSERT_TRUE(map->GetEntry(0, value));
    EXPECT_STREQ("zero", value);
    ASSERT_TRUE(map->GetEntry(1024, value));
    EXPECT_STREQ("kilo", value);
    ASSERT_TRUE(map->GetEntry(-5, value));
    EXPECT_STREQ("minus five", value);
    value = "untouched";
    // 2048 hashes to bin 0, which already holds 0 and 1024, so the miss depends on comparing keys.
    // A miss leaves value unchanged.
    EXPECT_FALSE(map->GetEntry(2048, value));
    EXPECT_STREQ("untouched", value);
}

TEST(IntMap, AddingAKeyAgainReplacesItsValueAndKeepsOrder)
{
    MapPtr<int> map(new IntMap<int>);
    map->AddEntry(7, 1);
    map->AddEntry(3, 2);
    map->AddEntry(7, 3);
    int value = 0;
    ASSERT_TRUE(map->GetEntry(7, value));
    EXPECT_EQ(3, value);
    int keys[4], n = 0;
    // The bound on n protects keys and ends the walk even if the links formed a loop.
    for (auto* e = map->first; e && n < 4; e = e->orderNext) keys[n++] = e->key;
    ASSERT_EQ(2, n);
    EXPECT_EQ(7, keys[0]);
    EXPECT_EQ(3, keys[1]);
    EXPECT_EQ(3, map->last->key);
}

TEST(IntMap, ManyKeysAcrossBins)
{
    MapPtr<unsigned short> map(new IntMap<unsigned short>);
    // This stores 2000 keys in 1024 bins, so some bins must be shared. Negative keys wrap in the
    // value: -3000 is stored as 62536.
    for (int key = -3000; key < 3000; key += 3) map->AddEntry(key, (unsigned short)(key & 0xFFFF));
    for (int key = -3000; key < 3000; ++key) {
        unsigned short value = 0;
        bool found = map->GetEntry(key, value);
        ASSERT_EQ((key + 3000) % 3 == 0, found) << key;
        if (found) {
            EXPECT_EQ((unsigned short)(key & 0xFFFF), value);
        }
    }
}
