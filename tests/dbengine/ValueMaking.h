// Typed values and texts for engine tests, made in one line.
#pragma once

#include <string.h>

#include <string>

#include "Universal/QZString.h"
#include "Universal/TextEncodings.h"
#include "dbengine/storage/TovikValue.h"

inline std::string Str(const string& s) { return std::string(s.CString(), s.Length()); }

inline TovikValue Int(long n)
{
    TovikValue v;
    v.SetInteger(n);
    return v;
}

inline TovikValue Bool(bool b)
{
    TovikValue v;
    v.SetBoolean(b);
    return v;
}

inline TovikValue Dbl(double d)
{
    TovikValue v;
    v.SetDouble(d);
    return v;
}

// `length` bytes of text in `encoding`, as a String value.
inline TovikValue Bytes(const char* bytes, long length, unsigned long encoding)
{
    TovikValue v;
    v.SetText(StringFromBytes(bytes, length, encoding), kTypeString);
    return v;
}

inline TovikValue Text(const char* text, unsigned long encoding = kEncodingASCII)
{
    return Bytes(text, (long)strlen(text), encoding);
}

// ASCII text stored as a value of `type` (dates, times, binary, ...).
inline TovikValue TypedText(const char* text, TovikDataType type)
{
    TovikValue v;
    v.SetText(string(text), type);
    return v;
}

inline TovikValue Null(TovikDataType type = kTypeNone)
{
    TovikValue v;
    v.SetNull(type);
    return v;
}
