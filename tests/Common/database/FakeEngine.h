// A database engine for the tests: operation tables whose every slot
// records its call in one log ("db close", "select <text>", "cursor next",
// ...), over handles that hold rows of values in their engine form. A test
// empties the slots it wants missing in its own copies of the tables.
#pragma once

#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace fake {

// A static inside an inline function is one object for the whole program, so every test file
// including this header writes to the same log.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// The log since the last call, emptied.
inline std::vector<std::string> TakeLog()
{
    std::vector<std::string> taken;
    taken.swap(Log());
    return taken;
}

// Null gives an empty text. The stored length decides, so zero bytes inside a text are kept.
inline std::string Text(stringStorage* s)
{
    return s ? std::string(stringStorage::CString(s), s->length) : std::string();
}

// A value in the form valueOp hands it out.
struct Value {
    uint8_t type;
    std::string bytes;
};

// Copies the value's memory as it lies, so numbers are in the machine's own byte order, unlike the
// date fields below.
inline Value Bytes(uint8_t type, const void* data, size_t length)
{
    return Value{type, std::string(static_cast<const char*>(data), length)};
}
inline Value SmallInt(int16_t v)
{
    return Bytes(2, &v, 2);
}
inline Value Integer(int32_t v)
{
    return Bytes(3, &v, 4);
}
inline Value Text(const std::string& text, uint8_t type = 5)
{
    return Value{type, text};
}
inline Value Float(float v)
{
    return Bytes(6, &v, 4);
}
inline Value Double(double v)
{
    return Bytes(7, &v, 8);
}
inline Value Boolean(bool v)
{
    return Value{12, std::string(1, v ? 1 : 0)};
}
// Appends the high byte first: 2020 is 0x07E4 and becomes 07 E4.
inline void PutBE16(std::string& out, int v)
{
    out += (char)((v >> 8) & 0xFF);
    out += (char)(v & 0xFF);
}
// Three 16-bit fields, six bytes: 2020-1-2 becomes 07 E4 00 01 00 02. Time has the same layout,
// and Timestamp puts date and time together in twelve bytes.
inline Value Date(int y, int m, int d)
{
    Value v{8, ""};
    for (int f : {y, m, d}) PutBE16(v.bytes, f);
    return v;
}
inline Value Time(int h, int m, int s)
{
    Value v{9, ""};
    for (int f : {h, m, s}) PutBE16(v.bytes, f);
    return v;
}
inline Value Timestamp(int y, int mo, int d, int h, int mi, int s)
{
    Value v{10, ""};
    for (int f : {y, mo, d, h, mi, s}) PutBE16(v.bytes, f);
    return v;
}
// The bytes are the string pointer itself, read from the place given. No reference is taken, so
// the test must keep the string alive while the value is in use.
inline Value StringObject(stringStorage* const* place)
{
    return Bytes(18, place, sizeof *place);
}
inline Value Null()
{
    return Value{0, ""};
}

struct Engine;

// The position is -1 before the first row and the number of rows after the last. The types are
// needed only by columnTypeOp, which throws when a column has none. Each entry of keyNames needs
// its partner in keyConditions, which is read without a range check.
struct Cursor {
    Engine* engine;
    std::vector<std::string> columns;
    std::vector<int32_t> types;
    std::vector<std::vector<Value>> rows;
    long position = -1;
    // rowKeyOp's answers per column; an empty name answers false.
    std::vector<std::string> keyNames, keyConditions;
};

// Closing only sets the flag; the handle lives until its Engine goes, so a test can still look at
// it after databaseClose.
struct Database {
    explicit Database(Engine* e) : engine(e) {}
    Engine* engine;
    int32_t errorCode = 0;
    std::string errorText;
    bool closed = false;
};

// Owns every handle it gave out, while Databases and RecordSets point to its tables and handles.
// It therefore has to outlive them and stay at one address.
struct Engine {
    ZIRUzaEngineDefinition table;
    ZIRUzaCursorDefinition cursorTable;
    // What the next sqlSelectOp (and the schema operations) answer.
    Cursor result;
    // When false, selects and both schema operations answer null, though their calls are still
    // logged.
    bool selectAnswers = true;
    // What sqlExecuteOp sets as the engine's error when a text begins with
    // "bad": code and text.
    int32_t failingCode = 42;

    Engine();
    // A new connected Database over a new handle of this engine.
    RuntimeObject* NewDatabase()
    {
        // Stored before it is wrapped, so the engine frees it whatever becomes of the wrapper.
        // Handles keep the order of creation: the first is handles[0].
        Database* handle = new Database(this);
        handles.push_back(handle);
        return ZIRUzaDatabaseFromDBDatabase(handle, &table);
    }
    ~Engine()
    {
        for (Database* d : handles) delete d;
        for (Cursor* c : cursors) delete c;
    }
    std::vector<Database*> handles;
    std::vector<Cursor*> cursors;
};

