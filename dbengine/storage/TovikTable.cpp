/*
 * Supplies what a table does when it takes no additions or updates and has no indexes or lookups;
 * derived tables override what they support.
 */
#include "dbengine/storage/TovikTable.h"

void DeleteRowValues(TovikRow& values)
{
    for (unsigned long i = 0; i < values.count; ++i)
        delete values.items[i];
    // Zeroing the count keeps a second call from deleting the same values again.
    values.count = 0;
}

long TovikTable::FindColumnNumber(unsigned long columnID) const
{
    long columns = QtyColumns();
    for (long number = 0; number < columns; ++number) {
        const TovikColumnInfo* column = Column(number);
        if (column && column->columnID == columnID)
            return number;
    }
    return -1;
}

long TovikTable::AddRow(TovikRow& values, bool takeOwnership)
{
    // Refusing the row still consumes values handed over, so the caller has nothing to free in
    // either case.
    if (takeOwnership)
        DeleteRowValues(values);
    return -1;
}

void TovikTable::UpdateRow(unsigned long, TovikRow& values, bool takeOwnership)
{
    if (takeOwnership)
        DeleteRowValues(values);
}

bool TovikTable::AddIndex(const string&, const SimpleVector<unsigned long>&)
{
    return false;
}

void TovikTable::GetIndexNames(SimpleVector<string>&) const {}

const TovikKeyLookup* TovikTable::KeptKeyLookup(long) const
{
    return nullptr;
}

bool TovikTable::FindRowsOnce(long, const TovikKeyRange&, SimpleVector<unsigned long>&) const
{
    return false;
}
