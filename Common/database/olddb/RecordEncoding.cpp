#include "Common/database/olddb/RecordEncoding.h"

#include <string.h>

#include "Common/database/olddb/OldDatabaseFormat.h"
#include "Universal/ByteOrder.h"
#include "Universal/CollationMap.h"
#include "Universal/FailedAssertion.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/QZString.h"

const char* const kRecordAlertSource = "qzdbThumb";
const char* const kTablesStreamName = "sys$tables";
const char* const kFieldsStreamName = "sys$fields";
const char* const kBlobStreamName = "sys$blob";

namespace {

// Lines under which the encoders' checks are reported: a record or key
// built from values in memory comes out of the length computed for it.
enum : long {
    kAlertRecordSize = 118,
    kAlertKeySize = 216,
};

void Report(long line, const char* condition)
{
    DisplayRuntimeError(4, kRecordAlertSource, line, condition, nullptr);
}

// Bytes of a column entry's value for a fixed-size type; -1 for text and
// binary (4-byte length and the bytes), 0 for a type without an encoding.
constexpr long FixedValueSize(int type)
{
    switch (type) {
    case kColumnSmallInt:
        return 2;
    case kColumnInteger:
    case kColumnLongText:
    case kColumnLongBinary:
    case kColumnFloat:
        return 4;
    case kColumnDouble:
        return 8;
    case kColumnDate:
    case kColumnTime:
        return 6;
    case kColumnBoolean:
        return 1;
    case kColumnText:
    case kColumnBinary:
        return -1;
    default:
        return 0;
    }
}

bool HasEncoding(int type) { return FixedValueSize(type) != 0; }

// The same for every type byte a stored entry may carry, looked up: a walk
// over a row's entries reads one for each entry.
struct StoredValueSizes {
    int8_t size[256];
    constexpr StoredValueSizes() : size()
    {
        for (int type = 0; type < 256; ++type) size[type] = (int8_t)FixedValueSize(type);
    }
};
constexpr StoredValueSizes kStoredValueSizes;

const string& TextSlot(const uint8_t* area, const tuple& t)
{
    return *reinterpret_cast<const string*>(area + t.offset);
}

// A column's value as the key encoder takes it: numbers in host order,
// dates and times as three 16-bit values (host order or big-endian), text
// as bytes and a count.
struct KeyValue {
    int type;
    const uint8_t* bytes;
    long length;
    bool bigEndianFields;
};

long KeyFieldLength(const KeyValue* v)
{
    if (!v || !HasEncoding(v->type)) return 1;
    switch (v->type) {
    case kColumnSmallInt:
        return 3;
    case kColumnInteger:
    case kColumnLongText:
    case kColumnLongBinary:
    case kColumnFloat:
        return 5;
    case kColumnDouble:
        return 9;
    case kColumnDate:
    case kColumnTime:
        return 7;
    case kColumnBoolean:
        return 2;
    default:  // text, binary
        return v->length + 2;
    }
}

uint8_t* PutKeyField(uint8_t* out, const KeyValue* v)
{
    if (!v || !HasEncoding(v->type)) {
        *out++ = 0x00;
        return out;
    }
    *out++ = 0x01;
    switch (v->type) {
    case kColumnSmallInt: {
        int16_t n;
        memcpy(&n, v->bytes, 2);
        nstoreshort(out, (uint16_t)((uint16_t)n ^ 0x8000));
        return out + 2;
    }
    case kColumnInteger:
    case kColumnLongText:
    case kColumnLongBinary: {
        int32_t n;
        memcpy(&n, v->bytes, 4);
        nstorelong(out, (uint32_t)n ^ 0x80000000u);
        return out + 4;
    }
    case kColumnFloat: {
        // Negative values reverse their order by inverting every bit;
        // positive ones only lift above them.
        uint32_t bits;
        memcpy(&bits, v->bytes, 4);
        bits = (bits & 0x80000000u) ? ~bits : (bits ^ 0x80000000u);
        nstorelong(out, bits);
        return out + 4;
    }
    case kColumnDouble: {
        uint64_t bits;
        memcpy(&bits, v->bytes, 8);
        bits = (bits >> 63) ? ~bits : (bits ^ (1ull << 63));
        nstorelong(out, (uint32_t)(bits >> 32));
        nstorelong(out + 4, (uint32_t)bits);
        return out + 8;
    }
    case kColumnDate:
    case kColumnTime:
        for (int i = 0; i < 3; ++i) {
            uint16_t field;
            if (v->bigEndianFields) {
                field = nloadshort(v->bytes + 2 * i);
            } else {
                memcpy(&field, v->bytes + 2 * i, 2);
            }
            nstoreshort(out + 2 * i, field);
        }
        return out + 6;
    case kColumnBoolean:
        *out++ = v->bytes[0];
        return out;
    default:  // text, binary
        for (long i = 0; i < v->length; ++i) *out++ = macLexoMap[v->bytes[i]];
        *out++ = 0x00;
        return out;
    }
}

// The value of a tuple entry as the key encoder takes it.
KeyValue ValueOfTuple(const uint8_t* area, const tuple& t)
{
    KeyValue v = {t.type, area + t.offset, 0, false};
    if (t.type == kColumnText || t.type == kColumnBinary) {
        const string& text = TextSlot(area, t);
        v.bytes = (const uint8_t*)text.CString();
        v.length = text.Length();
    }
    return v;
}

// Writes the key of `count` fields produced by `field(i, &value)` (which
// answers 0 for NULL, 1 for a value, -1 when the value cannot be read: the
// key is then -1 too) into `buffer` when it holds the whole key; the length
// the key needs either way. One pass: each field is looked up once, and
// written while it still fits (a key that does not fit leaves the buffer's
// contents undefined).
template <class FieldOf>
long WriteKey(long count, FieldOf field, uint8_t* buffer, long capacity)
{
    long length = 0;
    for (long i = 0; i < count; ++i) {
        KeyValue v;
        const int found = field(i, &v);
        if (found < 0) return -1;
        const KeyValue* value = found ? &v : nullptr;
        const long fieldLength = KeyFieldLength(value);
        if (length + fieldLength <= capacity) {
            const long written = PutKeyField(buffer + length, value) - (buffer + length);
            if (!(written == fieldLength)) Report(kAlertKeySize, "offset == keyLen");
        }
        length += fieldLength;
    }
    return length;
}

// The same key in a new buffer.
template <class FieldOf>
void BuildKey(long count, FieldOf field, uint8_t** key, long* keyLength)
{
    long length = WriteKey(count, field, nullptr, -1);
    uint8_t* buffer = (uint8_t*)OSalloc(length > 0 ? length : 1, kMemFullFatal);
    WriteKey(count, field, buffer, length);
    *key = buffer;
    *keyLength = length;
}

}  // namespace