inline Database* DB(void* handle)
{
    return static_cast<Database*>(handle);
}
inline Cursor* CU(void* handle)
{
    return static_cast<Cursor*>(handle);
}

inline RuntimeObject* Answer(Engine* engine)
{
    if (!engine->selectAnswers) return nullptr;
    // A copy, so changing the result afterwards affects later selects and not cursors already
    // open. Each cursor also moves on its own.
    Cursor* cursor = new Cursor(engine->result);
    // The template's own engine pointer is never filled in here, so each copy gets it now.
    cursor->engine = engine;
    engine->cursors.push_back(cursor);
    return ZIRUzaCursorFromDBCursor(cursor, &engine->cursorTable);
}

// The tables start zeroed and the slots are then filled with lambdas that capture nothing, as
// plain function pointers require. Whatever a slot needs, it reaches through the handle it is
// given.
inline Engine::Engine() : table(), cursorTable()
{
    table.tableVersion = 4;
    table.closeOp = [](void* db) {
        DB(db)->closed = true;
        Log().push_back("db close");
    };
    table.tableListOp = [](void* db) {
        Log().push_back("tables");
        return Answer(DB(db)->engine);
    };
    table.columnListOp = [](void* db, stringStorage* name) {
        Log().push_back("columns " + Text(name));
        return Answer(DB(db)->engine);
    };
    table.sqlSelectOp = [](void* db, stringStorage* sql) {
        Log().push_back("select " + Text(sql));
        return Answer(DB(db)->engine);
    };
    // Every statement sets the error anew: one beginning with "bad" fails with failingCode, any
    // other clears the error before it. The comparison minds case, and a text shorter than three
    // characters does not match.
    table.sqlExecuteOp = [](void* db, stringStorage* sql) {
        Log().push_back("execute " + Text(sql));
        Database* d = DB(db);
        const bool bad = Text(sql).compare(0, 3, "bad") == 0;
        d->errorCode = bad ? d->engine->failingCode : 0;
        d->errorText = bad ? "engine says no" : "";
    };
    // Logs the list in its own order, as "insert row t: a=1/5" for column a with value 1 and type
    // 5.
    table.insertRowOp = [](void*, stringStorage* name, DatabaseRecordColumn* first) {
        std::string row = "insert row " + Text(name) + ":";
        for (DatabaseRecordColumn* c = first; c; c = c->next)
            row += " " + std::string(c->name.CString()) + "=" + c->value.CString() + "/" + std::to_string(c->type);
        Log().push_back(row);
    };
    // Names and conditions come with lengths and are copied by them. An edit logs as
    // "name@condition=value"; a null value logs as NULL, the same as the text "NULL" would.
    table.updateRowsOp = [](void*, keyedEdit* first) {
        std::string line = "update rows:";
        for (keyedEdit* e = first; e; e = e->next)
            line += " " + std::string(e->name, e->nameLength) + "@" + std::string(e->condition, e->conditionLength) +
                    "=" + (e->value ? Text(e->value) : "NULL");
        Log().push_back(line);
    };
    table.errorCodeOp = [](void* db) { return DB(db)->errorCode; };
    // An empty text is answered with null. Otherwise the storage is extracted, since the string
    // around it is a temporary that ends with the statement.
    table.errorTextOp = [](void* db) -> stringStorage* {
        if (DB(db)->errorText.empty()) return nullptr;
        return string(DB(db)->errorText.c_str()).ExtractStringStorage();
    };
    table.commitOp = [](void*) { Log().push_back("commit"); };
    table.rollbackOp = [](void*) { Log().push_back("rollback"); };
    table.propertyOp = [](void*, stringStorage* name) {
        Log().push_back("property " + Text(name));
        return (string("value of ") + string(name)).ExtractStringStorage();
    };

    cursorTable.tableVersion = 4;
    cursorTable.closeOp = [](void* c) { Log().push_back("cursor close"); (void)c; };
    // This slot, like those for names, row count, types and errors, logs nothing, so tests can
    // compare the whole log without counting such queries.
    cursorTable.columnCountOp = [](void* c) { return (int32_t)CU(c)->columns.size(); };
    cursorTable.columnNameOp = [](void* c, int32_t column) {
        return string(CU(c)->columns.at(column).c_str()).ExtractStringStorage();
    };
    cursorTable.rowCountOp = [](void* c) { return (int32_t)CU(c)->rows.size(); };
    // Lends pointers into the cursor's own row, so there is nothing to free and releaseValueOp
    // only logs. Before the first row or after the last, at() throws; the call is in the log by
    // then.
    cursorTable.valueOp = [](void* c, int32_t column, const void** data, uint8_t* type, int32_t* length) {
        Cursor* cursor = CU(c);
        Log().push_back("value " + std::to_string(column));
        const Value& v = cursor->rows.at(cursor->position).at(column);
        *data = v.bytes.data();
        *type = v.type;
        *length = (int32_t)v.bytes.size();
    };
    cursorTable.releaseValueOp = [](void*) { Log().push_back("release"); };
    cursorTable.nextOp = [](void* c) -> uint8_t {
        Cursor* cursor = CU(c);
        Log().push_back("next");
        // With two rows the position goes 0, 1, 2 and then stays at 2, answering true, true,
        // false, false. The size is cast to long because -1 compared with an unsigned size would
        // count as a huge number.
        if (cursor->position < (long)cursor->rows.size()) ++cursor->position;
        return cursor->position < (long)cursor->rows.size();
    };
    // Logs the row but leaves it in place, so later row numbers do not shift.
    cursorTable.deleteOp = [](void* c) {
        Cursor* cursor = CU(c);
        Log().push_back(cursor->position < (long)cursor->rows.size() ? "delete row " + std::to_string(cursor->position)
                                                                      : std::string("delete, no row"));
    };
    cursorTable.rowKeyOp = [](void* c, int32_t column, const char** name, int32_t* nameLength, const char** condition,
                              int32_t* conditionLength) -> uint8_t {
        Cursor* cursor = CU(c);
        Log().push_back("key " + std::to_string(column));
        // A column beyond the list or with an empty name has no key: the answer is false and the
        // outputs stay untouched. Otherwise they point into the cursor's strings, valid while
        // those are unchanged.
        if (column >= (int32_t)cursor->keyNames.size() || cursor->keyNames[column].empty()) return 0;
        *name = cursor->keyNames[column].data();
        *nameLength = (int32_t)cursor->keyNames[column].size();
        *condition = cursor->keyConditions[column].data();
        *conditionLength = (int32_t)cursor->keyConditions[column].size();
        return 1;
    };
    // Logs each edited field as "column=value", so setting column 1 to x and column 2 to null
    // gives "update: 1=x 2=NULL". The rows keep their old values.
    cursorTable.updateOp = [](void*, editedField* first) {
        std::string line = "update:";
        for (editedField* e = first; e; e = e->next)
            line += " " + std::to_string(e->column) + "=" + (e->value ? Text(e->value) : "NULL");
        Log().push_back(line);
    };
    cursorTable.editOp = [](void*) { Log().push_back("edit"); };
    // This and the next two moves log and answer true without changing the position; a value read
    // afterwards still comes from the row nextOp reached.
    cursorTable.previousOp = [](void*) -> uint8_t {
        Log().push_back("previous");
        return 1;
    };
    cursorTable.firstOp = [](void*) -> uint8_t {
        Log().push_back("first");
        return 1;
    };
    cursorTable.lastOp = [](void*) -> uint8_t {
        Log().push_back("last");
        return 1;
    };
    cursorTable.columnTypeOp = [](void* c, int32_t column) { return CU(c)->types.at(column); };
}

}  // namespace fake

// One reference held by the test and released when the holder goes.
struct Held {
    RuntimeObject* object;
    // Takes over the reference it is given without adding one. Copying is forbidden because two
    // holders would release the same reference twice.
    explicit Held(RuntimeObject* o = nullptr) : object(o) {}
    ~Held()
    {
        if (object) RuntimeUnlockObject(object);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // These three casts check nothing; the test has to know, or assert first, which class the
    // object has.
    DatabaseObject* db() const { return reinterpret_cast<DatabaseObject*>(object); }
    DatabaseCursorObject* rs() const { return reinterpret_cast<DatabaseCursorObject*>(object); }
    DatabaseFieldObject* field() const { return reinterpret_cast<DatabaseFieldObject*>(object); }
};

inline std::string Take(stringStorage* s)
{
    // Copied before the reference is given up, since the storage may go with it.
    const std::string text = fake::Text(s);
    stringStorage::RemoveReference(s);
    return text;
}

inline stringStorage* S(const char* text)
{
    // Keeps every string made here until the program ends, so a test can pass the bare storage
    // pointer without holding the string itself.
    static std::vector<string> kept;
    kept.push_back(string(text));
    return kept.back().GetStringStorage();
}
