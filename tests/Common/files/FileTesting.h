// What the tests of the file classes share: FolderItem objects for paths of
// a scratch folder, and the runtime's strings as the test's bytes.
#pragma once

#include <poll.h>
#include <unistd.h>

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

// Writes `size` bytes to a non-blocking writer (of a FIFO) as fast as its
// reader takes them; gives up once the reader has taken nothing for
// `idleSeconds`. Returns how many went. It allocates nothing, so it may run
// on a thread of its own while the runtime (whose allocator serves one
// thread) works on the test's.
inline size_t WriteAsTaken(int writer, const char* bytes, size_t size, int idleSeconds)
{
    size_t done = 0;
    for (int idle = 0; done < size && idle < 10 * idleSeconds;) {
        const ssize_t n = write(writer, bytes + done, size - done);
        if (n > 0) {
            done += (size_t)n;
            idle = 0;
            continue;
        }
        struct pollfd one = {writer, POLLOUT, 0};
        if (poll(&one, 1, 100) == 0) ++idle;
    }
    return done;
}

}  // namespace filetest
