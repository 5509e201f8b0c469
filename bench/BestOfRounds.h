// What the benchmarks that compare the runtime with the same work done
// straight on the toolkit share: a monotonic clock and the best of six
// rounds of each side, the two taking turns.
#pragma once

#include <time.h>

inline double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The processor time of the process (user and system), which a busy
// machine disturbs less than the time on the clock.
inline double ProcessorTime()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// `prepare(side)` (0 ours, 1 straight) runs before the clock starts;
// `settle` runs before each timing starts and before it ends (a round trip
// to the X server, pending events), so what the server still had to do is
// counted on the side that asked for it. `clock` measures. `finish(side)`
// runs after each timing, untimed: where a side's result must be looked at
// before the next round takes it away. Work that takes minutes a round may
// ask for fewer rounds.
template <class Prepare, class Settle, class Ours, class Straight, class Finish>
void BestOfRoundsThen(Prepare prepare, Settle settle, Ours ours, Straight straight, Finish finish,
                      double* oursBest, double* straightBest, double (*clock)() = Now, int rounds = 6)
{
    *oursBest = *straightBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // Whichever runs first in a round runs slower: they take turns.
            const int side = (turn + round) % 2;
            prepare(side);
            settle();
            const double start = clock();
            if (side == 0)
                ours();
            else
                straight();
            settle();
            const double t = clock() - start;
            double* best = side == 0 ? oursBest : straightBest;
            if (t < *best) *best = t;
            finish(side);
        }
    }
}

template <class Prepare, class Settle, class Ours, class Straight>
void BestOfRounds(Prepare prepare, Settle settle, Ours ours, Straight straight, double* oursBest,
                  double* straightBest, double (*clock)() = Now)
{
    BestOfRoundsThen(prepare, settle, ours, straight, [](int) {}, oursBest, straightBest, clock);
}
