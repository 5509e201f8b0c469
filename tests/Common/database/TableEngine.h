// An engine without SQL of its own for the tests of the runtime's SQL layer:
// tables of values in memory, offered through tableCursorOp (which logs the
// constraint tree it is handed and filters by it as the older engine does),
// a column listing, and the table operations, each logged.
#pragma once

#include "FakeEngine.h"

#include "Common/database/ConditionValues.h"
#include "Common/database/SQLParseRecords.h"

#include <algorithm>
#include <memory>

namespace tables {

// Two pairs of vectors run in parallel: types with columns, and deleted with rows. A deleted row
// is only flagged, never erased, so the row indexes that open cursors hold stay valid.
struct Table {
    std::string name;
    std::vector<std::string> columns;
    std::vector<int32_t> types;
    std::vector<std::vector<fake::Value>> rows;
    std::vector<bool> deleted;
};

struct Engine;

// The rows are chosen once, when the cursor opens, and position then walks that list: -1 is before
// the first row, rows.size() is past the last. With schema set, rows holds indexes into the
// table's columns instead.
struct Cursor {
    Engine* engine;
    Table* table;
    std::vector<size_t> rows;  // indexes into the table's rows
    long position = -1;
    bool schema = false;  // the column listing: one column, the names
};

inline std::string Op(uint32_t op)
{
    // The position in this array is the operator's code, so the order matters: 3 gives "<=", 8
    // gives "is null".
    static const char* names[] = {"=", "<", ">", "<=", ">=", "<>", "like", "not like", "is null", "is not null"};
    if (op <= 9) return names[op];
    return op == kOperatorAnd ? "and" : op == kOperatorOr ? "or" : "?";
}

// A value handed to the engine: its text, or (null) for NULL, which has none.
inline std::string ValueText(stringStorage* value)
{
    return value ? fake::Text(value) : "(null)";
}

// "(a = '1' and -)", with "-" for a missing side.
inline std::string TreeText(const ZEFAcolumnConstraints* node)
{
    if (!node) return "-";
    // AND and OR nodes are told apart first, because they are read through left and right, while
    // column and value are read only on the comparisons below.
    if (node->op == kOperatorAnd || node->op == kOperatorOr)
        return "(" + TreeText(node->left) + " " + Op(node->op) + " " + TreeText(node->right) + ")";
    std::string column = fake::Text(node->column);
    if (node->function == kFunctionUpper) column = "upper(" + column + ")";
    if (node->function == kFunctionLower) column = "lower(" + column + ")";
    // A null test returns before the value is read, since it compares with none.
    if (node->op == kOperatorIsNull || node->op == kOperatorIsNotNull) return column + " " + Op(node->op);
    return column + " " + Op(node->op) + " '" + fake::Text(node->value) + "'";
}

inline bool Passes(const Table& table, const std::vector<fake::Value>& row, const ZEFAcolumnConstraints* node)
{
    // A missing side lets the row through: under AND the other side decides alone, under OR the
    // whole node passes.
    if (!node) return true;
    if (node->op == kOperatorAnd) return Passes(table, row, node->left) && Passes(table, row, node->right);
    if (node->op == kOperatorOr) return Passes(table, row, node->left) || Passes(table, row, node->right);
    const std::string name = fake::Text(node->column);
    size_t column = 0;
    while (column < table.columns.size() && string(table.columns[column].c_str()).Compare(string(name.c_str())) != 0)
        ++column;
    // A column the table does not have fails the row, even for a null test, and keeps the index
    // below within the row.
    if (column == table.columns.size()) return false;
    const fake::Value& v = row[column];
    if (node->op == kOperatorIsNull) return v.type == 0;
    if (node->op == kOperatorIsNotNull) return v.type != 0;
    return ValuePassesComparison(v.type, v.bytes.data(), (long)v.bytes.size(), (int)node->op, (int)node->function,
                                 string(node->value));
}

// Tables, cursors and handles are held through unique_ptr, so the plain pointers given out stay
// valid while the vectors grow. They live until the engine is destroyed, which is why both close
// operations have nothing to free.
struct Engine {
    ZIRUzaEngineDefinition table;
    ZIRUzaCursorDefinition cursorTable;
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Cursor>> cursors;
    std::vector<std::unique_ptr<fake::Database>> handles;

