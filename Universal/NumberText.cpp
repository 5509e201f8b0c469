#include "Universal/NumberText.h"

#include <locale.h>
#include <stdint.h>
#include <stdlib.h>

long uatol(const char* text, long length)
{
    if (!text) return 0;
    long i = 0;
    while (i < length && text[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (uint32_t)(text[i] - '0');
    return (long)(int32_t)(negative ? 0u - value : value);
}

long uatol(const char* text)
{
    // A NUL ends the digits anyway; no bound beyond it is needed.
    return uatol(text, 0x7FFFFFFF);
}

double uatod(const char* text)
{
    if (!text) return 0.0;
    // A whole number of up to 15 digits and nothing else, as most texts
    // read here are, is exactly its value: no need for strtod.
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t whole = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits <= 15) {
        whole = whole * 10 + (*p++ - '0');
        ++digits;
    }
    if (*p == 0 && digits > 0 && digits <= 15) return negative ? -(double)whole : (double)whole;
    static locale_t sC = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return strtod_l(text, nullptr, sC);
}
