// Queues kept in a SimpleVector whose items leave from a head index, so
// that taking the front item moves none of the others.
#pragma once

#include "Universal/SimpleVector.h"

// Drops the front item (the caller has taken or released it). The slots of
// the items gone are given back once they are half the vector, each waiting
// item moving once.
template <class T>
void DropFront(SimpleVector<T>& queue, unsigned long& head)
{
    ++head;
    if (head == queue.count) {
        queue.count = 0;
        queue.resize(0);
        head = 0;
    } else if (head >= 64 && 2 * head >= queue.count) {
        const unsigned long waiting = queue.count - head;
        for (unsigned long i = 0; i < waiting; ++i) queue.items[i] = queue.items[head + i];
        queue.count = waiting;
        head = 0;
        queue.resize(waiting + 16);
    }
}
