// INSERT into a table of the older built-in engine (OldEngine.h): each
// value in its column's type, the pairs matched with the columns, the long
// values written, and the row added through the table cursor kept for the
// next INSERT.
#include <float.h>
#include <math.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "Common/builtins/StringConversions.h"
#include "Common/database/ConditionValues.h"
#include "Common/database/OldEngine.h"
#include "Common/database/olddb/BlobStore.h"
#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Universal/NumberText.h"

const char kOldNumberOutOfRange[] = "Numeric value out of range";
const char kOldNotNullViolation[] = "NotNull column violation";

namespace {

const char kNotANumber[] = "Invalid number format";
const char kFraction[] = "Numeric value has a fraction";

// The text as a whole number from -limit - 1 to limit: a number with a
// fraction is refused, not cut to its whole part, and so is one beyond the
// limits; "3.0" and "1e3" are whole.
bool ReadWholeNumber(const string& text, int64_t limit, int64_t* value, string* failure)
{
    DecimalText number;
    if (!ReadDecimalText(text, number)) {
        *failure = string(kNotANumber);
        return false;
    }
    const long count = (long)number.digits.size();
    for (long i = number.pointAt > 0 ? number.pointAt : 0; i < count; ++i) {
        if (number.digits[(size_t)i] == '0') continue;
        *failure = string(kFraction);
        return false;
    }
    const uint64_t most = (uint64_t)limit + (number.negative ? 1 : 0);
    uint64_t magnitude = 0;
    for (long i = 0; i < number.pointAt; ++i) {
        magnitude = magnitude * 10 + (uint64_t)(i < count ? number.digits[(size_t)i] - '0' : 0);
        if (magnitude > most) {
            *failure = string(kOldNumberOutOfRange);
            return false;
        }
    }
    *value = number.negative ? -(int64_t)magnitude : (int64_t)magnitude;
    return true;
}

// The text as a number of a float (`single`) or double column: a number
// the column cannot hold is refused, not stored as an infinity.
bool ReadFloatingNumber(const string& text, bool single, double* value, string* failure)
{
    DecimalText number;
    const bool decimal = ReadDecimalText(text, number);
    if (!decimal && !IsNonFiniteText(text)) {
        *failure = string(kNotANumber);
        return false;
    }
    *value = uatod(trim(text).CString());
    if (decimal && (isinf(*value) || (single && fabs(*value) > FLT_MAX))) {
        *failure = string(kOldNumberOutOfRange);
        return false;
    }
    return true;
}

}  // namespace

bool ConvertOldValue(int32_t type, const string& text, OldValueSlot& slot, string* failure)
{
    long a, b, c;
    int64_t whole;
    double number;
    switch (type) {
    case kColumnSmallInt:
        if (!ReadWholeNumber(text, INT16_MAX, &whole, failure)) return false;
        slot.smallInt = (int16_t)whole;
        return true;
    case kColumnInteger:
        if (!ReadWholeNumber(text, INT32_MAX, &whole, failure)) return false;
        slot.integer = (int32_t)whole;
        return true;
    case kColumnFloat:
        if (!ReadFloatingNumber(text, true, &number, failure)) return false;
        slot.single = (float)number;
        return true;
    case kColumnDouble:
        return ReadFloatingNumber(text, false, &slot.number, failure);
    case kColumnDate:
        if (!ParseSQLDate(text, &a, &b, &c, true)) {
            *failure = string("Invalid date format");
            return false;
        }
        slot.fields[0] = (int16_t)a;
        slot.fields[1] = (int16_t)b;
        slot.fields[2] = (int16_t)c;
        return true;
    case kColumnTime:
        if (!ParseSQLTime(text, &a, &b, &c, true)) {
            *failure = string("Invalid time format");
            return false;
        }
        slot.fields[0] = (int16_t)a;
        slot.fields[1] = (int16_t)b;
        slot.fields[2] = (int16_t)c;
        return true;
    case kColumnBoolean: {
        const int truth = ReadSQLBoolean(text);
        if (truth < 0) {
            *failure = string("Invalid boolean format");
            return false;
        }
        slot.boolean = (uint8_t)truth;
        return true;
    }
    default:
        // Text and binary as the bytes; the long types are written later.
        slot.text = text;
        return true;
    }
}

bool ConvertOldColumnValue(int32_t type, bool nullAllowed, stringStorage* value, OldValueSlot& slot, bool* null,
                           string* failure)
{
    *null = !value;
    if (value) return ConvertOldValue(type, string(value), slot, failure);
    if (nullAllowed) return true;
    *failure = string(kOldNotNullViolation);
    return false;
}

bool WriteOldBlobs(OldEngineHandle* handle, OldValueSlot* slots, long count, const std::function<bool(long)>& chosen)
{
    for (long i = 0; i < count; ++i) {
        if (!chosen(i)) continue;
        const string& bytes = slots[i].text;
        if (!writeBLOB(handle->database, &slots[i].blob, bytes.CString(), bytes.Length())) {
            SetOldError(handle, kOldErrorWritingBlob, string("Error writing BLOB"));
            DeleteOldBlobs(handle, slots, i, chosen);
            return false;
        }
    }
    return true;
}

