// The process-wide pseudo-random generator behind the language's Rnd and the
// shuffling of arrays: the minimal standard multiplicative generator
// (16807 x mod 2^31 - 1). Every caller draws from the one sequence.
#pragma once

#include <stdint.h>

// The generator's state; 0 means not yet seeded.
extern int32_t lSeed;

extern "C" {
// The next number in [0, 1): the low 20 bits of the new state times 2^-20.
// An unseeded generator first seeds itself from the clock.
double rnd();
}

// Sets the state to the seed truncated toward zero (0: seed from the clock
// on the next draw) and returns the previous state.
double srnd(double seed);