    Engine();
    Table& Add(const std::string& name, std::vector<std::string> columns, std::vector<int32_t> types,
               std::vector<std::vector<fake::Value>> rows)
    {
        // Each row starts with its own false flag; three rows give three flags.
        tables.emplace_back(new Table{name, columns, types, rows, std::vector<bool>(rows.size(), false)});
        return *tables.back();
    }
    Table* Find(const std::string& name)
    {
        // The first table whose name compares equal wins. Callers have to expect null for an
        // unknown name.
        for (auto& t : tables)
            if (string(t->name.c_str()).Compare(string(name.c_str())) == 0) return t.get();
        return nullptr;
    }
    RuntimeObject* NewDatabase()
    {
        handles.emplace_back(new fake::Database(nullptr));
        return ZIRUzaDatabaseFromDBDatabase(handles.back().get(), &table);
    }
    // The live rows of a table, each as its values' texts joined by ",".
    std::vector<std::string> Rows(const std::string& name)
    {
        std::vector<std::string> out;
        Table* t = Find(name);
        // An unknown table gives an empty list, just like a table with no live rows.
        for (size_t r = 0; t && r < t->rows.size(); ++r) {
            if (t->deleted[r]) continue;
            std::string line;
            for (size_t c = 0; c < t->rows[r].size(); ++c) {
                const fake::Value& v = t->rows[r][c];
                // The raw bytes serve as the text unless the type says otherwise: type 0 has no
                // value and type 3 holds a binary int32_t. A row of the text x, a NULL and the
                // integer 7 reads "x,NULL,7".
                std::string cell = v.bytes;
                if (v.type == 0) cell = "NULL";
                if (v.type == 3) cell = std::to_string(*reinterpret_cast<const int32_t*>(v.bytes.data()));
                line += (c ? "," : "") + cell;
            }
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> taken;
        // Swapping empties the log, so each call returns only what was logged since the one
        // before.
        taken.swap(log);
        return taken;
    }
};

// The database operations capture nothing and ignore their handle, so this pointer is how they
// find their engine. It starts null and the constructor does not set it; a test must point it at
// its engine before running statements. Cursor operations use the cursor's own engine pointer
// instead.
inline Engine*& Current()
{
    static Engine* engine;
    return engine;
}

inline Cursor* CU(void* c)
{
    return static_cast<Cursor*>(c);
}

inline RuntimeObject* NewCursor(Engine* engine, Table* table, bool schema, const ZEFAcolumnConstraints* tree)
{
    Cursor* cursor = new Cursor{engine, table, {}, -1, schema};
    engine->cursors.emplace_back(cursor);
    if (schema) {
        for (size_t i = 0; i < table->columns.size(); ++i) cursor->rows.push_back(i);
    } else {
        // Filtering happens here, not while stepping, so a later update cannot drop a row from a
        // cursor already open. With row 1 of three deleted and no constraints, the cursor gets
        // rows 0 and 2.
        for (size_t r = 0; r < table->rows.size(); ++r)
            if (!table->deleted[r] && Passes(*table, table->rows[r], tree)) cursor->rows.push_back(r);
    }
    return ZIRUzaCursorFromDBCursor(cursor, &engine->cursorTable);
}

inline Engine::Engine() : table(), cursorTable()
{
    table.tableVersion = 4;
    table.closeOp = [](void*) {};
    table.columnListOp = [](void*, stringStorage* name) -> RuntimeObject* {
        Engine* e = Current();
        Table* t = e->Find(fake::Text(name));
        return t ? NewCursor(e, t, true, nullptr) : nullptr;
    };
    // Only logs; no Table is added, so Find does not see the new name. A "!" marks a column that
    // is not nullable: an id of type 3 with key number 1 gives "create t: id/3! key 1".
    table.createTableOp = [](void*, stringStorage* name, columnDefinition* first, const uint8_t* keys, int32_t count) {
        std::string line = "create " + fake::Text(name) + ":";
        for (columnDefinition* c = first; c; c = c->next)
            line += " " + std::string(c->name.CString()) + "/" + std::to_string(c->type) + (c->nullable ? "" : "!");
        line += " key";
        for (int32_t i = 0; i < count; ++i) line += " " + std::to_string(keys[i]);
        Current()->log.push_back(line);
    };
    table.addColumnOp = [](void*, stringStorage* name, columnDefinition* c, int32_t nullable) {
        Current()->log.push_back("add " + fake::Text(name) + ": " + c->name.CString() + "/" + std::to_string(c->type) +
                                 " nullable " + std::to_string(nullable) + (c->next ? " more" : ""));
    };
    // The values are logged with their types, but the table's rows stay as they were.
    table.insertRowOp = [](void*, stringStorage* name, DatabaseRecordColumn* first) {
        std::string line = "insert " + fake::Text(name) + ":";
        for (DatabaseRecordColumn* c = first; c; c = c->next)
            line += " " + std::string(c->name.CString()) + "=" + ValueText(c->value.GetStringStorage()) + "/" +
                    std::to_string(c->type);
        Current()->log.push_back(line);
    };
    table.tableCursorOp = [](void*, stringStorage* name, const void* wanted, ZEFAcolumnConstraints* tree) {
        Engine* e = Current();
        // Mirrors the start of the caller's list of wanted columns, the link first and then the
        // name. The fields must keep this order for the cast to read them properly.
        struct Wanted {
            Wanted* next;
            stringStorage* name;
        };
        const Wanted* w = static_cast<const Wanted*>(wanted);
        // Logged before the lookup, so an attempt on an unknown table shows too. Only the first
        // wanted column is named: a and b with no constraints give "open t [a...] -". The list
        // does not narrow the cursor, which still offers every column.
        e->log.push_back("open " + fake::Text(name) + " [" + (w ? fake::Text(w->name) : "") +
                         (w && w->next ? "..." : "") + "] " + TreeText(tree));
        Table* t = e->Find(fake::Text(name));
        return t ? NewCursor(e, t, false, tree) : nullptr;
    };
    table.commitOp = [](void*) { Current()->log.push_back("commit"); };
    // Nothing is undone in the tables; a test sees a rollback only in the log.
    table.rollbackOp = [](void*) { Current()->log.push_back("rollback"); };

    cursorTable.tableVersion = 4;
    cursorTable.closeOp = [](void*) {};
    cursorTable.columnCountOp = [](void* c) {
        return CU(c)->schema ? 1 : (int32_t)CU(c)->table->columns.size();
    };
    cursorTable.columnNameOp = [](void* c, int32_t column) -> stringStorage* {
        if (CU(c)->schema) return string("name").ExtractStringStorage();
        return string(CU(c)->table->columns.at(column).c_str()).ExtractStringStorage();
    };
    cursorTable.valueOp = [](void* c, int32_t column, const void** data, uint8_t* type, int32_t* length) {
        Cursor* cursor = CU(c);
        // Off a row the outputs are left untouched, so the caller has to set them beforehand.
        if (cursor->position < 0 || cursor->position >= (long)cursor->rows.size()) return;
        const size_t row = cursor->rows[cursor->position];
        if (cursor->schema) {
            const std::string& name = cursor->table->columns[row];
            *data = name.data();
            *type = 5;
            *length = (int32_t)name.size();
            return;
        }
        // The data pointer leads into the table's own bytes, not to a copy, so it should not be
        // kept across an update of that value.
        const fake::Value& v = cursor->table->rows[row].at(column);
        *data = v.bytes.data();
        *type = v.type;
        *length = (int32_t)v.bytes.size();
    };
    cursorTable.nextOp = [](void* c) -> uint8_t {
        Cursor* cursor = CU(c);
        // The first call moves from -1 to row 0, and the position stops at rows.size(). With two
        // rows the calls return 1, 1, 0, and then 0 however often they are repeated.
        if (cursor->position < (long)cursor->rows.size()) ++cursor->position;
        return cursor->position < (long)cursor->rows.size();
    };
    cursorTable.deleteOp = [](void* c) {
        Cursor* cursor = CU(c);
        // Past the end there is no row to delete.
        if (cursor->position < 0 || cursor->position >= (long)cursor->rows.size()) return;
        // The row stays in this cursor's list and the position does not move, so the next step
        // reaches the following row without skipping one.
        cursor->table->deleted[cursor->rows[cursor->position]] = true;
        cursor->engine->log.push_back("delete " + cursor->table->name);
    };
    cursorTable.updateOp = [](void* c, editedField* first) {
        Cursor* cursor = CU(c);
        std::vector<fake::Value>& row = cursor->table->rows[cursor->rows[cursor->position]];
        std::string line = "update " + cursor->table->name + ":";
        for (editedField* e = first; e; e = e->next) {
            // The inner call reads the storage's text and the outer one makes a text value of it,
            // so the cell becomes text whatever the column's type; a null value stores NULL.
            // Columns not in the list keep their values.
            row.at(e->column) = e->value ? fake::Text(fake::Text(e->value)) : fake::Null();
            line += " " + std::to_string(e->column) + "=" + ValueText(e->value);
        }
        cursor->engine->log.push_back(line);
    };
    cursorTable.columnTypeOp = [](void* c, int32_t column) { return CU(c)->table->types.at(column); };
}

}  // namespace tables
