#include "Universal/NumberText.h"

#include <locale.h>
#include <stdint.h>
#include <stdlib.h>

namespace {

// The integer at the start of a text as uatol reads it: spaces, one
// optional sign, then digits up to the first other byte. The magnitude
// keeps its low 64 bits; `lost` tells whether higher ones were dropped.
uint64_t ReadDecimal(const char* text, long length, bool* negative, bool* lost)
{
    *negative = false;
    *lost = false;
    if (!text) return 0;
    long i = 0;
    while (i < length && text[i] == ' ') ++i;
    if (i < length && (text[i] == '-' || text[i] == '+')) *negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = (uint64_t)(text[i] - '0');
        if (value > (UINT64_MAX - digit) / 10) *lost = true;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

long uatol(const char* text, long length)
{
    bool negative, lost;
    // The low 32 bits of the magnitude are those of the whole number.
    const uint32_t value = (uint32_t)ReadDecimal(text, length, &negative, &lost);
    return (long)(int32_t)(negative ? 0u - value : value);
}

int64_t uatoll(const char* text)
{
    bool negative, lost;
    const uint64_t value = ReadDecimal(text, 0x7FFFFFFF, &negative, &lost);
    const uint64_t limit = negative ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
    if (lost || value > limit) return negative ? INT64_MIN : INT64_MAX;
    return negative ? (int64_t)(0 - value) : (int64_t)value;
}

long uatol(const char* text)
{
    // A NUL ends the digits anyway; no bound beyond it is needed.
    return uatol(text, 0x7FFFFFFF);
}

double uatod(const char* text)
{
    if (!text) return 0.0;
    // Up to 15 digits, with or without decimals, and nothing else, as most
    // texts read here are: when the value is exactly a double (a whole
    // number, or one whose decimals are a whole number of halves, quarters
    // and so on), strtod would give exactly it, and no rounding is needed
    // to make it.
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t digitsValue = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; digits <= 15; ++p) {
        if (*p >= '0' && *p <= '9') {
            digitsValue = digitsValue * 10 + (*p - '0');
            ++digits;
            if (point) ++decimals;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (*p == 0 && digits > 0 && digits <= 15) {
        // digitsValue / 10^decimals = (digitsValue / 5^decimals) / 2^decimals,
        // exact when 5^decimals divides it.
        int64_t fives = 1;
        for (int i = 0; i < decimals; ++i) fives *= 5;
        if (digitsValue % fives == 0) {
            const double value = (double)(digitsValue / fives) / (double)((int64_t)1 << decimals);
            return negative ? -value : value;
        }
    }
    static locale_t sC = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return strtod_l(text, nullptr, sC);
}
