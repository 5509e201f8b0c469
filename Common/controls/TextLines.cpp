/*
 * Cuts a text into rows by first turning its line endings into CR, then scanning once for CR or
 * NUL.
 */
#include "Common/controls/TextLines.h"

#include "Common/builtins/EndOfLine.h"

void SplitTextLines(const string& text, SimpleVector<string>& rows)
{
    if (text.IsEmpty()) return;
    const char cr = '\r';
    string separator;
    separator.ConstructFromBuffer(&cr, 1);
    // A new record, with the one reference the function hands its caller.
    stringStorage* unified = RuntimeReplaceLineEndings(text.GetStringStorage(), separator.GetStringStorage());
    const char* bytes = stringStorage::CString(unified);
    const long length = unified ? unified->length : 0;
    long start = 0;
    // The scan goes one step past the last byte so that a row without an ending is closed too:
    // "a", CR LF, "b" is unified to three bytes and gives "a" at i = 1 and "b" at i = 3.
    for (long i = 0; i <= length; ++i) {
        const bool end = i == length;
        if (!end && bytes[i] != '\r' && bytes[i] != 0) continue;
        if (end && i == start) break;  // nothing after the last ending
        string row;
        row.ConstructFromBuffer(bytes + start, i - start);
        row.SetEncoding(text.GetEncoding());
        rows.push_back(row);
        start = i + 1;
    }
    stringStorage::RemoveReference(unified);
}
