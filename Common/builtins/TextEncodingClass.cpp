/*
 * Makes the encoding objects of the language and registers their class. Each object holds base,
 * variant and format next to the full code that strings carry; the getters read the parts, while
 * Equals and the marking of new strings go by the code. Objects come either from the shared cache,
 * keyed by code, or new from NewTextEncoding, which the global functions use. TextEncodingClass
 * fills its definition on the first call, and every object is created through it.
 */
#include "Common/builtins/TextEncodingClass.h"

#include <string.h>

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/IntMap.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"
#include "Universal/Unicode.h"

namespace {

TextEncodingObject* Encoding(RuntimeObject* object)
{
    return reinterpret_cast<TextEncodingObject*>(object);
}

// Goes from a full code to its parts, the reverse of getTextEncoding; the code itself is stored
// unchanged beside them.
RuntimeObject* NewFromAttributes(uint32_t code)
{
    unsigned long base = 0, variant = 0, format = 0;
    GetEncodingAttributes(code, &base, &variant, &format);
    return NewTextEncoding((int32_t)base, (int32_t)variant, (int32_t)format, code);
}

stringStorage* AsciiText(const char* text)
{
    string result(text);
    result.SetEncoding(kEncodingASCII);
    return result.ExtractStringStorage();
}

}  // namespace

RuntimeObject* NewTextEncoding(int32_t base, int32_t variant, int32_t format, uint32_t code)
{
    RuntimeObject* object = CreateInstance(TextEncodingClass());
    if (!object) return nullptr;
    TextEncodingObject* e = Encoding(object);
    e->base = base;
    e->variant = variant;
    e->format = format;
    e->valid = 1;
    e->code = code;
    return object;
}

RuntimeObject* GetEncodingObjectFromCode(uint32_t code)
{
    if (code == kEncodingUnknown) return nullptr;
    // One object per code for the life of the program: the cache keeps its
    // reference, so the objects outlive every holder.
    static IntMap<RuntimeObject*>* const cache = new IntMap<RuntimeObject*>;
    RuntimeObject* object = nullptr;
    // A failed creation is not entered in the cache, so the next call for that code tries again.
    if (!cache->GetEntry((int)code, object)) {
        object = NewFromAttributes(code);
        if (!object) return nullptr;
        cache->AddEntry((int)code, object);
    }
    // This reference is the caller's; when the caller releases it, the one held by the cache
    // remains.
    RuntimeLockObject(object);
    return object;
}

extern "C" uint32_t GetEncodingFromTEObject(RuntimeObject* encoding)
{
    return encoding ? Encoding(encoding)->code : kEncodingUnknown;
}

// This getter and the next two read their fields directly and ignore the second argument; only the
// generic intGetter, used for "code" in the property table, is given a field offset.
extern "C" int32_t textEncodingBaseGetter(RuntimeObject* encoding, int32_t)
{
    return Encoding(encoding)->base;
}

extern "C" int32_t textEncodingVariantGetter(RuntimeObject* encoding, int32_t)
{
    return Encoding(encoding)->variant;
}

extern "C" int32_t textEncodingFormatGetter(RuntimeObject* encoding, int32_t)
{
    return Encoding(encoding)->format;
}

// The name depends on the base, and for the UTF-16 base on the format too: format 2 gives "UTF-8".
// The variant plays no part, and a base or format outside the lists gives nil.
extern "C" stringStorage* textEncodingInternetName(RuntimeObject* encoding, int32_t)
{
    const TextEncodingObject* e = Encoding(encoding);
    switch ((uint32_t)e->base) {
    case kEncodingUTF8: return AsciiText("UTF-8");
    case kEncodingUTF16: {
        static const char* const kUnicodeNames[] = {"UTF-16", "UTF-7", "UTF-8", "UCS-4"};
        return e->format >= 0 && e->format <= 3 ? AsciiText(kUnicodeNames[e->format]) : nullptr;
    }
    case 0x0500: return AsciiText("windows-1252");
    case kEncodingASCII: return AsciiText("US-ASCII");
    case kEncodingMacRoman: return AsciiText("macintosh");
    case 1: return AsciiText("X-MAC-JAPANESE");
    case 0x0A01: return AsciiText("Shift_JIS");
    default: return nullptr;
    }
}

