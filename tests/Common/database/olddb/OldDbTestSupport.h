// What the older database's tests share: rows built from typed values,
// byte strings written as hex, files read whole, and the live rows of a
// table read back in stream order.
#pragma once

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "Common/database/olddb/DatabaseFile.h"
#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Common/database/olddb/StreamCursor.h"
#include "Common/database/olddb/TableAccess.h"
#include "Universal/QZString.h"

typedef std::vector<uint8_t> Bytes;

// "01 4F 00" -> {0x01, 0x4F, 0x00}.
inline Bytes Hex(const char* text)
{
    Bytes out;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        unsigned value;
        sscanf(p, "%2x", &value);
        out.push_back((uint8_t)value);
        p += 2;
    }
    return out;
}

inline Bytes BytesOf(const void* data, long length)
{
    const uint8_t* p = (const uint8_t*)data;
    return Bytes(p, p + length);
}

inline Bytes ReadWholeFile(const std::string& path)
{
    Bytes out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return out;
}

inline void WriteWholeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline uint32_t Big32(const Bytes& b, size_t at)
{
    return ((uint32_t)b[at] << 24) | ((uint32_t)b[at + 1] << 16) | ((uint32_t)b[at + 2] << 8) | b[at + 3];
}

// A row in value-area form: each column a slot of 8 bytes, as the engine
// lays out an INSERT.
class TestRow {
public:
    TestRow() { memset(mArea, 0, sizeof(mArea)); }
    ~TestRow()
    {
        for (size_t i = 0; i < mTuples.size(); ++i)
            if (IsText(mTuples[i].type)) reinterpret_cast<string*>(mArea + mTuples[i].offset)->~string();
    }
    TestRow(const TestRow&) = delete;
    TestRow& operator=(const TestRow&) = delete;

    TestRow& SmallInt(int column, int16_t v) { return Put(column, kColumnSmallInt, &v, 2); }
    TestRow& Integer(int column, int32_t v) { return Put(column, kColumnInteger, &v, 4); }
    TestRow& LongText(int column, int32_t id) { return Put(column, kColumnLongText, &id, 4); }
    TestRow& LongBinary(int column, int32_t id) { return Put(column, kColumnLongBinary, &id, 4); }
    TestRow& Float(int column, float v) { return Put(column, kColumnFloat, &v, 4); }
    TestRow& FloatBits(int column, uint32_t bits) { return Put(column, kColumnFloat, &bits, 4); }
    TestRow& Double(int column, double v) { return Put(column, kColumnDouble, &v, 8); }
    TestRow& DoubleBits(int column, uint64_t bits) { return Put(column, kColumnDouble, &bits, 8); }
    TestRow& Date(int column, int16_t a, int16_t b, int16_t c) { return Fields(column, kColumnDate, a, b, c); }
    TestRow& Time(int column, int16_t a, int16_t b, int16_t c) { return Fields(column, kColumnTime, a, b, c); }
    TestRow& Boolean(int column, uint8_t v) { return Put(column, kColumnBoolean, &v, 1); }
    TestRow& Text(int column, const std::string& v) { return PutText(column, kColumnText, v); }
    TestRow& Binary(int column, const std::string& v) { return PutText(column, kColumnBinary, v); }
    // An entry whose type has no encoding: NULL.
    TestRow& Untyped(int column, int type) { return Put(column, type, nullptr, 0); }

    Bytes Record() const
    {
        uint8_t* record;
        long length;
        BuildDatabaseRecord(mArea, mTuples.data(), (long)mTuples.size(), &record, &length);
        Bytes out(record, record + length);
        DisposeDatabaseRecord(record);
        return out;
    }
    Bytes Key(const Bytes& keyColumns) const
    {
        uint8_t* key;
        long length;
        BuildRecordKey(mArea, mTuples.data(), (long)mTuples.size(), (long)keyColumns.size(), keyColumns.data(),
                       &key, &length);
        Bytes out(key, key + length);
        DisposeRecordKey(key);
        return out;
    }

private:
    static bool IsText(int type) { return type == kColumnText || type == kColumnBinary; }
    uint16_t NextSlot()
    {
        uint16_t offset = (uint16_t)(8 * mTuples.size());
        return offset;
    }
    TestRow& Put(int column, int type, const void* value, size_t size)
    {
        tuple t = {column, type, NextSlot()};
        if (value) memcpy(mArea + t.offset, value, size);
        mTuples.push_back(t);
        return *this;
    }
    TestRow& Fields(int column, int type, int16_t a, int16_t b, int16_t c)
    {
        int16_t f[3] = {a, b, c};
        return Put(column, type, f, 6);
    }
    TestRow& PutText(int column, int type, const std::string& v)
    {
        tuple t = {column, type, NextSlot()};
        string* slot = new (mArea + t.offset) string;
        slot->ConstructFromBuffer(v.data(), (long)v.size());
        mTuples.push_back(t);
        return *this;
    }

    alignas(8) uint8_t mArea[8 * 64];
    std::vector<tuple> mTuples;
};

