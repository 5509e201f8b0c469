// The older built-in engine's handle: its catalogue of tables, CREATE TABLE,
// ADD COLUMN, INSERT, commit, rollback, closing and the error.
#include <string.h>

#include <new>
#include <vector>

#include "Common/builtins/StringConversions.h"
#include "Common/database/ConditionValues.h"
#include "Common/database/OldEngine.h"
#include "Common/database/olddb/BlobStore.h"
#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Universal/NumberText.h"
#include "Universal/ValueStrings.h"

// The names of the pairs of an INSERT, in order, and the column each
// matched (its position and type; -1 for none): an INSERT into the same
// table whose pairs carry the same texts matches the same columns.
struct OldInsertNames {
    std::vector<string> names;
    std::vector<tuple> columns;
    bool violation = false;  // a NOT NULL column matched no pair
};

namespace {

OldEngineHandle* Handle(void* handle)
{
    return static_cast<OldEngineHandle*>(handle);
}

void DropInsertCursor(OldEngineHandle* handle)
{
    delete handle->insertCursor;
    handle->insertCursor = nullptr;
    handle->insertTable = nullptr;
    handle->insertStream = string();
}

bool AcceptedType(int32_t type)
{
    switch (type) {
    case kColumnSmallInt:
    case kColumnInteger:
    case kColumnText:
    case kColumnFloat:
    case kColumnDouble:
    case kColumnDate:
    case kColumnTime:
    case kColumnBoolean:
    case kColumnBinary:
    case kColumnLongText:
    case kColumnLongBinary:
        return true;
    default:
        return false;
    }
}

const uint8_t kTablesKey[] = {1};
const uint8_t kFieldsKey[] = {0, 2};
const uint8_t kTableIdKey[] = {0};

// A row of "sys$fields" as its columns are read and written.
struct FieldsRow {
    int32_t tableId = 0;
    int32_t position = 0;
    string name;
    int16_t nullAllowed = 0;
    int16_t type = 0;
    int16_t keyPosition = 0;
    struct LoadContext* context = nullptr;
};
const tuple kFieldsTuples[] = {
    {0, kColumnInteger, (uint16_t)offsetof(FieldsRow, tableId)},
    {1, kColumnInteger, (uint16_t)offsetof(FieldsRow, position)},
    {2, kColumnText, (uint16_t)offsetof(FieldsRow, name)},
    {3, kColumnSmallInt, (uint16_t)offsetof(FieldsRow, nullAllowed)},
    {4, kColumnSmallInt, (uint16_t)offsetof(FieldsRow, type)},
    {5, kColumnSmallInt, (uint16_t)offsetof(FieldsRow, keyPosition)},
};

// A row of "sys$tables".
struct TablesRow {
    int32_t id = 0;
    string name;
};
const tuple kTablesTuples[] = {
    {0, kColumnInteger, (uint16_t)offsetof(TablesRow, id)},
    {1, kColumnText, (uint16_t)offsetof(TablesRow, name)},
};

struct LoadContext {
    dbTableInfo* table;
    dbColumnInfo** tail;
    bool used[kOldMaxColumns];
    bool sound;
};

// One "sys$fields" row of the table being loaded. A file whose rows could
// not have been written by this engine (a position no row can hold, a type
// it does not store, a key position past the key list, a position twice)
// is damaged.
void CollectTableColumn(void* area, const tuple*, long)
{
    FieldsRow* row = static_cast<FieldsRow*>(area);
    LoadContext* context = row->context;
    const int32_t p = row->keyPosition;
    if (row->position < 0 || row->position >= kOldMaxColumns || context->used[row->position] ||
        !AcceptedType(row->type) || p < 0 || p > kOldMaxColumns) {
        context->sound = false;
        return;
    }
    context->used[row->position] = true;
    dbColumnInfo* column =
        new dbColumnInfo{nullptr, (int16_t)row->position, row->name, (uint8_t)(row->nullAllowed ? 1 : 0), row->type};
    *context->tail = column;
    context->tail = &column->next;
    dbTableInfo* table = context->table;
    if (p != 0) {
        table->primaryKey[p - 1] = (uint8_t)row->position;
        if (table->keyCount < p) table->keyCount = p;
    }
}

// The key of a table id as the first key field of "sys$fields".
void TableIdKey(int32_t id, uint8_t** key, long* length)
{
    FieldsRow row;
    row.tableId = id;
    BuildRecordKey(&row, kFieldsTuples, 1, 1, kTableIdKey, key, length);
}

void FreeColumns(dbTableInfo* table)
{
    delete table->lastInsert;
    table->lastInsert = nullptr;
    while (dbColumnInfo* column = table->columns) {
        table->columns = column->next;
        delete column;
    }
    table->keyCount = 0;
    memset(table->primaryKey, 0, sizeof table->primaryKey);
}

bool LoadColumns(OldEngineHandle* handle, dbTableInfo* table)
{
    // The kept cursor holds the key column list read with the columns.
    if (handle->insertTable == table) DropInsertCursor(handle);
    FreeColumns(table);
    LoadContext context;
    context.table = table;
    context.tail = &table->columns;
    memset(context.used, 0, sizeof context.used);
    context.sound = true;
    FieldsRow row;
    row.context = &context;
    uint8_t* key;
    long keyLength;
    TableIdKey(table->id, &key, &keyLength);
    const bool read = iterateTableRecordsByKey(handle->database, string(kFieldsStreamName), key, keyLength, &row,
                                               kFieldsTuples, 6, CollectTableColumn, kTableIdKey, 1);
    DisposeRecordKey(key);
    // Every key position names a column of the table.
    for (int32_t i = 0; context.sound && i < table->keyCount; ++i)
        if (!context.used[table->primaryKey[i]]) context.sound = false;
    return read && context.sound;
}

void FreeTable(dbTableInfo* table)
{
    FreeColumns(table);
    delete table;
}

// False with the error set to 2001 unless a more telling one is set.
bool AddedOrInternalError(OldEngineHandle* handle, bool added)
{
    if (!added && handle->error.code == 0)
        SetOldError(handle, kOldErrorInternal, string("Insert failed due to an internal error"));
    return added;
}

// Builds the row and adds it to the stream; false with the error set
// (2005, 2006, or 2001 when the file could not take it).
bool AddRowToTable(OldEngineHandle* handle, const string& stream, const void* area, const tuple* tuples, long count,
                   long keyCount, const uint8_t* keyColumns, bool unique)
{
    uint8_t* record;
    long length;
    BuildDatabaseRecord(area, tuples, count, &record, &length);
    const bool added =
        lowAddTableRecord(&handle->error, handle->database, stream, record, length, keyColumns, keyCount, unique);
    DisposeDatabaseRecord(record);
    return AddedOrInternalError(handle, added);
}

// The same through a table cursor at the stream's root (none: the stream
// is not there).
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

// The length of the key a text field makes: the marker, the bytes, the end.
long TextKeyLength(const string& text)
{
    return text.Length() + 2;
}

}  // namespace

