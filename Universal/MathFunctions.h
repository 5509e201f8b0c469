// The numeric built-ins behind the language's global functions (ACos, Sqrt,
// Round, Max, BitwiseAnd and the rest). Compiled code calls them through the
// entry-point tables: plain cdecl, doubles returned in ST(0).
#pragma once

extern "C" {
// NaN outside -1 to 1.
double RuntimeACos(double x);
double RuntimeASin(double x);
// atan2(x, 1).
double RuntimeATan(double x);
double RuntimeATan2(double y, double x);
double RuntimeCos(double x);
double RuntimeSin(double x);
double RuntimeTan(double x);
double RuntimeExp(double x);
double RuntimeLog(double x);
double RuntimePow(double base, double exponent);
double RuntimeCeil(double x);
double RuntimeFloor(double x);
// A half goes to the larger magnitude.
double RuntimeRound(double x);
// NaN below 0.
double RuntimeSqrt(double x);
// -x when x < 0, else x.
double RuntimeAbs(double x);
// -1, 1, or 0 (also for NaN and minus zero).
long RuntimeSign(double x);
// a when a > b, else b.
double RuntimeMax(double a, double b);
// a when b > a, else b.
double RuntimeMin(double a, double b);
long BitwiseAnd(long a, long b);
long BitwiseOr(long a, long b);
long BitwiseXor(long a, long b);
}
