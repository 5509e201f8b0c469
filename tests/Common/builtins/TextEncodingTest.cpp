// The text-encoding classes: the Encodings module's properties and their
// codes, shared and new objects, Internet names, Chr in every kind of
// encoding, converters, the string functions that read, define and convert
// a string's encoding, and the guess of a Japanese text's encoding.
#include "Common/builtins/TextEncodingClass.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodings.h"

#include "StringTestRecords.h"

#include "support/HeldObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cast is unchecked: the argument must be an encoding object, and a null comes back as null.
// Callers that may hold null assert first, because they read fields straight from the result.
TextEncodingObject* Fields(RuntimeObject* encoding)
{
    return reinterpret_cast<TextEncodingObject*>(encoding);
}

// Reads a property of the Encodings module the way compiled code does: its
// getter with the parameter word of its record.
RuntimeObject* ReadEncodingsProperty(const char* name)
{
    // Held for the whole walk and the getter call, and released on every way out, the failing one
    // included.
    HeldObject module(GetEncodingsObject());
    // A linear search over the class's property list; the first record with the name wins.
    for (const InstanceVariable* p = EncodingsClass()->GetPropertyListHead(); p; p = p->Next()) {
        if (p->name == name) {
            typedef RuntimeObject* (*Getter)(RuntimeObject*, int32_t);
            // The record stores its getter untyped, so this signature has to match the one the
            // getters are compiled with. The reference that comes back belongs to the caller,
            // which puts it in a HeldObject.
            return reinterpret_cast<Getter>(p->getter)(module, p->parameter);
        }
    }
    // A missing name fails the test but does not stop it, so null goes back and the caller must
    // check before it uses the object.
    ADD_FAILURE() << "no property " << name;
    return nullptr;
}

// Takes over the caller's reference to the string, unlike Bytes, which leaves it alone. Anything
// else needed from the string, such as its encoding, has to be read before this call.
std::string Text(stringStorage* s)
{
    return Returned(s).bytes;
}

TEST(TextEncoding, EncodingsModulePropertiesInOrder)
{
    std::vector<std::string> names;
    for (const InstanceVariable* p = EncodingsClass()->GetPropertyListHead(); p; p = p->Next())
        names.push_back(std::string(p->name.CString()));
    // Fatal on purpose: the slices below step five names from the front and six from the back,
    // which is only valid on a list at least that long.
    ASSERT_EQ(92u, names.size());
    EXPECT_EQ((std::vector<std::string>{"UTF8", "UTF16", "UCS4", "MacRoman", "MacJapanese"}),
              std::vector<std::string>(names.begin(), names.begin() + 5));
    EXPECT_EQ((std::vector<std::string>{"WindowsKoreanJohab", "ASCII", "ShiftJIS", "KOI8_R", "MacRomanLatin1",
                                        "SystemDefault"}),
              std::vector<std::string>(names.end() - 6, names.end()));

    // The code is read from the object's field, while base and format go through the property
    // getters, so a row checks both views of one object.
    struct Case {
        const char* name;
        uint32_t code;
        int32_t base, format;
    };
    // Code and base differ only for UTF8, whose base is 0x0100 with format 2. UCS4 shares code and
    // base with UTF16 and is told apart by format 3 alone. WindowsLatin1 and WindowsANSI are two
    // names for the one code 0x0500.
    const Case cases[] = {
        {"UTF8", kEncodingUTF8, 0x0100, 2},
        {"UTF16", 0x0100, 0x0100, 0},
        {"UCS4", 0x0100, 0x0100, 3},
        {"MacRoman", 0, 0, 0},
        {"MacDevanagari", 9, 9, 0},
        {"MacCentralEurRoman", 29, 29, 0},
        {"MacSymbol", 33, 33, 0},
        {"MacGaelic", 40, 40, 0},
        {"ISOLatin1", 0x0201, 0x0201, 0},
        {"ISOLatin7", 0x020D, 0x020D, 0},
        {"ISOLatin9", 0x020F, 0x020F, 0},
        {"DOSLatinUS", 0x0400, 0x0400, 0},
        {"DOSJapanese", 0x0420, 0x0420, 0},
        {"DOSChineseTrad", 0x0423, 0x0423, 0},
        {"WindowsLatin1", 0x0500, 0x0500, 0},
        {"WindowsANSI", 0x0500, 0x0500, 0},
        {"WindowsKoreanJohab", 0x0510, 0x0510, 0},
        {"ASCII", 0x0600, 0x0600, 0},
        {"ShiftJIS", 0x0A01, 0x0A01, 0},
        {"KOI8_R", 0x0A02, 0x0A02, 0},
        {"MacRomanLatin1", 0x0A04, 0x0A04, 0},
        {"SystemDefault", kEncodingISOLatin1, 0x0201, 0},
    };
    for (const Case& c : cases) {
        HeldObject e(ReadEncodingsProperty(c.name));
        // Has to stop the test here, since Fields would otherwise read through the null that an
        // unknown property name gives.
        ASSERT_NE(nullptr, e.object) << c.name;
        EXPECT_EQ(c.code, Fields(e)->code) << c.name;
        EXPECT_EQ(c.base, textEncodingBaseGetter(e, 0)) << c.name;
        EXPECT_EQ(0, textEncodingVariantGetter(e, 0)) << c.name;
        EXPECT_EQ(c.format, textEncodingFormatGetter(e, 0)) << c.name;
        EXPECT_EQ(1, Fields(e)->valid) << c.name;
    }
}