bool IsOldBlobType(int32_t type)
{
    return type == kColumnLongText || type == kColumnLongBinary;
}

string TableStreamName(int32_t id)
{
    return ultoa(id);
}

void SetOldError(OldEngineHandle* handle, int32_t code, const string& message)
{
    handle->error.code = code;
    handle->error.message = message;
}

int32_t FindTableId(OldEngineHandle* handle, const string& name)
{
    for (dbTableInfo* table = handle->tables; table; table = table->next)
        if (table->name.Compare(name) == 0) return table->id;
    return -1;
}

dbTableInfo* RetainTable(OldEngineHandle* handle, int32_t id)
{
    for (dbTableInfo* table = handle->tables; table; table = table->next) {
        if (table->id != id) continue;
        ++table->useCount;
        return table;
    }
    return nullptr;
}

void ReleaseTable(dbTableInfo* table)
{
    if (table) --table->useCount;
}

bool RememberTable(OldEngineHandle* handle, int32_t id, const string& name)
{
    dbTableInfo* table = new dbTableInfo{nullptr, 1, name, id, nullptr, {}, 0, nullptr};
    if (!LoadColumns(handle, table)) {
        FreeTable(table);
        return false;
    }
    table->next = handle->tables;
    handle->tables = table;
    return true;
}

