/* A test image that calls the language's string functions the way compiled
 * code does: by entry name, on string literals of the image in each
 * encoding, releasing every string it gets back. Every check reports through
 * the host's HostCheck; HostNote marks the steps. */
#include "qzimage.h"

/* Checks the string functions on extraction, case, search, replacement and fields, repeating many
   cases in ASCII, UTF-8, UTF-16 and Mac Roman. Most functions that return a string are called
   inside Is, which compares bytes, length and encoding and then releases the result, so a check
   can be one expression. The three groups share only the constant literals and do not depend on
   each other; HostDone comes after the last of them. */
#define QZ_ENCODING_UTF16 0x0100u
#define QZ_ENCODING_MACROMAN 0u

typedef struct qzStaticStringHeader Text;

/* Runtime entry points, bound by name. */
void RuntimeUnlockString(void*);
/* In these pairs the plain name works in bytes and the DBCS name in characters, or in 16-bit units
   for UTF-16. Positions count from 1. */
void* StringLeft(void*, int);
void* StringDBCSLeft(void*, int);
void* StringRight(void*, int);
void* StringDBCSRight(void*, int);
void* StringMid2(void*, int);
void* StringDBCSMid2(void*, int);
void* StringMid3(void*, int, int);
void* StringDBCSMid3(void*, int, int);
int StringLen(void*);
int StringDBCSLen(void*);
int StringAsc(void*);
int StringDBCSAsc(void*);
void* StringUCase(void*);
void* StringLCase(void*);
void* StringTitleCase(void*);
int RuntimeStringCompare(void*, void*);
/* The last argument picks the comparison: 0 by bytes, 1 as text. */
int StringStrCompare(void*, void*, int);
int StringInStr(int, void*, void*);
/* The method form takes the text first and the start second, while StringInStr takes the start
   first. */
int StringExtendsInStr(void*, int, void*);
int StringInStrB(int, void*, void*);
int StringExtendsInStrB(void*, int, void*);
void* StringReplace(void*, void*, void*);
void* StringReplaceAll(void*, void*, void*);
void* StringReplaceB(void*, void*, void*);
void* StringReplaceAllB(void*, void*, void*);
int StringCountFields(void*, void*);
void* StringNthField(void*, void*, int);

/* The host's entry points. */
void HostCheck(int holds, const char* what);
void HostNote(const char* text);
void HostDone(void);

QZ_STRING(kHello, "Hello");
QZ_STRING(kLL, "LL");
QZ_STRING(kSmallLL, "ll");
QZ_STRING(kAbcdef, "abcdef");
QZ_STRING(kABC, "ABC");
QZ_STRING(kAbc, "abc");
QZ_STRING(kC, "c");
QZ_STRING(kA, "A");
/* An octal escape ends after three digits. Written as \xA9, the escape would take the following a
   as another hex digit. */
QZ_STRING_UTF8(kEA, "\303\251a");              /* 'éa' */
QZ_STRING_UTF8(kUpperE, "\303\211");           /* 'É' */
/* Little-endian units, low byte first: the final "-N" is 2D 4E, the unit 4E2D. The text is 4 units
   in 8 bytes. */
QZ_STRING_WITH_ENCODING(kUnits, "a\000\351\000c\000-N", QZ_ENCODING_UTF16); /* a é c 中 */
QZ_STRING_WITH_ENCODING(kUpperUnits, "A\000\311\000", QZ_ENCODING_UTF16);   /* A É */
QZ_STRING_WITH_ENCODING(kRoman, "\216ab", QZ_ENCODING_MACROMAN);          /* 'éab' in Mac Roman */
QZ_STRING_WITH_ENCODING(kRomanAB, "AB", QZ_ENCODING_MACROMAN);
QZ_STRING(kHelloHello, "Hello hello");
QZ_STRING(kUpperHello, "HELLO");
QZ_STRING(kBye, "Bye");
QZ_STRING(kFields, "a,b,,c");
QZ_STRING(kComma, ",");
QZ_STRING_UTF8(kUTF8Fields, "x\303\251y\303\211z");           /* 'xéyÉz' */
QZ_STRING_UTF8(kUTF8Delimiter, "\303\251");
QZ_STRING_WITH_ENCODING(kUnitFields, "a\000,\000b\000", QZ_ENCODING_UTF16); /* a , b */
QZ_STRING_WITH_ENCODING(kUnitComma, ",\000", QZ_ENCODING_UTF16);
QZ_STRING_WITH_ENCODING(kUnitX, "x\000", QZ_ENCODING_UTF16);

