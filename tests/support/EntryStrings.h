// Strings crossing entry points in tests: a text passed in lives until
// the end of the call, a text returned is read and its reference dropped.
#pragma once

#include <string.h>

#include <string>

#include "Universal/QZString.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodings.h"

// The bytes of a returned string (nil: empty); its reference is released.
inline std::string TakeText(stringStorage* storage)
{
    const string text(storage);
    if (storage) RuntimeUnlockString(storage);
    return std::string(text.CString(), (size_t)text.Length());
}

// A string argument, alive until the end of the full expression.
struct ArgText {
    string text;
    ArgText(const char* bytes, unsigned long encoding = kEncodingUTF8)
        : text(StringFromBytes(bytes, (long)strlen(bytes), encoding))
    {
    }
    operator stringStorage*() const { return text.GetStringStorage(); }
};
