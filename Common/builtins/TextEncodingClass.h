// The language's text encodings: TextEncoding objects (an encoding with its
// base, variant and format, and the full code that strings carry), the
// TextConverter class, the _Encodings module behind the global Encodings,
// the global functions that make encodings and converters, and the string
// functions that read, define and convert a string's encoding.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

class ObjectDefinition;

struct TextEncodingObject {
    RuntimeObject header;
    int32_t base;
    int32_t variant;
    int32_t format;
    int32_t valid;  // 1 in every object made here
    uint32_t code;  // the full code strings carry
};
static_assert(sizeof(TextEncodingObject) == 44, "a TextEncoding instance is 44 bytes");
static_assert(offsetof(TextEncodingObject, base) == 24 && offsetof(TextEncodingObject, variant) == 28 &&
                  offsetof(TextEncodingObject, format) == 32 && offsetof(TextEncodingObject, valid) == 36 &&
                  offsetof(TextEncodingObject, code) == 40,
              "TextEncoding fields follow the object header in order");

struct TextConverterObject {
    RuntimeObject header;
    uint32_t input;   // encoding code the bytes are read as
    uint32_t output;  // encoding code of the result
};
static_assert(sizeof(TextConverterObject) == 32 && offsetof(TextConverterObject, input) == 24 &&
                  offsetof(TextConverterObject, output) == 28,
              "TextConverter fields follow the object header in order");

ObjectDefinition* TextEncodingClass();
ObjectDefinition* TextConverterClass();
ObjectDefinition* EncodingsClass();

// The one shared TextEncoding object of a code, with one reference for the
// caller; nil for kEncodingUnknown.
RuntimeObject* GetEncodingObjectFromCode(uint32_t code);
// A new TextEncoding holding exactly these fields and the code.
RuntimeObject* NewTextEncoding(int32_t base, int32_t variant, int32_t format, uint32_t code);

extern "C" {
// The object's full code; kEncodingUnknown for nil.
uint32_t GetEncodingFromTEObject(RuntimeObject* encoding);

int32_t textEncodingBaseGetter(RuntimeObject* encoding, int32_t parameter);
int32_t textEncodingVariantGetter(RuntimeObject* encoding, int32_t parameter);
int32_t textEncodingFormatGetter(RuntimeObject* encoding, int32_t parameter);
stringStorage* textEncodingInternetName(RuntimeObject* encoding, int32_t parameter);
stringStorage* textEncodingChr(RuntimeObject* encoding, int32_t codePoint);
int32_t textEncodingEquals(RuntimeObject* encoding, RuntimeObject* other);

stringStorage* textConverterConvert(RuntimeObject* converter, stringStorage* text);
void textConverterClear(RuntimeObject* converter);

RuntimeObject* EncodingsGetter(RuntimeObject* encodings, int32_t parameter);
RuntimeObject* encodingsGetFromCode(RuntimeObject* encodings, int32_t code);

RuntimeObject* getTextEncoding(int32_t base, int32_t variant, int32_t format);
RuntimeObject* getFontTextEncoding(stringStorage* fontName);
RuntimeObject* getInternetTextEncoding(stringStorage* name);
RuntimeObject* getTextConverter(RuntimeObject* inputEncoding, RuntimeObject* outputEncoding);
RuntimeObject* guessJapaneseEncoding(stringStorage* text);
RuntimeObject* GetEncodingsObject();

RuntimeObject* StringGetEncoding(stringStorage* text);
stringStorage* StringSetEncoding(stringStorage* text, RuntimeObject* encoding);
stringStorage* StringConvertEncoding(stringStorage* text, RuntimeObject* newEncoding);
}
