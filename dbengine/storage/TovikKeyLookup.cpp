/*
 * Answers range searches on one column of a table from memory. The constructor sorts the rows'
 * Integer values once, and those vectors are not altered afterwards; RowAdded, RowChanged and
 * RowDeleted record later changes beside them. FindRows joins the two, passing over what was built
 * for a row that has changed since. Rows are known by their place in mRowIDs, which only grows, so
 * that sorted places give the rows in listed order.
 */
#include "dbengine/storage/TovikKeyLookup.h"

#include <limits.h>

#include <algorithm>

#include "dbengine/storage/TovikTable.h"

// Starts with every value inside; the bounds set later only narrow it.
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
    // bound + 1 would overflow here. Low is left above high, which no later bound can undo.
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

// Narrows like the others: after AtLeast(7), EqualTo(5) leaves low 7 and high 5, which no value
// meets.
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
        // A row whose value is missing or no Integer goes to mOthers, which FindRows returns for
        // every range.
        if (table.GetValue(mRowIDs.items[place], columnNumber, value) && value.GetType() == kTypeInteger)
            mKeys.push_back(std::make_pair(value.GetInteger(), place));
        else
            mOthers.push_back(place);
    }
    std::sort(mKeys.begin(), mKeys.end());
    mBuiltPlaces.reserve(mRowIDs.count);
    for (unsigned long place = 0; place < mRowIDs.count; ++place)
        mBuiltPlaces.push_back(std::make_pair(mRowIDs.items[place], place));
    // Row IDs mostly come in ascending order already.
    if (!std::is_sorted(mBuiltPlaces.begin(), mBuiltPlaces.end()))
        std::sort(mBuiltPlaces.begin(), mBuiltPlaces.end());
}

long TovikKeyLookup::BuiltPlace(unsigned long rowID) const
{
    // Place 0 makes the smallest pair with this row ID, so the search lands on its first entry if
    // there is one.
    auto at = std::lower_bound(mBuiltPlaces.begin(), mBuiltPlaces.end(), std::make_pair(rowID, 0UL));
    return at != mBuiltPlaces.end() && at->first == rowID ? (long)at->second : -1;
}

// `change.place` must be set before the call. The value is kept in `change` because Unfile needs
// the same pair to erase it, when the table may already hold another value.
void TovikKeyLookup::Store(const TovikTable& table, unsigned long rowID, Change& change)
{
    TovikValue value;
    change.integer = table.GetValue(rowID, mColumnNumber, value) && value.GetType() == kTypeInteger;
    change.value = change.integer ? value.GetInteger() : 0;
    if (change.integer)
        mChangedKeys.insert(std::make_pair(change.value, change.place));
    else
        mChangedOthers.insert(change.place);
}

void TovikKeyLookup::Unfile(const Change& change)
{
    if (!change.listed)
        return;
    if (change.integer)
        mChangedKeys.erase(std::make_pair(change.value, change.place));
    else
        mChangedOthers.erase(change.place);
}

void TovikKeyLookup::RowAdded(const TovikTable& table, unsigned long rowID)
{
    Change& change = mChanges[rowID];
    Unfile(change);
    change.listed = true;
    // A row added again gets a new place at the end; its former place stays in mRowIDs, but no
    // search returns it.
    change.place = mRowIDs.count;
    mRowIDs.push_back(rowID);
    Store(table, rowID, change);
}

void TovikKeyLookup::RowChanged(const TovikTable& table, unsigned long rowID)
{
    auto found = mChanges.find(rowID);
    if (found == mChanges.end()) {
        const long place = BuiltPlace(rowID);
        if (place < 0)
            return;  // not listed: a change of a row the table does not list
        Change& change = mChanges[rowID];
        change.listed = true;
        change.place = (unsigned long)place;
        Store(table, rowID, change);
        return;
    }
    Change& change = found->second;
    if (!change.listed)
        return;
    Unfile(change);
    Store(table, rowID, change);
}

void TovikKeyLookup::RowDeleted(unsigned long rowID)
{
    // The entry stays, marked as not listed: without it FindRows would take the row as unchanged
    // and return what was built for it.
    Change& change = mChanges[rowID];
    Unfile(change);
    change.listed = false;
}

bool TovikKeyLookup::WornOut() const
{
    // Counts rows, not changes: a lookup built from 100,000 rows is worn out past 4096 + 25,000 =
    // 29,096 changed ones.
    return mChanges.size() > 4096 + mBuiltPlaces.size() / 4;
}

void TovikKeyLookup::FindRows(const TovikKeyRange& range, SimpleVector<unsigned long>& rowIDs) const
{
    rowIDs.count = 0;
    std::vector<unsigned long> places;
    // What was built counts for the rows that have not changed since.
    auto unchanged = [this](unsigned long place) {
        return mChanges.empty() || mChanges.find(mRowIDs.items[place]) == mChanges.end();
    };
    for (unsigned long place : mOthers)
        if (unchanged(place))
            places.push_back(place);
    if (!range.IsEmpty()) {
        auto at = std::lower_bound(mKeys.begin(), mKeys.end(), std::make_pair(range.low, 0UL));
        for (; at != mKeys.end() && at->first <= range.high; ++at)
            if (unchanged(at->second))
                places.push_back(at->second);
        // These sets need no such test, since Unfile takes a row's old entry out before a new one
        // is stored.
        auto changed = mChangedKeys.lower_bound(std::make_pair(range.low, 0UL));
        for (; changed != mChangedKeys.end() && changed->first <= range.high; ++changed)
            places.push_back(changed->second);
    }
    places.insert(places.end(), mChangedOthers.begin(), mChangedOthers.end());
    // The places were gathered by list and by value; sorting brings back the order of the rows.
    std::sort(places.begin(), places.end());
    rowIDs.resize(places.size());
    for (unsigned long place : places)
        rowIDs.push_back(mRowIDs.items[place]);
}
