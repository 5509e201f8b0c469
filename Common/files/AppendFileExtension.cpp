/*
 * Gives a file name its extension: the name's end is first compared with each acceptable
 * extension, and only when none matches is the old extension dropped and the new one appended.
 */
#include "Common/files/AppendFileExtension.h"

#include <string.h>

bool AppendFileExtension(string& name, const string& extensions, const string& extension, long maximumLength)
{
    if (extension.IsEmpty()) return false;
    const string dotted = string(".") + extension;

    const char* fields = (const char*)extensions.PString() + 1;
    const long fieldsLength = extensions.Length();
    long start = 0;
    // Goes one step past the end, so the last field is closed as if a semicolon followed; empty
    // fields are skipped.
    for (long i = 0; i <= fieldsLength; ++i) {
        if (i < fieldsLength && fields[i] != ';') continue;
        if (i > start) {
            const string ending =
                string(".") + StringFromBytes(fields + start, i - start, extensions.GetEncoding());
            if (name.Length() >= ending.Length() && right(name, ending.Length()).Compare(ending) == 0)
                return false;
        }
        start = i + 1;
    }

    const unsigned char* bytes = name.PString() + 1;
    // Only the last dot counts: archive.tar.gz is cut to archive.tar.
    for (long i = name.Length() - 1; i >= 0; --i) {
        if (bytes[i] != '.') continue;
        name = left(name, i);
        break;
    }
    const long room = maximumLength - dotted.Length();
    if (name.Length() >= room) name = left(name, room < 0 ? 0 : room);
    name += dotted;
    return true;
}

void shutdownInternetConfig() {}