TEST(TextEncoding, SharedAndNewObjects)
{
    {
        // UTF8 is a shared object: each way of asking for it must give the same pointer, by
        // property, by code or through the module's method.
        HeldObject a(ReadEncodingsProperty("UTF8")), b(ReadEncodingsProperty("UTF8"));
        EXPECT_EQ(a.object, b.object);
        HeldObject fromCode(GetEncodingObjectFromCode(kEncodingUTF8));
        EXPECT_EQ(a.object, fromCode.object);
        // The temporary HeldObject lives until the end of the full expression, so the object is
        // still held while its pointer is compared.
        EXPECT_EQ(a.object, HeldObject(encodingsGetFromCode(nullptr, (int32_t)kEncodingUTF8)).object);
    }
    // Both objects are held at the same time. Were the first released before the second is made,
    // the second could land at the same address and the pointers would prove nothing.
    HeldObject a(ReadEncodingsProperty("MacRoman")), b(ReadEncodingsProperty("MacRoman"));
    EXPECT_NE(a.object, b.object);
    EXPECT_TRUE(textEncodingEquals(a, b));
    HeldObject ucs4(ReadEncodingsProperty("UCS4")), utf16(ReadEncodingsProperty("UTF16"));
    // Equality goes by code, not format: both objects carry 0x0100, so UCS4 equals UTF16 although
    // their formats are 3 and 0.
    EXPECT_TRUE(textEncodingEquals(ucs4, utf16));
    EXPECT_FALSE(textEncodingEquals(a, utf16));
    // Nil equals only nil, whichever side it stands on, and must not be read as an object.
    EXPECT_FALSE(textEncodingEquals(a, nullptr));
    EXPECT_FALSE(textEncodingEquals(nullptr, a));
    EXPECT_TRUE(textEncodingEquals(nullptr, nullptr));
    // The unknown code and nil stand for each other in both directions: no object is made for the
    // code, and nil answers with the code.
    EXPECT_EQ(nullptr, GetEncodingObjectFromCode(kEncodingUnknown));
    EXPECT_EQ(kEncodingUnknown, GetEncodingFromTEObject(nullptr));
    EXPECT_EQ(0x0A01u, GetEncodingFromTEObject(HeldObject(getTextEncoding(0x0A01, 0, 0))));
    stringStorage* name = Record("UTF-8", kEncodingASCII);
    EXPECT_EQ(nullptr, getInternetTextEncoding(name));
    RuntimeUnlockString(name);
}

TEST(TextEncoding, GetTextEncodingCodes)
{
    struct Case {
        int32_t base, variant, format;
        uint32_t code;
    };
    // Only base 0x0100 together with format 2 turns into the UTF-8 code. Format 2 on base 0x0A01
    // changes nothing, and the variant is kept in the object without entering the code: base
    // 0x0100 with variant 5 still gives 0x0100.
    const Case cases[] = {
        {0x0100, 0, 2, kEncodingUTF8}, {0x0100, 0, 0, 0x0100}, {0x0100, 0, 3, 0x0100},
        {0x0100, 5, 1, 0x0100},        {0x0A01, 7, 2, 0x0A01}, {0x0201, 0, 0, 0x0201},
    };
    for (const Case& c : cases) {
        HeldObject e(getTextEncoding(c.base, c.variant, c.format));
        EXPECT_EQ(c.code, Fields(e)->code) << c.base << "/" << c.format;
        EXPECT_EQ(c.variant, Fields(e)->variant);
    }
}

