// What the older database's damaged-file test and its fuzz target do with
// a file that opened: walk every stream named in the contents stream, read
// each row's columns, search, read and delete BLOBs, then add, update and
// commit or roll back. Nothing of it may crash, loop or read outside a block.
#pragma once

#include <stdint.h>
#include <string.h>

#include "Common/database/olddb/BlobStore.h"
#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/OldDatabaseFormat.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Common/database/olddb/StreamCursor.h"
#include "Common/database/olddb/TableAccess.h"

namespace damaged {

inline const uint8_t kKeyLists[4][2] = {{0, 0}, {1, 0}, {0, 2}, {2, 1}};
inline const long kKeyCounts[4] = {0, 1, 2, 2};

inline void WalkTable(qzdbDatabase* database, const string& name, int keyList, const uint8_t* probe, long probeLength)
{
    qzdbCursor* cursor = getTableCursor(database, name, nullptr, kKeyLists[keyList], kKeyCounts[keyList]);
    if (!cursor) return;
    for (int rows = 0; rows < 400 && tableCursorNextRow(cursor); ++rows) {
        for (int column = 0; column < 6; ++column) {
            const void* value;
            int type;
            long length;
            tableCursorColumnValue(cursor, column, &value, &type, &length);
            releaseTableCursorColumnValue(cursor);
        }
    }
    bool found;
    cursor->resetCursor();
    if (cursor->findInsertionPoint(probe, probeLength, &found))
        for (int i = 0; i < 8 && cursor->nextRecord(); ++i) cursor->isOnValidRecord();
    delete cursor;
}

// `options` picks key column lists, whether a BLOB is deleted, whether the
// row added must be unique and whether the changes are rolled back.
inline void ExerciseDatabase(qzdbDatabase* database, uint8_t options, const uint8_t* probe, long probeLength,
                             const uint8_t* data, size_t size)
{
    // The streams named in the contents stream.
    string names[8];
    int count = 0;
    qzdbCursor* contents = new qzdbCursor(database, nullptr, nullptr, nullptr, 0);
    for (int steps = 0; steps < 200 && count < 8 && contents->nextRecord(); ++steps) {
        long length;
        uint8_t* record = contents->lockRecordData(&length);
        if (record && length >= 12) names[count++] = StringFromBytes(record + 12, length - 12, 0xFFFF);
        contents->unlockRecordData();
    }
    delete contents;
    for (int i = 0; i < count; ++i) WalkTable(database, names[i], (options >> (2 * (i % 4))) & 3, probe, probeLength);

    // BLOBs named by the first rows of the store.
    uint32_t ids[4];
    int idCount = 0;
    if (qzdbCursor* blobs = getTableCursor(database, string(kBlobStreamName), nullptr, nullptr, 0)) {
        while (idCount < 4 && tableCursorNextRow(blobs)) {
            uint8_t* record = blobs->lockEntireRecordData();
            if (record) ids[idCount++] = nloadlong(record + 6);
            blobs->unlockRecordData();
        }
        delete blobs;
    }
    for (int i = 0; i < idCount; ++i) {
        QZ::Handle value = readBLOB(database, ids[i]);
        QZ::DisposeHandle(value);
    }
    if (idCount > 0 && (options & 1)) deleteBLOB(database, ids[0]);

    // Changes on top of what is there, then commit or roll back.
    if (count > 0) {
        uint8_t row[64] = {};
        long length = 10 + 2 + 4 + (probeLength > 40 ? 40 : probeLength);
        nstoreshort(row, (uint16_t)length);
        row[10] = 1;
        row[11] = kColumnBinary;
        nstorelong(row + 12, (uint32_t)(length - 16));
        memcpy(row + 16, probe, (size_t)(length - 16));
        qzdbEngineError error = {0, string()};
        lowAddTableRecord(&error, database, names[0], row, length, kKeyLists[1], 1, options & 2);
        if (qzdbCursor* cursor = getTableCursor(database, names[0], nullptr, kKeyLists[1], 1)) {
            if (tableCursorNextRow(cursor)) {
                const uint8_t* key;
                long keyLength;
                bool mustFree;
                if (cursor->getRecordKey(row, kTableLeafBlock, &key, &keyLength, &mustFree)) {
                    updateTableCursorRecord(cursor, row, length, key, keyLength);
                    qzdbCursor::disposeRecordKey(key, mustFree);
                }
            }
            delete cursor;
        }
        uint32_t id;
        writeBLOB(database, &id, data, (long)(size < 9000 ? size : 9000));
        if (options & 4)
            database->rollbackTransaction();
        else
            database->commitTransaction();
    }
}

}  // namespace damaged
