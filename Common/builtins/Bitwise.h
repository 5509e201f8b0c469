// The Bitwise module: bit operations on 32-bit Integers. The shifts work
// on a field of the low numBits bits; the bits above it stay as they are.
#pragma once

#include <stdint.h>

extern "C" {
int32_t RuntimeBitwiseAnd(int32_t a, int32_t b);
int32_t RuntimeBitwiseOr(int32_t a, int32_t b);
int32_t RuntimeBitwiseXor(int32_t a, int32_t b);
int32_t RuntimeOnesCompliment(int32_t a);
int32_t RuntimeBitwiseShiftLeft(int32_t value, int32_t shift, int32_t numBits);
int32_t RuntimeBitwiseShiftRight(int32_t value, int32_t shift, int32_t numBits);
}
