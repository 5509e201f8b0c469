// What the older engine's damaged-file test and the fuzz target ask of a
// file whose catalogue was read: list the tables and their columns, read
// every value, row key and type of the rows a constraint tree made from the
// input selects, update and delete rows, insert one, create a table and add
// a column, then commit or roll back. Each loop is bounded, so a damaged
// file costs bounded time; nothing may crash, loop or read outside a block.
#pragma once

#include <stdint.h>
#include <string.h>

#include "Common/database/OldEngine.h"
#include "Common/database/SQLParseRecords.h"

namespace damaged {

// Bytes of the input, taken in turn and read again from the start.
struct InputBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return size ? data[at++ % size] : 0; }
    // Printable bytes without quotes.
    string Text(size_t length)
    {
        char buffer[16];
        if (length > 15) length = 15;
        for (size_t i = 0; i < length; ++i) buffer[i] = (char)('0' + Next() % 75);
        buffer[length] = 0;
        return string(buffer);
    }
};

inline void ReadRows(OldCursorHandle* cursor, bool schema, int limit)
{
    for (int row = 0; row < limit && OldCursorNext(cursor); ++row) {
        for (int32_t i = 0; i < OldCursorColumnCount(cursor); ++i) {
            const void* data;
            uint8_t type;
            int32_t length;
            if (schema)
                OldSchemaCursorValue(cursor, i, &data, &type, &length);
            else
                OldCursorValue(cursor, i, &data, &type, &length);
            // The whole value is readable.
            volatile uint8_t sum = 0;
            for (int32_t b = 0; data && b < length; ++b) sum = sum + static_cast<const uint8_t*>(data)[b];
            OldCursorReleaseValue(cursor);
            if (!schema) OldCursorColumnType(cursor, i);
        }
    }
}

// A leaf on a column of the table, or an AND or OR of two.
inline ZEFAcolumnConstraints* Tree(const dbTableInfo* table, InputBytes& in, int depth)
{
    const uint8_t kind = in.Next();
    if (depth < 2 && kind % 3 == 0) {
        ZEFAcolumnConstraints* node =
            NewColumnConstraint(kind % 2 ? kOperatorAnd : kOperatorOr, 0, string(), string());
        node->left = Tree(table, in, depth + 1);
        node->right = in.Next() % 4 ? Tree(table, in, depth + 1) : nullptr;
        return node;
    }
    const dbColumnInfo* column = table->columns;
    for (uint8_t skip = in.Next() % 4; column && column->next && skip > 0; --skip) column = column->next;
    return NewColumnConstraint(in.Next() % 10, in.Next() % 4, column ? column->name : string("x"), in.Text(in.Next() % 6));
}

inline void ExerciseEngine(OldEngineHandle* handle, uint8_t options, const uint8_t* data, size_t size)
{
    InputBytes in = {data, size};
    if (OldCursorHandle* list = OpenOldTableList(handle)) {
        ReadRows(list, false, 64);
        OldCursorClose(list);
    }
    string names[4];
    int count = 0;
    for (const dbTableInfo* table = handle->tables; table && count < 4; table = table->next) names[count++] = table->name;
    for (int t = 0; t < count; ++t) {
        if (OldCursorHandle* columns = OpenOldColumnList(handle, names[t])) {
            ReadRows(columns, true, 64);
            OldCursorClose(columns);
        }
        dbTableInfo* table = RetainTable(handle, FindTableId(handle, names[t]));
        if (!table) continue;
        ZEFAcolumnConstraints* tree = Tree(table, in, 0);
        string all("*");
        struct {
            void* next;
            stringStorage* name;
        } wanted = {nullptr, all.GetStringStorage()};
        OldCursorHandle* rows = OpenOldTableCursor(handle, names[t], &wanted, tree);
        disposeZEFAcolumnConstraint(tree);
        for (int row = 0; rows && row < 64 && OldCursorNext(rows); ++row) {
            for (int32_t i = 0; i < OldCursorColumnCount(rows); ++i) {
                const char* name;
                const char* condition;
                int32_t nameLength, conditionLength;
                OldCursorRowKey(rows, i, &name, &nameLength, &condition, &conditionLength);
            }
            if (row == 1 && OldCursorColumnCount(rows) > 0) {
                string value = in.Text(in.Next() % 12);
                editedField second = {nullptr, (int32_t)(in.Next() % OldCursorColumnCount(rows)), nullptr};
                editedField first = {&second, 0, value.GetStringStorage()};
                OldCursorUpdate(rows, &first);
            }
            if (row == 2) OldCursorDelete(rows);
        }
        if (rows) {
            ReadRows(rows, false, 8);
            OldCursorClose(rows);
        }
        DatabaseRecordColumn* insert = nullptr;
        for (const dbColumnInfo* c = table->columns; c; c = c->next)
            insert = new DatabaseRecordColumn{insert, c->name, in.Text(in.Next() % 9), kColumnText};
        string tableName = names[t];
        OldDatabaseInsert(handle, tableName.GetStringStorage(), insert);
        while (DatabaseRecordColumn* c = insert) {
            insert = c->next;
            delete c;
        }
        ReleaseTable(table);
    }
    static const int32_t kTypes[] = {kColumnInteger, kColumnText, kColumnLongVarChar, kColumnDate, kColumnDouble};
    columnDefinition second = {nullptr, in.Text(2), kTypes[in.Next() % 5], in.Next() % 2};
    columnDefinition first = {&second, in.Text(2), kTypes[in.Next() % 5], 1};
    const uint8_t keys[] = {0};
    string name = in.Text(3);
    OldDatabaseCreateTable(handle, name.GetStringStorage(), &first, keys, in.Next() % 2);
    if (count > 0) {
        columnDefinition added = {nullptr, in.Text(3), kTypes[in.Next() % 5], 1};
        OldDatabaseAddColumn(handle, names[0].GetStringStorage(), &added, 1);
    }
    if (options & 8)
        OldDatabaseRollback(handle);
    else
        OldDatabaseCommit(handle);
}

}  // namespace damaged
