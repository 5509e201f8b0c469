// Byte-level helpers for POSIX path texts. Paths are kept exactly as the
// system uses them, tagged ASCII, whatever bytes they hold: no encoding
// conversion ever touches them.
#pragma once

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "Universal/TextEncodings.h"

// The string's bytes as a path text.
inline string PathText(const string& s)
{
    return StringFromBytes(s.PString() + 1, s.Length(), kEncodingASCII);
}

inline string PathText(const char* bytes, long n)
{
    return StringFromBytes(bytes, n, kEncodingASCII);
}

inline bool EndsWithSlash(const string& path)
{
    const long n = path.Length();
    return n > 0 && path.CString()[n - 1] == '/';
}

// `name` inside `folder`, with a "/" between them unless the folder's path
// already ends in one.
inline string JoinPath(const string& folder, const string& name)
{
    return EndsWithSlash(folder) ? folder + PathText(name) : folder + PathText("/", 1) + PathText(name);
}

// Splits at every `separator` byte: a leading separator gives an empty
// first piece, a trailing one no empty last piece, "" no pieces.
void SplitPath(const string& text, char separator, SimpleVector<string>& pieces);
