/* A test image that uses the text-encoding classes the way compiled code
 * does: it reads the Encodings module's properties and a TextEncoding's
 * code through the property tables of their classes (getter and parameter
 * word), and calls Chr, Equals, internetName, converters, the string
 * functions and GuessJapaneseEncoding by their entry names. Every check
 * reports through the host's HostCheck. */
#include "qzimage.h"
#include "qzobjects.h"

typedef struct qzStaticStringHeader Text;
/* One entry of a class's property table. The getter is untyped, so it is cast to ObjectGetter or
   IntGetter according to the property's value, and parameter is passed to it as the second
   argument. */
typedef struct {
  Text* linkName;
  int parameter;
  void* getter;
  void* setter;
} PropertyEntry;
typedef RuntimeObject* (*ObjectGetter)(RuntimeObject*, int);
typedef int (*IntGetter)(RuntimeObject*, int);

RuntimeObject* GetEncodingsObject(void);
RuntimeObject* encodingsGetFromCode(RuntimeObject*, int);
RuntimeObject* getTextEncoding(int, int, int);
RuntimeObject* getTextConverter(RuntimeObject*, RuntimeObject*);
RuntimeObject* guessJapaneseEncoding(Text*);
RuntimeObject* StringGetEncoding(Text*);
Text* StringSetEncoding(Text*, RuntimeObject*);
Text* StringConvertEncoding(Text*, RuntimeObject*);
unsigned GetEncodingFromTEObject(RuntimeObject*);
int textEncodingBaseGetter(RuntimeObject*, int);
int textEncodingFormatGetter(RuntimeObject*, int);
Text* textEncodingInternetName(RuntimeObject*, int);
Text* textEncodingChr(RuntimeObject*, int);
int textEncodingEquals(RuntimeObject*, RuntimeObject*);
Text* textConverterConvert(RuntimeObject*, Text*);
void RuntimeUnlockString(void*);

void HostCheck(int holds, const char* what);
void HostNote(const char* text);
void HostDone(void);

/* The bytes are Mac Roman, where 0x8E is an e with acute accent, while the tag says UTF-8. The
   converter and DefineEncoding checks depend on this mismatch. */
QZ_STRING_UTF8(kMacRomanBytes, "caf\x8E");
QZ_STRING_UTF8(kUTF8Bytes, "caf\xC3\xA9");
/* The escape sequences switch to two-byte characters and back to ASCII, the mark of ISO-2022-JP.
   The tag 0xFFFF stands for no encoding. */
QZ_STRING_WITH_ENCODING(kISO2022, "\x1B$B0!\x1B(B", 0xFFFFu);
QZ_STRING_WITH_ENCODING(kPlainBytes, "plain", 0xFFFFu);

/* Holds only when both texts reach their terminating zero together, so a mere prefix is not the
   same text. */
static int SameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

/* Whether the link name starts with the property's name and "%". */
static int Named(const Text* linkName, const char* name) {
  /* Requiring the % right after the name keeps out properties that merely begin with it: UTF16
     does not match a link name that starts with UTF16x%. */
  const char* text = QZ_TEXT(linkName);
  while (*name && *text == *name) ++text, ++name;
  return *name == 0 && *text == '%';
}

/* Searches the table of the object's own class from the start. A miss is reported as a failed
   check under the property's name and gives null, which the callers test for. */
static PropertyEntry* FindProperty(RuntimeObject* object, const char* name) {
  PropertyEntry* table = (PropertyEntry*)object->cls->propertyTable;
  int i;
  for (i = 0; i < object->cls->propertyCount; ++i)
    if (Named(table[i].linkName, name)) return &table[i];
  HostCheck(0, name);
  return 0;
}

/* Gives a reference that the caller must release, or null when the property is missing. */
static RuntimeObject* ReadEncoding(RuntimeObject* module, const char* name) {
  PropertyEntry* p = FindProperty(module, name);
  return p ? ((ObjectGetter)p->getter)(module, p->parameter) : 0;
}

static int CodeOf(RuntimeObject* encoding) {
  PropertyEntry* p = FindProperty(encoding, "code");
  return p ? ((IntGetter)p->getter)(encoding, p->parameter) : -1;
}

/* Whether the text has these bytes and this code; releases the text. */
static int TextIs(Text* text, const char* bytes, unsigned code) {
  /* Worked out before the release, since the text may be gone after it. A null text gives 0. */
  int ok = text && text->encoding == code && SameText(QZ_TEXT(text), bytes);
  if (text) RuntimeUnlockString(text);
  return ok;
}