bool RefreshTable(OldEngineHandle* handle, dbTableInfo* table)
{
    const bool loaded = LoadColumns(handle, table);
    for (dbTableInfo* t = handle->tables; t; t = t->next)
        if (t == table) return loaded;
    table->next = handle->tables;
    handle->tables = table;
    return loaded;
}

namespace {

// The live rows of "sys$tables" in key order; false when the catalog is
// missing or damaged.
bool ReadTableRows(qzdbDatabase* database, std::vector<TablesRow>& rows)
{
    database->setLastError(0);
    qzdbCursor* tables = getTableCursor(database, string(kTablesStreamName), nullptr, kTablesKey, 1);
    bool sound = tables != nullptr;
    for (const char* name : {kFieldsStreamName, kBlobStreamName}) {
        qzdbCursor* cursor = sound ? getTableCursor(database, string(name), nullptr, nullptr, 0) : nullptr;
        sound = cursor != nullptr;
        delete cursor;
    }
    while (sound && tableCursorNextRow(tables)) {
        const void* value;
        int type;
        long length;
        TablesRow row;
        tableCursorColumnValue(tables, 0, &value, &type, &length);
        sound = type == kColumnInteger;
        if (sound) memcpy(&row.id, value, 4);
        tableCursorColumnValue(tables, 1, &value, &type, &length);
        if (type == kColumnText) row.name = StringFromBytes(value, length, kEncodingUnknown);
        sound = sound && type == kColumnText;
        releaseTableCursorColumnValue(tables);
        if (sound) rows.push_back(row);
    }
    delete tables;
    return sound && database->lastError() == 0;
}

}  // namespace

OldEngineHandle* OldEngineFromDatabase(qzdbDatabase* database)
{
    if (!database) return nullptr;
    OldEngineHandle* handle = new OldEngineHandle{database, nullptr, {0, string()}, nullptr, nullptr, nullptr, string()};
    // A file of this engine has its three catalog tables; their rows are
    // read whole, or the file is refused.
    std::vector<TablesRow> rows;
    bool sound = ReadTableRows(database, rows);
    for (size_t i = 0; sound && i < rows.size(); ++i) sound = RememberTable(handle, rows[i].id, rows[i].name);
    if (!sound || database->lastError() != 0) {
        OldEngineDispose(handle);
        return nullptr;
    }
    return handle;
}

bool ReloadCatalogue(OldEngineHandle* handle)
{
    DropInsertCursor(handle);
    std::vector<TablesRow> rows;
    if (!ReadTableRows(handle->database, rows)) return false;
    bool sound = true;
    // Tables whose row is gone (their creation undone) leave the list, with
    // the cursors on them; the others read their columns again.
    for (dbTableInfo** link = &handle->tables; *link;) {
        dbTableInfo* table = *link;
        bool kept = false;
        for (const TablesRow& row : rows)
            if (row.id == table->id && ustrcmp(row.name.CString(), row.name.Length(), table->name.CString(),
                                                table->name.Length()) == 0)
                kept = true;
        if (kept) {
            sound = LoadColumns(handle, table) && sound;
            link = &table->next;
            continue;
        }
        *link = table->next;
        EndOldCursorsOf(handle, table);
        FreeTable(table);
    }
    for (const TablesRow& row : rows) {
        bool known = false;
        for (dbTableInfo* table = handle->tables; table && !known; table = table->next) known = table->id == row.id;
        if (!known) sound = RememberTable(handle, row.id, row.name) && sound;
    }
    return sound;
}

bool OldEngineUsable(OldEngineHandle* handle)
{
    if (!handle->database->brokenOff()) return true;
    SetOldError(handle, kOldErrorInternal,
                string("The database file could not be written: it must be opened again before it is used"));
    return false;
}

OldEngineHandle* OldEngineOpen(const char* path)
{
    return OldEngineFromDatabase(openDatabase(path));
}

