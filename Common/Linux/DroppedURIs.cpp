// Reading what other applications drop: URI lists and their percent
// escapes. Dropped bytes are outside input, read only within their length.
#include <string.h>
#include <unistd.h>

#include <vector>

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

namespace {

bool SameText(const unsigned char* bytes, long length, const char* text)
{
    return strlen(text) == (size_t)length && strncasecmp(reinterpret_cast<const char*>(bytes), text, length) == 0;
}

// Whether the host part of a "file:" URI names this machine: none,
// "localhost" or the machine's own name, in any case.
bool NamesThisMachine(const unsigned char* host, long length)
{
    if (length == 0 || SameText(host, length, "localhost")) return true;
    char name[256];
    if (gethostname(name, sizeof name) != 0) return false;
    name[sizeof name - 1] = 0;
    return SameText(host, length, name);
}

// Where the path of a "file:" line begins, or -1 when the line names no
// file of this machine. "file:/path", "file:///path" (and more slashes:
// the path starts at the last of them) have no host; "file://HOST/path"
// names a file of HOST, which another machine's path must not be taken
// for: a file of the same name here is another file.
long LocalPathStart(const unsigned char* line, long length)
{
    long at = 5;
    if (at >= length || line[at] != '/') return -1;
    if (length - at >= 2 && line[at + 1] == '/' && (length - at == 2 || line[at + 2] != '/')) {
        const long host = at + 2;
        long end = host;
        while (end < length && line[end] != '/') ++end;
        if (end == length || !NamesThisMachine(line + host, end - host)) return -1;
        return end;
    }
    while (at + 1 < length && line[at + 1] == '/') ++at;
    return at;
}

}  // namespace

bool ReadDroppedURIList(const string& text, void (*visit)(const string& path, void* data), void* data)
{
    const unsigned char* bytes = text.PString() + 1;
    const long length = text.Length();
    if (length < 5 || strncasecmp(reinterpret_cast<const char*>(bytes), "file:", 5) != 0) return false;
    std::vector<string> paths;
    for (long start = 0; start < length;) {
        // A line ends in LF, with or without a CR before it.
        const unsigned char* newline =
            static_cast<const unsigned char*>(memchr(bytes + start, '\n', (size_t)(length - start)));
        const long next = newline ? newline - bytes + 1 : length;
        long end = newline ? next - 1 : length;
        if (newline && end > start && bytes[end - 1] == '\r') --end;
        const unsigned char* line = bytes + start;
        const long lineLength = end - start;
        start = next;
        if (lineLength < 6 || strncasecmp(reinterpret_cast<const char*>(line), "file:", 5) != 0) continue;
        const long pathStart = LocalPathStart(line, lineLength);
        if (pathStart < 0) continue;
        string encoded;
        encoded.ConstructFromBuffer(line + pathStart, lineLength - pathStart);
        const string path = DecodePercentEscapes(encoded);
        // A NUL would cut the path short where the system reads it.
        if (path.IsEmpty() || memchr(path.PString() + 1, 0, (size_t)path.Length())) continue;
        paths.push_back(path);
    }
    // A list that names no file of this machine is text.
    if (paths.empty()) return false;
    for (const string& path : paths) visit(path, data);
    return true;
}