void DeleteOldBlobs(OldEngineHandle* handle, const OldValueSlot* slots, long count,
                    const std::function<bool(long)>& chosen)
{
    for (long i = 0; i < count; ++i)
        if (chosen(i)) deleteBLOB(handle->database, slots[i].blob);
}

// False with the error set to 2001 unless a more telling one is set.
bool AddedOrInternalError(OldEngineHandle* handle, bool added)
{
    if (!added && handle->error.code == 0)
        SetOldError(handle, kOldErrorInternal, string("Insert failed due to an internal error"));
    return added;
}

void DropInsertCursor(OldEngineHandle* handle)
{
    delete handle->insertCursor;
    handle->insertCursor = nullptr;
    handle->insertTable = nullptr;
    handle->insertStream = string();
}

namespace {

// Builds the row and adds it through a table cursor at the stream's root
// (none: the stream is not there); false with the error set (2005, 2006,
// or 2001 when the file could not take it).
bool AddRowThrough(OldEngineHandle* handle, qzdbCursor* cursor, const void* area, const tuple* tuples, long count,
                   long keyCount, const uint8_t* keyColumns, bool unique)
{
    if (!cursor) return AddedOrInternalError(handle, false);
    uint8_t* record;
    long length;
    BuildDatabaseRecord(area, tuples, count, &record, &length);
    const bool added = addTableRecordAtRoot(&handle->error, cursor, record, length, keyColumns, keyCount, unique);
    DisposeDatabaseRecord(record);
    return AddedOrInternalError(handle, added);
}

// Whether two texts are the same bytes in the same encoding: then they
// compare alike with any other.
bool SameText(const string& a, const string& b)
{
    const stringStorage* x = a.GetStringStorage();
    const stringStorage* y = b.GetStringStorage();
    if (x == y) return true;
    return x && y && x->length == y->length && x->encoding == y->encoding &&
           memcmp(x->buffer + 1, y->buffer + 1, (size_t)x->length) == 0;
}

// The column each pair names: the answer of the last INSERT into the table
// when its pairs carried the same texts in the same order (as compiled code
// fills a DatabaseRecord from the same literals row after row), otherwise
// found by comparing every pair with every column, and kept.
const OldInsertNames* MatchInsertNames(dbTableInfo* table, DatabaseRecordColumn* first, long count)
{
    OldInsertNames* known = table->lastInsert;
    if (known && (long)known->names.size() == count) {
        long i = 0;
        DatabaseRecordColumn* pair = first;
        while (pair && SameText(pair->name, known->names[(size_t)i])) {
            pair = pair->next;
            ++i;
        }
        if (!pair) return known;
    }
    if (!known) known = table->lastInsert = new OldInsertNames;
    known->names.clear();
    for (DatabaseRecordColumn* pair = first; pair; pair = pair->next) known->names.push_back(pair->name);
    known->columns.assign((size_t)count, tuple{-1, 255, 0});
    known->nullAllowed.assign((size_t)count, 1);
    known->violation = false;
    known->twice = string();
    for (dbColumnInfo* column = table->columns; column; column = column->next) {
        bool matched = false;
        size_t i = 0;
        for (DatabaseRecordColumn* pair = first; pair; pair = pair->next, ++i) {
            if (pair->name.Compare(column->name) != 0) continue;
            // A row holding the column twice would read as damaged.
            if (matched && known->twice.IsEmpty()) known->twice = column->name;
            known->columns[i].columnId = column->position;
            known->columns[i].type = column->type;
            known->nullAllowed[i] = column->nullAllowed;
            matched = true;
        }
        if (!column->nullAllowed && !matched) known->violation = true;
    }
    return known;
}

// Whether the kept cursor's contents record is still a live one of the
// stream's name, as the cursor was opened on.
bool StandsOnStream(qzdbCursor* cursor, const string& stream)
{
    qzdbCursor* contents = cursor->parentCursor();
    const uint8_t* record = contents ? contents->lockEntireRecordData() : nullptr;
    if (!record) return false;
    const long nameLength = RecordLength(record) - (long)sizeof(qzdbContentsRecord);
    const bool same = RecordState(record) != kRecordDeleted && nameLength == stream.Length() &&
                      memcmp(record + sizeof(qzdbContentsRecord), stream.CString(), (size_t)nameLength) == 0;
    contents->unlockRecordData();
    return same;
}

// The cursor an INSERT into the table goes through, at the stream's root:
// the one the last INSERT went through when it was into this table and
// still stands on its contents record (the table's root is read from there
// afresh), otherwise a new one, kept for the next; none when the table's
// stream is not there.
qzdbCursor* InsertCursor(OldEngineHandle* handle, dbTableInfo* table)
{
    if (handle->insertTable == table && handle->insertCursor) {
        qzdbCursor* kept = handle->insertCursor;
        kept->resetCursor();
        if (kept->head() && StandsOnStream(kept, handle->insertStream)) return kept;
    }
    DropInsertCursor(handle);
    const string stream = TableStreamName(table->id);
    qzdbCursor* cursor = OpenTableRows(handle->database, table);
    if (!cursor) return nullptr;
    handle->insertTable = table;
    handle->insertCursor = cursor;
    handle->insertStream = stream;
    return cursor;
}

// A value slot and its place for each column of a row: a row of a few
// columns needs no blocks of its own for them, and a slot is made for each
// column there is.
class RowValueSlots {
public:
    explicit RowValueSlots(long count) : mCount(count)
    {
        slots = count > kLocalColumns ? static_cast<OldValueSlot*>(::operator new(sizeof(OldValueSlot) * count))
                                      : reinterpret_cast<OldValueSlot*>(mLocalSlots);
        tuples = count > kLocalColumns ? new tuple[count] : mLocalTuples;
        for (long i = 0; i < count; ++i) {
            new (&slots[i]) OldValueSlot();
            slots[i].number = 0;
        }
    }
    ~RowValueSlots()
    {
        for (long i = 0; i < mCount; ++i) slots[i].~OldValueSlot();
        if (mCount > kLocalColumns) {
            ::operator delete(slots);
            delete[] tuples;
        }
    }
    RowValueSlots(const RowValueSlots&) = delete;
    RowValueSlots& operator=(const RowValueSlots&) = delete;

