/*
 * Cuts a text into path pieces in one pass over its bytes.
 */
#include "Common/Linux/UnixPaths.h"

void SplitPath(const string& text, char separator, SimpleVector<string>& pieces)
{
    pieces.resize(0);
    const char* bytes = (const char*)text.PString() + 1;
    const long n = text.Length();
    long start = 0;
    for (long i = 0; i < n; ++i) {
        if (bytes[i] != separator) continue;
        pieces.push_back(PathText(bytes + start, i - start));
        start = i + 1;
    }
    // With ':', "a::b:" gives "a", "", "b": start is then 5, equal to n.
    if (start < n) pieces.push_back(PathText(bytes + start, n - start));
}