/* Uses up the string it is given: the reference is dropped whether or not the comparison holds, so
   a caller must not touch the string afterwards. The length is passed in because UTF-16 text
   contains zero bytes, at which strlen would stop. */
static int Is(void* storage, const char* bytes, int length, unsigned int encoding) {
  Text* text = (Text*)storage;
  int i, same = 1;
  if (length == 0) {
    /* An empty result must be a null pointer, not a header with length 0. The encoding argument is
       ignored here. */
    same = text == 0;
  } else if (!text || text->length != length || text->encoding != encoding) {
    same = 0;
  } else {
    for (i = 0; i < length; ++i)
      if ((unsigned char)QZ_TEXT(text)[i] != (unsigned char)bytes[i]) same = 0;
  }
  /* Comes after the comparison, since the text may be gone once its reference is dropped. */
  RuntimeUnlockString(storage);
  return same;
}

static void Extraction(void) {
  void* whole;
  HostNote("extraction");
  HostCheck(Is(StringDBCSLeft(QZ_STR(kHello), 2), "He", 2, QZ_ENCODING_ASCII), "Left");
  HostCheck(Is(StringDBCSLeft(QZ_STR(kHello), 0), "", 0, 0), "Left 0");
  HostCheck(Is(StringDBCSRight(QZ_STR(kHello), 3), "llo", 3, QZ_ENCODING_ASCII), "Right");
  HostCheck(Is(StringDBCSMid2(QZ_STR(kHello), 2), "ello", 4, QZ_ENCODING_ASCII), "Mid 2");
  /* Position 0 lies before the first character but still uses up one of the three, so positions 0
     to 2 give only "ab". */
  HostCheck(Is(StringDBCSMid3(QZ_STR(kAbcdef), 0, 3), "ab", 2, QZ_ENCODING_ASCII), "Mid from 0");
  HostCheck(Is(StringMid3(QZ_STR(kAbcdef), 2, 3), "bcd", 3, QZ_ENCODING_ASCII), "MidB");
  /* A count beyond the end is cut to the text's length. */
  HostCheck(Is(StringLeft(QZ_STR(kHello), 9), "Hello", 5, QZ_ENCODING_ASCII), "LeftB beyond");
  HostCheck(Is(StringRight(QZ_STR(kHello), 1), "o", 1, QZ_ENCODING_ASCII), "RightB");
  HostCheck(Is(StringMid2(QZ_STR(kHello), 5), "o", 1, QZ_ENCODING_ASCII), "MidB 2");
  /* Asking for all 5 characters returns the same pointer, not a copy. Is compares only contents,
     so the pointer is checked by hand and then unlocked like any other result. */
  whole = StringDBCSLeft(QZ_STR(kHello), 5);
  HostCheck(whole == QZ_STR(kHello), "the whole text is the literal itself");
  RuntimeUnlockString(whole);
  HostCheck(StringDBCSLen(QZ_STR(kHello)) == 5 && StringLen(QZ_STR(kHello)) == 5, "Len of ASCII");
  /* UTF-8: characters against bytes. */
  HostCheck(StringDBCSLen(QZ_STR(kEA)) == 2 && StringLen(QZ_STR(kEA)) == 3, "Len of UTF-8");
  HostCheck(Is(StringDBCSLeft(QZ_STR(kEA), 1), "\303\251", 2, QZ_ENCODING_UTF8), "Left of UTF-8");
  HostCheck(Is(StringDBCSMid2(QZ_STR(kEA), 2), "a", 1, QZ_ENCODING_UTF8), "Mid of UTF-8");
  HostCheck(Is(StringDBCSRight(QZ_STR(kEA), 1), "a", 1, QZ_ENCODING_UTF8), "Right of UTF-8");
  /* One byte cuts the two-byte é in half; the lone C3 is still marked as UTF-8. */
  HostCheck(Is(StringLeft(QZ_STR(kEA), 1), "\303", 1, QZ_ENCODING_UTF8), "LeftB of UTF-8");
  /* C3 A9 decodes to 3 * 64 + 41 = 233, while the byte version returns the first byte, C3. */
  HostCheck(StringDBCSAsc(QZ_STR(kEA)) == 233 && StringAsc(QZ_STR(kEA)) == 0xC3, "Asc of UTF-8");
  /* UTF-16: 16-bit units. */
  HostCheck(StringDBCSLen(QZ_STR(kUnits)) == 4 && StringLen(QZ_STR(kUnits)) == 8, "Len of UTF-16");
  /* Unit 2 is bytes 2 and 3, E9 00. */
  HostCheck(Is(StringDBCSMid3(QZ_STR(kUnits), 2, 1), "\351\000", 2, QZ_ENCODING_UTF16), "Mid of UTF-16");
  HostCheck(Is(StringDBCSRight(QZ_STR(kUnits), 1), "-N", 2, QZ_ENCODING_UTF16), "Right of UTF-16");
  HostCheck(StringDBCSAsc(QZ_STR(kUnits)) == 'a', "Asc of UTF-16");
  /* Mac Roman: one byte per character. */
  HostCheck(StringDBCSLen(QZ_STR(kRoman)) == 3, "Len of Mac Roman");
  HostCheck(Is(StringDBCSLeft(QZ_STR(kRoman), 1), "\216", 1, QZ_ENCODING_MACROMAN), "Left of Mac Roman");
  /* For Mac Roman the result is the stored byte 8E, not the Unicode value 233. */
  HostCheck(StringDBCSAsc(QZ_STR(kRoman)) == 0x8E, "Asc of Mac Roman");
  /* A null string counts as empty, giving 0 from the length and character functions. */
  HostCheck(StringDBCSLen(0) == 0 && StringAsc(0) == 0 && StringDBCSAsc(0) == 0, "nil");
}

