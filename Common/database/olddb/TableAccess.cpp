/*
 * Joins the table operations to cursors on a table's stream. A read places a cursor, locks the
 * record, picks columns out with FindRecordColumn and gives the lock back before outside code
 * runs; tableCursorColumnValue alone leaves the row locked, because its result points into the
 * record. An insertion stamps the record, derives its key, searches for the key's place and then
 * inserts at the position the search left in the cursor. iterateTableRecordsByKey and
 * lowAddTableRecord delete the cursors they open, while a cursor passed in stays the caller's.
 */
#include "Common/database/olddb/TableAccess.h"

#include <string.h>

#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/StreamCursor.h"

qzdbCursor* getTableCursor(qzdbDatabase* database, const string& name, keyConstraint* constraint,
                           const uint8_t* keyColumns, long keyCount)
{
    return database->openTableCursor(name, constraint, keyColumns, keyCount);
}

bool tableCursorNextRow(qzdbCursor* cursor)
{
    int verdict;
    if (!cursor->nextAccepted(nullptr, nullptr, &verdict)) return false;
    // Only the new position is wanted here; tableCursorColumnValue takes its own lock when a value
    // is read.
    cursor->unlockRecordData();
    return true;
}

void tableCursorColumnValue(qzdbCursor* cursor, int columnId, const void** value, int* type, long* length)
{
    *value = nullptr;
    *type = 0;
    *length = 0;
    uint8_t* record = cursor->lockEntireRecordData();
    if (!record) return;
    FindRecordColumn(record, columnId, type, value, length);
}

void releaseTableCursorColumnValue(qzdbCursor* cursor) { cursor->unlockRecordData(); }

