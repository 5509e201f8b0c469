#include "dbengine/storage/TovikKeyLookup.h"

#include <limits.h>

#include <algorithm>

#include "dbengine/storage/TovikTable.h"

TovikKeyRange::TovikKeyRange() : low(LONG_MIN), high(LONG_MAX) {}

void TovikKeyRange::AtLeast(long bound)
{
    low = std::max(low, bound);
}

void TovikKeyRange::AtMost(long bound)
{
    high = std::min(high, bound);
}

// Nothing is above the largest Integer or below the smallest.
void TovikKeyRange::Above(long bound)
{
    if (bound == LONG_MAX)
        high = LONG_MIN, low = LONG_MAX;
    else
        AtLeast(bound + 1);
}

void TovikKeyRange::Below(long bound)
{
    if (bound == LONG_MIN)
        high = LONG_MIN, low = LONG_MAX;
    else
        AtMost(bound - 1);
}

void TovikKeyRange::EqualTo(long bound)
{
    AtLeast(bound);
    AtMost(bound);
}

TovikKeyLookup::TovikKeyLookup(const TovikTable& table, long columnNumber) : mColumnNumber(columnNumber)
{
    table.GetRowIDs(mRowIDs);
    mKeys.reserve(mRowIDs.count);
    for (unsigned long place = 0; place < mRowIDs.count; ++place) {
        TovikValue value;
        if (table.GetValue(mRowIDs.items[place], columnNumber, value) && value.GetType() == kTypeInteger)
            mKeys.push_back(std::make_pair(value.GetInteger(), place));
        else
            mOthers.push_back(place);
    }
    std::sort(mKeys.begin(), mKeys.end());
}

void TovikKeyLookup::FindRows(const TovikKeyRange& range, SimpleVector<unsigned long>& rowIDs) const
{
    rowIDs.count = 0;
    std::vector<unsigned long> places(mOthers);
    if (!range.IsEmpty()) {
        auto at = std::lower_bound(mKeys.begin(), mKeys.end(), std::make_pair(range.low, 0UL));
        for (; at != mKeys.end() && at->first <= range.high; ++at)
            places.push_back(at->second);
    }
    std::sort(places.begin(), places.end());
    rowIDs.resize(places.size());
    for (unsigned long place : places)
        rowIDs.push_back(mRowIDs.items[place]);
}
