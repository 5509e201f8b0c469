// Every change the engine makes to a database's files (a store write or cut,
// a file created, deleted or renamed) first passes this pointer when a test
// sets it; crash tests end a child process there to see what a crash at that
// moment leaves behind. The product never sets it.
#pragma once

typedef void (*TovikStorageSeam)();
extern TovikStorageSeam gTovikStorageSeam;

inline void PassTovikStorageSeam()
{
    if (gTovikStorageSeam)
        gTovikStorageSeam();
}
