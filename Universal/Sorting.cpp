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

// The partition sort of `orderSorter`: `Moves` compares positions i and j,
// exchanges them, and carries an element across a range (from `from` to
// `to`, the elements between moving one place toward `from`).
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
    if (direction == 0 || count < 2)
        return;
    // The partition of `OrderSort`, step for step, with its positions seen
    // as four runs around the pivot: [low, i) done on the left, [i, mid)
    // still to scan on the left, (mid, j) done on the right, [j, high) still
    // to scan on the right. Every step takes the first element of a run to
    // scan and appends it to a done run, or (a carry) makes the right run's
    // first the only one left to scan on the left, or appends the left run's
    // first to the right's done run. So the runs to scan are read where they
    // lie, the done runs are written to the side, and the range is laid out
    // once when the pivot is in place: no carry moves a block of numbers.
    int* doneLeft = new int[count];
    int* doneRight = new int[count];
    PendingRange* pending = nullptr;
    int low = 0, high = count;
    do {
        while (low < high) {
            const int mid = (low + high) / 2;
            const int pivot = order[mid];
            int u = low, uEnd = mid;  // the left run to scan, order[u, uEnd)
            int v = mid + 1;          // the right run to scan, order[v, high)
            int left = 0, right = 0;  // the done runs' lengths
            for (;;) {
                while (u < uEnd && compare(order[u], pivot, direction) <= 0) doneLeft[left++] = order[u++];
                while (v < high && compare(order[v], pivot, direction) >= 0) doneRight[right++] = order[v++];
                const bool iStopped = u < uEnd, jStopped = v < high;
                if (iStopped && jStopped) {
                    doneLeft[left++] = order[v++];
                    doneRight[right++] = order[u++];
                } else if (jStopped) {
                    // The left run is empty: order[u - 1] was read already
                    // and is free to hold the one element it gets.
                    order[--u] = order[v++];
                } else if (iStopped) {
                    doneRight[right++] = order[u++];
                } else {
                    break;
                }
            }
            memcpy(order + low, doneLeft, sizeof(int) * (size_t)left);
            const int at = low + left;
            order[at] = pivot;
            memcpy(order + at + 1, doneRight, sizeof(int) * (size_t)right);
            if (at + 1 < high)
                Push(pending, at + 1, high);
            high = at;
        }
    } while (Pop(pending, low, high));
    delete[] doneLeft;
    delete[] doneRight;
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
