/*
 * Exposes C maths library calls and a few comparisons and bitwise operators as small functions
 * with C linkage.
 */
#include "Universal/MathFunctions.h"

#include <math.h>

extern "C" {

double RuntimeACos(double x)
{
    // NaN fails both comparisons and goes on to acos, which returns NaN.
    if (x < -1 || x > 1)
        return NAN;
    return acos(x);
}

double RuntimeASin(double x)
{
    if (x < -1 || x > 1)
        return NAN;
    return asin(x);
}

double RuntimeATan(double x) { return atan2(x, 1); }
double RuntimeATan2(double y, double x) { return atan2(y, x); }
double RuntimeCos(double x) { return cos(x); }
double RuntimeSin(double x) { return sin(x); }
double RuntimeTan(double x) { return tan(x); }
double RuntimeExp(double x) { return exp(x); }
double RuntimeLog(double x) { return log(x); }
double RuntimePow(double base, double exponent) { return pow(base, exponent); }
double RuntimeCeil(double x) { return ceil(x); }
double RuntimeFloor(double x) { return floor(x); }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
double RuntimeRound(double x) { return round(x); }

double RuntimeSqrt(double x)
{
    if (x < 0)
        return NAN;
    return sqrt(x);
}

double RuntimeAbs(double x) { return x < 0 ? -x : x; }

long RuntimeSign(double x)
{
    if (x < 0)
        return -1;
    if (x > 0)
        return 1;
    // Reached by zero of either sign and by NaN.
    return 0;
}

// A comparison with NaN is false, so b is returned: (NaN, 1) gives 1, but (1, NaN) gives NaN.
double RuntimeMax(double a, double b) { return a > b ? a : b; }
double RuntimeMin(double a, double b) { return b > a ? a : b; }

long BitwiseAnd(long a, long b) { return a & b; }
long BitwiseOr(long a, long b) { return a | b; }
long BitwiseXor(long a, long b) { return a ^ b; }

}  // extern "C"