namespace {

void FillValueArea(const uint8_t* record, uint8_t* area, const tuple* tuples, long count)
{
    for (long i = 0; i < count; ++i) {
        const tuple& t = tuples[i];
        int type;
        const void* value;
        long length;
        // A column without an entry comes back as type 0, which matches none of the tests below,
        // so its slot gets 0 or the empty string.
        FindRecordColumn(record, t.columnId, &type, &value, &length);
        uint8_t* slot = area + t.offset;
        switch (t.type) {
        case kColumnSmallInt: {
            int16_t n = 0;
            if (type == kColumnSmallInt) memcpy(&n, value, 2);
            if (type == kColumnInteger) {
                int32_t wide;
                memcpy(&wide, value, 4);
                // Keeps the low 16 bits: an integer 70000 arrives in a smallint slot as 4464.
                n = (int16_t)wide;
            }
            memcpy(slot, &n, 2);
            break;
        }
        case kColumnInteger: {
            int32_t n = 0;
            if (type == kColumnInteger) memcpy(&n, value, 4);
            if (type == kColumnSmallInt) {
                int16_t narrow;
                memcpy(&narrow, value, 2);
                n = narrow;
            }
            memcpy(slot, &n, 4);
            break;
        }
        case kColumnText:
        case kColumnBinary: {
            // The slot is assigned to, not constructed, so the caller must have a live string
            // there before the first row; each later row replaces the last one's text.
            string text;
            if (type == kColumnText || type == kColumnBinary) text.ConstructFromBuffer(value, length);
            *reinterpret_cast<string*>(slot) = text;
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace

bool iterateTableRecordsByKey(qzdbDatabase* database, const string& name, const uint8_t* key,
                              long keyLength, void* valueArea, const tuple* tuples, long count,
                              qzdbRowCallback callback, const uint8_t* keyColumns, long keyCount)
{
    qzdbCursor* cursor = getTableCursor(database, name, nullptr, keyColumns, keyCount);
    if (!cursor) return false;
    bool found;
    // Leaves the cursor just before the first record with this key, so the first nextRecord steps
    // onto it. Whether the key was found does not matter: the comparison in the loop decides.
    bool ok = cursor->findInsertionPoint(key, keyLength, &found);
    while (ok && cursor->nextRecord()) {
        uint8_t* record = cursor->lockEntireRecordData();
        if (!record) break;
        long recordKeyLength;
        const uint8_t* recordKey = cursor->comparableKey(record, kTableLeafBlock, &recordKeyLength);
        // A record that yields no key counts as lying after the wanted one, so it is never handed
        // out.
        int c = recordKey ? CompareRecordKeys(recordKey, recordKeyLength, key, keyLength) : 1;
        bool live = RecordState(record) != kRecordDeleted;
        // The values are copied while the record is locked; the callback runs only after the
        // unlock and sees the copy.
        if (c == 0 && live) FillValueArea(record, (uint8_t*)valueArea, tuples, count);
        cursor->unlockRecordData();
        // Rows lie in key order under any key column list that begins the
        // stream's own: past the last equal key, nothing more can match. A
        // deleted record out of that order (a file written elsewhere) does
        // not end the walk.
        if (c > 0 && live) break;
        if (c == 0 && live) callback(valueArea, tuples, count);
    }
    delete cursor;
    return ok;
}

bool addTableRecordAtRoot(qzdbEngineError* error, qzdbCursor* cursor, uint8_t* record, long length,
                          const uint8_t* keyColumns, long keyCount, bool unique)
{
    qzdbDatabase* database = cursor->database();
    // State and row id go in before the key is built, since in a table without key columns the row
    // id is the key.
    SetRecordState(record, kRecordLive, database->getTransaction());
    nstorelong(record + offsetof(qzdbRowRecord, rowId), database->getUniqueKey());
    // Most keys are short: built on the stack, not in a block of their own.
    uint8_t local[256];
    const uint8_t* key = local;
    long keyLength = WriteStoredRecordKey(record, kTableLeafBlock, keyColumns, keyCount, local, (long)sizeof local);
    bool mustFree = false, found = false;
    bool inserted = false;
    // A key of 256 bytes still fits the local buffer. A negative length or one of 257 and more
    // means the buffer does not hold the key, and the cursor is asked for it instead.
    bool searched = keyLength >= 0 && keyLength <= (long)sizeof local;
    if (!searched) searched = cursor->getRecordKey(record, kTableLeafBlock, &key, &keyLength, &mustFree);
    // Two index entries of the key must fit in one block: a longer key is
    // never stored, so it needs no search.
    bool keyTooLong = searched && keyLength > kMaxRecordKeyLength;
    if (searched) {
        searched = !keyTooLong && cursor->findInsertionPoint(key, keyLength, &found);
        // The key is needed for the search only, and mustFree is still false when it lies in the
        // local buffer.
        qzdbCursor::disposeRecordKey(key, mustFree);
    }
    // The duplicate is tested before the record length, so a row that fails both reports 2005. A
    // failed search sets no error and just answers false.
    if (searched && unique && found) {
        if (error) {
            error->code = kOldErrorPrimaryKeyViolation;
            error->message = string("Insert failed: primary key violation");
        }
    } else if (keyTooLong || (searched && length > maxRecordBlockLength)) {
        if (error) {
            error->code = kOldErrorDataTooLong;
            error->message = string("Insert failed: data too long");
        }
    } else if (searched) {
        inserted = cursor->insertRecordAtThumb(record, length);
    }
    return inserted;
}

bool lowAddTableRecord(qzdbEngineError* error, qzdbDatabase* database, const string& name,
                       uint8_t* record, long length, const uint8_t* keyColumns, long keyCount,
                       bool unique)
{
    qzdbCursor* cursor = getTableCursor(database, name, nullptr, keyColumns, keyCount);
    if (!cursor) return false;
    // The cursor is new, so it stands at the root as addTableRecordAtRoot requires.
    const bool inserted = addTableRecordAtRoot(error, cursor, record, length, keyColumns, keyCount, unique);
    delete cursor;
    return inserted;
}

bool updateTableCursorRecord(qzdbCursor* cursor, uint8_t* record, long length, const uint8_t* key,
                             long keyLength)
{
    return cursor->updateCurrentRecord(record, length, key, keyLength);
}
