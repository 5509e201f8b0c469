/* An application run by apphost that loads a library of its own; the
 * library binds replaceAll and split to apphost's definitions when it is
 * loaded. Prints what the library answers. */
#include "qzimage.h"

void RuntimeInit(void);
void* RuntimeExit(void);
void RuntimeUnlockString(void*);
int printf(const char*, ...);
void* FieldsPluginReplaceAll(void*, void*, void*);
void* FieldsPluginSplit(void*, void*, void*);

QZ_STRING(kSource, "Hello hello, HELLO");
QZ_STRING(kFind, "hello");
QZ_STRING(kBye, "Bye");
QZ_STRING(kFields, "a,b,,c");
QZ_STRING(kComma, ",");
QZ_STRING(kFirst, "first");

void ImageMain(void) {
  void* s;
  RuntimeInit();
  s = FieldsPluginReplaceAll(QZ_STR(kSource), QZ_STR(kFind), QZ_STR(kBye));
  printf("replaceAll: %s\n", QZ_TEXT(s));
  RuntimeUnlockString(s);
  s = FieldsPluginSplit(QZ_STR(kFirst), QZ_STR(kFields), QZ_STR(kComma));
  printf("split: %s\n", QZ_TEXT(s));
  RuntimeUnlockString(s);
  RuntimeExit();
}
