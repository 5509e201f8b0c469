// The older built-in engine's handle: opening, making and closing it, its
// catalogue of tables, CREATE TABLE, ADD COLUMN and the error.
#include <errno.h>
#include <string.h>

#include <vector>

#include "Common/database/OldEngine.h"
#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Universal/ValueStrings.h"

namespace {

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
    memset(table->columnTypes, 0, sizeof table->columnTypes);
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
    for (const dbColumnInfo* column = table->columns; column; column = column->next)
        table->columnTypes[column->position] = (uint8_t)column->type;
    return read && context.sound;
}

void FreeTable(dbTableInfo* table)
{
    FreeColumns(table);
    delete table;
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

qzdbCursor* OpenStreamRows(qzdbDatabase* database, const string& stream, const uint8_t* keyColumns, long keyCount)
{
    const unsigned long faults = database->readFaults();
    qzdbCursor* cursor = getTableCursor(database, stream, nullptr, keyColumns, keyCount);
    if (!cursor && database->readFaults() == faults) database->noteDamage();
    return cursor;
}

qzdbCursor* OpenTableRows(qzdbDatabase* database, const dbTableInfo* table)
{
    qzdbCursor* cursor = OpenStreamRows(database, TableStreamName(table->id), table->primaryKey, table->keyCount);
    // The rows are checked as the engine reads them (MatchesFilter): a scan
    // does not walk every entry of the rows its filter refuses.
    if (cursor) cursor->leaveRowsToCaller();
    return cursor;
}

bool ReportReadFaults(OldEngineHandle* handle, unsigned long faultsBefore)
{
    qzdbDatabase* database = handle ? handle->database : nullptr;
    if (!database || database->readFaults() == faultsBefore) return false;
    if (database->lastError() == EBADMSG)
        SetOldError(handle, kOldErrorDamaged, string("The database file is damaged"));
    else
        SetOldError(handle, kOldErrorInternal, string("The database file could not be read"));
    return true;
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

OldEngineHandle* OldEngineOpen(const char* path, int* error)
{
    return OldEngineFromDatabase(openDatabase(path, error));
}

OldEngineHandle* OldEngineCreate(const char* path, int* error)
{
    return OldEngineFromNewDatabase(createDatabase(path, error));
}

OldEngineHandle* OldEngineFromNewDatabase(qzdbDatabase* database)
{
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
    OldEngineHandle* handle = OldEngineOf(h);
    if (!handle) return;
    // Cursors still open lose their rows first: they hold places in the
    // file and entries of the catalogue.
    DetachOldCursors(handle);
    DropInsertCursor(handle);
    while (dbTableInfo* table = handle->tables) {
        handle->tables = table->next;
        FreeTable(table);
    }
    qzdbDatabase* database = handle->database;
    if (!database) return;
    SetOldError(handle, 0, string());
    // Closing commits what is pending. A commit that fails there leaves the
    // file as the last commit that succeeded left it (the next opening rolls
    // the rest back from the journal), and the caller hears of it.
    if (OldEngineUsable(handle) && !database->Close())
        SetOldError(handle, kOldErrorInternal, string("Close failed: the database file could not be written"));
    delete database;
    handle->database = nullptr;
}

int32_t OldDatabaseErrorCode(void* h)
{
    OldEngineHandle* handle = OldEngineOf(h);
    return handle ? (int32_t)handle->error.code : -1;
}

stringStorage* OldDatabaseErrorText(void* h)
{
    OldEngineHandle* handle = OldEngineOf(h);
    if (!handle || handle->error.code == 0) return nullptr;
    return handle->error.message.ExtractStringStorage();
}

void OldDatabaseCreateTable(void* h, stringStorage* tableName, columnDefinition* columns, const uint8_t* keys,
                            int32_t keyCount)
{
    OldEngineHandle* handle = OldEngineOf(h);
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
        // Names compare as every statement finds a column, without regard
        // to case: a and A would be one column to them.
        for (columnDefinition* d = columns; d != c; d = d->next) {
            if (d->name.Compare(c->name) == 0) {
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
    const unsigned long faults = handle->database->readFaults();
    const int32_t id = (int32_t)handle->database->getUniqueKey();
    if (!handle->database->createTable(TableStreamName(id))) {
        if (!ReportReadFaults(handle, faults))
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
    if ((!ok || !RememberTable(handle, id, name)) && !ReportReadFaults(handle, faults))
        SetOldError(handle, kOldErrorInternal, string("Unable to create ") + name + string(" due to an internal error"));
}

namespace {

// Whether the table has a live row; a table whose rows cannot be read
// counts as having one (the damage is then noted for the caller).
bool HasRows(qzdbDatabase* database, const dbTableInfo* table)
{
    qzdbCursor* rows = OpenTableRows(database, table);
    const bool any = !rows || tableCursorNextRow(rows);
    delete rows;
    return any;
}

}  // namespace

void OldDatabaseAddColumn(void* h, stringStorage* tableName, columnDefinition* column, int32_t)
{
    OldEngineHandle* handle = OldEngineOf(h);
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
    bool named = false;
    for (dbColumnInfo* c = table->columns; c; c = c->next) {
        used[c->position] = true;
        // As the catalogue's key refuses the same name, so is one that
        // differs only in case refused: statements could not tell them apart.
        named = named || c->name.Compare(column->name) == 0;
    }
    int32_t position = 0;
    while (position < kOldMaxColumns && used[position]) ++position;
    const unsigned long faults = handle->database->readFaults();
    if (!AcceptedType(column->type)) {
        SetOldError(handle, kOldErrorUnsupportedType,
                    string("Unable to add ") + column->name + string(" because an unsupported  type was used"));
    } else if (named) {
        SetOldError(handle, kOldErrorPrimaryKeyViolation, string("Insert failed: primary key violation"));
    } else if (position == kOldMaxColumns) {
        SetOldError(handle, kOldErrorUnknown, string("Unable to add column ") + column->name +
                                                  string(" because table '") + name + string("' has too many columns"));
    } else if (TextKeyLength(column->name) + 5 > kMaxRecordKeyLength) {
        SetOldError(handle, kOldErrorDataTooLong, string("Insert failed: data too long"));
    } else if (!column->nullable && HasRows(handle->database, table)) {
        // The rows there would hold NULL in a column that refuses it, and
        // every later UPDATE of them would keep it.
        if (!ReportReadFaults(handle, faults))
            SetOldError(handle, kOldErrorUnknown, string("Unable to add the NOT NULL column ") + column->name +
                                                      string(" because table '") + name + string("' has rows"));
    } else {
        FieldsRow row;
        row.tableId = table->id;
        row.position = position;
        row.name = column->name;
        row.nullAllowed = (int16_t)(column->nullable ? 1 : 0);
        row.type = (int16_t)column->type;
        const bool added = AddRowToTable(handle, string(kFieldsStreamName), &row, kFieldsTuples, 5, 2, kFieldsKey, true);
        if (added && !RefreshTable(handle, table))
            SetOldError(handle, kOldErrorInternal, string("Unable to add column ") + column->name);
        if (!added || handle->error.code != 0) ReportReadFaults(handle, faults);
    }
    ReleaseTable(table);
}
