// Table cursors of the older built-in engine: the rows of one table in the
// order of its key, filtered by the constraint tree the runtime's SQL layer
// hands over (every row is tested; an equality on the leading key columns
// also narrows the rows read to those with that key), their values, their
// row keys, updates and deletions; and the two listings.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "Common/database/ConditionValues.h"
#include "Common/database/OldEngine.h"
#include "Common/database/SQLQuoting.h"
#include "Common/database/olddb/BlobStore.h"
#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Universal/ByteOrder.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/NumberFormatting.h"
#include "Universal/ValueStrings.h"

namespace {

OldCursorHandle* Cursor(void* handle)
{
    return static_cast<OldCursorHandle*>(handle);
}

// A copied tree never nests deeper than the trees the runtime builds.
enum : int { kMaxConstraintDepth = 2 * kMaxConditionComparisons + 2 };

const uint8_t kTablesKey[] = {1};
const uint8_t kFieldsKey[] = {0, 2};

OldCursorHandle* NewCursorHandle(OldEngineHandle* engine, const string& tableName, dbTableInfo* table,
                                 int32_t columnCount)
{
    OldCursorHandle* cursor = new OldCursorHandle;
    cursor->tableName = tableName;
    cursor->table = table;
    cursor->blob = nullptr;
    cursor->cursor = nullptr;
    cursor->columnCount = columnCount;
    cursor->columns = new OldCursorColumn[columnCount > 0 ? columnCount : 1];
    cursor->key = nullptr;
    cursor->constraint = nullptr;
    cursor->engine = engine;
    cursor->nextOpen = engine->cursors;
    engine->cursors = cursor;
    cursor->started = false;
    cursor->valueLocked = false;
    cursor->exhausted = false;
    cursor->keyPrefix = nullptr;
    cursor->keyPrefixLength = 0;
    cursor->schemaSmall = 0;
    cursor->schemaBoolean = 0;
    cursor->schemaInteger = 0;
    cursor->joinRows = nullptr;
    cursor->resumeHere = false;
    return cursor;
}

}  // namespace

// The rows of a join's inner table read once, and where the handle serving
// them stands.
struct OldJoinRows {
    // The rows' records one after another, in the table's order, and where
    // each begins: one block for them all.
    std::string records;
    std::vector<uint32_t> starts;
    // The first and the last row of each value of the equality column, in
    // the form an equality with a text compares it (see StoredLookupKey):
    // integers by their value, the other forms by a key of bytes; each
    // row's next one of the same value, in the table's order.
    struct Chain {
        uint32_t first, last;
    };
    std::unordered_map<long, Chain> integers;
    std::unordered_map<std::string, Chain> index;
    std::vector<uint32_t> nextSame;
    unsigned forms = 0;                        // the forms present, one bit each
    qzDatabaseConstraint* equality = nullptr;  // in the handle's tree
    unsigned long changes = 0;                 // the database's change count when read
    bool serving = false;                      // rows come from `records`
    std::vector<uint32_t> matches;             // of the current text
    long at = -1;                              // the current match; -1 before the first
};

namespace {

enum : unsigned { kFormInteger = 1, kFormNumber = 2, kFormDate = 4, kFormTime = 8, kFormBytes = 16, kFormBoolean = 32 };

enum : uint32_t { kNoRow = 0xFFFFFFFFu };

// A form's letter and the bytes of the value.
std::string LookupKey(char form, const void* bytes, size_t length)
{
    std::string key(1 + length, form);
    if (length > 0) memcpy(&key[1], bytes, length);
    return key;
}

std::string NumberKey(double value)
{
    // Zero and minus zero are equal numbers.
    if (value == 0) value = 0;
    return LookupKey('n', &value, sizeof value);
}

std::string FieldsKey(char form, const long* fields)
{
    return LookupKey(form, fields, 3 * sizeof(long));
}

// The lookup key of a stored value: numbers of the integer types by value
// (in `integer`), of the floating types by value, dates and times by their
// fields, booleans by their truth, texts and binary values by their bytes
// (in `key`), each form apart, as an equality with a text compares them
// (ValuePassesComparison). 0 for a value no equality passes (NULL, NaN),
// -1 for one the lookup cannot follow (a long value, which lies in the
// BLOB store).
int StoredLookupKey(int type, const void* data, long length, std::string& key, long* integer, unsigned* form)
{
    if (!data && length > 0) return 0;
    switch (type) {
    case kColumnSmallInt:
    case kColumnInteger: {
        if (!StoredInteger(type, data, length, integer)) return 0;
        *form = kFormInteger;
        return 1;
    }
    case kColumnFloat:
    case kColumnDouble: {
        double value;
        if (!StoredNumber(type, data, length, &value) || value != value) return 0;
        key = NumberKey(value);
        *form = kFormNumber;
        return 1;
    }
    case kColumnDate:
    case kColumnTime: {
        long fields[3];
        if (!StoredDateFields(data, length, fields)) return 0;
        key = FieldsKey(type == kColumnDate ? 'D' : 'T', fields);
        *form = type == kColumnDate ? kFormDate : kFormTime;
        return 1;
    }
    case kColumnBoolean: {
        if (!data || length < 1) return 0;
        const uint8_t truth = *static_cast<const uint8_t*>(data) != 0 ? 1 : 0;
        key = LookupKey('b', &truth, 1);
        *form = kFormBoolean;
        return 1;
    }
    case kColumnText:
    case kColumnBinary:
        key = LookupKey('s', data, data ? (size_t)length : 0);
        *form = kFormBytes;
        return 1;
    default:
        return IsOldBlobType(type) ? -1 : 0;
    }
}

// Puts the row at the end of the rows of its key.
template <class Map, class Key>
void AddToChain(OldJoinRows* rows, Map& map, Key&& key, uint32_t row)
{
    auto entry = map.emplace(std::forward<Key>(key), OldJoinRows::Chain{row, row});
    if (entry.second) return;
    rows->nextSame[entry.first->second.last] = row;
    entry.first->second.last = row;
}

void ReleaseValue(OldCursorHandle* cursor)
{
    if (cursor->blob) QZ::DisposeHandle(cursor->blob);
    cursor->blob = nullptr;
    if (cursor->valueLocked && cursor->cursor) releaseTableCursorColumnValue(cursor->cursor);
    cursor->valueLocked = false;
}

// Ends the rows: the stream cursor goes (placing the rows whose key an
// update changed).
void EndRows(OldCursorHandle* cursor)
{
    ReleaseValue(cursor);
    cursor->rowCopied = false;
    cursor->rowMoved = false;
    cursor->walkPlaced = false;
    delete cursor->cursor;
    cursor->cursor = nullptr;
    cursor->exhausted = true;
}

qzDatabaseConstraint* CopyBounded(const ZEFAcolumnConstraints* tree, int depth, bool* ok)
{
    if (!tree || !*ok) return nullptr;
    if (depth > kMaxConstraintDepth) {
        *ok = false;
        return nullptr;
    }
    qzDatabaseConstraint* node = new qzDatabaseConstraint{nullptr, nullptr, (int32_t)tree->op, (int32_t)tree->function,
                                                          string(tree->column), -1, 0, string(tree->value), {}};
    if (tree->op <= kOperatorNotLike) node->operand.Set(node->value);
    node->left = CopyBounded(tree->left, depth + 1, ok);
    node->right = CopyBounded(tree->right, depth + 1, ok);
    return node;
}

// The key bytes that every row passing an equality `column = text` has in
// its key field for that column; false for a type or function whose
// equality the key does not follow.
bool EqualityKeyField(const qzDatabaseConstraint* node, int16_t columnId, uint8_t** key, long* length)
{
    if (node->op != kOperatorEqual || node->function != kFunctionNone || node->columnId != columnId) return false;
    OldValueSlot slot;
    slot.number = 0;
    tuple t = {columnId, node->columnType, 0};
    string failure;
    switch (node->columnType) {
    case kColumnSmallInt:
    case kColumnInteger:
        // A number the column cannot hold is in no row's key; one that is
        // not written as a whole number (2.5, 1e3) is left to the row filter,
        // which reads it as a number.
        if (!node->operand.wholeNumber || !ConvertOldValue(node->columnType, node->value, slot, &failure))
            return false;
        break;
    case kColumnText:
        slot.text = node->value;
        t.offset = (uint16_t)offsetof(OldValueSlot, text);
        break;
    default:
        return false;
    }
    const uint8_t keyColumn = (uint8_t)columnId;
    BuildRecordKey(&slot, &t, 1, 1, &keyColumn, key, length);
    return true;
}

// The comparisons every passing row must pass: the leaves reached from the
// root through AND nodes only.
void Conjuncts(const qzDatabaseConstraint* node, const qzDatabaseConstraint** out, int* count, int capacity)
{
    if (!node || *count >= capacity) return;
    if (node->op == kOperatorAnd) {
        Conjuncts(node->left, out, count, capacity);
        Conjuncts(node->right, out, count, capacity);
    } else if (node->op >= kOperatorEqual && node->op <= kOperatorIsNotNull) {
        out[(*count)++] = node;
    }
}

// Equalities on the leading key columns give the key prefix every passing
// row has: only rows with it are read.
void ChooseKeyPrefix(OldCursorHandle* cursor)
{
    const dbTableInfo* table = cursor->table;
    if (!table || table->keyCount == 0 || !cursor->constraint) return;
    const qzDatabaseConstraint* conjuncts[64];
    int count = 0;
    Conjuncts(cursor->constraint, conjuncts, &count, 64);
    uint8_t* prefix = nullptr;
    long prefixLength = 0;
    for (int32_t k = 0; k < table->keyCount; ++k) {
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            uint8_t* field;
            long length;
            if (!EqualityKeyField(conjuncts[i], table->primaryKey[k], &field, &length)) continue;
            if (!prefix) {
                prefix = field;
                prefixLength = length;
            } else {
                uint8_t* longer = (uint8_t*)OSalloc(prefixLength + length, kMemFullFatal);
                memcpy(longer, prefix, (size_t)prefixLength);
                memcpy(longer + prefixLength, field, (size_t)length);
                DisposeRecordKey(prefix);
                DisposeRecordKey(field);
                prefix = longer;
                prefixLength += length;
            }
            found = true;
        }
        if (!found) break;
    }
    if (!prefix) return;
    if (prefixLength == 0) {
        DisposeRecordKey(prefix);
        return;
    }
    cursor->keyPrefix = prefix;
    cursor->keyPrefixLength = prefixLength;
}

