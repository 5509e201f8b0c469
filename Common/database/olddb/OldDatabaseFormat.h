// The bytes of an older built-in database file. One file holds a whole
// database: a 64-byte header, then blocks of 8192 bytes. Every stream (the
// contents stream naming the others, each table, the catalog tables and the
// BLOB store) is a B+-tree of records inside those blocks. Every multi-byte
// integer in the file is big-endian, whatever the host. Files written by one
// build are read by every other: these layouts never change.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/database/ColumnTypeCodes.h"
#include "Universal/ByteOrder.h"

enum : uint32_t {
    kOldDatabaseMagic = 0xFEEDDBDB,
    kOldDatabaseVersion = 1,
};

enum : long {
    kFileHeaderSize = 64,
    kRecordBlockSize = 8192,
    kBlockHeaderSize = 18,
    // The record area of one block, and so the longest record of all.
    kRecordAreaSize = kRecordBlockSize - kBlockHeaderSize,
    maxRecordBlockLength = kRecordAreaSize,
};

// Stream types of the block header.
enum : uint32_t {
    kContentsLeafBlock = 0xBEEF0002,
    kTableLeafBlock = 0xBEEF0003,
    kIndexBlock = 0x0001BEEF,
};

// The changed-chain link that ends the chain.
enum : uint32_t { kNoBlock = 0xFFFFFFFF };

// Record states.
enum : uint8_t {
    kRecordLive = 'A',
    kRecordDeleted = 'D',
};

// Column type codes (those with an encoding in a row: smallint, integer,
// text, float, double, date, time, boolean, binary and the two long types).
// The long types keep their values in the BLOB store.
enum : int32_t {
    kColumnLongText = kColumnLongVarChar,
    kColumnLongBinary = kColumnLongVarBinary,
};
// Names in the contents stream of the catalog tables and the BLOB store;
// every user table's stream is named by the decimal text of its table id.
extern const char* const kTablesStreamName;  // "sys$tables"
extern const char* const kFieldsStreamName;  // "sys$fields"
extern const char* const kBlobStreamName;    // "sys$blob"

// The file header.
struct qzdbFileHeader {
    uint8_t magic[4];
    uint8_t version[4];
    uint8_t transaction[4];      // the most recently started transaction
    uint8_t transactionOpen[4];  // 1 while a transaction has changes
    uint8_t nextUniqueKey[4];
    uint8_t contentsRoot[4];     // root block of the contents stream
    uint8_t zero[40];
};
static_assert(sizeof(qzdbFileHeader) == kFileHeaderSize, "file header");
static_assert(offsetof(qzdbFileHeader, transaction) == 8, "file header");
static_assert(offsetof(qzdbFileHeader, transactionOpen) == 12, "file header");
static_assert(offsetof(qzdbFileHeader, nextUniqueKey) == 16, "file header");
static_assert(offsetof(qzdbFileHeader, contentsRoot) == 20, "file header");
static_assert(offsetof(qzdbFileHeader, zero) == 24, "file header");

// The head of every block; the record area follows.
struct qzdbBlockHeader {
    uint8_t streamType[4];
    uint8_t streamId[4];     // the block that began the stream or its root level
    uint8_t transaction[4];  // transaction that last changed the block
    uint8_t changedLink[4];  // the block changed before this one, or kNoBlock
    uint8_t usedBytes[2];    // bytes of records in the record area
};
static_assert(sizeof(qzdbBlockHeader) == kBlockHeaderSize, "block header");
static_assert(offsetof(qzdbBlockHeader, streamId) == 4, "block header");
static_assert(offsetof(qzdbBlockHeader, transaction) == 8, "block header");
static_assert(offsetof(qzdbBlockHeader, changedLink) == 12, "block header");
static_assert(offsetof(qzdbBlockHeader, usedBytes) == 16, "block header");

// The head of every record. Bytes 2-5 are the 32-bit transaction number with
// its top byte replaced by the state letter.
struct qzdbRecordHeader {
    uint8_t length[2];  // the whole record, header included
    uint8_t state;
    uint8_t transaction[3];
};
static_assert(sizeof(qzdbRecordHeader) == 6, "record header");
static_assert(offsetof(qzdbRecordHeader, state) == 2, "record header");