void BuildDatabaseRecord(const void* valueArea, const tuple* tuples, long count,
                         uint8_t** record, long* length)
{
    const uint8_t* area = (const uint8_t*)valueArea;
    long size = (long)sizeof(qzdbRowRecord);
    for (long i = 0; i < count; ++i) {
        long fixed = FixedValueSize(tuples[i].type);
        if (fixed > 0)
            size += 2 + fixed;
        else if (fixed < 0)
            size += 6 + TextSlot(area, tuples[i]).Length();
    }
    uint8_t* r = (uint8_t*)OSalloc(size, kMemFullFatal);
    // The length field holds 16 bits; longer records are refused by their
    // writers through `length`, and the field never claims less than a block.
    nstoreshort(r, (uint16_t)(size > 0xFFFF ? 0xFFFF : size));
    memset(r + 2, 0, 8);
    long offset = (long)sizeof(qzdbRowRecord);
    for (long i = 0; i < count; ++i) {
        const tuple& t = tuples[i];
        if (!HasEncoding(t.type)) continue;
        r[offset++] = (uint8_t)t.columnId;
        r[offset++] = (uint8_t)t.type;
        const uint8_t* value = area + t.offset;
        switch (t.type) {
        case kColumnSmallInt: {
            int16_t n;
            memcpy(&n, value, 2);
            nstoreshort(r + offset, (uint16_t)n);
            offset += 2;
            break;
        }
        case kColumnInteger:
        case kColumnLongText:
        case kColumnLongBinary: {
            int32_t n;
            memcpy(&n, value, 4);
            nstorelong(r + offset, (uint32_t)n);
            offset += 4;
            break;
        }
        case kColumnFloat:
            nstorebytes(r + offset, value, 4);
            offset += 4;
            break;
        case kColumnDouble:
            nstorebytes(r + offset, value, 8);
            offset += 8;
            break;
        case kColumnDate:
        case kColumnTime:
            for (int f = 0; f < 3; ++f) {
                uint16_t field;
                memcpy(&field, value + 2 * f, 2);
                nstoreshort(r + offset + 2 * f, field);
            }
            offset += 6;
            break;
        case kColumnBoolean:
            r[offset++] = value[0];
            break;
        default: {  // text, binary
            const string& text = TextSlot(area, t);
            long n = text.Length();
            nstorelong(r + offset, (uint32_t)n);
            if (n > 0) memcpy(r + offset + 4, text.CString(), (size_t)n);
            offset += 4 + n;
            break;
        }
        }
    }
    if (!(offset == size)) Report(kAlertRecordSize, "offset == size");
    *record = r;
    *length = size;
}

