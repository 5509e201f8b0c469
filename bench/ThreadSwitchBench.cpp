// Times a switch between two cooperative threads against a plain function
// call: the main thread and one language thread yield to each other (a sleep
// of 0 ms) the given number of times each; the same number of calls of an
// empty function that is not inlined gives the comparison. Prints the time
// per switch and per call; the best of six rounds, the two taking turns at
// going first. Both must have done what they were asked (every yield
// answered, every call made) before a ratio is printed.
//
//   threadswitch_bench [yields]     (default 100000)
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeThread.h"
#include "Common/kernel/ThreadClass.h"

namespace {

long sYields;
long sSwitches;

double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The Run event of the other thread: yields back as often as the main thread
// yields to it.
void YieldBack(RuntimeObject*)
{
    for (long i = 0; i < sYields; ++i) {
        ++sSwitches;
        ThreadSleep(0);
    }
}

__attribute__((noinline)) void PlainCall(long* counter)
{
    asm volatile("" : : "r"(counter) : "memory");
    ++*counter;
}

// Seconds per switch of one round; `switches` gets how many were made.
double SwitchRound(RuntimeClass* threadClass, long* switches)
{
    RuntimeObject* thread = RuntimeNewObject(threadClass);
    sSwitches = 0;
    const double start = Now();
    threadRun(thread);  // the first switch: the thread yields back at once
    for (long i = 0; i < sYields; ++i) {
        ++sSwitches;
        ThreadSleep(0);
    }
    const double seconds = Now() - start;
    ThreadSleep(0);  // frees the ended thread's stack
    RuntimeUnlockObject(thread);
    *switches = sSwitches;
    return seconds / (double)sSwitches;
}

// Seconds per call of one round; `calls` gets how many were made.
double CallRound(long* calls)
{
    long counter = 0;
    const double start = Now();
    for (long i = 0; i < 2 * sYields; ++i) PlainCall(&counter);
    *calls = counter;
    return (Now() - start) / (double)counter;
}

}  // namespace

int main(int argc, char** argv)
{
    sYields = argc > 1 ? atol(argv[1]) : 100000;
    if (sYields <= 0) {
        fprintf(stderr, "usage: threadswitch_bench [yields]\n");
        return 2;
    }
    RuntimeClass* base = LookupObjectDefinition(ThreadClass());
    RuntimeClass* threadClass = RuntimeNewClass(base, base->methodCount, base->interfaceCount, base->eventCount,
                                                base->staticMethodCount, base->propertyCount);
    threadClass->instanceSize = base->instanceSize;
    threadClass->eventTable[0].function = (void*)YieldBack;

    double bestSwitch = 1e9, bestCall = 1e9;
    bool done = true;
    for (int round = 0; round < 6; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // Each yield of the main thread is answered by one of the other
            // (the first switch starts it): as many switches as calls.
            long count = 0;
            if ((turn + round) % 2 == 0) {
                const double perSwitch = SwitchRound(threadClass, &count);
                if (perSwitch < bestSwitch) bestSwitch = perSwitch;
                done = done && count == 2 * sYields;
            } else {
                const double perCall = CallRound(&count);
                if (perCall < bestCall) bestCall = perCall;
                done = done && count == 2 * sYields;
            }
        }
    }
    if (!done) {
        fprintf(stderr, "threadswitch_bench: a round did not make all its switches or calls\n");
        return 1;
    }
    printf("thread switch: %.1f ns (%ld yields each way)\n", bestSwitch * 1e9, sYields);
    printf("plain call:    %.1f ns\n", bestCall * 1e9);
    printf("ratio:         %.0f\n", bestSwitch / bestCall);
    return 0;
}
