// Reading what other applications drop: URI lists and their percent
// escapes. Dropped bytes are outside input, read only within their length.
#include <string.h>

#include "Common/Linux/GTKDragHelper.h"
#include "Common/builtins/StringConversions.h"

string DecodePercentEscapes(const string& text)
{
    const unsigned char* bytes = text.PString() + 1;
    const long length = text.Length();
    string out;
    out.ConstructFromBuffer(nullptr, length);
    if (out.Length() != length) return string();
    long used = 0;
    for (long i = 0; i < length;) {
        int32_t error = 0;
        if (bytes[i] == '%' && length - i >= 3) {
            const int32_t value = HexVal(bytes + i + 1, 2, &error);
            if (!error) {
                *out.MutableChar(used++) = (unsigned char)value;
                i += 3;
                continue;
            }
        }
        *out.MutableChar(used++) = bytes[i++];
    }
    if (used == 0) return string();
    string result;
    result.ConstructFromBuffer(out.PString() + 1, used);
    return result;
}

bool ReadDroppedURIList(const string& text, void (*visit)(const string& path, void* data), void* data)
{
    const unsigned char* bytes = text.PString() + 1;
    const long length = text.Length();
    if (length < 5 || strncasecmp(reinterpret_cast<const char*>(bytes), "file:", 5) != 0) return false;
    long start = 0;
    while (start < length) {
        long end = start;
        while (end < length && !(bytes[end] == '\r' && end + 1 < length && bytes[end + 1] == '\n')) ++end;
        const long lineLength = end - start;
        const unsigned char* line = bytes + start;
        start = end + 2;
        if (lineLength < 6 || strncasecmp(reinterpret_cast<const char*>(line), "file:", 5) != 0) continue;
        // "file:" and one or more slashes: the path starts at the last one.
        long slashes = 0;
        while (5 + slashes < lineLength && line[5 + slashes] == '/') ++slashes;
        if (slashes == 0) continue;
        string encoded;
        encoded.ConstructFromBuffer(line + 4 + slashes, lineLength - 4 - slashes);
        const string path = DecodePercentEscapes(encoded);
        // A NUL would cut the path short where the system reads it.
        if (path.IsEmpty() || memchr(path.PString() + 1, 0, (size_t)path.Length())) continue;
        visit(path, data);
    }
    return true;
}