void DisposeDatabaseRecord(uint8_t* record) { OSfree(record); }

void BuildRecordKey(const void* valueArea, const tuple* tuples, long count, long keyCount,
                    const uint8_t* keyColumns, uint8_t** key, long* keyLength)
{
    const uint8_t* area = (const uint8_t*)valueArea;
    BuildKey(
        keyCount,
        [&](long i, KeyValue* v) {
            for (long t = 0; t < count; ++t) {
                if (tuples[t].columnId != keyColumns[i]) continue;
                *v = ValueOfTuple(area, tuples[t]);
                return HasEncoding(v->type) ? 1 : 0;
            }
            return 0;
        },
        key, keyLength);
}

void DisposeRecordKey(uint8_t* key) { OSfree(key); }

namespace {

// The entry at `pos` of a stored row: its column, type, value bytes and
// value length, and where the next entry begins; false for an entry that
// runs past the record or whose type has no encoding.
struct RecordEntry {
    int id;
    int type;
    const uint8_t* bytes;
    long valueLength;
    long next;
};

bool ReadRecordEntry(const uint8_t* record, long recordLength, long pos, RecordEntry* entry)
{
    if (pos + 2 > recordLength) return false;
    entry->id = record[pos];
    entry->type = record[pos + 1];
    const long fixed = kStoredValueSizes.size[entry->type];
    entry->bytes = record + pos + 2;
    const long rest = recordLength - pos - 2;
    if (fixed == 0) return false;
    if (fixed > 0) {
        if (fixed > rest) return false;
        entry->valueLength = fixed;
        entry->next = pos + 2 + fixed;
        return true;
    }
    if (rest < 4) return false;
    const uint32_t n = nloadlong(entry->bytes);
    if (n > (uint32_t)(rest - 4)) return false;
    entry->valueLength = (long)n;
    entry->next = pos + 6 + (long)n;
    return true;
}

}  // namespace

bool RecordEntriesSound(const uint8_t* record, const uint8_t* columnTypes)
{
    const long recordLength = RecordLength(record);
    long pos = (long)sizeof(qzdbRowRecord);
    if (recordLength < pos) return false;
    while (pos < recordLength) {
        RecordEntry entry;
        if (!ReadRecordEntry(record, recordLength, pos, &entry)) return false;
        if (columnTypes && columnTypes[entry.id] != entry.type) return false;
        pos = entry.next;
    }
    return true;
}

