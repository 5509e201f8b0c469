// The string functions that read, define and convert a string's encoding.
#include "Common/builtins/TextEncodingClass.h"

#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"

extern "C" RuntimeObject* StringGetEncoding(stringStorage* text)
{
    if (stringStorage::Length(text) == 0) return GetEncodingObjectFromCode(kEncodingASCII);
    return GetEncodingObjectFromCode(text->encoding);
}

// Re-tags without converting the bytes.
extern "C" stringStorage* StringSetEncoding(stringStorage* text, RuntimeObject* encoding)
{
    if (stringStorage::Length(text) == 0) return nullptr;
    const uint32_t code = GetEncodingFromTEObject(encoding);
    if (text->encoding == code) return RuntimeLockString(text);
    // Held only by the caller: nobody else sees the record change.
    if (IsPrivateString(text)) {
        text->encoding = code;
        return RuntimeLockString(text);
    }
    return StringFromBytes(stringStorage::PString(text) + 1, text->length, code).ExtractStringStorage();
}

extern "C" stringStorage* StringConvertEncoding(stringStorage* text, RuntimeObject* newEncoding)
{
    if (stringStorage::Length(text) == 0) return nullptr;
    const uint32_t code = GetEncodingFromTEObject(newEncoding);
    if (text->encoding == code) return RuntimeLockString(text);
    return ConvertEncoding(string(text), code).ExtractStringStorage();
}
