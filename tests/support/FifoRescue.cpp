/*
 * Makes a call while a second thread watches a shared done flag and feeds the FIFO once the
 * deadline passes, so that the join after the call is reached.
 */
#include "support/FifoRescue.h"

#include "support/ProgramRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

bool CallNeededFifoRescue(const std::string& path, const std::function<void()>& call, int seconds)
{
    std::atomic<bool> done(false), rescued(false);
    std::thread rescuer([&] {
        if (WaitUntil([&] { return done.load(); }, seconds)) return;
        rescued = true;
        const char bytes[4096] = {};
        while (!WaitUntil([&] { return done.load(); }, 1)) {
            // Without O_NONBLOCK this open could itself wait for a reader; with it, it fails at
            // once and the loop tries again.
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer < 0) continue;
            if (write(writer, bytes, sizeof bytes) < 0) {
                // A full pipe: the reader has bytes enough to go on.
            }
            close(writer);
        }
    });
    call();
    done = true;
    rescuer.join();
    return rescued;
}
