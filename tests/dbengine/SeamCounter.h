// Counting the changes the engine makes to a database's files, through the
// storage seam, and ending the process at a chosen one. A crash test counts
// a run once whole, then repeats it in forked children that each end at
// another change, to see what a crash at that moment leaves behind.
#pragma once

#include <signal.h>
#include <unistd.h>

#include "dbengine/storage/TovikStorageSeam.h"

// How the process ends at the chosen change. _exit(0) stops it there without
// a destructor or flush of its own, and tells the parent it was stopped
// rather than ending by itself (which the child reports with another code);
// SIGKILL stops it as a kill from outside would, and needs no such code.
enum class SeamEnd { Exit, Kill };

struct SeamCounter {
    long seen = 0;
    long endAt = 0;  // 0: only count
    SeamEnd how = SeamEnd::Exit;
};

// The seam is a plain function with nowhere to carry state: the count lives
// here. A forked child has its own copy, so set it after the fork.
inline SeamCounter gSeamCounter;

inline void PassSeamCounter()
{
    if (++gSeamCounter.seen != gSeamCounter.endAt)
        return;
    if (gSeamCounter.how == SeamEnd::Kill)
        kill(getpid(), SIGKILL);
    else
        _exit(0);
}

// From now on, counts the changes from zero and ends the process at change
// `endAt` (0: never).
inline void StartSeamCounter(long endAt = 0, SeamEnd how = SeamEnd::Exit)
{
    gSeamCounter = SeamCounter{0, endAt, how};
    gTovikStorageSeam = PassSeamCounter;
}

inline long SeamChangesSeen()
{
    return gSeamCounter.seen;
}

inline void StopSeamCounter()
{
    gTovikStorageSeam = nullptr;
}
