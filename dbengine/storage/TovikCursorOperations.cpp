#include "dbengine/storage/TovikCursorOperations.h"

#include <stdint.h>
#include <string.h>

#include <string>

#include "Universal/TextEncodings.h"
#include "Universal/ValueStrings.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikEngineOperations.h"
#include "dbengine/storage/TovikServices.h"
#include "dbengine/storage/TovikTempTable.h"
#include "dbengine/storage/TovikTrans.h"

namespace {

// The newest live cursor.
dbCursor* gNewestCursor;

dbCursor* AsCursor(void* cursor)
{
    return static_cast<dbCursor*>(cursor);
}

bool OnRow(const dbCursor* cursor)
{
    return cursor && cursor->result && cursor->position >= 0 && (unsigned long)cursor->position < cursor->rowIDs.count;
}

bool ValidColumn(const dbCursor* cursor, int32_t column)
{
    return column >= 0 && column < cursor->result->QtyColumns();
}

// The places the values are handed out from, one per kind.
struct ValuePlaces {
    int32_t integer;
    double number;
    uint8_t boolean;
    uint8_t date[6];
    uint8_t time[6];
    uint8_t timestamp[12];
    stringStorage* text;  // a runtime string, released when the next one comes
    string binary;
};

ValuePlaces& Places()
{
    static ValuePlaces places;
    return places;
}

void PutBigEndian16(uint8_t* out, long value)
{
    out[0] = (uint8_t)((value >> 8) & 0xFF);
    out[1] = (uint8_t)(value & 0xFF);
}

// The decimal fields of a date ("y-m-d") or time ("h:m:s") text, each the
// digits before the next separator, so a year of any width reads whole. A
// missing field is 0.
void ReadFields(const char* text, const char* end, char separator, long* fields, int count)
{
    for (int i = 0; i < count; ++i) {
        long value = 0;
        const char* p = text;
        while (p < end && *p >= '0' && *p <= '9') {
            if (value < 100000) value = value * 10 + (*p - '0');
            ++p;
        }
        fields[i] = text < end ? value : 0;
        while (p < end && *p != separator) ++p;
        text = p < end ? p + 1 : end;
    }
}

// Writes `count` fields read from the text into `out`, big-endian; false
// when one of them is past what a signed 16-bit field holds (a year past
// 32767), which the fields would carry as another number.
bool PutFields(uint8_t* out, const char* text, const char* end, char separator, int count)
{
    long fields[3] = {0, 0, 0};
    ReadFields(text, end, separator, fields, count);
    bool fit = true;
    for (int i = 0; i < count; ++i) {
        fit = fit && fields[i] <= INT16_MAX;
        PutBigEndian16(out + 2 * i, fields[i]);
    }
    return fit;
}

// A timestamp text is a date, a blank and a time.
bool PutTimestamp(uint8_t* out, const char* text, const char* end)
{
    const char* blank = static_cast<const char*>(memchr(text, ' ', (size_t)(end - text)));
    const bool date = PutFields(out, text, blank ? blank : end, '-', 3);
    return PutFields(out + 6, blank ? blank + 1 : end, end, ':', 3) && date;
}

stringStorage* RuntimeText(const string& text)
{
    stringStorage* built = ZEFABuildString(text.CString(), (int32_t)text.Length());
    ZEFASetStringEncoding(built, text.GetEncoding());
    return built;
}

// True when some result column shows a stored column: a result of
// computed outputs only has no rows to change.
bool ShowsStoredColumns(const dbCursor* cursor)
{
    for (unsigned long i = 0; i < cursor->columnTables.count; ++i) {
        if (cursor->columnTables.items[i] >= 0) return true;
    }
    return false;
}

// The source row of FROM table `table`; kInvalidRowID when the row has none
// there (an outer join that found nothing), which no statement may name.
unsigned long SourceRowID(const dbCursor* cursor, const TovikRecSet* rows, long table)
{
    if (table < 0 || (unsigned long)table >= cursor->tableNames.count || !rows->rowIDs) return kInvalidRowID;
    return rows->rowIDs[table];
}

// The FROM table a result column comes from, or -1 for a computed one.
long ColumnTable(const dbCursor* cursor, int32_t column)
{
    if (column < 0 || (unsigned long)column >= cursor->columnTables.count ||
        (unsigned long)column >= cursor->columnNames.count)
        return -1;
    const long table = cursor->columnTables.items[column];
    return table >= 0 && (unsigned long)table < cursor->tableNames.count ? table : -1;
}

void Run(const dbCursor* cursor, const string& sql)
{
    if (gTovikCursorStatementSeam) gTovikCursorStatementSeam(sql);
    TovikSQLExecute(sql, *cursor->handle->database, &cursor->handle->status);
}

string KeyCondition(unsigned long rowID)
{
    return string(" WHERE _rowid=") + ultoa((long)rowID);
}

// A change a cursor hands back to the stored tables: its verb, and what of
// the result it needs to find there.
struct Change {
    const char* verb;    // "update", "delete"
    const char* target;  // "row or column", "row"
};
const Change kUpdate = {"update", "row or column"};
const Change kDelete = {"delete", "row"};

// Refuses the change with 24000 and "Error: Cannot locate the TARGET to
// VERB.": a row or column of the result that is no stored one, which the
// change would otherwise pass over as if done.
void RefuseUnlocated(const dbCursor* cursor, const Change& change)
{
    cursor->handle->status = TovikStatus(kTEInvalidCursorState, string("Error: Cannot locate the ") +
                                                                   string(change.target) + string(" to ") +
                                                                   string(change.verb) + string("."));
}

// The cursor's current source row IDs, when it may change stored rows; nil
// when it cannot. A cursor of an open database that is not on a row (past
// its last one) says so in the status: the change has no row to go to; so
// does one whose row is no one row of the tables (a group's, or one of
// computed values only).
const TovikRecSet* SourceRowsToChange(const dbCursor* cursor, const Change& change)
{
    if (!cursor || !cursor->result || !cursor->handle || !cursor->handle->database) return nullptr;
    if (!OnRow(cursor)) {
        cursor->handle->status = TovikStatus(kTEInvalidCursorState, string("Error: There is no current row to ") +
                                                                       string(change.verb) + string("."));
        return nullptr;
    }
    const TovikRecSet* rows =
        ShowsStoredColumns(cursor) ? cursor->result->GetSourceRecSet(cursor->rowIDs.items[cursor->position]) : nullptr;
    if (!rows) RefuseUnlocated(cursor, change);
    return rows;
}

// True when the source row of FROM table `table` is still in its table (a
// statement may have deleted it since the query ran); otherwise the status
// says so. A table the database no longer has, or one whose files cannot
// tell, is left to the statement to report.
bool SourceRowRemains(const dbCursor* cursor, long table, unsigned long rowID, const Change& change)
{
    const TovikTrans* stored =
        dynamic_cast<const TovikTrans*>(FindTable(*cursor->handle->database, cursor->tableNames.items[table]));
    if (!stored || stored->HoldsRow(rowID) || stored->FilesProblem().State() != kTEStateSuccess) return true;
    cursor->handle->status = TovikStatus(kTEInvalidCursorState, string("Error: The row to ") + string(change.verb) +
                                                                     string(" is no longer in table ") +
                                                                     cursor->tableNames.items[table] + string("."));
    return false;
}

}  // namespace

