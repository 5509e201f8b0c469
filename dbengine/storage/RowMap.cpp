#include "dbengine/storage/RowMap.h"

long GoodBinCount(long rows)
{
    static const long kPrimes[] = {61, 127, 251, 509, 1021, 2039, 4093, 8191, 16381, 32749, 65521};
    for (long prime : kPrimes)
        if (prime > rows)
            return prime;
    return 65521;
}