bool FindRecordColumn(const uint8_t* record, int columnId, int* type, const void** value,
                      long* length)
{
    static uint8_t sNumber[8];
    *type = 0;
    *value = nullptr;
    *length = 0;
    const long recordLength = RecordLength(record);
    long pos = (long)sizeof(qzdbRowRecord);
    while (pos < recordLength) {
        RecordEntry entry;
        if (!ReadRecordEntry(record, recordLength, pos, &entry)) return false;
        pos = entry.next;
        const int entryType = entry.type;
        const uint8_t* bytes = entry.bytes;
        const long valueLength = entry.valueLength;
        if (entry.id != columnId) continue;
        *type = entryType;
        switch (entryType) {
        case kColumnSmallInt:
        case kColumnInteger:
        case kColumnLongText:
        case kColumnLongBinary:
        case kColumnFloat:
        case kColumnDouble:
            nstorebytes(sNumber, bytes, valueLength);
            *value = sNumber;
            *length = valueLength;
            return true;
        case kColumnText:
        case kColumnBinary:
            *value = bytes + 4;
            *length = valueLength;
            return true;
        default:  // date, time, boolean
            *value = bytes;
            *length = valueLength;
            return true;
        }
    }
    return true;
}

int CompareRecordKeys(const uint8_t* a, long lengthA, const uint8_t* b, long lengthB)
{
    long shorter = lengthA < lengthB ? lengthA : lengthB;
    int c = shorter > 0 ? memcmp(a, b, (size_t)shorter) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    if (lengthA == lengthB) return 0;
    return lengthA < lengthB ? -1 : 1;
}

int KeyHasPrefix(const uint8_t* a, long lengthA, const uint8_t* b, long lengthB)
{
    long shorter = lengthA < lengthB ? lengthA : lengthB;
    int c = shorter > 0 ? memcmp(a, b, (size_t)shorter) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return lengthA >= lengthB ? 0 : -1;
}

long WriteStoredRecordKey(const uint8_t* record, uint32_t streamType, const uint8_t* keyColumns, long keyCount,
                          uint8_t* buffer, long capacity)
{
    long length = RecordLength(record);
    switch (streamType) {
    case kIndexBlock: {
        long n = length - (long)sizeof(qzdbIndexRecord);
        if (n <= capacity && n > 0) memcpy(buffer, record + sizeof(qzdbIndexRecord), (size_t)n);
        return n;
    }
    case kContentsLeafBlock: {
        const qzdbContentsRecord* c = (const qzdbContentsRecord*)record;
        long nameLength = (long)nloadlong(c->nameLength);
        long room = length - (long)sizeof(qzdbContentsRecord);
        if (nameLength > room || nameLength < 0) nameLength = room;
        if (nameLength + 3 > capacity) return nameLength + 3;
        const uint8_t* name = record + sizeof(qzdbContentsRecord);
        buffer[0] = 0x01;
        buffer[1] = 0x01;
        for (long i = 0; i < nameLength; ++i) buffer[2 + i] = macLexoMap[name[i]];
        buffer[nameLength + 2] = 0x00;
        return nameLength + 3;
    }
    case kTableLeafBlock:
        if (keyCount == 0) {
            if (capacity >= 4)
                for (int i = 0; i < 4; ++i) buffer[i] = record[offsetof(qzdbRowRecord, rowId) + 3 - i];
            return 4;
        }
        return WriteKey(
            keyCount,
            [&](long i, KeyValue* v) {
                const void* value;
                if (!FindRecordColumn(record, keyColumns[i], &v->type, &value, &v->length)) return -1;
                v->bytes = (const uint8_t*)value;
                v->bigEndianFields = true;
                return v->type != 0 ? 1 : 0;
            },
            buffer, capacity);
    default:
        // A block of no stream type this engine writes.
        return -1;
    }
}

bool StoredRecordKey(const uint8_t* record, uint32_t streamType, const uint8_t* keyColumns,
                     long keyCount, const uint8_t** key, long* keyLength, bool* mustFree)
{
    if (streamType == kIndexBlock) {
        *key = record + sizeof(qzdbIndexRecord);
        *keyLength = RecordLength(record) - (long)sizeof(qzdbIndexRecord);
        *mustFree = false;
        return true;
    }
    long length = WriteStoredRecordKey(record, streamType, keyColumns, keyCount, nullptr, -1);
    if (length < 0) return false;
    uint8_t* built = (uint8_t*)OSalloc(length > 0 ? length : 1, kMemFullFatal);
    WriteStoredRecordKey(record, streamType, keyColumns, keyCount, built, length);
    *key = built;
    *keyLength = length;
    *mustFree = true;
    return true;
}
