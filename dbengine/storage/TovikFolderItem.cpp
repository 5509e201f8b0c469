/*
 * Converts a name to UTF-8 unless its bytes can stay.
 */
#include "dbengine/storage/TovikFolderItem.h"

string FileNameBytes(const string& name)
{
    unsigned long encoding = name.GetEncoding();
    // ASCII bytes are already valid UTF-8.
    if (encoding == kEncodingUnknown || encoding == kEncodingASCII || encoding == kEncodingUTF8)
        return name;
    return name.GetUTF8String();
}
