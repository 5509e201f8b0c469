/*
 * Narrows a byte range past the outer quotes, then copies it in one pass, turning each doubled
 * quote or escape pair into one byte.
 */
#include "dbengine/sql/StringLiteralValue.h"

string StringLiteralValue(const string& text, unsigned char escapeChar)
{
    const unsigned char* bytes = (const unsigned char*)text.CString();
    long start = 0, end = text.Length();
    if (end > 0 && bytes[end - 1] == '\'') {
        --end;
        // For a lone quote, end is now 0, so start stays 0 and the length never goes negative.
        if (start < end && bytes[0] == '\'')
            start = 1;
    } else if (end > 0 && bytes[0] == '\'') {
        start = 1;
    }

    unsigned char* value = new unsigned char[end - start + 1];
    long written = 0;
    for (long i = start; i < end; ++i) {
        unsigned char c = bytes[i];
        bool followed = i + 1 < end;
        if (followed && c == '\'' && bytes[i + 1] == '\'') {
            ++i;
        } else if (followed && escapeChar && c == escapeChar) {
            // Consumed here, the escaped byte cannot itself start another pair.
            c = bytes[++i];
        }
        value[written++] = c;
    }
    string result = StringFromBytes(value, written, text.GetEncoding());
    delete[] value;
    return result;
}
