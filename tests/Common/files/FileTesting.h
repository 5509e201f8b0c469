// What the tests of the file classes share: FolderItem objects for paths of
// a scratch folder, and the runtime's strings as the test's bytes.
#pragma once

#include <string>

#include "Common/builtins/TextEncodingClass.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "Universal/QZString.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"

namespace filetest {

// The bytes of a string record handed over with one reference (released).
inline std::string Take(stringStorage* text)
{
    const string owned = OwningString(text);
    return std::string(owned.CString(), (size_t)owned.Length());
}

// The bytes of a string.
inline std::string Str(const string& text)
{
    return std::string(text.CString(), (size_t)text.Length());
}

// The encoding code of a string record handed over with one reference.
inline unsigned long EncodingOf(stringStorage* text, std::string* bytes = nullptr)
{
    const string owned = OwningString(text);
    if (bytes) *bytes = std::string(owned.CString(), (size_t)owned.Length());
    return text ? owned.GetEncoding() : kEncodingUnknown;
}

// A string of the test's bytes, tagged.
inline string Text(const std::string& bytes, unsigned long encoding = kEncodingASCII)
{
    return StringFromBytes(bytes.data(), (long)bytes.size(), encoding);
}

// A new FolderItem for a path (nil when the platform refuses it).
inline RuntimeObject* ItemAt(const std::string& path)
{
    return FolderItemFromPath(path.c_str());
}

// The TextEncoding object of a code, held.
inline RuntimeObject* Encoding(unsigned long code)
{
    return GetEncodingObjectFromCode((uint32_t)code);
}

}  // namespace filetest