const dbColumnInfo* ColumnNamed(const dbTableInfo* table, const string& name)
{
    for (const dbColumnInfo* column = table->columns; column; column = column->next)
        if (column->name.Compare(name) == 0) return column;
    return nullptr;
}

struct WantedColumn {
    WantedColumn* next;
    stringStorage* name;
};

bool IsAll(stringStorage* name)
{
    return name && name->length == 1 && stringStorage::CString(name)[0] == '*';
}

// The value of a column of the current row for the row filter: the bytes of
// a long value read from the BLOB store (none when it cannot be read).
struct FilterValue {
    int type = 0;
    const void* data = nullptr;
    long length = 0;
    QZ::Handle blob = nullptr;
    ~FilterValue()
    {
        if (blob) QZ::DisposeHandle(blob);
    }
};

void ReadFilterValue(OldCursorHandle* cursor, int16_t columnId, FilterValue& v)
{
    tableCursorColumnValue(cursor->cursor, columnId, &v.data, &v.type, &v.length);
    if (IsOldBlobType(v.type) && v.length == 4) {
        uint32_t id;
        memcpy(&id, v.data, 4);
        releaseTableCursorColumnValue(cursor->cursor);
        v.blob = readBLOB(cursor->engine->database, id);
        v.data = v.blob ? *v.blob : nullptr;
        v.length = v.blob ? QZ::GetHandleSize(v.blob) : 0;
    }
}

// A date or time of the row: three big-endian 16-bit fields.
void StoredFields(const void* data, int16_t* fields)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (int i = 0; i < 3; ++i) fields[i] = (int16_t)nloadshort(bytes + 2 * i);
}

// The SQL text of a key value for a row key; false for a type that has none.
bool KeyValueText(int type, const void* data, long length, string& text)
{
    int16_t fields[3];
    switch (type) {
    case 0:
        text = string();
        return true;
    case kColumnSmallInt: {
        int16_t n;
        memcpy(&n, data, 2);
        text = ultoa(n);
        return true;
    }
    case kColumnInteger: {
        int32_t n;
        memcpy(&n, data, 4);
        text = ultoa(n);
        return true;
    }
    case kColumnText:
        text = SQLQuotedValue(StringFromBytes(data, length, kEncodingUnknown));
        return true;
    case kColumnFloat: {
        // Every digit the value needs, so that the condition finds it again.
        float f;
        memcpy(&f, data, 4);
        text = doubleStr((double)f, -1, 17);
        return true;
    }
    case kColumnDouble: {
        double d;
        memcpy(&d, data, 8);
        text = doubleStr(d, -1, 17);
        return true;
    }
    case kColumnDate:
        StoredFields(data, fields);
        text = string("'") + ultoa(fields[0]) + string("-") + ultoa(fields[1]) + string("-") + ultoa(fields[2]) +
               string("'");
        return true;
    case kColumnTime:
        StoredFields(data, fields);
        text = string("'") + ultoa(fields[0]) + string(":") + ultoa(fields[1]) + string(":") + ultoa(fields[2]) +
               string("'");
        return true;
    default:
        return false;
    }
}

}  // namespace

qzDatabaseConstraint* CopyColumnConstraints(const ZEFAcolumnConstraints* tree)
{
    bool ok = true;
    qzDatabaseConstraint* copy = CopyBounded(tree, 0, &ok);
    if (ok) return copy;
    delete copy;
    return nullptr;
}

bool ResolveConstraintColumns(qzDatabaseConstraint* node, const dbTableInfo* table)
{
    if (!node) return true;
    if (node->op == kOperatorAnd || node->op == kOperatorOr)
        return ResolveConstraintColumns(node->left, table) && ResolveConstraintColumns(node->right, table);
    if (node->op < kOperatorEqual || node->op > kOperatorIsNotNull) return true;
    const dbColumnInfo* column = ColumnNamed(table, node->column);
    if (!column) return false;
    node->columnId = column->position;
    node->columnType = column->type;
    return true;
}

