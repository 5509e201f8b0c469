// Code that times waits on the monotonic clock must go on working whatever
// that clock reads, also long after boot, when its milliseconds no longer
// fit in 32 bits. A test cannot wait weeks for that: it runs the code in a
// process of its own whose monotonic clock is moved (a time namespace of the
// kernel) to read as the test asks.
#pragma once

#include <stdint.h>

#include <functional>

// The monotonic clock's milliseconds past which they no longer fit in a
// signed 32-bit number (some 24.8 days after boot).
constexpr int64_t kMillisecondsPast31Bits = int64_t(1) << 31;

// The monotonic clock in milliseconds, as the calling process sees it.
int64_t MonotonicClockMilliseconds();

// What RunWithMonotonicClockAt reports besides what the work returned.
enum ShiftedClockOutcome {
    kShiftedClockPassed = 0,
    // The work failed, or ended by a signal (a sanitizer's report ends it
    // with 1).
    kShiftedClockFailed = 1,
    // The work found the clock already past where it had to start (the
    // machine too slow to start it in time): try again.
    kShiftedClockLate = 2,
    // No time namespace could be made (it takes the administrator and a
    // kernel that has them).
    kShiftedClockUnavailable = 3,
};

// Runs `work` in a new process whose monotonic clock read `milliseconds`
// just before it started, and returns what `work` returned (one of the
// outcomes above). The process is a copy of the caller, made by fork, and
// ends when `work` returns; the caller's own clock is left as it is.
int RunWithMonotonicClockAt(int64_t milliseconds, const std::function<int()>& work);
