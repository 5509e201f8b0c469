// Rows for storage tests: made from (column ID, value) pairs, owned, and
// described as one text so a whole row compares in one expectation.
#pragma once

#include <stdio.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dbengine/ValueMaking.h"
#include "dbengine/storage/TovikTable.h"

// A row that deletes its values.
struct OwnedRow {
    OwnedRow() {}
    OwnedRow(std::initializer_list<std::pair<unsigned long, TovikValue>> cells)
    {
        for (const auto& cell : cells)
            values.push_back(new TovikValueWithID(cell.second, cell.first));
    }
    ~OwnedRow() { DeleteRowValues(values); }
    OwnedRow(const OwnedRow&) = delete;
    OwnedRow& operator=(const OwnedRow&) = delete;

    TovikRow values;
};

// "id:type:text" per value, joined by "|"; texts carry their encoding code
// when it is not ASCII, and NULLs read "NULL".
inline std::string Describe(const TovikValue& value)
{
    char head[48];
    snprintf(head, sizeof head, "%u:", (unsigned)value.GetType());
    std::string text = head;
    if (value.IsNull())
        return text + "NULL";
    if (value.GetType() == kTypeDouble) {
        snprintf(head, sizeof head, "%.17g", value.GetDouble());
        return text + head;
    }
    text += Str(value.GetSaveString());
    if (IsTextLikeType(value.GetType()) && value.Text().GetEncoding() != kEncodingASCII) {
        snprintf(head, sizeof head, "@%lx", value.Text().GetEncoding());
        text += head;
    }
    return text;
}

inline std::string Describe(const TovikRow& row)
{
    std::string text;
    for (unsigned long i = 0; i < row.count; ++i) {
        char id[16];
        snprintf(id, sizeof id, "%lu:", row.items[i]->ColumnID());
        text += (i ? "|" : "") + std::string(id) + Describe(*row.items[i]);
    }
    return text;
}