namespace {

enum : int { kRowDamaged = -2 };

// The row filter over a record held locked once for the whole tree: 1 or 0,
// -1 when a value lies in the BLOB store, which is read with the record let
// go, or kRowDamaged when a value it needs cannot be read from the row or
// is not of its column's type.
int MatchesInRecord(const uint8_t* record, const qzDatabaseConstraint* node)
{
    if (!node) return 1;
    if (node->op == kOperatorAnd || node->op == kOperatorOr) {
        const int left = MatchesInRecord(record, node->left);
        if (left < 0) return left;
        if (left == (node->op == kOperatorOr ? 1 : 0)) return left;
        return MatchesInRecord(record, node->right);
    }
    if (node->op < kOperatorEqual || node->op > kOperatorIsNotNull || node->columnId < 0) return 0;
    int type;
    const void* data;
    long length;
    if (!FindRecordColumn(record, node->columnId, &type, &data, &length) || (type != 0 && type != node->columnType))
        return kRowDamaged;
    if (IsOldBlobType(type) && length == 4) return -1;
    if (node->op == kOperatorIsNull) return type == 0;
    if (node->op == kOperatorIsNotNull) return type != 0;
    return ValuePassesComparison(type, data, length, node->op, node->function, node->operand) ? 1 : 0;
}

bool RowMatchesEachValue(OldCursorHandle* cursor, const qzDatabaseConstraint* node);

qzdbDatabase* DatabaseOf(const OldCursorHandle* cursor)
{
    return cursor->engine ? cursor->engine->database : nullptr;
}

// The row filter of a record held locked, for the cursor handle: 1 or 0, or
// -1 when a value lies in the BLOB store. A row the filter cannot read, or
// one it takes whose entries are not all of the table's columns of their
// types, is damage: it passes nothing, and the damage is noted for the step
// to report. (A row the filter refuses is not read further: what a
// statement does not read cannot mislead it.)
int MatchesFilter(const uint8_t* record, void* handle)
{
    const OldCursorHandle* cursor = static_cast<const OldCursorHandle*>(handle);
    const int verdict = cursor->constraint ? MatchesInRecord(record, cursor->constraint) : 1;
    if (verdict == kRowDamaged ||
        (verdict != 0 && cursor->table && !RecordEntriesSound(record, cursor->table->columnTypes))) {
        if (qzdbDatabase* database = DatabaseOf(cursor)) database->noteDamage();
        return 0;
    }
    return verdict;
}

// Copies the row the cursor stops on, for its values.
void CopyRow(OldCursorHandle* cursor, const uint8_t* record)
{
    qzdbDatabase* database = DatabaseOf(cursor);
    if (!database) return;
    cursor->row.assign((const char*)record, (size_t)RecordLength(record));
    cursor->rowCopied = true;
    cursor->rowChanges = database->changeCount();
}

// Whether the stream's current record is a live row that passes the row
// filter: its validity and the filter in one look at its block. A row that
// passes is copied, so that its values need not look again.
bool ReachValidMatchingRow(OldCursorHandle* cursor)
{
    qzdbCursor* rows = cursor->cursor;
    const uint8_t* record = rows->lockValidRecordData();
    if (!record) return false;
    const int verdict = MatchesFilter(record, cursor);
    if (verdict == 1) CopyRow(cursor, record);
    rows->unlockRecordData();
    // A value in the BLOB store is read with the record let go.
    return verdict < 0 ? RowMatchesEachValue(cursor, cursor->constraint) : verdict == 1;
}

// The row filter reading each value on its own, long values from the BLOB
// store.
bool RowMatchesEachValue(OldCursorHandle* cursor, const qzDatabaseConstraint* node)
{
    if (!node) return true;
    switch (node->op) {
    case kOperatorAnd:
        return RowMatchesEachValue(cursor, node->left) && RowMatchesEachValue(cursor, node->right);
    case kOperatorOr:
        return RowMatchesEachValue(cursor, node->left) || RowMatchesEachValue(cursor, node->right);
    default:
        break;
    }
    if (node->op < kOperatorEqual || node->op > kOperatorIsNotNull || node->columnId < 0 || !cursor->cursor)
        return false;
    FilterValue v;
    ReadFilterValue(cursor, node->columnId, v);
    bool passes;
    if (node->op == kOperatorIsNull)
        passes = v.type == 0;
    else if (node->op == kOperatorIsNotNull)
        passes = v.type != 0;
    else
        passes = ValuePassesComparison(v.type, v.data, v.length, node->op, node->function, node->operand);
    releaseTableCursorColumnValue(cursor->cursor);
    return passes;
}

}  // namespace

void DetachOldCursors(OldEngineHandle* handle)
{
    while (OldCursorHandle* cursor = handle->cursors) {
        handle->cursors = cursor->nextOpen;
        EndRows(cursor);
        ReleaseTable(cursor->table);
        cursor->table = nullptr;
        cursor->engine = nullptr;
        cursor->nextOpen = nullptr;
    }
}

void EndOldCursorsOf(OldEngineHandle* handle, dbTableInfo* table)
{
    for (OldCursorHandle* cursor = handle->cursors; cursor; cursor = cursor->nextOpen) {
        if (cursor->table != table) continue;
        EndRows(cursor);
        ReleaseTable(cursor->table);
        cursor->table = nullptr;
    }
}

void ReleaseOldCursorValues(OldEngineHandle* handle)
{
    for (OldCursorHandle* cursor = handle->cursors; cursor; cursor = cursor->nextOpen) ReleaseValue(cursor);
}

OldCursorHandle* OpenOldTableCursor(OldEngineHandle* handle, const string& tableName, const void* wantedColumns,
                                    const ZEFAcolumnConstraints* constraints)
{
    if (!handle || !handle->database) return nullptr;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return nullptr;
    const int32_t id = FindTableId(handle, tableName);
    if (id < 0) return nullptr;
    bool copied = true;
    qzDatabaseConstraint* constraint = CopyBounded(constraints, 0, &copied);
    dbTableInfo* table = copied ? RetainTable(handle, id) : nullptr;
    if (!table) {
        delete constraint;
        return nullptr;
    }
    int32_t count = 0, tableColumns = 0;
    for (const dbColumnInfo* c = table->columns; c; c = c->next) ++tableColumns;
    for (const WantedColumn* w = static_cast<const WantedColumn*>(wantedColumns); w; w = w->next)
        count += IsAll(w->name) ? tableColumns : 1;
    OldCursorHandle* cursor = NewCursorHandle(handle, tableName, table, count);
    cursor->constraint = constraint;
    bool ok = true;
    int32_t at = 0;
    for (const WantedColumn* w = static_cast<const WantedColumn*>(wantedColumns); ok && w; w = w->next) {
        if (IsAll(w->name)) {
            for (const dbColumnInfo* c = table->columns; c; c = c->next, ++at)
                cursor->columns[at] = OldCursorColumn{c->name, c->position, c->type};
            continue;
        }
        const string name(w->name);
        const dbColumnInfo* c = ColumnNamed(table, name);
        if (!c) {
            ok = false;
            break;
        }
        cursor->columns[at++] = OldCursorColumn{name, c->position, c->type};
    }
    ok = ok && ResolveConstraintColumns(constraint, table);
    if (ok) {
        ChooseKeyPrefix(cursor);
        const unsigned long faults = handle->database->readFaults();
        cursor->cursor = OpenTableRows(handle->database, table);
        ok = cursor->cursor != nullptr;
        // A table the catalogue names whose rows cannot be reached.
        if (!ok) ReportReadFaults(handle, faults);
    }
    if (!ok) {
        OldCursorClose(cursor);
        return nullptr;
    }
    return cursor;
}

OldCursorHandle* OpenOldTableList(OldEngineHandle* handle)
{
    if (!handle || !handle->database) return nullptr;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return nullptr;
    OldCursorHandle* cursor = NewCursorHandle(handle, string(kTablesStreamName), nullptr, 1);
    cursor->columns[0] = OldCursorColumn{string("TableName"), 1, kColumnText};
    const unsigned long faults = handle->database->readFaults();
    cursor->cursor = OpenStreamRows(handle->database, string(kTablesStreamName), kTablesKey, 1);
    if (!cursor->cursor) {
        ReportReadFaults(handle, faults);
        OldCursorClose(cursor);
        return nullptr;
    }
    return cursor;
}

