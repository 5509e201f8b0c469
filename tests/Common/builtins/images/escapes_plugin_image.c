/* An application run by apphost that loads a library of its own; the
 * library binds the escape and key/value functions to apphost's
 * definitions when it is loaded. Prints what the library answers, and the
 * encoding code of each text. */
#include "qzimage.h"

void RuntimeInit(void);
void* RuntimeExit(void);
void RuntimeUnlockString(void*);
int printf(const char*, ...);
void* EscapesPluginEncode(void*);
void* EscapesPluginDecode(void*);
void* EscapesPluginPairs(void*, void*, void*);

QZ_STRING_UTF8(kPlain, "say \"caf\xC3\xA9\"\n");
QZ_STRING(kPairs, "a=1&junk&b=2");
QZ_STRING(kEquals, "=");
QZ_STRING(kAmpersand, "&");

/* Whether the text holds the same bytes as the literal. */
__attribute__((noinline)) static int SameBytes(void* text, const void* literal) {
  const struct qzStaticStringHeader* a = (const struct qzStaticStringHeader*)text;
  const struct qzStaticStringHeader* b = (const struct qzStaticStringHeader*)literal;
  const char* x = QZ_TEXT(a);
  const char* y = QZ_TEXT(b);
  int i;
  if (!a || a->length != b->length) return 0;
  for (i = 0; i < a->length; ++i)
    if (x[i] != y[i]) return 0;
  return 1;
}

static void Print(const char* what, void* text) {
  printf("%s: %s (%x)\n", what, QZ_TEXT(text), text ? ((struct qzStaticStringHeader*)text)->encoding : 0u);
}

void ImageMain(void) {
  void* escaped;
  void* plain;
  void* pairs;
  RuntimeInit();
  escaped = EscapesPluginEncode(QZ_STR(kPlain));
  Print("encoded", escaped);
  plain = EscapesPluginDecode(escaped);
  printf("decoded: %s (%x)\n", SameBytes(plain, QZ_STR(kPlain)) ? "the same bytes" : "other bytes",
         plain ? ((struct qzStaticStringHeader*)plain)->encoding : 0u);
  pairs = EscapesPluginPairs(QZ_STR(kPairs), QZ_STR(kEquals), QZ_STR(kAmpersand));
  printf("pairs: %s\n", QZ_TEXT(pairs));
  RuntimeUnlockString(escaped);
  RuntimeUnlockString(plain);
  RuntimeUnlockString(pairs);
  RuntimeExit();
}
