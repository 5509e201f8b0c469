// The bin counts of the chained hash tables (the row map of the database
// engine, the language's Dictionary): primes, each about twice the last, so
// that a table grown to the next one keeps its chains short. The largest
// holds more bins than a 32-bit process could ever fill with entries.
#pragma once

#include <stdint.h>

const uint32_t kHashBinPrimes[] = {61,      127,      251,      509,      1021,     2039,     4093,
                                   8191,    16381,    32749,    65521,    131041,   262079,   524149,
                                   1048291, 2096569,  4193131,  8386229,  16772453, 33544897, 67089793};

// The first listed prime that is at least `wanted`, or the largest.
inline uint32_t HashBinPrimeAtLeast(uint64_t wanted)
{
    for (uint32_t prime : kHashBinPrimes)
        if (prime >= wanted)
            return prime;
    return kHashBinPrimes[sizeof kHashBinPrimes / sizeof kHashBinPrimes[0] - 1];
}