OldCursorHandle* OpenOldColumnList(OldEngineHandle* handle, const string& tableName)
{
    if (!handle || !handle->database) return nullptr;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return nullptr;
    const int32_t id = FindTableId(handle, tableName);
    if (id < 0) return nullptr;
    OldCursorHandle* cursor = NewCursorHandle(handle, string(kFieldsStreamName), nullptr, 5);
    const OldCursorColumn columns[5] = {{string("ColumnName"), 2, kColumnText},
                                        {string("FieldType"), 4, kColumnSmallInt},
                                        {string("IsPrimary"), 5, kColumnSmallInt},
                                        {string("NotNull"), 3, kColumnSmallInt},
                                        {string("Length"), 6, kColumnInteger}};
    for (int i = 0; i < 5; ++i) cursor->columns[i] = columns[i];
    // The rows of the table: their key begins with its id, and the filter
    // tests the id as well.
    cursor->constraint = new qzDatabaseConstraint{nullptr, nullptr, kOperatorEqual, kFunctionNone, string(),
                                                  0,       kColumnInteger, ultoa(id),    {}};
    cursor->constraint->operand.Set(cursor->constraint->value);
    OldValueSlot slot;
    slot.integer = id;
    const tuple t = {0, kColumnInteger, 0};
    const uint8_t idColumn = 0;
    BuildRecordKey(&slot, &t, 1, 1, &idColumn, &cursor->keyPrefix, &cursor->keyPrefixLength);
    const unsigned long faults = handle->database->readFaults();
    cursor->cursor = OpenStreamRows(handle->database, string(kFieldsStreamName), kFieldsKey, 2);
    if (!cursor->cursor) {
        ReportReadFaults(handle, faults);
        OldCursorClose(cursor);
        return nullptr;
    }
    return cursor;
}

namespace {

const uint8_t* CurrentJoinRow(const OldJoinRows* rows)
{
    if (rows->at < 0 || rows->at >= (long)rows->matches.size()) return nullptr;
    return reinterpret_cast<const uint8_t*>(rows->records.data()) + rows->starts[rows->matches[(size_t)rows->at]];
}

bool OnLiveRecord(qzdbCursor* rows)
{
    const uint8_t* record = rows->lockEntireRecordData();
    if (!record) return false;
    const bool live = RecordState(record) != kRecordDeleted;
    rows->unlockRecordData();
    return live;
}

// Puts the stream on the first record of `key` whose row id is `id`, or,
// without one, on the first live record of `key`: 1 when there is one; 0
// when there is none, the stream then standing on the record that follows
// where it would be (or past the last), the next one to consider; -1 when
// the stream cannot be searched.
int SeekRow(qzdbCursor* rows, const std::string& key, const uint8_t* id)
{
    // A search goes down from the root.
    rows->resetCursor();
    bool found;
    if (!rows->findInsertionPoint((const uint8_t*)key.data(), (long)key.size(), &found)) return -1;
    // Records of one key lie newest first, deleted ones included; the
    // first step takes the record the search stopped at.
    bool on = rows->nextRecord();
    while (on) {
        const uint8_t* record = rows->lockEntireRecordData();
        if (!record) break;
        long length;
        const uint8_t* k = rows->comparableKey(record, kTableLeafBlock, &length);
        const bool sameKey = k && length == (long)key.size() && memcmp(k, key.data(), key.size()) == 0;
        const bool wanted = sameKey && (id ? memcmp(record + offsetof(qzdbRowRecord, rowId), id, 4) == 0
                                           : RecordState(record) != kRecordDeleted);
        rows->unlockRecordData();
        if (wanted) return 1;
        if (!sameKey) break;
        on = rows->nextRecord();
    }
    return 0;
}

// Puts the stream on the row the last update wrote (`rowMoved`), as it is
// stored now: a row whose key changed is placed first, with every row this
// cursor moved, and the walk goes on from where it was (see StepRows).
// Where the row has gone since (another statement deleted it), the stream
// goes back to its deleted copy, which a further update finds gone. False,
// the rows ended and the error set, when the stream cannot be searched or
// the rows moved cannot be placed.
bool FollowRow(OldCursorHandle* cursor)
{
    if (!cursor->rowMoved) return true;
    cursor->rowMoved = false;
    cursor->rowCopied = false;
    qzdbCursor* rows = cursor->cursor;
    OldEngineHandle* engine = cursor->engine;
    if (!rows || !engine || !engine->database) return false;
    const unsigned long faults = engine->database->readFaults();
    int at = -1;
    if (!cursor->movedKeyChanged) {
        at = SeekRow(rows, cursor->movedKey, nullptr);
    } else if (rows->placeUpdatedRows()) {
        cursor->movedKeys.clear();
        cursor->walkPlaced = true;
        at = SeekRow(rows, cursor->movedKey, nullptr);
    }
    if (at == 0) {
        cursor->walkPlaced = true;
        at = SeekRow(rows, cursor->walkKey, cursor->walkId) == 1 ? 1 : -1;
    }
    if (at == 1) return true;
    EndRows(cursor);
    if (!ReportReadFaults(engine, faults))
        SetOldError(engine, kOldErrorInternal, string("The updated row could not be found again"));
    return false;
}

// The handle turns into a cursor reading the table as it goes, standing
// where the rows read once had it: before the first row, on the current
// row (found again by its key and row id, as the stream keeps a place), or
// past the last.
void GoLive(OldCursorHandle* cursor)
{
    OldJoinRows* rows = cursor->joinRows;
    rows->serving = false;
    const uint8_t* current = CurrentJoinRow(rows);
    const dbTableInfo* table = cursor->table;
    qzdbDatabase* database = cursor->engine ? cursor->engine->database : nullptr;
    if (!database || !table || (rows->at >= 0 && !current)) {
        EndRows(cursor);
        return;
    }
    if (cursor->keyPrefix) DisposeRecordKey(cursor->keyPrefix);
    cursor->keyPrefix = nullptr;
    cursor->keyPrefixLength = 0;
    ChooseKeyPrefix(cursor);
    cursor->rowCopied = false;
    cursor->cursor = OpenTableRows(database, table);
    cursor->exhausted = false;
    cursor->started = rows->at >= 0;
    if (!cursor->cursor || !current) return;
    long keyLength;
    const uint8_t* stored = cursor->cursor->comparableKey(current, kTableLeafBlock, &keyLength);
    if (!stored) {
        EndRows(cursor);
        return;
    }
    const std::string key((const char*)stored, (size_t)keyLength);
    const int at = SeekRow(cursor->cursor, key, current + offsetof(qzdbRowRecord, rowId));
    if (at < 0) {
        EndRows(cursor);
        return;
    }
    // The row is gone: the next step gives what follows its place.
    if (at == 0) cursor->resumeHere = true;
}

// Whether the current row comes from the rows read once: while the
// database is unchanged since they were read.
bool FromRows(OldCursorHandle* cursor)
{
    OldJoinRows* rows = cursor->joinRows;
    if (!rows || !rows->serving) return false;
    qzdbDatabase* database = cursor->engine ? cursor->engine->database : nullptr;
    if (database && database->changeCount() == rows->changes) return true;
    GoLive(cursor);
    return false;
}

bool HasRow(OldCursorHandle* cursor)
{
    return FromRows(cursor) ? CurrentJoinRow(cursor->joinRows) != nullptr : cursor->cursor != nullptr;
}

// A column of the current row, from the row read once, from the copy of the
// row while the database is as it was when the row was reached, or from
// the stream; true in the last case, where the record is held until
// DoneWithColumn.
bool ReadColumn(OldCursorHandle* cursor, int16_t id, const void** value, int* type, long* length)
{
    *value = nullptr;
    *type = 0;
    *length = 0;
    if (FromRows(cursor)) {
        if (const uint8_t* record = CurrentJoinRow(cursor->joinRows)) FindRecordColumn(record, id, type, value, length);
        return false;
    }
    if (!cursor->cursor) return false;
    qzdbDatabase* database = DatabaseOf(cursor);
    if (cursor->rowCopied && database && database->changeCount() == cursor->rowChanges) {
        FindRecordColumn((const uint8_t*)cursor->row.data(), id, type, value, length);
        return false;
    }
    if (!FollowRow(cursor)) return false;
    tableCursorColumnValue(cursor->cursor, id, value, type, length);
    return true;
}

void DoneWithColumn(OldCursorHandle* cursor)
{
    if (cursor->cursor) releaseTableCursorColumnValue(cursor->cursor);
}

// The link to the copy of `target` in `copy`, a copy of `tree`, reached
// from the top through AND nodes only; none when it is not so reached.
qzDatabaseConstraint** CopiedConjunct(qzDatabaseConstraint** copy, const ZEFAcolumnConstraints* tree,
                                      const ZEFAcolumnConstraints* target)
{
    if (!*copy || !tree) return nullptr;
    if (tree == target) return copy;
    if (tree->op != kOperatorAnd) return nullptr;
    qzDatabaseConstraint** found = CopiedConjunct(&(*copy)->left, tree->left, target);
    return found ? found : CopiedConjunct(&(*copy)->right, tree->right, target);
}

// Whether the row's key columns hold values of their own types or none:
// then a row passing equalities on them also has the key bytes those
// equalities give, and a key prefix the engine reads by drops no row the
// row filter passes.
bool KeyColumnsOfTheirTypes(const dbTableInfo* table, const uint8_t* record)
{
    for (int32_t k = 0; k < table->keyCount; ++k) {
        const dbColumnInfo* column = table->columns;
        while (column && column->position != table->primaryKey[k]) column = column->next;
        int type;
        const void* value;
        long length;
        FindRecordColumn(record, table->primaryKey[k], &type, &value, &length);
        if (type != 0 && (!column || type != column->type)) return false;
    }
    return true;
}

}  // namespace