void (*gTovikCursorStatementSeam)(const string& sql);

dbCursor::dbCursor() : result(nullptr), position(-1), handle(nullptr), newer(nullptr), older(gNewestCursor)
{
    if (older) older->newer = this;
    gNewestCursor = this;
}

dbCursor::~dbCursor()
{
    delete result;
    if (older) older->newer = newer;
    if (newer)
        newer->older = older;
    else
        gNewestCursor = older;
}

void DetachTovikCursors(const dbDatabase* handle)
{
    for (dbCursor* cursor = gNewestCursor; cursor; cursor = cursor->older) {
        if (cursor->handle == handle) cursor->handle = nullptr;
    }
}

void TovikCursorClose(void* cursor)
{
    delete AsCursor(cursor);
}

int32_t TovikCursorColumnCount(void* c)
{
    const dbCursor* cursor = AsCursor(c);
    return cursor && cursor->result ? (int32_t)cursor->result->QtyColumns() : 0;
}

stringStorage* TovikCursorColumnName(void* c, int32_t column)
{
    const dbCursor* cursor = AsCursor(c);
    if (!cursor || !cursor->result || !ValidColumn(cursor, column)) return nullptr;
    return RuntimeText(cursor->result->Column(column)->name);
}

int32_t TovikCursorRowCount(void* c)
{
    const dbCursor* cursor = AsCursor(c);
    return cursor && cursor->result ? (int32_t)cursor->rowIDs.count : 0;
}

