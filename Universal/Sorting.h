// Index-based sorting: the routines never see the elements, only a
// comparison and an exchange over indices that the caller supplies. Pending
// ranges sit on an explicit list, so no recursion depth grows with the data.
#pragma once

#include <stdint.h>

// 1 ascending, -1 descending, 0 none; the sorter only hands it on.
typedef int32_t sortDirection;

// Negative: element i belongs before element j; positive: after; 0: equal.
typedef int (*OrderCompareProc)(int i, int j, sortDirection direction);
typedef void (*OrderExchangeProc)(int i, int j, sortDirection direction);

// Sorts [low, high) in place, partitioning around each range's middle
// element and moving elements only through `exchange`. Direction 0 sorts
// nothing (neither callback is called). Equal elements may change order.
void orderSorter(int low, int high, OrderCompareProc compare, OrderExchangeProc exchange,
                 sortDirection direction);

// The same sort over the element numbers 0 to count - 1: `order` receives
// them in sorted order, and `compare` gets element numbers, in the same
// sequence `orderSorter` would ask. The elements themselves never move, and
// each partition lays its range out once, so no step costs time growing
// with the range the way carrying an element across it by exchanges does.
void orderSorterOfNumbers(int* order, int count, OrderCompareProc compare, sortDirection direction);

// True when element i sorts before element j.
typedef bool (*SorterLessProc)(int i, int j);
typedef void (*SorterSwapProc)(int i, int j);

// Sorts indices 0 to count - 1: quicksort down to ranges of five, which are
// sorted by selection.
void sorter(int count, SorterLessProc less, SorterSwapProc swap);

typedef int (*PartitionCompareProc)(int i, int j);
typedef void (*PartitionSwapProc)(int i, int j);

// One partition step of [low, high] (both included) around its middle
// element: afterwards the elements before the pivot compare not above it and
// those after it not below it. Returns the pivot's index, or high - 1 when
// the pivot ends at high.
int partitionRange(int low, int high, PartitionCompareProc compare, PartitionSwapProc swap);
