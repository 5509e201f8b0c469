#include "Universal/RandomNumbers.h"

#include <math.h>
#include <time.h>

int32_t lSeed = 0;

namespace {

// lSeed := 16807 * lSeed mod (2^31 - 1), exact in 32 bits by Schrage's
// method: 2^31 - 1 = 16807 * 127773 + 2836.
void Step()
{
    const int32_t a = 16807, m = 2147483647, q = 127773, r = 2836;
    int32_t hi = lSeed / q;
    int32_t lo = lSeed % q;
    int32_t test = a * lo - r * hi;
    lSeed = test > 0 ? test : test + m;
}

}  // namespace

extern "C" double rnd()
{
    if (lSeed == 0) {
        lSeed = (int32_t)(time(nullptr) & 0x7FFFFFFF);
        if (lSeed == 0)
            lSeed = 1;
        for (int i = 0; i < 7; ++i) Step();
    }
    Step();
    return (double)(lSeed & 0xFFFFF) * (1.0 / 1048576.0);
}

double srnd(double seed)
{
    double previous = lSeed;
    // Truncated toward zero; out of range (or NaN) is held to what 32 bits
    // can carry instead of being undefined.
    if (isnan(seed))
        lSeed = 0;
    else if (seed >= 2147483647.0)
        lSeed = 2147483647;
    else if (seed <= -2147483648.0)
        lSeed = INT32_MIN;
    else
        lSeed = (int32_t)trunc(seed);
    return previous;
}
