#include "dbengine/storage/TovikIndex.h"

#include "dbengine/storage/TovikRecordBody.h"
#include "dbengine/storage/TovikStorage.h"

TovikIndexEntry::~TovikIndexEntry()
{
    for (unsigned long i = 0; i < values.count; ++i)
        delete values.items[i];
}

TovikIndex::TovikIndex(const SimpleVector<unsigned long>& columnIDs)
    : mGaps(0), mEntriesByRowID(1000), mVacantNodes(0), mChanged(true)
{
    for (unsigned long i = 0; i < columnIDs.count; ++i)
        mColumnIDs.push_back(columnIDs.items[i]);
}

TovikIndex::~TovikIndex()
{
    for (unsigned long i = 0; i < mEntries.count; ++i)
        delete mEntries.items[i];
}

TovikIndexEntry* TovikIndex::NewEntry(unsigned long rowID)
{
    TovikIndexEntry* entry = new TovikIndexEntry();
    entry->rowID = rowID;
    entry->slot = mEntries.count;
    mEntries.push_back(entry);
    // A row deleted earlier takes its vacant node back, without listing the
    // row a second time.
    if (RowMap<TovikIndexEntry*>::Node* node = mEntriesByRowID.FindNode(rowID)) {
        node->item = entry;
        --mVacantNodes;
    } else {
        mEntriesByRowID.SetItem(rowID, entry);
        WidenBinsForRows(mEntriesByRowID);
    }
    return entry;
}

void TovikIndex::Add(const TovikKeyList& keys, unsigned long rowID)
{
    TovikIndexEntry* entry = mEntriesByRowID.GetItem(rowID);
    if (!entry)
        entry = NewEntry(rowID);
    for (unsigned long i = 0; i < keys.count; ++i) {
        if (i < entry->values.count)
            *entry->values.items[i] = *keys.items[i];
        else
            entry->values.push_back(new TovikValue(*keys.items[i]));
    }
    mChanged = true;
}

void TovikIndex::Delete(const TovikKeyList&, unsigned long rowID)
{
    RowMap<TovikIndexEntry*>::Node* node = mEntriesByRowID.FindNode(rowID);
    if (!node || !node->item)
        return;
    mEntries.items[node->item->slot] = nullptr;
    ++mGaps;
    delete node->item;
    // The row's node stays, vacant: taking the row out of the map's row list
    // would move every row ID listed after it, for each deleted row.
    node->item = nullptr;
    ++mVacantNodes;
    mChanged = true;
    if (mGaps > 64 && mGaps * 2 > mEntries.count)
        CloseGaps();
    if (mVacantNodes > 64 && mVacantNodes * 2 > (unsigned long)mEntriesByRowID.Count())
        DropVacantNodes();
}

void TovikIndex::DropVacantNodes()
{
    mEntriesByRowID.Presize(mEntriesByRowID.Count() - (long)mVacantNodes);
    for (unsigned long i = 0; i < mEntries.count; ++i) {
        if (TovikIndexEntry* entry = mEntries.items[i]) {
            mEntriesByRowID.SetItem(entry->rowID, entry);
            WidenBinsForRows(mEntriesByRowID);
        }
    }
    mVacantNodes = 0;
}

void TovikIndex::CloseGaps() const
{
    if (mGaps == 0)
        return;
    unsigned long kept = 0;
    for (unsigned long i = 0; i < mEntries.count; ++i) {
        if (TovikIndexEntry* entry = mEntries.items[i]) {
            entry->slot = kept;
            mEntries.items[kept++] = entry;
        }
    }
    mEntries.count = kept;
    mGaps = 0;
}

bool TovikIndex::GetColumnValue(unsigned long rowID,
                                unsigned long columnID,
                                TovikValue& value) const
{
    unsigned long position = 0;
    while (position < mColumnIDs.count && mColumnIDs.items[position] != columnID)
        ++position;
    if (position == mColumnIDs.count)
        return false;
    const TovikIndexEntry* entry = mEntriesByRowID.GetItem(rowID);
    // An entry loaded from a damaged file may hold fewer values.
    if (!entry || position >= entry->values.count)
        return false;
    value = *entry->values.items[position];
    return true;
}

bool TovikIndex::LoadFromFile(TovikStream* file)
{
    TovikStorage storage(file, nullptr);
    TovikRow values;
    // A record that does not read whole, or holds types no record holds, is
    // passed over: its values are not known and could not be saved again.
    if (storage.GoToFirstRecord() && storage.ReadRecordValues(values) &&
        HoldsOnlyStoredTypes(values) && values.count > 0) {
        mColumnIDs.resize(0);
        for (unsigned long i = 0; i < values.count; ++i)
            mColumnIDs.push_back(values.items[i]->ColumnID());
        // The file tells how many entries come: one bin size for all.
        PresizeFor(storage.QtyRows());
        do {
            unsigned long rowID = storage.GetRowID();
            if (rowID == kInvalidRowID || mEntriesByRowID.GetItem(rowID) ||
                !storage.ReadRecordValues(values) || !HoldsOnlyStoredTypes(values))
                continue;
            TovikIndexEntry* entry = NewEntry(rowID);
            for (unsigned long i = 0; i < values.count; ++i)
                entry->values.push_back(new TovikValue(*values.items[i]));
        } while (storage.NextRecord());
        mChanged = false;
    }
    DeleteRowValues(values);
    return !storage.IsDamaged() && !storage.ReadFailed();
}

bool TovikIndex::SaveToFile(TovikStream* file)
{
    TovikStorage storage(file, nullptr);
    TovikRow prepared;
    for (unsigned long i = 0; i < mColumnIDs.count; ++i) {
        TovikValueWithID* value = new TovikValueWithID();
        value->SetInteger(0);
        value->SetColumnID(mColumnIDs.items[i]);
        prepared.push_back(value);
    }
    bool ok = true;
    CloseGaps();
    if (mEntries.count == 0)
        ok = storage.AddNewRecord(kInvalidRowID, prepared);
    for (unsigned long e = 0; ok && e < mEntries.count; ++e) {
        const TovikIndexEntry* entry = mEntries.items[e];
        for (unsigned long i = 0; i < prepared.count && i < entry->values.count; ++i)
            static_cast<TovikValue&>(*prepared.items[i]) = *entry->values.items[i];
        ok = storage.AddNewRecord(entry->rowID, prepared);
    }
    ok = storage.FlushToDisk() && ok;
    if (ok)
        mChanged = false;
    DeleteRowValues(prepared);
    return ok;
}
