// Rows and keys of the older built-in database: building a row record from
// values in memory, finding a column's value in a stored row, and the keys
// that order records inside a stream.
//
// A key is a byte string compared byte by byte as unsigned values, a proper
// prefix sorting first. A row's key concatenates one key field per key
// column: 0x00 for NULL, else 0x01 and bytes that sort like the value
// (numbers big-endian with the sign bit inverted, text through macLexoMap
// and a 0x00 terminator).
#pragma once

#include <stdint.h>

// One column as the encoders see it: its id, its type code and where its
// value lies in the caller's value area. In the value area a smallint is a
// host-order int16_t, an integer, long text or long binary (a BLOB id) a
// host-order int32_t, a float or double a host-order IEEE value, a date or
// time three host-order int16_t, a boolean one byte, and a text or binary
// value a `string`. A type code without an encoding (0 among them) stands
// for NULL.
struct tuple {
    int32_t columnId;
    int32_t type;
    uint16_t offset;
};

// Builds a row record holding the listed columns in list order, its bytes
// 2-9 (state, transaction, row id) zero for the caller to fill. The record
// comes from OSalloc (release with DisposeDatabaseRecord); `length` may be
// above the longest storable record, whose writers refuse it then.
void BuildDatabaseRecord(const void* valueArea, const tuple* tuples, long count,
                         uint8_t** record, long* length);
void DisposeDatabaseRecord(uint8_t* record);

// The key of a row still in value-area form: one key field per listed key
// column, from the first tuple entry with that column id (NULL when none).
// The key comes from OSalloc (release with DisposeRecordKey).
void BuildRecordKey(const void* valueArea, const tuple* tuples, long count, long keyCount,
                    const uint8_t* keyColumns, uint8_t** key, long* keyLength);
void DisposeRecordKey(uint8_t* key);

// Finds the first entry of column `columnId` in a stored row whose record
// length (bytes 0-1) is trusted to lie within the caller's buffer. `type` is
// 0 when the row has none. Numbers (smallint, integer, long text, long
// binary, float, double) are handed out in host order from a buffer private
// to this function, valid until its next call; text and binary point at
// their bytes in the record; date and time at their six stored big-endian
// bytes; boolean at its byte. An entry that runs past the record, or of a
// type that has no encoding, ends the walk: false then (the record is
// damaged), unless the column was found before it.
bool FindRecordColumn(const uint8_t* record, int columnId, int* type, const void** value,
                      long* length);
// Whether a stored row's entries fill its record exactly, each of a type
// with an encoding, as BuildDatabaseRecord writes them: otherwise the row is
// damaged. With `columnTypes` (the type of each column id of the row's
// table, 0 for none), each entry must also be of a column of the table and
// of that column's type, as every writer makes it. A column may have two
// entries, as rows an INSERT that named it twice once stored: the row reads
// its first (FindRecordColumn), and a row whose later entry is of another
// type is damaged. The record length is trusted as above.
bool RecordEntriesSound(const uint8_t* record, const uint8_t* columnTypes = nullptr);

// -1, 0 or 1.
int CompareRecordKeys(const uint8_t* a, long lengthA, const uint8_t* b, long lengthB);
// 0 when `a` begins with `b`; else -1 or 1 by the first differing byte, -1
// when `a` is shorter.
int KeyHasPrefix(const uint8_t* a, long lengthA, const uint8_t* b, long lengthB);

// The key of a stored record of a stream of the given block type: for a
// table row the key fields of the listed columns (no key columns: the row
// id's four bytes least significant first), for a contents record 01 01,
// the name through macLexoMap and 00, for an index entry its own key bytes.
// `mustFree` tells whether the key was built in a new buffer (release with
// DisposeRecordKey) or points into the record. False for an unknown block
// type, or a row whose entries cannot be read up to a key column: both
// are damage.
bool StoredRecordKey(const uint8_t* record, uint32_t streamType, const uint8_t* keyColumns,
                     long keyCount, const uint8_t** key, long* keyLength, bool* mustFree);

// The same key written into `buffer` when it holds `capacity` bytes (an
// index entry's key is copied); the length the key needs either way, or -1
// for damage as above.
long WriteStoredRecordKey(const uint8_t* record, uint32_t streamType, const uint8_t* keyColumns, long keyCount,
                          uint8_t* buffer, long capacity);

// Where the encoders report a broken condition of their own (never one a
// file's bytes can cause), as the failed-assertion alert's source name.
extern const char* const kRecordAlertSource;  // "qzdbThumb"