// The records of the live rows of a table, in stream order.
inline std::vector<Bytes> LiveRows(qzdbDatabase* database, const char* table, const Bytes& keyColumns = Bytes())
{
    std::vector<Bytes> rows;
    qzdbCursor* cursor = getTableCursor(database, string(table), nullptr, keyColumns.data(), (long)keyColumns.size());
    if (!cursor) return rows;
    while (tableCursorNextRow(cursor)) {
        uint8_t* record = cursor->lockEntireRecordData();
        if (record) rows.push_back(BytesOf(record, RecordLength(record)));
        cursor->unlockRecordData();
    }
    delete cursor;
    return rows;
}

// A column of a stored row as text (text and binary) or as its number.
inline std::string ColumnText(const Bytes& record, int column)
{
    int type;
    const void* value;
    long length;
    FindRecordColumn(record.data(), column, &type, &value, &length);
    if (type == kColumnText || type == kColumnBinary) return std::string((const char*)value, length);
    return std::string();
}

inline int32_t ColumnInteger(const Bytes& record, int column)
{
    int type;
    const void* value;
    long length;
    FindRecordColumn(record.data(), column, &type, &value, &length);
    int32_t n = 0;
    if (type == kColumnInteger) memcpy(&n, value, 4);
    return n;
}

inline uint32_t RowId(const Bytes& record) { return Big32(record, 6); }

// Adds a row built from `row` to the table; false when refused.
inline bool AddRow(qzdbDatabase* database, const char* table, const TestRow& row, const Bytes& keyColumns,
                   bool unique, qzdbEngineError* error = nullptr)
{
    Bytes record = row.Record();
    qzdbEngineError own = {0, string()};
    return lowAddTableRecord(error ? error : &own, database, string(table), record.data(), (long)record.size(),
                             keyColumns.data(), (long)keyColumns.size(), unique);
}

// A database file in memory, with its journal in a second store: tests
// open it read-only, or make its writes fail from some point on.
struct MemoryStore {
    Bytes bytes;
    bool exists = false;
};

class MemoryFile : public qzdbFile {
public:
    MemoryFile(MemoryStore* store, MemoryStore* journal, bool readOnly)
        : mStore(store), mJournal(journal), mReadOnly(readOnly)
    {
        store->exists = true;
    }

    // Writes, length changes and flushes fail once this many more have run
    // (-1: never); with `failsOnce`, only the one change fails, and those
    // after it work again.
    long changesLeft = -1;
    bool failsOnce = false;
    // The same for the journal this file opens; -2: as many as this file
    // has left when it opens the journal.
    long journalChangesLeft = -2;
    // The file cannot grow, as on a full disk.
    bool refuseGrowth = false;
    // Reads that reach this offset fail, as on a failing disk (-1: none);
    // the same for the journal this file opens.
    long long readsFailFrom = -1;
    long long journalReadsFailFrom = -1;

    bool ReadAt(uint64_t offset, void* bytes, uint32_t count) override
    {
        if (readsFailFrom >= 0 && offset + count > (uint64_t)readsFailFrom) {
            SetLastError(EIO);
            return false;
        }
        if (offset + count > mStore->bytes.size()) return false;
        memcpy(bytes, mStore->bytes.data() + offset, count);
        return true;
    }
    bool WriteAt(uint64_t offset, const void* bytes, uint32_t count) override
    {
        if (!Change()) return false;
        if (offset + count > mStore->bytes.size()) mStore->bytes.resize(offset + count);
        memcpy(mStore->bytes.data() + offset, bytes, count);
        return true;
    }
    bool GetLength(uint64_t* length) override
    {
        *length = mStore->bytes.size();
        return true;
    }
    bool SetLength(uint64_t length) override
    {
        if (refuseGrowth && length > mStore->bytes.size()) {
            SetLastError(ENOSPC);
            return false;
        }
        if (!Change()) return false;
        mStore->bytes.resize(length);
        return true;
    }
    bool Sync() override { return mReadOnly || Change(); }
    bool IsReadOnly() const override { return mReadOnly; }
    qzdbFile* OpenJournal(bool create) override
    {
        if (!mJournal) return nullptr;
        if (create) {
            if (!Change()) return nullptr;
            mJournal->bytes.clear();
        } else if (!mJournal->exists) {
            return nullptr;
        }
        MemoryFile* journal = new MemoryFile(mJournal, nullptr, mReadOnly);
        journal->changesLeft = journalChangesLeft == -2 ? changesLeft : journalChangesLeft;
        journal->readsFailFrom = journalReadsFailFrom;
        return journal;
    }
    bool RemoveJournal() override
    {
        if (mJournal && !mReadOnly) {
            mJournal->exists = false;
            mJournal->bytes.clear();
        }
        return true;
    }

private:
    bool Change()
    {
        if (mReadOnly || changesLeft == 0) {
            if (!mReadOnly && failsOnce)
                changesLeft = -1;
            SetLastError(mReadOnly ? EBADF : EIO);
            return false;
        }
        if (changesLeft > 0) --changesLeft;
        return true;
    }

    MemoryStore* mStore;
    MemoryStore* mJournal;
    bool mReadOnly;
};
