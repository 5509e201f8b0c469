// A file size limit (RLIMIT_FSIZE, a shell's `ulimit -f`), made on purpose:
// while a FileSizeLimit lives, this process and the programs it starts may
// write no file past the given length. Such a write raises SIGXFSZ, whose
// default action ends a program; what happens then depends on who writes:
// - kStartedPrograms: the signal at its default action, as a shell leaves
//   it for the programs it starts. A program that does not ignore it
//   itself (the runtime does) is ended by it. This process must not write
//   past the limit meanwhile.
// - kThisProcess: the signal ignored, so that the test's own writes past
//   the length fail with EFBIG, as one on a full disk fails. A program
//   started meanwhile would inherit the ignored signal: use it for writes
//   made in-process only.
// The limit and the signal are put back as they were when it goes.
#pragma once

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
public:
    enum Writer { kStartedPrograms, kThisProcess };

    FileSizeLimit(rlim_t bytes, Writer writer)
    {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        struct rlimit limited = mSaved;
        limited.rlim_cur = bytes;
        struct sigaction disposition = {};
        disposition.sa_handler = writer == kThisProcess ? SIG_IGN : SIG_DFL;
        sigemptyset(&disposition.sa_mask);
        sigaction(SIGXFSZ, &disposition, &mHandler);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        sigaction(SIGXFSZ, &mHandler, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit mSaved;
    struct sigaction mHandler;
};