int32_t TovikCursorColumnType(void* c, int32_t column)
{
    const dbCursor* cursor = AsCursor(c);
    if (!OnRow(cursor) || !ValidColumn(cursor, column)) return 0;
    return cursor->result->Column(column)->defaultValue.GetType();
}

void TovikCursorColumnValue(void* c, int32_t column, const void** data, uint8_t* type, int32_t* length)
{
    if (data) *data = nullptr;
    if (type) *type = 0;
    if (length) *length = 0;
    const dbCursor* cursor = AsCursor(c);
    if (!OnRow(cursor)) return;
    TovikValue value;
    if (!cursor->result->GetValue(cursor->rowIDs.items[cursor->position], column, value)) return;

    ValuePlaces& places = Places();
    const void* out = nullptr;
    uint8_t outType = value.GetType();
    int32_t outLength = 0;
    const string text = value.Text();
    const char* begin = text.CString();
    const char* end = begin + text.Length();
    // A String is handed out as a runtime string, and so is a date or time
    // whose fields the runtime's form cannot carry: its text, whole, which
    // the runtime gives where a text is asked for, and no Date.
    bool asText = false;
    switch (value.IsNull() ? kTypeNone : value.GetType()) {
    case kTypeInteger:
        places.integer = (int32_t)value.GetInteger();
        out = &places.integer;
        outLength = 4;
        break;
    case kTypeString:
        asText = true;
        break;
    case kTypeDouble:
        places.number = value.GetDouble();
        out = &places.number;
        outLength = 8;
        break;
    case kTypeDate:
        asText = !PutFields(places.date, begin, end, '-', 3);
        out = places.date;
        outLength = 6;
        break;
    case kTypeTime:
        asText = !PutFields(places.time, begin, end, ':', 3);
        out = places.time;
        outLength = 6;
        break;
    case kTypeTimestamp:
        asText = !PutTimestamp(places.timestamp, begin, end);
        out = places.timestamp;
        outLength = 12;
        break;
    case kTypeBoolean:
        places.boolean = (uint8_t)(value.GetInteger() & 0xFF);
        out = &places.boolean;
        outLength = 1;
        break;
    case kTypeBinary:
        places.binary = text;
        out = places.binary.CString();
        outLength = (int32_t)places.binary.Length();
        break;
    default:
        break;
    }
    if (asText) {
        ZEFAUnlockString(places.text);
        places.text = RuntimeText(text);
        out = &places.text;
        outType = kColumnStringObject;
        outLength = 4;
    }
    if (data) *data = out;
    if (type) *type = outType;
    if (length) *length = outLength;
}

uint8_t TovikCursorNext(void* c)
{
    dbCursor* cursor = AsCursor(c);
    if (!cursor || !cursor->result || cursor->position >= (int32_t)cursor->rowIDs.count) return 0;
    ++cursor->position;
    return (unsigned long)cursor->position < cursor->rowIDs.count;
}

uint8_t TovikCursorPrevious(void* c)
{
    dbCursor* cursor = AsCursor(c);
    if (cursor && cursor->position > 0) --cursor->position;
    return 0;
}

uint8_t TovikCursorFirst(void* c)
{
    dbCursor* cursor = AsCursor(c);
    if (cursor && cursor->rowIDs.count > 0) cursor->position = 0;
    return 0;
}

uint8_t TovikCursorLast(void* c)
{
    dbCursor* cursor = AsCursor(c);
    if (cursor && cursor->rowIDs.count > 0) cursor->position = (int32_t)cursor->rowIDs.count - 1;
    return 0;
}