OldCursorHandle* OpenOldJoinCursor(OldEngineHandle* handle, const string& tableName, const void* wantedColumns,
                                   const ZEFAcolumnConstraints* constraints, const ZEFAcolumnConstraints* equality,
                                   long budget)
{
    OldCursorHandle* cursor = OpenOldTableCursor(handle, tableName, wantedColumns, constraints);
    if (!cursor) return nullptr;
    qzDatabaseConstraint** link = CopiedConjunct(&cursor->constraint, constraints, equality);
    qzDatabaseConstraint* e = link ? *link : nullptr;
    if (!e || e->op != kOperatorEqual || e->function != kFunctionNone || e->columnId < 0) {
        OldCursorClose(cursor);
        return nullptr;
    }
    // The rows passing everything but the equality, read by the engine's
    // own row filter and key prefix.
    *link = nullptr;
    if (cursor->keyPrefix) DisposeRecordKey(cursor->keyPrefix);
    cursor->keyPrefix = nullptr;
    cursor->keyPrefixLength = 0;
    ChooseKeyPrefix(cursor);
    OldJoinRows* rows = new OldJoinRows;
    rows->changes = handle->database->changeCount();
    const unsigned long faults = handle->database->readFaults();
    long used = 0;
    bool ok = true;
    while (ok && OldCursorNext(cursor)) {
        // The row reached is copied already, unless the row filter had to
        // read a long value.
        const bool copied = cursor->rowCopied;
        const uint8_t* record =
            copied ? (const uint8_t*)cursor->row.data() : cursor->cursor->lockEntireRecordData();
        ok = record != nullptr;
        if (!ok) break;
        const long length = RecordLength(record);
        int type;
        const void* value;
        long valueLength;
        FindRecordColumn(record, e->columnId, &type, &value, &valueLength);
        std::string key;
        long integer = 0;
        unsigned form = 0;
        const int keyed = StoredLookupKey(type, value, valueLength, key, &integer, &form);
        ok = keyed >= 0 && KeyColumnsOfTheirTypes(cursor->table, record);
        if (ok) {
            const uint32_t row = (uint32_t)rows->starts.size();
            rows->starts.push_back((uint32_t)rows->records.size());
            rows->records.append((const char*)record, (size_t)length);
            rows->nextSame.push_back(kNoRow);
            // An integer counts as the key of its form letter and bytes.
            used += length + (form == kFormInteger ? 1 + (long)sizeof integer : (long)key.size()) + 64;
            if (keyed > 0) {
                if (form == kFormInteger)
                    AddToChain(rows, rows->integers, integer, row);
                else
                    AddToChain(rows, rows->index, std::move(key), row);
                rows->forms |= form;
            }
        }
        if (!copied) cursor->cursor->unlockRecordData();
        ok = ok && used <= budget;
    }
    *link = e;
    ReleaseValue(cursor);
    cursor->rowCopied = false;
    delete cursor->cursor;
    cursor->cursor = nullptr;
    // Rows cut short by damage are not all the rows.
    if (handle->database->readFaults() != faults) ok = false;
    if (!ok || handle->database->changeCount() != rows->changes) {
        delete rows;
        OldCursorClose(cursor);
        return nullptr;
    }
    rows->equality = e;
    cursor->joinRows = rows;
    cursor->exhausted = false;
    cursor->started = false;
    return cursor;
}

bool SetOldJoinText(OldCursorHandle* cursor, const string& text)
{
    OldJoinRows* rows = cursor->joinRows;
    qzdbDatabase* database = cursor->engine ? cursor->engine->database : nullptr;
    // As an opening does, the engine's last error goes.
    if (database) SetOldError(cursor->engine, 0, string());
    if (!rows || cursor->cursor || !database || database->changeCount() != rows->changes ||
        (!rows->serving && rows->at >= 0))
        return false;
    ReleaseValue(cursor);
    qzDatabaseConstraint* e = rows->equality;
    e->value = text;
    e->operand.Set(text);
    rows->matches.clear();
    rows->at = -1;
    rows->serving = true;
    cursor->exhausted = false;
    const unsigned forms = rows->forms;
    int lists = 0;
    auto add = [&](const auto& map, const auto& key) {
        auto found = map.find(key);
        if (found == map.end()) return;
        for (uint32_t row = found->second.first; row != kNoRow; row = rows->nextSame[row]) rows->matches.push_back(row);
        ++lists;
    };
    // A number beyond 32 bits, or with a fraction, equals no stored integer;
    // a text that is not a whole number compares as the number it reads as,
    // and one that is no number, date, time or boolean equals no such value.
    double number;
    const bool isNumber = e->operand.Number(&number);
    if (forms & kFormInteger) {
        if (e->operand.wholeNumber) {
            if (e->operand.integer >= INT32_MIN && e->operand.integer <= INT32_MAX)
                add(rows->integers, (long)e->operand.integer);
        } else if (isNumber && number == floor(number) && number >= INT32_MIN && number <= INT32_MAX) {
            add(rows->integers, (long)number);
        }
    }
    if ((forms & kFormNumber) && isNumber && number == number) add(rows->index, NumberKey(number));
    if (forms & kFormDate)
        if (const long* date = e->operand.Date()) add(rows->index, FieldsKey('D', date));
    if (forms & kFormTime)
        if (const long* time = e->operand.Time()) add(rows->index, FieldsKey('T', time));
    if ((forms & kFormBoolean) && e->operand.Boolean() >= 0) {
        const uint8_t truth = (uint8_t)e->operand.Boolean();
        add(rows->index, LookupKey('b', &truth, 1));
    }
    if (forms & kFormBytes) add(rows->index, LookupKey('s', text.CString(), (size_t)text.Length()));
    // Rows of several forms come in the table's order.
    if (lists > 1) std::sort(rows->matches.begin(), rows->matches.end());
    return true;
}

void OldCursorClose(void* handle)
{
    OldCursorHandle* cursor = Cursor(handle);
    if (!cursor) return;
    EndRows(cursor);
    if (cursor->engine) {
        for (OldCursorHandle** link = &cursor->engine->cursors; *link; link = &(*link)->nextOpen) {
            if (*link != cursor) continue;
            *link = cursor->nextOpen;
            break;
        }
    }
    ReleaseTable(cursor->table);
    delete cursor->constraint;
    delete cursor->joinRows;
    delete[] cursor->columns;
    if (cursor->keyPrefix) DisposeRecordKey(cursor->keyPrefix);
    delete cursor;
}

int32_t OldCursorColumnCount(void* handle)
{
    return Cursor(handle)->columnCount;
}