// An entry of an index block: a child and the key of its first record when
// the entry was made.
struct qzdbIndexRecord {
    qzdbRecordHeader header;
    uint8_t count[2];  // records under the child then; never navigated by
    uint8_t child[4];
    // key bytes follow
};
static_assert(sizeof(qzdbIndexRecord) == 12, "index record");
static_assert(offsetof(qzdbIndexRecord, count) == 6, "index record");
static_assert(offsetof(qzdbIndexRecord, child) == 8, "index record");

// The longest key a record may have: two index entries carrying it fill a
// record area, so an index block that splits keeps an entry on each side
// and the tree stays shallow.
enum : long { kMaxRecordKeyLength = kRecordAreaSize / 2 - (long)sizeof(qzdbIndexRecord) };
static_assert(kMaxRecordKeyLength == 4075, "longest key");

// A record of the contents stream: one named stream.
struct qzdbContentsRecord {
    qzdbRecordHeader header;
    uint8_t uniqueKey[4];
    uint8_t root[4];  // rewritten in place when the stream grows a new root
    uint8_t nameLength[4];
    // name bytes follow
};
static_assert(sizeof(qzdbContentsRecord) == 18, "contents record");
static_assert(offsetof(qzdbContentsRecord, uniqueKey) == 6, "contents record");
static_assert(offsetof(qzdbContentsRecord, root) == 10, "contents record");
static_assert(offsetof(qzdbContentsRecord, nameLength) == 14, "contents record");

// A row of a table: column entries {column id, type code, value} follow.
struct qzdbRowRecord {
    qzdbRecordHeader header;
    uint8_t rowId[4];
};
static_assert(sizeof(qzdbRowRecord) == 10, "row record");
static_assert(offsetof(qzdbRowRecord, rowId) == 6, "row record");

// A row of the BLOB store: column 1 of type binary whose value is a kind
// word and the payload.
struct qzdbBlobRecord {
    qzdbRowRecord row;
    uint8_t columnId;  // 1
    uint8_t type;      // kColumnBinary
    uint8_t valueLength[4];
    uint8_t kind[4];
    // payload follows
};
static_assert(sizeof(qzdbBlobRecord) == 20, "BLOB record");
static_assert(offsetof(qzdbBlobRecord, columnId) == 10, "BLOB record");
static_assert(offsetof(qzdbBlobRecord, valueLength) == 12, "BLOB record");
static_assert(offsetof(qzdbBlobRecord, kind) == 16, "BLOB record");

// The shortest record each kind of block may hold.
inline long MinimumRecordLength(uint32_t streamType)
{
    switch (streamType) {
    case kContentsLeafBlock:
        return (long)sizeof(qzdbContentsRecord);
    case kTableLeafBlock:
        return (long)sizeof(qzdbRowRecord);
    case kIndexBlock:
        return (long)sizeof(qzdbIndexRecord);
    default:
        return 0;
    }
}

// Big-endian fields read in place: the walks over a block's records read
// them for every record, so they stay inline.
inline uint16_t LoadBig16(const uint8_t* p) { return (uint16_t)((p[0] << 8) | p[1]); }
inline uint32_t LoadBig32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Record header access.
inline long RecordLength(const uint8_t* record) { return LoadBig16(record); }
inline uint8_t RecordState(const uint8_t* record) { return record[2]; }
inline uint32_t RecordTransaction(const uint8_t* record) { return LoadBig32(record + 2) & 0xFFFFFF; }
// Writes the transaction's 32 bits at bytes 2-5, then the state over byte 2.
inline void SetRecordState(uint8_t* record, uint8_t state, uint32_t transaction)
{
    nstorelong(record + 2, transaction);
    record[2] = state;
}
// The 24 bits of a transaction that records carry.
inline uint32_t RecordStamp(uint32_t transaction) { return transaction & 0xFFFFFF; }
