// The Dictionary's index of Integer keys against a plain map, through
// growth, removals that move later keys of a run back, and runs that go on
// past the last home slot into the overflow area (where a run that would
// fill the last slot makes the table grow instead).
#include "Common/builtins/IntegerKeyIndex.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

DictEntry* FakeEntry(uint32_t n)
{
    // Never read through: the index only keeps and hands back the pointer.
    return reinterpret_cast<DictEntry*>((uintptr_t)(n + 1) * 8);
}

// A key whose home slot in the index as it stands is one of the last two,
// or the given slot when `home` is not past the end; found by trying keys
// from `from` on.
int32_t KeyAtHome(const IntegerKeyIndex& index, uint32_t home, uint32_t& from)
{
    const uint32_t homes = index.HomeSlots() ? index.HomeSlots() : 16;
    for (;; ++from) {
        const uint32_t at = IntegerKeyIndex::Home((int32_t)from, homes);
        if (home < homes ? at == home : at + 2 >= homes) return (int32_t)from++;
    }
}

TEST(IntegerKeyIndexTest, AgreesWithAMapThroughGrowthRemovalAndTheTableEnd)
{
    IntegerKeyIndex index;
    index.Reset();
    std::unordered_map<int32_t, DictEntry*> model;
    std::vector<int32_t> listed;  // the model's keys, to pick from
    std::mt19937 random(53);
    uint32_t nextCandidate = 0;
    auto check = [&](const char* when, int32_t step) {
        ASSERT_EQ(index.Count(), model.size()) << when << step;
        for (const auto& entry : model) ASSERT_EQ(index.Find(entry.first), entry.second) << when << step;
        // Keys never stored, homed at the end of the table and mid-table:
        // a lookup must stop at a free slot, the last one at the latest.
        for (int i = 0; i < 8; ++i) {
            uint32_t from = 0x40000000u + random() % 0x10000000u;
            const int32_t end = KeyAtHome(index, ~0u, from);
            const int32_t middle = KeyAtHome(index, index.HomeSlots() / 2, from);
            ASSERT_EQ(index.Find(end), model.count(end) ? model[end] : nullptr) << when << step;
            ASSERT_EQ(index.Find(middle), model.count(middle) ? model[middle] : nullptr) << when << step;
        }
    };
    uint32_t largest = 0;
    for (int32_t step = 0; step < 12000; ++step) {
        const uint32_t action = random() % 10;
        if (action < 6 || listed.empty()) {
            // Keys crowding the last home slots, keys of one home slot in
            // the middle, and spread keys, while the table grows to a few
            // thousand keys and shrinks again.
            const uint32_t kind = random() % 10;
            int32_t key = kind < 4   ? KeyAtHome(index, ~0u, nextCandidate)
                          : kind < 6 ? KeyAtHome(index, index.HomeSlots() / 2, nextCandidate)
                                     : (int32_t)random();
            if (model.count(key)) continue;
            ASSERT_TRUE(index.Add(key, FakeEntry(step)));
            model[key] = FakeEntry(step);
            listed.push_back(key);
        } else if (action < 9) {
            const size_t at = random() % listed.size();
            const int32_t key = listed[at];
            index.Remove(key);
            model.erase(key);
            listed[at] = listed.back();
            listed.pop_back();
            index.Remove(key);  // no longer listed: nothing changes
        } else {
            const int32_t key = listed[random() % listed.size()];
            ASSERT_EQ(index.Find(key), model[key]) << step;
        }
        if (index.HomeSlots() > largest) {
            largest = index.HomeSlots();
            check("after growing, step ", step);
        }
        if (step % 500 == 499) check("step ", step);
        if (step == 8000) {
            // Take almost everything out: removals run through every run.
            while (listed.size() > 3) {
                index.Remove(listed.back());
                model.erase(listed.back());
                listed.pop_back();
            }
            check("after emptying, step ", step);
        }
    }
    check("at the end, step ", 0);
    EXPECT_GE(largest, 1024u) << "the table grew past a few home slots";
    index.Release();
    EXPECT_EQ(index.Count(), 0u);
}

// A run of keys sharing the last home slot cannot wrap round: the table
// grows until the overflow area holds the run, and every key stays found.
TEST(IntegerKeyIndexTest, ARunAtTheLastHomeSlotMakesTheTableGrow)
{
    IntegerKeyIndex index;
    index.Reset();
    std::vector<int32_t> keys;
    uint32_t from = 0;
    for (int i = 0; i < 40; ++i) {
        // Homed at the last slot of the first table, whatever it grows to.
        IntegerKeyIndex first;
        first.Reset();
        keys.push_back(KeyAtHome(first, 15, from));
        ASSERT_TRUE(index.Add(keys.back(), FakeEntry(i)));
    }
    EXPECT_EQ(index.Count(), 40u);
    EXPECT_GT(index.HomeSlots(), 54u) << "54 home slots hold 40 keys at 7/8: the run made the table grow";
    for (int i = 0; i < 40; ++i) EXPECT_EQ(index.Find(keys[i]), FakeEntry(i)) << i;
    for (int i = 0; i < 40; i += 2) index.Remove(keys[i]);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(index.Find(keys[i]), i % 2 ? FakeEntry(i) : nullptr) << i;
    index.Release();
}

}  // namespace