OldEngineHandle* OldEngineCreate(const char* path)
{
    qzdbDatabase* database = createDatabase(path);
    if (!database) return nullptr;
    // The catalog is committed before anyone can change the file: a
    // rollback of the caller's first changes leaves a whole, empty database.
    for (const char* name : {kTablesStreamName, kFieldsStreamName, kBlobStreamName}) {
        if (!database->createTable(string(name))) {
            delete database;
            return nullptr;
        }
    }
    if (!database->commitTransaction()) {
        delete database;
        return nullptr;
    }
    return new OldEngineHandle{database, nullptr, {0, string()}, nullptr, nullptr, nullptr, string()};
}

void OldEngineDispose(OldEngineHandle* handle)
{
    if (!handle) return;
    OldDatabaseClose(handle);
    delete handle;
}

void OldDatabaseClose(void* h)
{
    OldEngineHandle* handle = Handle(h);
    if (!handle) return;
    // Cursors still open lose their rows first: they hold places in the
    // file and entries of the catalogue.
    DetachOldCursors(handle);
    DropInsertCursor(handle);
    while (dbTableInfo* table = handle->tables) {
        handle->tables = table->next;
        FreeTable(table);
    }
    delete handle->database;
    handle->database = nullptr;
}

int32_t OldDatabaseErrorCode(void* h)
{
    OldEngineHandle* handle = Handle(h);
    return handle ? (int32_t)handle->error.code : -1;
}

stringStorage* OldDatabaseErrorText(void* h)
{
    OldEngineHandle* handle = Handle(h);
    if (!handle || handle->error.code == 0) return nullptr;
    return handle->error.message.ExtractStringStorage();
}

void OldDatabaseCommit(void* h)
{
    OldEngineHandle* handle = Handle(h);
    if (!handle || !handle->database) return;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return;
    if (!handle->database->commitTransaction())
        SetOldError(handle, kOldErrorInternal, string("Commit failed: the database file could not be written"));
}

void OldDatabaseRollback(void* h)
{
    OldEngineHandle* handle = Handle(h);
    if (!handle || !handle->database) return;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return;
    ReleaseOldCursorValues(handle);
    DropInsertCursor(handle);
    // Without changes to the file the list of tables and columns, read
    // from it, is as it was.
    const bool changed = handle->database->isTransactionOpen();
    if (!handle->database->rollbackTransaction()) {
        SetOldError(handle, kOldErrorInternal, string("Rollback failed: the database file could not be written"));
        return;
    }
    // Tables made and columns added in the transaction are gone with it.
    if (changed && !ReloadCatalogue(handle))
        SetOldError(handle, kOldErrorInternal, string("Rollback failed: the database file could not be read"));
}

