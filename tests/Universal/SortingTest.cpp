#include "Universal/Sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

// The callbacks have no context argument: they work on this array.
std::vector<int> sValues;
std::vector<std::pair<int, int>> sSwaps;
int sCompares = 0;
std::vector<sortDirection> sDirections;

void Reset(const std::vector<int>& values)
{
    sValues = values;
    sSwaps.clear();
    sCompares = 0;
    sDirections.clear();
}

int OrderCompare(int i, int j, sortDirection direction)
{
    ++sCompares;
    sDirections.push_back(direction);
    int c = (sValues[i] > sValues[j]) - (sValues[i] < sValues[j]);
    return direction < 0 ? -c : c;
}

void OrderExchange(int i, int j, sortDirection direction)
{
    sDirections.push_back(direction);
    sSwaps.emplace_back(i, j);
    std::swap(sValues[i], sValues[j]);
}

bool Less(int i, int j)
{
    ++sCompares;
    return sValues[i] < sValues[j];
}

void Swap(int i, int j)
{
    sSwaps.emplace_back(i, j);
    std::swap(sValues[i], sValues[j]);
}

int Compare(int i, int j)
{
    ++sCompares;
    return (sValues[i] > sValues[j]) - (sValues[i] < sValues[j]);
}

std::vector<int> RandomValues(std::mt19937& random, int n, int range)
{
    std::vector<int> values(n);
    for (int& v : values) v = (int)(random() % range);
    return values;
}

}  // namespace

TEST(Sorting, OrderSorterSortsTheHalfOpenRange)
{
    std::mt19937 random(7);
    for (int n : {0, 1, 2, 3, 5, 8, 17, 100, 513}) {
        for (int range : {2, 10, 1000000}) {
            std::vector<int> values = RandomValues(random, n + 4, range);
            Reset(values);
            // Sort [2, n + 2): the two elements at each end stay put.
            orderSorter(2, n + 2, OrderCompare, OrderExchange, 1);
            std::vector<int> expected = values;
            std::sort(expected.begin() + 2, expected.begin() + n + 2);
            ASSERT_EQ(expected, sValues) << "n " << n << " range " << range;
            for (sortDirection d : sDirections) ASSERT_EQ(1, d);
        }
    }
}

TEST(Sorting, OrderSorterHandsTheDirectionOn)
{
    std::mt19937 random(11);
    std::vector<int> values = RandomValues(random, 200, 50);
    Reset(values);
    orderSorter(0, 200, OrderCompare, OrderExchange, -1);
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end(), std::greater<int>());
    EXPECT_EQ(expected, sValues);
    for (sortDirection d : sDirections) ASSERT_EQ(-1, d);
}

TEST(Sorting, OrderSorterLeavesAloneWhatNeedsNoWork)
{
    Reset({3, 1, 2});
    orderSorter(0, 3, OrderCompare, OrderExchange, 0);
    EXPECT_EQ(0, sCompares);
    EXPECT_TRUE(sSwaps.empty());
    EXPECT_EQ((std::vector<int>{3, 1, 2}), sValues);

    orderSorter(2, 2, OrderCompare, OrderExchange, 1);
    orderSorter(3, 1, OrderCompare, OrderExchange, 1);
    EXPECT_EQ(0, sCompares);

    std::vector<int> ordered(300);
    for (int i = 0; i < 300; ++i) ordered[i] = i / 3;  // with runs of equals
    Reset(ordered);
    orderSorter(0, 300, OrderCompare, OrderExchange, 1);
    EXPECT_TRUE(sSwaps.empty());
    EXPECT_EQ(ordered, sValues);
}

// Sorting element numbers must give the very order the exchanging sort
// gives, equal elements included, after the same comparisons of the same
// elements: the list box relies on it to sort rows without moving them.
std::vector<std::pair<int, int>> sComparedValues;
std::vector<int> sFixed;

int CountingCompare(int i, int j, sortDirection direction)
{
    sComparedValues.emplace_back(sValues[i], sValues[j]);
    return OrderCompare(i, j, direction);
}

int NumberCompare(int a, int b, sortDirection direction)
{
    sComparedValues.emplace_back(sFixed[a], sFixed[b]);
    int c = (sFixed[a] > sFixed[b]) - (sFixed[a] < sFixed[b]);
    return direction < 0 ? -c : c;
}

TEST(Sorting, OrderSorterOfNumbersMatchesTheExchangingSort)
{
    std::mt19937 random(7);
    for (int n : {0, 1, 2, 5, 17, 300, 2000}) {
        for (int spread : {3, 1000}) {
            for (sortDirection direction : {1, -1}) {
                std::vector<int> values(n);
                for (int& v : values) v = (int)(random() % spread);
                // Tag each element so equal values can be told apart.
                for (int i = 0; i < n; ++i) values[i] = values[i] * 10000 + i;
                std::vector<int> keys(n);
                for (int i = 0; i < n; ++i) keys[i] = values[i] / 10000;

                Reset(keys);
                std::vector<int> tagged = values;
                sComparedValues.clear();
                // Exchange the tags along with the keys.
                static std::vector<int>* sTags;
                sTags = &tagged;
                orderSorter(0, n, CountingCompare,
                            [](int i, int j, sortDirection d) {
                                OrderExchange(i, j, d);
                                std::swap((*sTags)[i], (*sTags)[j]);
                            },
                            direction);
                const auto exchangedComparisons = sComparedValues;

                sFixed = keys;
                sComparedValues.clear();
                std::vector<int> order(n);
                orderSorterOfNumbers(order.data(), n, NumberCompare, direction);
                std::vector<int> byNumbers(n);
                for (int k = 0; k < n; ++k) byNumbers[k] = values[order[k]];

                EXPECT_EQ(tagged, byNumbers) << n << " elements, spread " << spread;
                EXPECT_EQ(exchangedComparisons, sComparedValues) << n << " elements";
            }
        }
    }
}