void TovikCursorUpdate(void* c, editedField* edits)
{
    const dbCursor* cursor = AsCursor(c);
    // A failure stays in the status: the statements after it leave it alone
    // when they succeed.
    if (cursor && cursor->handle) cursor->handle->status = TovikStatus();
    const TovikRecSet* rows = SourceRowsToChange(cursor, kUpdate);
    if (!rows) return;
    SimpleVector<const editedField*> pending;
    for (const editedField* edit = edits; edit; edit = edit->next) {
        // A computed column (an expression, an aggregate) is stored nowhere:
        // the Update is refused whole rather than write the other edits and
        // pass this one over.
        if (ColumnTable(cursor, edit->column) < 0) {
            RefuseUnlocated(cursor, kUpdate);
            return;
        }
        pending.push_back(edit);
    }
    TovikDatabase& database = *cursor->handle->database;
    database.UpdateClock();
    const unsigned char escape = database.EscapeCharacter();

    // Every statement is made, and every row it changes found still there,
    // before the first runs: an edit of a row that has gone changes nothing.
    SimpleVector<string> statements;
    for (unsigned long first = 0; first < pending.count; ++first) {
        if (!pending.items[first]) continue;
        const long table = ColumnTable(cursor, pending.items[first]->column);
        string sql = string("UPDATE ") + cursor->tableNames.items[table] + string(" SET ");
        for (unsigned long i = first; i < pending.count; ++i) {
            const editedField* edit = pending.items[i];
            if (!edit || ColumnTable(cursor, edit->column) != table) continue;
            if (i != first) sql += string(", ");
            sql += cursor->columnNames.items[edit->column] + string("=") + SQLValueText(*edit, escape);
            pending.items[i] = nullptr;
        }
        const unsigned long rowID = SourceRowID(cursor, rows, table);
        if (rowID == kInvalidRowID) continue;
        if (!SourceRowRemains(cursor, table, rowID, kUpdate)) return;
        statements.push_back(sql + KeyCondition(rowID));
    }
    for (unsigned long i = 0; i < statements.count; ++i) Run(cursor, statements.items[i]);
}

void TovikCursorDelete(void* c)
{
    const dbCursor* cursor = AsCursor(c);
    if (cursor && cursor->handle) cursor->handle->status = TovikStatus();
    const TovikRecSet* rows = SourceRowsToChange(cursor, kDelete);
    if (!rows) return;
    SimpleVector<long> tables;
    for (unsigned long table = 0; table < cursor->tableNames.count; ++table) {
        const unsigned long rowID = SourceRowID(cursor, rows, (long)table);
        if (rowID == kInvalidRowID) continue;
        if (!SourceRowRemains(cursor, (long)table, rowID, kDelete)) return;
        tables.push_back((long)table);
    }
    for (unsigned long i = 0; i < tables.count; ++i)
        Run(cursor, string("DELETE FROM ") + cursor->tableNames.items[tables.items[i]] +
                        KeyCondition(SourceRowID(cursor, rows, tables.items[i])));
}

string DoubleCharInText(const string& text, unsigned char c, unsigned char e)
{
    const char* bytes = text.CString();
    const long length = text.Length();
    if (!memchr(bytes, c, (size_t)length)) return text;
    std::string doubled;
    for (long i = 0; i < length; ++i) {
        if ((unsigned char)bytes[i] == c) doubled += (char)e;
        doubled += bytes[i];
    }
    return StringFromBytes(doubled.data(), (long)doubled.size(), text.GetEncoding());
}

string SQLStringLiteral(const string& text, unsigned char escape)
{
    string body = text;
    // The escape character first, so the quotes' doubling is not escaped.
    if (escape && escape != '\'') body = DoubleCharInText(body, escape, escape);
    body = DoubleCharInText(body, '\'', '\'');
    return string("'") + body + string("'");
}

string SQLValueText(const editedField& edit, unsigned char escape)
{
    const string value(edit.value);
    if (value.Length() == 1 && value.CString()[0] == 0) return string("''");
    return SQLStringLiteral(value, escape);
}