extern "C" stringStorage* textEncodingChr(RuntimeObject* encoding, int32_t codePoint)
{
    if (!encoding) return nullptr;
    const TextEncodingObject* e = Encoding(encoding);
    const uint32_t c = (uint32_t)codePoint;
    unsigned char bytes[8];
    long count = 0;
    // Only the low 16 bits of the code decide whether this is the byte branch, whatever the upper
    // bits hold; within the UTF-16 family the format then picks the form.
    if (!IsUTF16Encoding(e->code & 0xFFFF)) {
        // The code point's bytes, most significant first, without its
        // leading zero bytes (but at least one byte).
        int skip = 0;
        while (skip < 3 && ((c >> (24 - 8 * skip)) & 0xFF) == 0) ++skip;
        // With 0x82A0 two zero bytes are skipped and 82 A0 is written; 0x41 gives the single byte
        // 41, and 0 still gives one zero byte because skip stops at 3.
        for (int i = skip; i < 4; ++i) bytes[count++] = (unsigned char)(c >> (24 - 8 * i));
    } else if (e->format == 3) {
        memcpy(bytes, &c, 4);
        count = 4;
    } else if (e->format == 1 || e->format == 2) {
        count = (long)UTF8Encode(c, bytes);
    } else {
        const uint16_t unit = (uint16_t)c;
        memcpy(bytes, &unit, 2);
        count = 2;
    }
    return StringFromBytes(bytes, count, e->code).ExtractStringStorage();
}

// Two nils are equal and a nil never equals an object. Otherwise the codes alone decide, so
// objects from getTextEncoding that differ only in variant are equal.
extern "C" int32_t textEncodingEquals(RuntimeObject* encoding, RuntimeObject* other)
{
    if (encoding == other) return 1;
    return encoding && other && Encoding(encoding)->code == Encoding(other)->code;
}

extern "C" RuntimeObject* getTextEncoding(int32_t base, int32_t variant, int32_t format)
{
    // The UTF-16 base with format 2 gets the UTF-8 code, while the object's fields keep what the
    // caller passed. The variant does not enter the code.
    const uint32_t code = base == (int32_t)kEncodingUTF16 && format == 2 ? kEncodingUTF8 : (uint32_t)base;
    return NewTextEncoding(base, variant, format, code);
}

// A font with no known encoding gives nil; otherwise each call makes a new object, outside the
// shared cache.
extern "C" RuntimeObject* getFontTextEncoding(stringStorage* fontName)
{
    const unsigned long code = GetEncodingFromFont(string(fontName));
    return code == kEncodingUnknown ? nullptr : NewFromAttributes((uint32_t)code);
}

// Internet names are not looked up on this platform.
extern "C" RuntimeObject* getInternetTextEncoding(stringStorage*)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

ObjectDefinition* TextEncodingClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    const int32_t kConsole = 4;
    static ObjectInstanceTemplate properties[] = {
        {kConsole, "base", &integerType, (void*)textEncodingBaseGetter, "textEncodingBaseGetter", nullptr, nullptr,
         0, 0},
        {kConsole, "variant", &integerType, (void*)textEncodingVariantGetter, "textEncodingVariantGetter", nullptr,
         nullptr, 0, 0},
        {kConsole, "format", &integerType, (void*)textEncodingFormatGetter, "textEncodingFormatGetter", nullptr,
         nullptr, 0, 0},
        {kConsole, "code", &integerType, (void*)intGetter, "intGetter", nullptr, nullptr,
         (int32_t)offsetof(TextEncodingObject, code), 0},
        {kConsole, "internetName", &stringType, (void*)textEncodingInternetName, "textEncodingInternetName",
         nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate chrParameter[1] = {};
    chrParameter[0].name = "codePoint";
    chrParameter[0].parameterType = &integerType;
    static ObjectParameterTemplate equalsParameter[1] = {};
    equalsParameter[0].name = "otherEncoding";
    // The parameter's type is the class being defined. Its address is already fixed here, so it
    // can be stored before the definition is filled.
    equalsParameter[0].parameterType = &definition;
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "Chr", chrParameter, 1, &stringType, (void*)textEncodingChr, "textEncodingChr",
                kConsole);
    SetUpMethod(methods[1], "Equals", equalsParameter, 1, &booleanType, (void*)textEncodingEquals,
                "textEncodingEquals", kConsole);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(TextEncodingObject);
    // The counts passed here and for the methods must match the arrays above when an entry is
    // added. The class name stays last, since it marks the definition as complete.
    definition.SetPropertyListHead(FillInstances(properties, 5));
    definition.methods = FillMethods(methods, 2);
    definition.className = string("TextEncoding");
    return &definition;
}
