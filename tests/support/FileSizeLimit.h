// A write that fails, as on a full disk, made on purpose: while a
// FileSizeLimit lives, this process and the programs it starts may write
// no file past the given length (RLIMIT_FSIZE), and such a write fails with
// EFBIG instead of ending the process (SIGXFSZ ignored). Both are put back
// as they were when it goes.
#pragma once

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        struct rlimit limited = mSaved;
        limited.rlim_cur = bytes;
        mHandler = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        signal(SIGXFSZ, mHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit mSaved;
    void (*mHandler)(int);
};