stringStorage* OldCursorColumnName(void* handle, int32_t index)
{
    OldCursorHandle* cursor = Cursor(handle);
    if (index < 0 || index >= cursor->columnCount) return nullptr;
    return cursor->columns[index].name.ExtractStringStorage();
}

namespace {

// The next row (1), or none (0).
uint8_t StepRows(OldCursorHandle* cursor)
{
    if (FromRows(cursor)) {
        OldJoinRows* read = cursor->joinRows;
        if (read->at < (long)read->matches.size()) ++read->at;
        if (read->at < (long)read->matches.size()) return 1;
        cursor->exhausted = true;
        return 0;
    }
    qzdbCursor* rows = cursor->cursor;
    if (!rows) return 0;
    cursor->rowCopied = false;
    // A row an update wrote that the stream never went to: the stream still
    // stands where the walk was (a row whose key changed waits to be placed).
    cursor->rowMoved = false;
    if (cursor->walkPlaced) {
        // The stream stands on a row an update wrote: the walk goes on from
        // the row it had reached, or, where that is gone, from its place.
        cursor->walkPlaced = false;
        const int at = SeekRow(rows, cursor->walkKey, cursor->walkId);
        if (at < 0) {
            EndRows(cursor);
            return 0;
        }
        if (at == 0) cursor->resumeHere = true;
    }
    if (!cursor->started) {
        cursor->started = true;
        bool found;
        if (cursor->keyPrefix && !rows->findInsertionPoint(cursor->keyPrefix, cursor->keyPrefixLength, &found)) {
            EndRows(cursor);
            return 0;
        }
    }
    if (!cursor->keyPrefix) {
        if (cursor->resumeHere) {
            cursor->resumeHere = false;
            if (ReachValidMatchingRow(cursor)) return 1;
        }
        // The rows of a leaf are looked at one after another in one lock.
        int verdict;
        while (const uint8_t* record = rows->nextAccepted(MatchesFilter, cursor, &verdict)) {
            if (verdict == 1) CopyRow(cursor, record);
            rows->unlockRecordData();
            // A value in the BLOB store is read with the record let go.
            if (verdict == 1 || RowMatchesEachValue(cursor, cursor->constraint)) return 1;
        }
        EndRows(cursor);
        return 0;
    }
    while (cursor->resumeHere || rows->nextRecord()) {
        cursor->resumeHere = false;
        uint8_t* record = rows->lockEntireRecordData();
        if (!record) break;
        long keyLength;
        const uint8_t* key = rows->comparableKey(record, kTableLeafBlock, &keyLength);
        const int c = key ? KeyHasPrefix(key, keyLength, cursor->keyPrefix, cursor->keyPrefixLength) : 1;
        const bool live = RecordState(record) != kRecordDeleted;
        rows->unlockRecordData();
        // Past the rows with the prefix nothing more can pass.
        if (c > 0 && live) break;
        if (c != 0) continue;
        if (ReachValidMatchingRow(cursor)) return 1;
    }
    EndRows(cursor);
    return 0;
}

}  // namespace

uint8_t OldCursorNext(void* handle)
{
    OldCursorHandle* cursor = Cursor(handle);
    ReleaseValue(cursor);
    qzdbDatabase* database = DatabaseOf(cursor);
    const unsigned long faults = database ? database->readFaults() : 0;
    const uint8_t row = StepRows(cursor);
    // A step that met damage (a row it passed over, a block it could not
    // read) ends the rows with the error: the rows after it are not known.
    if (!ReportReadFaults(cursor->engine, faults)) return row;
    EndRows(cursor);
    return 0;
}

void OldCursorValue(void* handle, int32_t index, const void** data, uint8_t* type, int32_t* length)
{
    OldCursorHandle* cursor = Cursor(handle);
    *data = nullptr;
    *type = 0;
    *length = 0;
    ReleaseValue(cursor);
    if (index < 0 || index >= cursor->columnCount || !HasRow(cursor)) return;
    const void* value;
    int t;
    long n;
    cursor->valueLocked = ReadColumn(cursor, cursor->columns[index].id, &value, &t, &n);
    switch (t) {
    case kColumnSmallInt:
    case kColumnInteger:
    case kColumnText:
    case kColumnFloat:
    case kColumnDouble:
    case kColumnDate:
    case kColumnTime:
    case kColumnBoolean:
    case kColumnBinary:
        *data = value;
        *type = (uint8_t)t;
        *length = (int32_t)n;
        return;
    case kColumnLongText:
    case kColumnLongBinary: {
        *type = (uint8_t)t;
        if (n != 4) return;
        uint32_t id;
        memcpy(&id, value, 4);
        const unsigned long faults = cursor->engine->database->readFaults();
        cursor->blob = readBLOB(cursor->engine->database, id);
        // A value the store does not hold as written is damage, not NULL.
        if (!cursor->blob) {
            ReportReadFaults(cursor->engine, faults);
            return;
        }
        *data = *cursor->blob;
        *length = (int32_t)QZ::GetHandleSize(cursor->blob);
        return;
    }
    default:
        ReleaseValue(cursor);
        return;
    }
}

void OldCursorReleaseValue(void* handle)
{
    ReleaseValue(Cursor(handle));
}

void OldSchemaCursorValue(void* handle, int32_t index, const void** data, uint8_t* type, int32_t* length)
{
    OldCursorHandle* cursor = Cursor(handle);
    OldCursorValue(handle, index, data, type, length);
    if (index < 1 || index > 4 || !cursor->cursor) return;
    const uint8_t t = *type;
    int16_t small = 0;
    if (t == kColumnSmallInt && *length == 2) memcpy(&small, *data, 2);
    ReleaseValue(cursor);
    switch (index) {
    case 1:
        cursor->schemaSmall = t == kColumnSmallInt ? small : 255;
        *data = &cursor->schemaSmall;
        *type = kColumnSmallInt;
        *length = 2;
        return;
    case 2:
        cursor->schemaBoolean = t == kColumnSmallInt && small != 0;
        break;
    case 3:
        cursor->schemaBoolean = !(t == kColumnSmallInt && small != 0);
        break;
    default:
        cursor->schemaInteger = 0;
        *data = &cursor->schemaInteger;
        *type = kColumnInteger;
        *length = 4;
        return;
    }
    *data = &cursor->schemaBoolean;
    *type = kColumnBoolean;
    *length = 1;
}

void OldCursorDelete(void* handle)
{
    OldCursorHandle* cursor = Cursor(handle);
    ReleaseValue(cursor);
    if (FromRows(cursor)) GoLive(cursor);
    if (!cursor->engine || !cursor->engine->database || !OldEngineUsable(cursor->engine)) return;
    // A deletion of no row is refused, not dropped.
    if (!cursor->cursor) {
        SetOldError(cursor->engine, kOldErrorUnknown, string("Delete failed: there is no current row"));
        return;
    }
    // The row the cursor stands on, or the one its last update wrote, which
    // may be one placed early (which its walk passes over, see
    // StreamCursor.h).
    if (!FollowRow(cursor)) return;
    SetOldError(cursor->engine, 0, string());
    const unsigned long faults = cursor->engine->database->readFaults();
    // A statement may have deleted the row since the RecordSet read it.
    if (!OnLiveRecord(cursor->cursor)) {
        if (!ReportReadFaults(cursor->engine, faults))
            SetOldError(cursor->engine, kOldErrorUnknown, string("Delete failed: the row is no longer in the table"));
        return;
    }
    if (!cursor->cursor->deleteRecord() && !ReportReadFaults(cursor->engine, faults))
        SetOldError(cursor->engine, kOldErrorInternal, string("Delete failed due to an internal error"));
}

