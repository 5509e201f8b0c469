// A runtime cursor's rows as text: each row's values as the runtime shows
// them, joined by "|".
#pragma once

#include "FakeEngine.h"

#include "Common/database/RuntimeSQLCursors.h"

#include <string>
#include <vector>

// The row the cursor is on.
inline std::string CursorRowText(DatabaseCursorObject* cursor)
{
    std::string row;
    for (int32_t i = 0; i < cursorFieldCount(cursor, 0); ++i)
        row += (i ? "|" : "") + fake::Text(CursorValueText(cursor, i).GetStringStorage());
    return row;
}

// Every row from the cursor's place to its end.
inline std::vector<std::string> CursorRows(DatabaseCursorObject* cursor)
{
    std::vector<std::string> out;
    for (; !cursorEOFGetter(cursor, 0); cursorMoveNext(cursor)) out.push_back(CursorRowText(cursor));
    return out;
}
