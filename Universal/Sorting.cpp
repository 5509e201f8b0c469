#include "Universal/Sorting.h"

#include <string.h>

namespace {

// A pending range on the explicit stack.
struct PendingRange {
    PendingRange* next;
    int low;
    int high;
};

void Push(PendingRange*& stack, int low, int high)
{
    stack = new PendingRange{stack, low, high};
}

bool Pop(PendingRange*& stack, int& low, int& high)
{
    if (!stack)
        return false;
    PendingRange* top = stack;
    low = top->low;
    high = top->high;
    stack = top->next;
    delete top;
    return true;
}

// The partition sort of `orderSorter`, written once for two ways of moving
// elements: `Moves` compares positions i and j, exchanges them, and carries
// an element across a range (from `from` to `to`, the elements between
// moving one place toward `from`).
template <class Moves>
void OrderSort(int low, int high, Moves& moves)
{
    PendingRange* pending = nullptr;
    do {
        while (low < high) {
            int mid = (low + high) / 2;  // the pivot's index, wherever it moves
            int i = low, j = mid + 1;
            for (;;) {
                while (i < mid && moves.Compare(i, mid) <= 0) ++i;
                while (j < high && moves.Compare(j, mid) >= 0) ++j;
                bool iStopped = i < mid, jStopped = j < high;
                if (iStopped && jStopped) {
                    moves.Exchange(i, j);
                    ++i;
                    ++j;
                } else if (jStopped) {
                    // A smaller element right of the pivot: carried down to
                    // the pivot's place, the pivot moving up one.
                    moves.Carry(j, mid);
                    ++mid;
                    ++j;
                } else if (iStopped) {
                    // A larger element left of the pivot: carried up to the
                    // end, the pivot moving down one.
                    moves.Carry(i, high - 1);
                    --mid;
                } else {
                    break;  // the pivot is in place
                }
            }
            if (mid + 1 < high)
                Push(pending, mid + 1, high);
            high = mid;
        }
    } while (Pop(pending, low, high));
}

// The caller's own elements, moved only through its exchange: a carry is a
// run of neighbour exchanges.
struct CallbackMoves {
    OrderCompareProc compare;
    OrderExchangeProc exchange;
    sortDirection direction;
    int Compare(int i, int j) { return compare(i, j, direction); }
    void Exchange(int i, int j) { exchange(i, j, direction); }
    void Carry(int from, int to)
    {
        for (int k = from; k > to; --k) exchange(k, k - 1, direction);
        for (int k = from; k < to; ++k) exchange(k, k + 1, direction);
    }
};

// Element numbers in an array: a carry is one block move.
struct OrderArrayMoves {
    int* order;
    OrderCompareProc compare;
    sortDirection direction;
    int Compare(int i, int j) { return compare(order[i], order[j], direction); }
    void Exchange(int i, int j)
    {
        const int t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
    void Carry(int from, int to)
    {
        const int carried = order[from];
        if (from > to)
            memmove(order + to + 1, order + to, sizeof(int) * (size_t)(from - to));
        else
            memmove(order + from, order + from + 1, sizeof(int) * (size_t)(to - from));
        order[to] = carried;
    }
};

}  // namespace

void orderSorter(int low, int high, OrderCompareProc compare, OrderExchangeProc exchange,
                 sortDirection direction)
{
    if (direction == 0)
        return;
    CallbackMoves moves{compare, exchange, direction};
    OrderSort(low, high, moves);
}

void orderSorterOfNumbers(int* order, int count, OrderCompareProc compare, sortDirection direction)
{
    for (int i = 0; i < count; ++i) order[i] = i;
    if (direction == 0)
        return;
    OrderArrayMoves moves{order, compare, direction};
    OrderSort(0, count, moves);
}

void sorter(int count, SorterLessProc less, SorterSwapProc swap)
{
    PendingRange* pending = nullptr;
    int low = 0, end = count - 1;  // [low, end], both included
    do {
        while (end - low > 4) {
            swap((low + end) / 2, low);  // the middle element is the pivot
            int last = low;              // last place of the front part
            // The swap is the caller's callback: it is called every time,
            // also for an element already in its place.
            for (int j = low + 1; j <= end; ++j) {
                if (less(j, low))
                    swap(++last, j);
            }
            swap(low, last);
            Push(pending, last + 1, end);
            end = last - 1;
        }
        // Five or fewer: the largest (the first of equal largest) goes last.
        for (; end > low; --end) {
            int largest = low;
            for (int k = low + 1; k <= end; ++k) {
                if (less(largest, k))
                    largest = k;
            }
            swap(largest, end);
        }
    } while (Pop(pending, low, end));
}

int partitionRange(int low, int high, PartitionCompareProc compare, PartitionSwapProc swap)
{
    int p = (low + high) / 2;
    int j = high + 1, i = low - 1;
    for (;;) {
        do --j;
        while (j != p && compare(j, p) >= 0);
        do ++i;
        while (i != p && compare(i, p) <= 0);
        if (i >= j)
            break;
        swap(i, j);
        if (i == p) {
            p = j;
            ++j;  // the downward scan starts again at j and stops at once
        } else if (j == p) {
            p = i;
            --i;  // the upward scan starts again at i and stops at once
        }
    }
    return p == high ? p - 1 : p;
}
