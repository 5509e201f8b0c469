// Entry points of the language built-ins that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/builtins/BuiltinClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(GetEncodingFromTEObject)
QZ_PENDING(textConverterConvert)
QZ_PENDING(getTextConverter)
QZ_PENDING(EncodingsGetter)
QZ_PENDING(textEncodingBaseGetter)
QZ_PENDING(textEncodingVariantGetter)
QZ_PENDING(textEncodingFormatGetter)
QZ_PENDING(getTextEncoding)
QZ_PENDING(getInternetTextEncoding)
QZ_PENDING(getFontTextEncoding)
QZ_PENDING(textEncodingInternetName)
QZ_PENDING(GetEncodingsObject)
QZ_PENDING(StringSetEncoding)
QZ_PENDING(StringGetEncoding)
QZ_PENDING(guessJapaneseEncoding)
QZ_PENDING(textConverterClear)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(TextEncodingClass, "TextEncoding")
QZ_PENDING_CLASS(TextConverterClass, "TextConverter")
QZ_PENDING_CLASS(EncodingsClass, "_Encodings")

// Global functions of the language built-ins not built yet.
QZ_PENDING_SERVICE(StringConvertEncoding)
