/*
 * Picks a prime bin count above the expected rows, counting negatives as zero.
 */
#include "dbengine/storage/RowMap.h"

#include "Universal/HashBinPrimes.h"

long GoodBinCount(long rows)
{
    return (long)HashBinPrimeAtLeast(rows < 0 ? 0 : (uint64_t)rows + 1);
}