void ImageMain(void) {
  RuntimeObject* module = GetEncodingsObject();
  RuntimeObject *utf8, *again, *macRoman, *macRoman2, *ucs4, *utf16, *shiftJIS, *cyrillic, *got;
  RuntimeObject* converter;
  Text* text;

  HostNote("the Encodings module");
  /* Two reads give one object but two references, so utf8 and again are both released at the end. */
  utf8 = ReadEncoding(module, "UTF8");
  again = ReadEncoding(module, "UTF8");
  HostCheck(utf8 && utf8 == again, "UTF8 is one shared object");
  HostCheck(CodeOf(utf8) == (int)QZ_ENCODING_UTF8 && textEncodingBaseGetter(utf8, 0) == 0x0100 &&
                textEncodingFormatGetter(utf8, 0) == 2,
            "UTF8's code, base and format");
  got = encodingsGetFromCode(module, (int)QZ_ENCODING_UTF8);
  HostCheck(got == utf8, "GetFromCode gives the shared object");
  RuntimeUnlockObject(got);
  /* Here each read makes a new object, so the pointers differ and textEncodingEquals has to tell
     that the encodings agree. */
  macRoman = ReadEncoding(module, "MacRoman");
  macRoman2 = ReadEncoding(module, "MacRoman");
  HostCheck(macRoman != macRoman2 && textEncodingEquals(macRoman, macRoman2), "MacRoman: new objects, Equals");
  ucs4 = ReadEncoding(module, "UCS4");
  utf16 = ReadEncoding(module, "UTF16");
  HostCheck(textEncodingEquals(ucs4, utf16) && textEncodingFormatGetter(ucs4, 0) == 3, "UCS4 Equals UTF16");
  HostCheck(!textEncodingEquals(utf8, utf16), "UTF8 is not UTF16");
  got = ReadEncoding(module, "WindowsANSI");
  HostCheck(CodeOf(got) == 0x0500, "WindowsANSI is WindowsLatin1");
  RuntimeUnlockObject(got);
  shiftJIS = ReadEncoding(module, "ShiftJIS");
  cyrillic = ReadEncoding(module, "MacCyrillic");

  HostNote("names and characters");
  HostCheck(TextIs(textEncodingInternetName(utf8, 0), "UTF-8", QZ_ENCODING_ASCII), "UTF8's Internet name");
  HostCheck(textEncodingInternetName(cyrillic, 0) == 0, "MacCyrillic has none");
  /* 233 is U+00E9, which takes two bytes in UTF-8. For Shift-JIS the argument is the two-byte code
     itself: 0x82A0 comes out as 82 A0. */
  HostCheck(TextIs(textEncodingChr(utf8, 233), "\xC3\xA9", QZ_ENCODING_UTF8), "Chr in UTF-8");
  HostCheck(TextIs(textEncodingChr(shiftJIS, 0x82A0), "\x82\xA0", 0x0A01), "Chr in Shift-JIS");

  HostNote("converters and string encodings");
  /* The converter goes by its first argument, not by the tag of the text: 0x8E is read as Mac
     Roman and comes out as C3 A9. */
  converter = getTextConverter(macRoman, utf8);
  HostCheck(TextIs(textConverterConvert(converter, QZ_STR(kMacRomanBytes)), "caf\xC3\xA9", QZ_ENCODING_UTF8),
            "a UTF-8 tagged text read as Mac Roman");
  RuntimeUnlockObject(converter);
  /* Sets the tag to 0, Mac Roman's code, on a copy with the same bytes. The copy is kept until the
     ConvertEncoding check below has read it. */
  text = StringSetEncoding(QZ_STR(kMacRomanBytes), macRoman);
  got = StringGetEncoding(QZ_STR(kMacRomanBytes));
  HostCheck(text != QZ_STR(kMacRomanBytes) && got == utf8 && text->encoding == 0,
            "DefineEncoding copies the literal, which stays as it was");
  RuntimeUnlockObject(got);
  /* Unlike DefineEncoding, this rewrites the bytes, reading them by the tag 0 set above. */
  HostCheck(TextIs(StringConvertEncoding(text, utf8), "caf\xC3\xA9", QZ_ENCODING_UTF8), "ConvertEncoding");
  RuntimeUnlockString(text);
  got = StringGetEncoding(QZ_STR(kUTF8Bytes));
  HostCheck(got == utf8, "Encoding of a UTF-8 text");
  RuntimeUnlockObject(got);
  HostCheck(StringGetEncoding(QZ_STR(kPlainBytes)) == 0, "raw bytes have no encoding");
  /* The first and last arguments are the base 0x0100 and the format 2 that utf8 reported above, so
     they lead back to the same code. */
  got = getTextEncoding(0x0100, 0, 2);
  HostCheck(GetEncodingFromTEObject(got) == QZ_ENCODING_UTF8 && GetEncodingFromTEObject(0) == 0xFFFF,
            "GetTextEncoding and the code of an object");
  RuntimeUnlockObject(got);

  HostNote("guessing");
  got = guessJapaneseEncoding(QZ_STR(kISO2022));
  HostCheck(got && GetEncodingFromTEObject(got) == 0x0820, "ISO-2022-JP");
  RuntimeUnlockObject(got);
  HostCheck(guessJapaneseEncoding(QZ_STR(kPlainBytes)) == 0, "7-bit bytes give nil");

  RuntimeUnlockObject(utf8);
  RuntimeUnlockObject(again);
  RuntimeUnlockObject(macRoman);
  RuntimeUnlockObject(macRoman2);
  RuntimeUnlockObject(ucs4);
  RuntimeUnlockObject(utf16);
  RuntimeUnlockObject(shiftJIS);
  RuntimeUnlockObject(cyrillic);
  RuntimeUnlockObject(module);
  HostDone();
}