void OldDatabaseCreateTable(void* h, stringStorage* tableName, columnDefinition* columns, const uint8_t* keys,
                            int32_t keyCount)
{
    OldEngineHandle* handle = Handle(h);
    if (!handle || !handle->database) return;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return;
    const string name(tableName);
    if (FindTableId(handle, name) >= 0) {
        SetOldError(handle, kOldErrorTableExists, string("Unable to create ") + name + string(" because it already exists"));
        return;
    }
    // Everything is checked before anything is created.
    int32_t count = 0;
    for (columnDefinition* c = columns; c; c = c->next, ++count) {
        if (!AcceptedType(c->type)) {
            SetOldError(handle, kOldErrorUnsupportedType,
                        string("Unable to create ") + name + string(" because an unsupported column type was used"));
            return;
        }
        for (columnDefinition* d = columns; d != c; d = d->next) {
            if (ustrcmp(d->name.CString(), d->name.Length(), c->name.CString(), c->name.Length()) == 0) {
                SetOldError(handle, kOldErrorPrimaryKeyViolation,
                            string("Unable to create ") + name + string(" because the column ") + c->name +
                                string(" is defined twice"));
                return;
            }
        }
        if (TextKeyLength(c->name) + 5 > kMaxRecordKeyLength) {
            SetOldError(handle, kOldErrorDataTooLong, string("Insert failed: data too long"));
            return;
        }
    }
    if (count > kOldMaxColumns) {
        SetOldError(handle, kOldErrorInternal,
                    string("Unable to create ") + name + string(" because it has too many columns"));
        return;
    }
    if (TextKeyLength(name) > kMaxRecordKeyLength) {
        SetOldError(handle, kOldErrorDataTooLong, string("Insert failed: data too long"));
        return;
    }
    if (keyCount < 0) keyCount = 0;
    if (keyCount > kOldMaxColumns) keyCount = kOldMaxColumns;
    const int32_t id = (int32_t)handle->database->getUniqueKey();
    if (!handle->database->createTable(TableStreamName(id))) {
        SetOldError(handle, kOldErrorInternal, string("Unable to create ") + name + string(" due to an internal error"));
        return;
    }
    TablesRow tablesRow;
    tablesRow.id = id;
    tablesRow.name = name;
    bool ok = AddRowToTable(handle, string(kTablesStreamName), &tablesRow, kTablesTuples, 2, 1, kTablesKey, true);
    int32_t position = 0;
    for (columnDefinition* c = columns; ok && c; c = c->next, ++position) {
        FieldsRow row;
        row.tableId = id;
        row.position = position;
        row.name = c->name;
        row.nullAllowed = (int16_t)(c->nullable ? 1 : 0);
        row.type = (int16_t)c->type;
        row.keyPosition = 0;
        for (int32_t k = 0; k < keyCount; ++k)
            if (keys[k] == position) row.keyPosition = (int16_t)(k + 1);
        ok = AddRowToTable(handle, string(kFieldsStreamName), &row, kFieldsTuples, row.keyPosition ? 6 : 5, 2,
                           kFieldsKey, true);
    }
    if (!ok || !RememberTable(handle, id, name))
        SetOldError(handle, kOldErrorInternal, string("Unable to create ") + name + string(" due to an internal error"));
}

void OldDatabaseAddColumn(void* h, stringStorage* tableName, columnDefinition* column, int32_t)
{
    OldEngineHandle* handle = Handle(h);
    if (!handle || !handle->database || !column) return;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return;
    const string name(tableName);
    dbTableInfo* table = RetainTable(handle, FindTableId(handle, name));
    if (!table) {
        SetOldError(handle, kOldErrorUnknown, string("Unable to add column ") + column->name +
                                                  string(" because table '") + name + string("' doesn't exist"));
        return;
    }
    bool used[kOldMaxColumns] = {};
    for (dbColumnInfo* c = table->columns; c; c = c->next) used[c->position] = true;
    int32_t position = 0;
    while (position < kOldMaxColumns && used[position]) ++position;
    if (!AcceptedType(column->type)) {
        SetOldError(handle, kOldErrorUnsupportedType,
                    string("Unable to add ") + column->name + string(" because an unsupported  type was used"));
    } else if (position == kOldMaxColumns) {
        SetOldError(handle, kOldErrorUnknown, string("Unable to add column ") + column->name +
                                                  string(" because table '") + name + string("' has too many columns"));
    } else if (TextKeyLength(column->name) + 5 > kMaxRecordKeyLength) {
        SetOldError(handle, kOldErrorDataTooLong, string("Insert failed: data too long"));
    } else {
        FieldsRow row;
        row.tableId = table->id;
        row.position = position;
        row.name = column->name;
        row.nullAllowed = (int16_t)(column->nullable ? 1 : 0);
        row.type = (int16_t)column->type;
        if (AddRowToTable(handle, string(kFieldsStreamName), &row, kFieldsTuples, 5, 2, kFieldsKey, true) &&
            !RefreshTable(handle, table))
            SetOldError(handle, kOldErrorInternal, string("Unable to add column ") + column->name);
    }
    ReleaseTable(table);
}

// ---------------------------------------------------------------------------
// INSERT

const char kOldNumberOutOfRange[] = "Numeric value out of range";