    OldValueSlot* slots;
    tuple* tuples;

private:
    enum : long { kLocalColumns = 16 };
    long mCount;
    alignas(OldValueSlot) unsigned char mLocalSlots[kLocalColumns * sizeof(OldValueSlot)];
    tuple mLocalTuples[kLocalColumns];
};

}  // namespace

void OldDatabaseInsert(void* h, stringStorage* tableName, DatabaseRecordColumn* first)
{
    OldEngineHandle* handle = OldEngineOf(h);
    if (!handle || !handle->database) return;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return;
    const unsigned long faults = handle->database->readFaults();
    const string name(tableName);
    dbTableInfo* table = RetainTable(handle, FindTableId(handle, name));
    if (!table) {
        SetOldError(handle, kOldErrorUnknown, string("Unknown table ") + name);
        return;
    }
    long count = 0;
    for (DatabaseRecordColumn* pair = first; pair; pair = pair->next) ++count;
    if (count > kOldMaxColumns) {
        SetOldError(handle, kOldErrorDataTooLong, string("Insert failed: data too long"));
        ReleaseTable(table);
        return;
    }
    RowValueSlots row(count);
    OldValueSlot* slots = row.slots;
    tuple* tuples = row.tuples;
    const OldInsertNames* names = MatchInsertNames(table, first, count);
    for (long i = 0; i < count; ++i) {
        tuples[i] = names->columns[(size_t)i];
        tuples[i].offset = (uint16_t)(sizeof(OldValueSlot) * i);
    }
    bool ok = true;
    if (!names->twice.IsEmpty()) {
        SetOldError(handle, kOldErrorPrimaryKeyViolation,
                    string("Insert failed: the column ") + names->twice + string(" is named twice"));
        ok = false;
    } else if (names->violation) {
        SetOldError(handle, kOldErrorUnknown, string(kOldNotNullViolation));
        ok = false;
    }
    long i = 0;
    for (DatabaseRecordColumn* pair = first; ok && pair; pair = pair->next, ++i) {
        if (tuples[i].columnId >= 0) continue;
        SetOldError(handle, kOldErrorUnknown, string("Unknown column ") + pair->name);
        ok = false;
    }
    // Every value is converted before any BLOB is written; a NULL one gives
    // its column no entry.
    i = 0;
    for (DatabaseRecordColumn* pair = first; ok && pair; pair = pair->next, ++i) {
        string failure;
        bool null;
        if (tuples[i].type == kColumnText || tuples[i].type == kColumnBinary) tuples[i].offset += offsetof(OldValueSlot, text);
        if (!ConvertOldColumnValue(tuples[i].type, names->nullAllowed[(size_t)i] != 0, pair->value.GetStringStorage(),
                                   slots[i], &null, &failure)) {
            SetOldError(handle, kOldErrorUnknown, failure);
            ok = false;
        } else if (null) {
            tuples[i].type = 0;
        }
    }
    const auto isBlob = [tuples](long column) { return IsOldBlobType(tuples[column].type); };
    if (ok && WriteOldBlobs(handle, slots, count, isBlob) &&
        !AddRowThrough(handle, InsertCursor(handle, table), slots, tuples, count, table->keyCount,
                       table->primaryKey, table->keyCount != 0)) {
        // A row that was not added leaves no BLOB behind; damage met on the
        // way (the search for its place) is what refused it.
        DeleteOldBlobs(handle, slots, count, isBlob);
        ReportReadFaults(handle, faults);
    }
    ReleaseTable(table);
}
