// Feeds arbitrary texts to the typed values and the SQL function library:
// the lenient date and time reader, coercion and equality, LIKE, POSITION,
// SUBSTRING, TRIM and the case and length functions. Besides crashes it
// checks that equality of two values of one type is symmetric.
//
// Input: one option byte (bits 0-1 the encoding of both texts, bits 2-3 the
// escape character), then a text, a NUL byte and a pattern.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Universal/FailedAssertion.h"
#include "Universal/TextEncodings.h"
#include "dbengine/sql/TovikFunctions.h"
#include "dbengine/sql/WildcardMatch.h"
#include "dbengine/storage/TovikValue.h"

namespace {

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

const unsigned long kEncodings[] = {kEncodingASCII, kEncodingUTF8, kEncodingUnknown,
                                    kEncodingISOLatin1};
const unsigned char kEscapes[] = {0, '\\', '^', '%'};
const TovikDataType kTypes[] = {kTypeNone,      kTypeInteger, kTypeString,
                                kTypeDouble,    kTypeDate,    kTypeTime,
                                kTypeTimestamp, kTypeBoolean, kTypeBinary};

// A number read from up to four bytes of the pattern, so counts and starts
// reach the extremes of 32 bits.
long NumberFrom(const uint8_t* bytes, size_t size)
{
    uint32_t n = 0;
    for (size_t i = 0; i < size && i < 4; ++i)
        n = (n << 8) | bytes[i];
    return (long)(int32_t)n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    if (size < 1)
        return 0;
    unsigned long encoding = kEncodings[data[0] & 3];
    unsigned char escape = kEscapes[(data[0] >> 2) & 3];
    const uint8_t* rest = data + 1;
    size_t restSize = size - 1;
    const uint8_t* split = (const uint8_t*)memchr(rest, 0, restSize);
    size_t textSize = split ? (size_t)(split - rest) : restSize;
    const uint8_t* patternBytes = split ? split + 1 : rest + restSize;
    size_t patternSize = restSize - textSize - (split ? 1 : 0);

    string text = StringFromBytes(rest, (long)textSize, encoding);
    string pattern = StringFromBytes(patternBytes, (long)patternSize, encoding);
    WildcardMatch(text, pattern, escape);

    TovikValue textValue, patternValue, number, mode;
    textValue.SetText(text, kTypeString);
    patternValue.SetText(pattern, kTypeString);
    number.SetInteger(NumberFrom(patternBytes, patternSize));
    mode.SetText(string((data[0] & 16) ? "LEADING" : "TRAILING"), kTypeString);

    TovikValue result;
    for (TovikFuncCode code = 0; code <= kFuncLastRowID; ++code) {
        TovikFuncEval(code, nullptr, &textValue, &patternValue, &mode, &result);
        TovikFuncEval(code, nullptr, &textValue, &number, &number, &result);
        TovikFuncEval(code, nullptr, &number, &textValue, nullptr, &result);
        result.GetString();
    }

    for (TovikDataType type : kTypes) {
        TovikValue coerced = textValue;
        coerced.CoerceToType(type);
        coerced.GetString();
        coerced.GetSaveString();
        coerced.GetInteger();
        coerced.GetDouble();
        coerced.Equals(patternValue);
        patternValue.Equals(coerced);
        // Values of one type compare alike from either side.
        TovikValue other = patternValue;
        other.CoerceToType(type);
        if (coerced.Equals(other) != other.Equals(coerced))
            abort();
        for (TovikDataType again : kTypes) {
            TovikValue twice = coerced;
            twice.CoerceToType(again);
            twice = coerced;
        }
    }
    return 0;
}
