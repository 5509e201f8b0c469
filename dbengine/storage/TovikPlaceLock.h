// The advisory lock that keeps a database open once at a time, on the
// folder or volume file that holds it. It is taken before anything there is
// read, made or formatted, so a second program never changes a byte of a
// database another one holds, nor of a volume file another one is making.
#pragma once

class TovikPlaceLock {
public:
    enum Result {
        kLocked,         // held, on the item the path names
        kUnlocked,       // the item cannot be locked (unreadable, or a file
                         // system without locks): used without a lock
        kHeldElsewhere,  // another opening holds it
        kMissing,        // nothing at the path, and nothing was to be made
        kNotAPlace,      // a FIFO, a device or a socket: refused at once
        kFailed          // it could not be made
    };

    TovikPlaceLock() : mDescriptor(-1) {}
    ~TovikPlaceLock() { Release(); }
    TovikPlaceLock(const TovikPlaceLock&) = delete;
    TovikPlaceLock& operator=(const TovikPlaceLock&) = delete;

    // Locks the file or folder at `path`. A missing one is made, as a new
    // empty file, when `create` is set; `created` then says so. A file made
    // there by another program meanwhile is locked instead (or found held),
    // never replaced. Only a folder or a regular file is a place: anything
    // else is refused without waiting on it.
    Result Take(const char* path, bool create, bool* created);
    void Release();

private:
    int mDescriptor;  // -1 while no lock is held
};