TEST(Sorting, SorterSortsEveryCount)
{
    std::mt19937 random(3);
    for (int n : {0, 1, 2, 5, 6, 7, 31, 250, 1001}) {
        for (int range : {1, 3, 1000000}) {
            std::vector<int> values = RandomValues(random, n, range);
            Reset(values);
            sorter(n, Less, Swap);
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(expected, sValues) << "n " << n << " range " << range;
        }
    }
}

TEST(Sorting, SorterSortsFiveBySelectionAlone)
{
    // Selection moves the largest to the end each round: 5 to 4, 4 onto
    // itself (every swap reaches the callback), 3 to 2, 2 to 1. A partition
    // would first bring the middle to 0.
    Reset({2, 5, 1, 4, 3});
    sorter(5, Less, Swap);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), sValues);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 4}, {3, 3}, {1, 2}, {0, 1}}), sSwaps);

    // Equal largest elements: the first of them goes to the end.
    Reset({7, 1, 7});
    sorter(3, Less, Swap);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}, {0, 1}}), sSwaps);

    Reset({4, 1, 6, 5, 2, 3});
    sorter(6, Less, Swap);
    ASSERT_FALSE(sSwaps.empty());
    EXPECT_EQ(std::make_pair(2, 0), sSwaps[0]);  // six: the middle becomes the pivot
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), sValues);

    // Every swap reaches the callback, also an element's swap with its own
    // place: pivot 3 goes to 0, the smaller 2, 1 and 0 each onto their own
    // place, the pivot behind them; then selection over [0, 2] and [4, 5].
    Reset({1, 2, 3, 0, 4, 5});
    sorter(6, Less, Swap);
    EXPECT_EQ((std::vector<std::pair<int, int>>{
                  {2, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 3}, {1, 2}, {1, 1}, {5, 5}}),
              sSwaps);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), sValues);
}

TEST(Sorting, PartitionRangeExamples)
{
    Reset({3, 2, 1});
    EXPECT_EQ(1, partitionRange(0, 2, Compare, Swap));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}}), sSwaps);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), sValues);

    Reset({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(2, partitionRange(0, 5, Compare, Swap));
    EXPECT_TRUE(sSwaps.empty());

    Reset({9, 9, 9, 9, 9, 4});
    EXPECT_EQ(4, partitionRange(5, 5, Compare, Swap));  // one element: high - 1
    EXPECT_TRUE(sSwaps.empty());
    EXPECT_EQ(0, sCompares);
}

TEST(Sorting, PartitionRangeSplitsAroundThePivot)
{
    std::mt19937 random(5);
    for (int trial = 0; trial < 400; ++trial) {
        int n = 2 + trial % 40;
        std::vector<int> values = RandomValues(random, n, trial % 2 ? 5 : 1000);
        int low = trial % 3, high = n - 1 - trial % 2;
        if (high <= low) continue;
        Reset(values);
        int pivotValue = values[(low + high) / 2];
        int result = partitionRange(low, high, Compare, Swap);
        // Where the pivot ended: the result, or high when the result is
        // high - 1 because the pivot ended at high.
        int p = sValues[result] == pivotValue ? result : result + 1;
        ASSERT_EQ(pivotValue, sValues[p]) << trial;
        for (int k = low; k < p; ++k) ASSERT_LE(sValues[k], pivotValue) << trial;
        for (int k = p + 1; k <= high; ++k) ASSERT_GE(sValues[k], pivotValue) << trial;
        std::vector<int> a = values, b = sValues;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b);
        for (int k = 0; k < low; ++k) ASSERT_EQ(values[k], sValues[k]);
        for (int k = high + 1; k < n; ++k) ASSERT_EQ(values[k], sValues[k]);
    }
}

// Answers that need not agree with one another, as a CompareRows handler may
// give: the numbers sort still asks about the same elements in the same
// sequence and leaves them in the same order as the exchanging sort. Both
// answer from the elements' identities alone.
std::vector<int> sIdentities;  // the exchanging sort's element at each place

int ArbitraryAnswer(int a, int b, sortDirection direction)
{
    sComparedValues.emplace_back(a, b);
    const unsigned h = ((unsigned)a * 2654435761u) ^ ((unsigned)b * 40503u + 0x9E37u);
    (void)direction;
    return (int)((h >> 7) % 3) - 1;
}

TEST(Sorting, OrderSorterOfNumbersFollowsArbitraryAnswers)
{
    for (int n : {2, 3, 9, 64, 500}) {
        for (sortDirection direction : {1, -1}) {
            sIdentities.resize(n);
            for (int i = 0; i < n; ++i) sIdentities[i] = i;
            sComparedValues.clear();
            orderSorter(
                0, n, [](int i, int j, sortDirection d) { return ArbitraryAnswer(sIdentities[i], sIdentities[j], d); },
                [](int i, int j, sortDirection) { std::swap(sIdentities[i], sIdentities[j]); }, direction);
            const auto exchangedComparisons = sComparedValues;

            sComparedValues.clear();
            std::vector<int> order(n);
            orderSorterOfNumbers(order.data(), n, ArbitraryAnswer, direction);
            EXPECT_EQ(sIdentities, order) << n << " elements";
            EXPECT_EQ(exchangedComparisons, sComparedValues) << n << " elements";
        }
    }
}