uint8_t OldCursorRowKey(void* handle, int32_t index, const char** name, int32_t* nameLength, const char** condition,
                        int32_t* conditionLength)
{
    OldCursorHandle* cursor = Cursor(handle);
    ReleaseValue(cursor);
    const dbTableInfo* table = cursor->table;
    if (index < 0 || index >= cursor->columnCount || !table || !HasRow(cursor)) return 0;
    string where;
    for (int32_t k = 0; k < table->keyCount; ++k) {
        const dbColumnInfo* column = table->columns;
        while (column && column->position != table->primaryKey[k]) column = column->next;
        if (!column) return 0;
        // A name that cannot stand bare goes in brackets, so that it reads
        // back as one name.
        string columnName = column->name;
        if (!SQLPlainIdentifier(columnName) && !SQLBracketedIdentifier(column->name, columnName)) return 0;
        const void* value;
        int type;
        long length;
        const bool held = ReadColumn(cursor, column->position, &value, &type, &length);
        string text;
        const bool written = KeyValueText(type, value, length, text);
        if (held) DoneWithColumn(cursor);
        if (!written) return 0;
        if (k > 0) where = where + string(" and ");
        where = where + columnName + string("=") + text;
    }
    cursor->rowKeyTable = cursor->tableName + string("!") + cursor->columns[index].name;
    cursor->rowKeyCondition = where;
    *name = cursor->rowKeyTable.CString();
    *nameLength = (int32_t)cursor->rowKeyTable.Length();
    *condition = cursor->rowKeyCondition.CString();
    *conditionLength = (int32_t)cursor->rowKeyCondition.Length();
    return 1;
}

int32_t OldCursorColumnType(void* handle, int32_t index)
{
    OldCursorHandle* cursor = Cursor(handle);
    ReleaseValue(cursor);
    if (index < 0 || index >= cursor->columnCount || !HasRow(cursor)) return 0;
    const void* value;
    int type;
    long length;
    if (ReadColumn(cursor, cursor->columns[index].id, &value, &type, &length)) DoneWithColumn(cursor);
    return type;
}

// ---------------------------------------------------------------------------
// Updating the current row.

namespace {

// The value of a column as the row holds it, copied into the slot; false
// when the row has no entry of the column's own type (the column then stays
// NULL).
bool CopyStoredValue(const uint8_t* record, const dbColumnInfo* column, OldValueSlot& slot)
{
    int type;
    const void* value;
    long length;
    FindRecordColumn(record, column->position, &type, &value, &length);
    if (type == 0 || type != column->type) return false;
    switch (type) {
    case kColumnSmallInt:
        memcpy(&slot.smallInt, value, 2);
        return true;
    case kColumnInteger:
    case kColumnLongText:
    case kColumnLongBinary:
        memcpy(&slot.integer, value, 4);
        return true;
    case kColumnFloat:
        memcpy(&slot.single, value, 4);
        return true;
    case kColumnDouble:
        memcpy(&slot.number, value, 8);
        return true;
    case kColumnDate:
    case kColumnTime:
        StoredFields(value, slot.fields);
        return true;
    case kColumnBoolean:
        slot.boolean = *static_cast<const uint8_t*>(value);
        return true;
    default:
        slot.text = StringFromBytes(value, length, kEncodingUnknown);
        return true;
    }
}

// Whether a live row other than the cursor's has the key: in the table, or
// among the rows this cursor's updates moved and has not placed yet.
bool KeyTaken(OldCursorHandle* cursor, const uint8_t* key, long length)
{
    if (cursor->movedKeys.count(std::string((const char*)key, (size_t)length))) return true;
    const dbTableInfo* table = cursor->table;
    qzdbCursor* probe = OpenTableRows(cursor->engine->database, table);
    if (!probe) return true;
    bool found = false;
    const bool searched = probe->findInsertionPoint(key, length, &found);
    delete probe;
    return !searched || found;
}

}  // namespace

void OldCursorUpdate(void* handle, editedField* edits)
{
    OldCursorHandle* cursor = Cursor(handle);
    ReleaseValue(cursor);
    if (FromRows(cursor)) GoLive(cursor);
    OldEngineHandle* engine = cursor->engine;
    const dbTableInfo* table = cursor->table;
    if (!table || !engine || !engine->database) return;
    SetOldError(engine, 0, string());
    if (!OldEngineUsable(engine)) return;
    // Edits of no row are refused, not dropped.
    if (!cursor->cursor) {
        SetOldError(engine, kOldErrorUnknown, string("Update failed: there is no current row"));
        return;
    }
    // A row written by the last update is changed where it now is.
    if (!FollowRow(cursor)) return;
    const unsigned long faults = engine->database->readFaults();
    int32_t count = 0;
    for (const dbColumnInfo* c = table->columns; c; c = c->next) ++count;
    OldValueSlot* slots = new OldValueSlot[count > 0 ? count : 1];
    tuple* tuples = new tuple[count > 0 ? count : 1];
    // Per column: 1 when a new BLOB is to be written for it, whether the
    // BLOB the row held goes once the row is written (replaced, or the
    // column set to NULL), and the id of that BLOB (0 for none).
    uint8_t* newBlob = new uint8_t[count > 0 ? count : 1]();
    uint8_t* blobGoes = new uint8_t[count > 0 ? count : 1]();
    uint32_t* oldBlob = new uint32_t[count > 0 ? count : 1];
    uint8_t* record = cursor->cursor->lockEntireRecordData();
    // The row the cursor stands on, which a deletion may have taken.
    bool ok = record && RecordState(record) != kRecordDeleted;
    uint8_t currentId[4] = {0, 0, 0, 0};
    if (ok) memcpy(currentId, record + offsetof(qzdbRowRecord, rowId), 4);
    uint8_t* currentKey = nullptr;
    long currentKeyLength = 0;
    int32_t i = 0;
    for (const dbColumnInfo* column = table->columns; ok && column; column = column->next, ++i) {
        OldValueSlot& slot = slots[i];
        slot.number = 0;
        const bool text = column->type == kColumnText || column->type == kColumnBinary;
        tuples[i] = tuple{column->position, column->type, (uint16_t)(sizeof(OldValueSlot) * i +
                                                                      (text ? offsetof(OldValueSlot, text) : 0))};
        newBlob[i] = 0;
        oldBlob[i] = 0;
        // Of several edits of one column the last in the list wins.
        const editedField* edit = nullptr;
        for (const editedField* e = edits; e; e = e->next)
            if (e->column >= 0 && e->column < cursor->columnCount && cursor->columns[e->column].id == column->position)
                edit = e;
        const bool stored = CopyStoredValue(record, column, slot);
        if (IsOldBlobType(column->type) && stored) oldBlob[i] = slot.blob;
        if (edit) {
            string failure;
            bool null;
            OldValueSlot converted;
            converted.number = 0;
            // A value the column cannot take changes nothing of the row.
            if (!ConvertOldColumnValue(column->type, column->nullAllowed != 0, edit->value, converted, &null,
                                       &failure)) {
                SetOldError(engine, kOldErrorUnknown, failure);
                ok = false;
                break;
            }
            if (null) {
                tuples[i].type = 0;
                blobGoes[i] = oldBlob[i] != 0;
            } else if (IsOldBlobType(column->type)) {
                slot.text = converted.text;
                newBlob[i] = blobGoes[i] = 1;
            } else {
                memcpy(&slot.number, &converted.number, sizeof slot.number);
                slot.text = converted.text;
            }
            continue;
        }
        if (!stored) tuples[i].type = 0;
    }
    if (ok) {
        const uint8_t* key;
        bool mustFree;
        ok = cursor->cursor->getRecordKey(record, kTableLeafBlock, &key, &currentKeyLength, &mustFree);
        if (ok) {
            currentKey = (uint8_t*)OSalloc(currentKeyLength > 0 ? currentKeyLength : 1, kMemFullFatal);
            memcpy(currentKey, key, (size_t)currentKeyLength);
            qzdbCursor::disposeRecordKey(key, mustFree);
        }
    }
    if (record) cursor->cursor->unlockRecordData();
    // A new BLOB in a key column makes a key no other row has.
    bool blobInKey = false;
    for (i = 0; i < count; ++i)
        for (int32_t k = 0; newBlob[i] && k < table->keyCount; ++k)
            if (table->primaryKey[k] == tuples[i].columnId) blobInKey = true;
    uint8_t* key = nullptr;
    long keyLength = 0;
    if (ok && !blobInKey) {
        BuildRecordKey(slots, tuples, count, table->keyCount, table->primaryKey, &key, &keyLength);
        if (table->keyCount > 0 && CompareRecordKeys(key, keyLength, currentKey, currentKeyLength) != 0 &&
            KeyTaken(cursor, key, keyLength)) {
            SetOldError(engine, kOldErrorPrimaryKeyViolation, string("Update failed: primary key violation"));
            ok = false;
        }
    }
    // The new BLOBs are written once nothing else can refuse the update.
    const auto isNewBlob = [newBlob](long column) { return newBlob[column] != 0; };
    const bool blobsWritten = ok && WriteOldBlobs(engine, slots, count, isNewBlob);
    ok = blobsWritten;
    bool keyChanged = false;
    if (ok) {
        if (key) DisposeRecordKey(key);
        BuildRecordKey(slots, tuples, count, table->keyCount, table->primaryKey, &key, &keyLength);
        keyChanged = table->keyCount > 0 && CompareRecordKeys(key, keyLength, currentKey, currentKeyLength) != 0;
        uint8_t* row;
        long rowLength;
        BuildDatabaseRecord(slots, tuples, count, &row, &rowLength);
        ok = updateTableCursorRecord(cursor->cursor, row, rowLength, key, keyLength);
        if (!ok)
            SetOldError(engine, rowLength > maxRecordBlockLength ? (int32_t)kOldErrorDataTooLong : (int32_t)kOldErrorInternal,
                        string(rowLength > maxRecordBlockLength ? "Update failed: data too long"
                                                                : "Update failed due to an internal error"));
        if (ok) {
            // Until the stream is needed, the row is read as written. One that
            // kept its key (a row without key columns: its row id) is found
            // by it.
            if (!cursor->walkPlaced) {
                cursor->walkKey.assign((const char*)currentKey, (size_t)currentKeyLength);
                memcpy(cursor->walkId, currentId, 4);
            }
            cursor->rowMoved = true;
            cursor->movedKeyChanged = keyChanged;
            if (keyChanged)
                cursor->movedKey.assign((const char*)key, (size_t)keyLength);
            else
                cursor->movedKey.assign((const char*)currentKey, (size_t)currentKeyLength);
            CopyRow(cursor, row);
        }
        DisposeDatabaseRecord(row);
    }
    if (ok) {
        // The row holds the new values: the replaced BLOBs go.
        for (i = 0; i < count; ++i)
            if (blobGoes[i] && oldBlob[i]) deleteBLOB(engine->database, oldBlob[i]);
        if (keyChanged) cursor->movedKeys.insert(std::string((const char*)key, (size_t)keyLength));
    } else if (blobsWritten) {
        DeleteOldBlobs(engine, slots, count, isNewBlob);
    }
    // Damage met on the way (the row's key, the key search) is what failed;
    // without any, a row that is not there (deleted) is.
    if (!ok && !ReportReadFaults(engine, faults) && engine->error.code == 0)
        SetOldError(engine, kOldErrorUnknown, string("Update failed: the row is no longer in the table"));
    if (key) DisposeRecordKey(key);
    if (currentKey) OSfree(currentKey);
    delete[] newBlob;
    delete[] blobGoes;
    delete[] oldBlob;
    delete[] tuples;
    delete[] slots;
}

