// The numeric conversions compiled code calls for Integer <-> Single/Double.
#include "Common/kernel/FieldAccessors.h"

namespace {

// Truncation toward zero; what falls outside the signed 32-bit range (and
// NaN) gives the x87 "integer indefinite" value compiled code expects.
int32_t TruncateToInt(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return (int32_t)value;
}

}  // namespace

extern "C" {

int32_t FPToInt(double value)
{
    return TruncateToInt(value);
}

int32_t SingleToInt(float value)
{
    return TruncateToInt(value);
}

double IntToFP(int32_t value)
{
    return value;
}

}