TEST(TextEncoding, InternetNames)
{
    struct Case {
        int32_t base, format;
        const char* name;
    };
    // The format picks the name only for base 0x0100: 0 to 3 give UTF-16, UTF-7, UTF-8 and UCS-4,
    // and 4 has no name. The UTF-8 code used as a base is named too, with format 0. Bases without
    // a name, such as 7 and 0x0201, are expected as empty text.
    const Case cases[] = {
        {(int32_t)kEncodingUTF8, 0, "UTF-8"}, {0x0100, 0, "UTF-16"},   {0x0100, 1, "UTF-7"},
        {0x0100, 2, "UTF-8"},                 {0x0100, 3, "UCS-4"},    {0x0100, 4, ""},
        {0x0500, 0, "windows-1252"},          {0x0600, 0, "US-ASCII"}, {0, 0, "macintosh"},
        {1, 0, "X-MAC-JAPANESE"},             {0x0A01, 0, "Shift_JIS"}, {7, 0, ""},
        {0x0201, 0, ""},
    };
    for (const Case& c : cases) {
        HeldObject e(getTextEncoding(c.base, 0, c.format));
        stringStorage* name = textEncodingInternetName(e, 0);
        // The name may be null, so its encoding is read only behind this check, and before Text
        // gives the reference up.
        if (name) {
            EXPECT_EQ(kEncodingASCII, name->encoding);
        }
        EXPECT_EQ(c.name, Text(name)) << c.base << "/" << c.format;
    }
}

TEST(TextEncoding, ChrInEveryKindOfEncoding)
{
    struct Case {
        int32_t base, format;
        int32_t codePoint;
        std::string bytes;
    };
    // Unicode forms are written low byte first, so 0x1F600 in UCS-4 is 00 F6 01 00. Other
    // encodings write the number high byte first without leading zero bytes: 0x82A0 gives 82 A0,
    // 0x00010000 gives 01 00 00, and 0 still gives one zero byte. Expected texts with zero bytes
    // carry an explicit length, as a plain literal would end at the first zero.
    const Case cases[] = {
        {0x0100, 2, 233, "\xC3\xA9"},
        {0x0100, 1, 0x20AC, "\xE2\x82\xAC"},
        {0x0100, 0, 233, std::string("\xE9\x00", 2)},
        {0x0100, 0, 0x1F600, std::string("\x00\xF6", 2)},  // the low 16 bits
        {0x0100, 3, 0x1F600, std::string("\x00\xF6\x01\x00", 4)},
        {0x0A01, 0, 0x82A0, "\x82\xA0"},
        {0, 0, 0x41, "A"},
        {0, 0, 0, std::string(1, '\0')},
        {0x0201, 0, 0x01020304, "\x01\x02\x03\x04"},
        {0x0201, 0, 0x00010000, std::string("\x01\x00\x00", 3)},
    };
    for (const Case& c : cases) {
        HeldObject e(getTextEncoding(c.base, 0, c.format));
        stringStorage* chr = textEncodingChr(e, c.codePoint);
        ASSERT_NE(nullptr, chr);
        // Must come before the next check, where Text releases the string.
        EXPECT_EQ(Fields(e)->code, chr->encoding);
        EXPECT_EQ(c.bytes, Text(chr)) << std::hex << c.base << " " << c.codePoint;
    }
    EXPECT_EQ(nullptr, textEncodingChr(nullptr, 65));
}

