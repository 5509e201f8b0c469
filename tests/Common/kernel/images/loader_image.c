/* The loader's main test image: calls runtime entry points through
 * relative and absolute chains, entry points the host adds at run time,
 * library functions, names nobody exports and functions that libraries
 * lack; uses data, code addresses and string literals, and reports
 * everything through printf. */
#include "qzimage.h"

typedef struct qzStaticStringHeader Str;

/* Shared libraries (op 4). */
extern int printf(const char* format, ...);
extern unsigned strlen(const char* text);
extern int QzLibraryAnswer(void);  /* "./libqzsotest": found with ".so" added */
extern int QzLibraryLinked(void);  /* "libqzlinktest": a symbolic link in the folder */
extern int QzOnlyAnswer(void);     /* "./libqzonly.so": not retried with ".so" */
extern int QzGoneOne(void);        /* "libqzmissing": no such library */
extern int QzGoneTwo(void);
extern int qzNoSuchFunction(void); /* libc has no such function */

/* Entry points (op 1). */
extern Str* RuntimeAddString(Str* a, Str* b);
extern int RuntimeStringCompare(Str* a, Str* b);
extern void RuntimeUnlockString(Str* s);
extern int QzNotAnEntryPoint(void);
extern void HostDescribeSymbol(const void* address);
extern void HostAddShutdownTask(const char* label);
extern void HostDescribeAddresses(const void* code, const void* data);
/* Equal, without regard to case, to a lower row of the host's. */
extern int HostTwin(void) __asm__("HostTwin\x8a");

QZ_STRING(gHello, "Hello, ");
QZ_STRING(gWorld, "world");
QZ_STRING(gLower, "abc");
QZ_STRING(gUpper, "ABC");
QZ_STRING(gLater, "abd");

int gCounter = 5; /* the only initialised data: first in the data section */

int Square(int value) { return value * value; }

static int (*const kOperations[])(int) = {Square};

/* Not inlined: the builder relocates only the address of a string record,
 * never a field inside it. */
__attribute__((noinline)) static const char* Text(const Str* s) {
  return (const char*)s->buffer + 1;
}
__attribute__((noinline)) static int References(const Str* s) { return s->referenceCount; }

void ImageMain(void) {
  Str* joined = RuntimeAddString(QZ_STR(gHello), QZ_STR(gWorld));
  int (*volatile compare)(Str*, Str*) = RuntimeStringCompare;

  printf("joined: %s|%d\n", Text(joined), (int)joined->length);
  RuntimeUnlockString(joined);
  printf("compare: %d %d %d\n", RuntimeStringCompare(QZ_STR(gLower), QZ_STR(gUpper)),
         RuntimeStringCompare(QZ_STR(gLower), QZ_STR(gLater)),
         RuntimeStringCompare(QZ_STR(gLater), QZ_STR(gLower)));
  printf("absolute: %d\n", compare(QZ_STR(gLater), QZ_STR(gUpper)));
  printf("literal: %s|%d|%d\n", Text(QZ_STR(gHello)), (int)strlen(Text(QZ_STR(gWorld))),
         References(QZ_STR(gHello)));
  gCounter += kOperations[0](3);
  printf("data: %d\n", gCounter);
  printf("libraries: %d %d\n", QzLibraryAnswer(), QzLibraryLinked());
  printf("unbound: %d %d %d %d %d\n", QzOnlyAnswer(), QzGoneOne(), QzGoneTwo(), qzNoSuchFunction(),
         QzNotAnEntryPoint());
  printf("twin: %d\n", HostTwin());
  HostDescribeSymbol((const char*)Square + 2);
  HostDescribeAddresses((const char*)ImageMain + 1, &gCounter);
  HostAddShutdownTask("first");
  HostAddShutdownTask("second");
  printf("entry: done\n");
}