static void CaseAndSearch(void) {
  HostNote("case and search");
  HostCheck(Is(StringUCase(QZ_STR(kHello)), "HELLO", 5, QZ_ENCODING_ASCII), "Uppercase");
  HostCheck(Is(StringLCase(QZ_STR(kHello)), "hello", 5, QZ_ENCODING_ASCII), "Lowercase");
  /* É is C3 89, so the length stays at 3 bytes. */
  HostCheck(Is(StringUCase(QZ_STR(kEA)), "\303\211A", 3, QZ_ENCODING_UTF8), "Uppercase of UTF-8");
  HostCheck(Is(StringTitleCase(QZ_STR(kEA)), "\303\211a", 3, QZ_ENCODING_UTF8), "Titlecase of UTF-8");
  HostCheck(Is(StringUCase(QZ_STR(kUnits)), "A\000\311\000C\000-N", 8, QZ_ENCODING_UTF16), "Uppercase of UTF-16");
  /* Only a and b change; the é keeps its byte 8E. */
  HostCheck(Is(StringUCase(QZ_STR(kRoman)), "\216AB", 3, QZ_ENCODING_MACROMAN), "Uppercase of Mac Roman");
  HostCheck(StringLCase(0) == 0, "Lowercase of nil");
  HostCheck(RuntimeStringCompare(QZ_STR(kAbc), QZ_STR(kABC)) == 0, "= ignores case");
  /* One text is ASCII and the other UTF-8; a sorts before é, which decides it at the first
     character. */
  HostCheck(RuntimeStringCompare(QZ_STR(kAbc), QZ_STR(kEA)) == -1, "< across encodings");
  /* By bytes, a (61) is above A (41), hence 1. */
  HostCheck(StringStrCompare(QZ_STR(kAbc), QZ_STR(kABC), 0) == 1, "StrComp bytes");
  /* Text mode still tells apart strings that differ only in case, unlike RuntimeStringCompare,
     which gave 0 for this pair. */
  HostCheck(StringStrCompare(QZ_STR(kABC), QZ_STR(kAbc), 1) == -1, "StrComp text");
  HostCheck(StringInStr(1, QZ_STR(kHello), QZ_STR(kLL)) == 3, "InStr ignores case");
  HostCheck(StringInStrB(1, QZ_STR(kHello), QZ_STR(kLL)) == 0, "InStrB is exact");
  HostCheck(StringExtendsInStrB(QZ_STR(kHello), 1, QZ_STR(kSmallLL)) == 3, "InStrB as a method");
  /* Start 0 searches from the beginning, as 1 would. */
  HostCheck(StringExtendsInStr(QZ_STR(kAbc), 0, QZ_STR(kC)) == 3, "InStr as a method");
  HostCheck(StringInStr(4, QZ_STR(kAbc), QZ_STR(kC)) == 0, "InStr past the text");
  /* An empty search text is found at the start position itself, even when that lies past the end
     of the text. */
  HostCheck(StringInStr(7, QZ_STR(kAbc), 0) == 7, "InStr of nothing");
  /* The a is character 2 but byte 3, so the result 2 shows that characters are counted. */
  HostCheck(StringInStr(1, QZ_STR(kEA), QZ_STR(kA)) == 2, "InStr of UTF-8 counts characters");
  HostCheck(StringInStr(1, QZ_STR(kEA), QZ_STR(kUpperE)) == 1, "InStr of UTF-8 ignores case");
  HostCheck(StringInStr(1, QZ_STR(kUnits), QZ_STR(kUpperUnits)) == 1, "InStr of UTF-16 ignores case");
  HostCheck(StringInStr(1, QZ_STR(kRoman), QZ_STR(kRomanAB)) == 2, "InStr of Mac Roman");
}