TEST(TextEncoding, ConverterReadsBytesAsItsInputEncoding)
{
    HeldObject macRoman(getTextEncoding(0, 0, 0)), utf8(getTextEncoding(0x0100, 0, 2)), latin1(getTextEncoding(0x0201, 0, 0));
    // A converter needs both ends; nil on either side gives nil instead of an object.
    EXPECT_EQ(nullptr, getTextConverter(nullptr, utf8));
    EXPECT_EQ(nullptr, getTextConverter(utf8, nullptr));

    HeldObject toUTF8(getTextConverter(macRoman, utf8));
    auto* c = reinterpret_cast<TextConverterObject*>(toUTF8.object);
    EXPECT_EQ(0u, c->input);
    EXPECT_EQ(kEncodingUTF8, c->output);
    // 0x8E is é in Mac Roman, whatever the text says it is.
    stringStorage* text = Record("\x8E", kEncodingUTF8);
    // The input encoding comes from the converter and not from the text's tag: read as UTF-8, a
    // lone 0x8E would not be a character at all.
    stringStorage* converted = textConverterConvert(toUTF8, text);
    EXPECT_EQ(kEncodingUTF8, converted->encoding);
    EXPECT_EQ("\xC3\xA9", Text(converted));
    EXPECT_EQ(nullptr, textConverterConvert(toUTF8, nullptr));
    textConverterClear(toUTF8);

    // Equal codes: the text itself when it carries them, else its bytes
    // tagged with them.
    HeldObject same(getTextConverter(latin1, latin1));
    stringStorage* tagged = Record("abc\xE9", kEncodingISOLatin1);
    stringStorage* result = textConverterConvert(same, tagged);
    // The same pointer comes back with a reference of its own, so result and tagged are unlocked
    // separately.
    EXPECT_EQ(tagged, result);
    RuntimeUnlockString(result);
    result = textConverterConvert(same, text);
    EXPECT_NE(text, result);
    EXPECT_EQ(kEncodingISOLatin1, result->encoding);
    EXPECT_EQ("\x8E", Text(result));
    // The source keeps its tag: the change of code was made on a new string, not on one that
    // others may hold.
    EXPECT_EQ(kEncodingUTF8, text->encoding);

    // UCS-4 counts as its base, like UTF-16.
    HeldObject ucs4(getTextEncoding(0x0100, 0, 3));
    HeldObject fromUCS4(getTextConverter(ucs4, latin1));
    EXPECT_EQ(0x0100u, reinterpret_cast<TextConverterObject*>(fromUCS4.object)->input);
    RuntimeUnlockString(tagged);
    RuntimeUnlockString(text);
}

TEST(TextEncoding, EncodingOfAString)
{
    // A null string counts as the empty text and answers ASCII, whereas a real string with the
    // unknown code answers nil.
    HeldObject ascii(StringGetEncoding(nullptr));
    EXPECT_EQ(kEncodingASCII, Fields(ascii)->code);
    stringStorage* raw = Record("\x01\x02", kEncodingUnknown);
    EXPECT_EQ(nullptr, StringGetEncoding(raw));
    stringStorage* utf8 = Record("x", kEncodingUTF8);
    HeldObject shared(StringGetEncoding(utf8));
    // UTF-8 text answers with the shared object, so pointers can be compared; the temporary keeps
    // its reference until the comparison is done.
    EXPECT_EQ(shared.object, HeldObject(GetEncodingObjectFromCode(kEncodingUTF8)).object);
    RuntimeUnlockString(raw);
    RuntimeUnlockString(utf8);
}

TEST(TextEncoding, DefineEncodingRetagsWithoutConverting)
{
    HeldObject latin1(getTextEncoding(0x0201, 0, 0));
    EXPECT_EQ(nullptr, StringSetEncoding(nullptr, latin1));

    // Shared with another variable: a copy, the other text untouched.
    stringStorage* text = Record("caf\xC3\xA9", kEncodingUTF8);
    // The second reference is what forces the copy below: with it, a change of tag in place would
    // show through other as well.
    stringStorage* other = RuntimeLockString(text);
    stringStorage* defined = StringSetEncoding(text, latin1);
    EXPECT_NE(text, defined);
    EXPECT_EQ(kEncodingISOLatin1, defined->encoding);
    // Bytes is used instead of Text because defined is still needed further down and must keep its
    // reference.
    EXPECT_EQ("caf\xC3\xA9", Bytes(defined));
    EXPECT_EQ(kEncodingUTF8, other->encoding);
    // Leaves text with a single reference, the condition for the in-place change that follows.
    RuntimeUnlockString(other);

    // HeldObject by the caller alone: re-tagged in place.
    stringStorage* again = StringSetEncoding(text, nullptr);
    EXPECT_EQ(text, again);
    EXPECT_EQ(kEncodingUnknown, text->encoding);
    // StringSetEncoding returned one more reference to the same string; text itself is released at
    // the end.
    RuntimeUnlockString(again);
    // Already carrying the code: the text itself.
    again = StringSetEncoding(defined, latin1);
    EXPECT_EQ(defined, again);
    RuntimeUnlockString(again);
    RuntimeUnlockString(defined);
    RuntimeUnlockString(text);
}