bool ConvertOldValue(int32_t type, const string& text, OldValueSlot& slot, string* failure)
{
    long a, b, c;
    switch (type) {
    case kColumnSmallInt:
    case kColumnInteger: {
        const int64_t number = uatoll(text.CString());
        const int64_t limit = type == kColumnSmallInt ? INT16_MAX : INT32_MAX;
        if (number < -limit - 1 || number > limit) {
            *failure = string(kOldNumberOutOfRange);
            return false;
        }
        if (type == kColumnSmallInt)
            slot.smallInt = (int16_t)number;
        else
            slot.integer = (int32_t)number;
        return true;
    }
    case kColumnFloat:
        slot.single = (float)StringVal(text.GetStringStorage());
        return true;
    case kColumnDouble:
        slot.number = StringVal(text.GetStringStorage());
        return true;
    case kColumnDate:
        if (!ParseSQLDate(text, &a, &b, &c)) {
            *failure = string("Invalid date format");
            return false;
        }
        slot.fields[0] = (int16_t)a;
        slot.fields[1] = (int16_t)b;
        slot.fields[2] = (int16_t)c;
        return true;
    case kColumnTime:
        if (!ParseSQLTime(text, &a, &b, &c)) {
            *failure = string("Invalid time format");
            return false;
        }
        slot.fields[0] = (int16_t)a;
        slot.fields[1] = (int16_t)b;
        slot.fields[2] = (int16_t)c;
        return true;
    case kColumnBoolean:
        slot.boolean = text.Compare(string("true")) == 0 ? 1 : 0;
        return true;
    default:
        // Text and binary as the bytes; the long types are written later.
        slot.text = text;
        return true;
    }
}

namespace {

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
    known->violation = false;
    for (dbColumnInfo* column = table->columns; column; column = column->next) {
        bool matched = false;
        size_t i = 0;
        for (DatabaseRecordColumn* pair = first; pair; pair = pair->next, ++i) {
            if (pair->name.Compare(column->name) != 0) continue;
            known->columns[i].columnId = column->position;
            known->columns[i].type = column->type;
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
    qzdbCursor* cursor = getTableCursor(handle->database, stream, nullptr, table->primaryKey, table->keyCount);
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
    OldEngineHandle* handle = Handle(h);
    if (!handle || !handle->database) return;
    SetOldError(handle, 0, string());
    if (!OldEngineUsable(handle)) return;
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
    if (names->violation) {
        SetOldError(handle, kOldErrorUnknown, string("NotNull column violation"));
        ok = false;
    }
    long i = 0;
    for (DatabaseRecordColumn* pair = first; ok && pair; pair = pair->next, ++i) {
        if (tuples[i].columnId >= 0) continue;
        SetOldError(handle, kOldErrorUnknown, string("Unknown column ") + pair->name);
        ok = false;
    }
    // Every value is converted before any BLOB is written.
    i = 0;
    for (DatabaseRecordColumn* pair = first; ok && pair; pair = pair->next, ++i) {
        string failure;
        if (tuples[i].type == kColumnText || tuples[i].type == kColumnBinary) tuples[i].offset += offsetof(OldValueSlot, text);
        if (!ConvertOldValue(tuples[i].type, pair->value, slots[i], &failure)) {
            SetOldError(handle, kOldErrorUnknown, failure);
            ok = false;
        }
    }
    long written = 0;
    for (i = 0; ok && i < count; ++i) {
        if (!IsOldBlobType(tuples[i].type)) continue;
        const string& bytes = slots[i].text;
        if (!writeBLOB(handle->database, &slots[i].blob, bytes.CString(), bytes.Length())) {
            SetOldError(handle, kOldErrorWritingBlob, string("Error writing BLOB"));
            ok = false;
            break;
        }
        written = i + 1;
    }
    if (ok)
        ok = AddRowThrough(handle, InsertCursor(handle, table), slots, tuples, count, table->keyCount,
                           table->primaryKey, table->keyCount != 0);
    // A row that was not added leaves no BLOB behind.
    if (!ok)
        for (i = 0; i < written; ++i)
            if (IsOldBlobType(tuples[i].type)) deleteBLOB(handle->database, slots[i].blob);
    ReleaseTable(table);
}
