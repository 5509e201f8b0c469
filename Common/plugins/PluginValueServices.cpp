// The services through which plug-ins (database engines among them) make
// and hold the runtime's strings and objects, and learn its version.
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodings.h"

extern "C" {

// A new string of the bytes, NUL bytes included, tagged unknown.
stringStorage* ZEFABuildString(const void* bytes, int32_t length)
{
    QZ_ENTRY_FRAME();
    string text;
    if (bytes && length > 0) text.ConstructFromBuffer(bytes, length);
    return text.ExtractStringStorage();
}

void ZEFALockString(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    RuntimeLockString(text);
}

void ZEFAUnlockString(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    RuntimeUnlockString(text);
}

void ZEFALockObject(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    RuntimeLockObject(object);
}

void ZEFAUnlockObject(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    RuntimeUnlockObject(object);
}

int32_t ZEFAGetStringEncoding(stringStorage* text)
{
    QZ_ENTRY_FRAME();
    return text ? (int32_t)text->encoding : (int32_t)kEncodingASCII;
}

// Re-tags the record itself, so every string sharing it sees the new code;
// the application's literals are never changed.
void ZEFASetStringEncoding(stringStorage* text, int32_t encoding)
{
    QZ_ENTRY_FRAME();
    if (text && !IsImmortalString(text)) text->encoding = (uint32_t)encoding;
}

double ZEFAGetQZVersion()
{
    QZ_ENTRY_FRAME();
    return 5.5;
}

}  // extern "C"
