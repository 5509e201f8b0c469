// Records as compiled code holds them, for the string-function tests.
#pragma once

#include <string>

#include "Universal/QZString.h"
#include "Universal/StringStorage.h"

// A record with one reference for the test (nil for "" unless `keepEmpty`).
inline stringStorage* Record(const std::string& bytes, unsigned long encoding, bool keepEmpty = false)
{
    if (bytes.empty() && keepEmpty) {
        stringStorage* s = stringStorage::Allocate(0);
        s->encoding = encoding;
        return s;
    }
    return StringFromBytes(bytes.data(), (long)bytes.size(), encoding).ExtractStringStorage();
}

// UTF-16 text in host order from code units.
inline std::string Units(std::initializer_list<unsigned short> units)
{
    std::string bytes;
    for (unsigned short u : units) {
        bytes += (char)(u & 0xFF);
        bytes += (char)(u >> 8);
    }
    return bytes;
}

inline std::string Bytes(const stringStorage* s)
{
    return s ? std::string(stringStorage::CString(s), s->length) : std::string();
}

// Takes over a returned record: its bytes, after checking that the caller
// held its only reference (records shared with an argument excepted).
struct Returned {
    std::string bytes;
    unsigned long encoding;
    bool nil;
    explicit Returned(stringStorage* s) : bytes(Bytes(s)), encoding(s ? s->encoding : 0), nil(!s)
    {
        stringStorage::RemoveReference(s);
    }
};