static void ReplaceAndFields(void) {
  HostNote("replace and fields");
  /* Matches without regard to case and replaces the first match only. */
  HostCheck(Is(StringReplace(QZ_STR(kHelloHello), QZ_STR(kUpperHello), QZ_STR(kBye)), "Bye hello", 9,
               QZ_ENCODING_ASCII), "Replace");
  HostCheck(Is(StringReplaceAll(QZ_STR(kHelloHello), QZ_STR(kUpperHello), QZ_STR(kBye)), "Bye Bye", 7,
               QZ_ENCODING_ASCII), "ReplaceAll");
  /* The byte version needs exact case, so HELLO is not found and the text comes back unchanged. */
  HostCheck(Is(StringReplaceB(QZ_STR(kHelloHello), QZ_STR(kUpperHello), QZ_STR(kBye)), "Hello hello", 11,
               QZ_ENCODING_ASCII), "ReplaceB");
  /* Two matches of 2 bytes each become 3 bytes: 11 - 4 + 6 = 13. */
  HostCheck(Is(StringReplaceAllB(QZ_STR(kHelloHello), QZ_STR(kSmallLL), QZ_STR(kBye)), "HeByeo heByeo", 13,
               QZ_ENCODING_ASCII), "ReplaceAllB");
  /* The matching a é goes, 4 bytes, and x comes in, 2 bytes: 8 - 4 + 2 = 6. */
  HostCheck(Is(StringReplaceAll(QZ_STR(kUnits), QZ_STR(kUpperUnits), QZ_STR(kUnitX)), "x\000c\000-N", 6,
               QZ_ENCODING_UTF16), "ReplaceAll of UTF-16");
  /* Three delimiters make four fields; the empty one between the adjacent commas counts. */
  HostCheck(StringCountFields(QZ_STR(kFields), QZ_STR(kComma)) == 4, "CountFields");
  HostCheck(Is(StringNthField(QZ_STR(kFields), QZ_STR(kComma), 4), "c", 1, QZ_ENCODING_ASCII), "NthField");
  HostCheck(Is(StringNthField(QZ_STR(kFields), QZ_STR(kComma), 3), "", 0, 0), "NthField of an empty field");
  /* Both é and É act as delimiters, leaving x, y and z. */
  HostCheck(StringCountFields(QZ_STR(kUTF8Fields), QZ_STR(kUTF8Delimiter)) == 3, "CountFields of UTF-8 ignores case");
  HostCheck(Is(StringNthField(QZ_STR(kUTF8Fields), QZ_STR(kUTF8Delimiter), 2), "y", 1, QZ_ENCODING_UTF8),
            "NthField of UTF-8");
  HostCheck(StringCountFields(QZ_STR(kUnitFields), QZ_STR(kUnitComma)) == 2, "CountFields of UTF-16");
  /* The delimiter is the single byte 2C, but in the text a comma is 2C 00. The match therefore
     depends on bringing both to one encoding, and the field keeps that of the source. */
  HostCheck(Is(StringNthField(QZ_STR(kUnitFields), QZ_STR(kComma), 2), "b\000", 2, QZ_ENCODING_UTF16),
            "NthField of UTF-16 with an ASCII delimiter");
}

void ImageMain(void) {
  Extraction();
  CaseAndSearch();
  ReplaceAndFields();
  HostDone();
}