TEST(TextEncoding, ConvertEncodingOfAString)
{
    HeldObject latin1(getTextEncoding(0x0201, 0, 0)), utf8(GetEncodingObjectFromCode(kEncodingUTF8));
    EXPECT_EQ(nullptr, StringConvertEncoding(nullptr, latin1));
    stringStorage* text = Record("caf\xC3\xA9", kEncodingUTF8);
    // Same code on both sides: no conversion, just the text itself with one more reference.
    stringStorage* same = StringConvertEncoding(text, utf8);
    EXPECT_EQ(text, same);
    RuntimeUnlockString(same);
    // A real conversion, unlike StringSetEncoding: the two bytes C3 A9 become the single byte E9.
    stringStorage* converted = StringConvertEncoding(text, latin1);
    EXPECT_EQ(kEncodingISOLatin1, converted->encoding);
    EXPECT_EQ("caf\xE9", Text(converted));
    RuntimeUnlockString(text);
}

TEST(TextEncoding, GuessJapaneseEncoding)
{
    // Marks the rows where the guess has to be nil; no row expects it as a real code.
    const uint32_t kNone = 0xFFFFFFFF;
    struct Case {
        std::string bytes;
        uint32_t code;
    };
    // Three answers are possible: 0x0820 for an escape sequence, 0x0920 for EUC-JP and 0x0A01 for
    // Shift-JIS. A pair that fits the last two leaves the question open and the walk goes on: A4
    // A2 alone gives nil, but followed by 82 A0 it gives 0x0A01, since 82 leads only in Shift-JIS.
    const Case cases[] = {
        {"\x1B$B0!", 0x0820},                // ISO-2022-JP kanji in
        {"ab\x1B$@", 0x0820},                // the older kanji in
        {"\x1BK", 0x0820},                   // kana in
        {"\x1B$A", kNone},                   // no escape this table knows
        {"plain 7-bit text", kNone},
        {"\x82\xA0", 0x0A01},                // a Shift-JIS-only lead byte
        {"\x8E\x40", 0x0A01},                // 142 before a Shift-JIS trail byte
        {"\x8E\xB1", kNone},                 // half-width kana in either
        {"\xA4\xA2", kNone},                 // both read it
        {"\xA4\xF0", 0x0920},                // a trail byte only EUC-JP has
        {"\xA4\x40", 0x0A01},                // a trail byte only Shift-JIS has
        {"\xB1", 0x0A01},                    // nothing after a kana byte
        {"\xB1\xE0\xA4\x82", 0x0A01},        // the run after E0 decides
        {"\xB1\xE0\xA4\xFD", 0x0920},
        {"\xB1\xE0\x20\xA4\x40", 0x0A01},    // the run ends below 64; the walk goes on
        {"\xF0\xA1", 0x0920},
        {"\xE0\x40", 0x0A01},
        {"\xE0\xFD", 0x0920},
        {"\xE0\xA1", kNone},
        {"\xA4\xA2\x82\xA0", 0x0A01},        // undecided pairs, then Shift-JIS
    };
    for (const Case& c : cases) {
        // The text has to carry the unknown code, or its bytes would not be looked at and its own
        // code would be the answer.
        stringStorage* text = Record(c.bytes, kEncodingUnknown);
        HeldObject guess(guessJapaneseEncoding(text));
        if (c.code == kNone) {
            EXPECT_EQ(nullptr, guess.object) << testing::PrintToString(c.bytes);
        } else {
            ASSERT_NE(nullptr, guess.object) << testing::PrintToString(c.bytes);
            EXPECT_EQ(c.code, Fields(guess)->code) << testing::PrintToString(c.bytes);
            // A guessed object also has its base filled in, unlike the one for a text with a known
            // code below.
            EXPECT_EQ((int32_t)c.code, Fields(guess)->base);
        }
        RuntimeUnlockString(text);
    }
    // A text that carries a code answers with it, fields left at 0.
    stringStorage* utf8 = Record("\x82\xA0", kEncodingUTF8);
    // The same bytes were guessed as Shift-JIS in the table above; here the UTF-8 tag wins over
    // them.
    HeldObject known(guessJapaneseEncoding(utf8));
    EXPECT_EQ(kEncodingUTF8, Fields(known)->code);
    EXPECT_EQ(0, Fields(known)->base);
    EXPECT_EQ(0, Fields(known)->format);
    EXPECT_EQ(1, Fields(known)->valid);
    RuntimeUnlockString(utf8);
    // Null is treated as in StringGetEncoding: ASCII, not nil.
    HeldObject empty(guessJapaneseEncoding(nullptr));
    EXPECT_EQ(kEncodingASCII, Fields(empty)->code);
}

}  // namespace
