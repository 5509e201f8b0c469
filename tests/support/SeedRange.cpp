/*
 * Reads one seed or an inclusive range from an environment variable, accepting nothing but digits
 * and one dash. The caller's seeds are written only on success, the problem text only on failure.
 */
#include "support/SeedRange.h"

#include <stdlib.h>

namespace {

// A whole number of decimal digits that fits an unsigned 32-bit value, read
// from `text` up to `end`.
bool ReadSeed(const char* text, const char* end, unsigned* seed)
{
    if (text == end)
        return false;
    unsigned long long value = 0;
    for (const char* c = text; c < end; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (unsigned)(*c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is:
        // 4294967296 is refused at its last digit.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    *seed = (unsigned)value;
    return true;
}

}  // namespace

bool SeedsFromEnvironment(const char* variable, SeedRange fallback, SeedRange* seeds, std::string* problem)
{
    const char* text = getenv(variable);
    if (!text || !*text) {
        *seeds = fallback;
        return true;
    }
    const std::string value(text);
    const size_t dash = value.find('-');
    const char* end = text + value.size();
    const char* firstEnd = dash == std::string::npos ? end : text + dash;
    SeedRange read;
    const bool readable = ReadSeed(text, firstEnd, &read.first) &&
                          (firstEnd == end ? (read.last = read.first, true) : ReadSeed(firstEnd + 1, end, &read.last));
    if (!readable || read.first > read.last) {
        *problem = std::string(variable) + "=" + value +
                   ": give one seed (12) or a range of them, the first not above the last (3-7)";
        return false;
    }
    *seeds = read;
    return true;
}