// ---------------------------------------------------------------------------
// Rows found again by their place.

bool OldCursorRowPlace(OldCursorHandle* cursor, std::string& place)
{
    place.clear();
    ReleaseValue(cursor);
    // A join's inner table read once has no stream standing on its rows.
    if (!cursor->table || FromRows(cursor) || !cursor->cursor) return false;
    qzdbCursor* rows = cursor->cursor;
    qzdbDatabase* database = DatabaseOf(cursor);
    const uint8_t* record = nullptr;
    bool held = false;
    if (cursor->rowCopied && database && database->changeCount() == cursor->rowChanges) {
        record = (const uint8_t*)cursor->row.data();
    } else {
        if (!FollowRow(cursor)) return false;
        record = rows->lockEntireRecordData();
        held = record != nullptr;
    }
    long length = 0;
    const uint8_t* key = record ? rows->comparableKey(record, kTableLeafBlock, &length) : nullptr;
    if (key) place.assign((const char*)key, (size_t)length);
    if (held) rows->unlockRecordData();
    return key != nullptr;
}

namespace {

string Failed(const char* change, const char* why)
{
    return string(change) + string(" failed") + string(why);
}

// Stands a cursor of its own, over the named columns of the table, on the
// live row at `place` and hands it to `act`, which changes the row there
// as the table's own RecordSet changes its current row and answers whether
// it did; true when it did. Otherwise the engine's error says why, in the
// words of the change ("Update", "Delete"): a row no longer there (or a
// table or column gone) is refused with 2003 "... failed: the row is no
// longer in the table".
template <typename Act>
bool ChangeRowAt(OldEngineHandle* handle, const string& table, const std::string& place,
                 const std::vector<string>& names, const char* change, Act act)
{
    std::vector<WantedColumn> wanted(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        wanted[i] = WantedColumn{i + 1 < names.size() ? &wanted[i + 1] : nullptr, names[i].GetStringStorage()};
    OldCursorHandle* cursor = OpenOldTableCursor(handle, table, wanted.empty() ? nullptr : wanted.data(), nullptr);
    if (!cursor) {
        if (handle->error.code == 0)
            SetOldError(handle, kOldErrorUnknown, Failed(change, ": the row is no longer in the table"));
        return false;
    }
    const unsigned long faults = handle->database->readFaults();
    cursor->started = true;
    const int at = SeekRow(cursor->cursor, place, nullptr);
    bool changed = false;
    if (at == 1) {
        changed = act(cursor);
    } else if (!ReportReadFaults(handle, faults)) {
        SetOldError(handle, at < 0 ? kOldErrorInternal : kOldErrorUnknown,
                    Failed(change, at < 0 ? " due to an internal error" : ": the row is no longer in the table"));
    }
    // Closing the cursor places an updated row where its new key goes.
    OldCursorClose(cursor);
    return changed;
}

}  // namespace

bool OldUpdateRowAt(OldEngineHandle* handle, const string& table, std::string& place,
                    const std::vector<std::pair<string, stringStorage*>>& edits)
{
    if (!handle || !handle->database) return false;
    if (edits.empty()) {
        SetOldError(handle, 0, string());
        return true;
    }
    // The cursor has the edited columns, in the edits' order.
    std::vector<string> names;
    for (const auto& edit : edits) names.push_back(edit.first);
    return ChangeRowAt(handle, table, place, names, "Update", [&](OldCursorHandle* cursor) {
        editedField* list = nullptr;
        for (size_t i = edits.size(); i-- > 0;) list = new editedField{list, (int32_t)i, edits[i].second};
        OldCursorUpdate(cursor, list);
        while (editedField* edit = list) {
            list = edit->next;
            delete edit;
        }
        const bool written = handle->error.code == 0;
        if (written) place = cursor->movedKey;
        return written;
    });
}

bool OldDeleteRowAt(OldEngineHandle* handle, const string& table, const std::string& place)
{
    if (!handle || !handle->database) return false;
    return ChangeRowAt(handle, table, place, {}, "Delete", [&](OldCursorHandle* cursor) {
        OldCursorDelete(cursor);
        return handle->error.code == 0;
    });
}
