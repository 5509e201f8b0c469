/* A test image that works on the language's arrays the way compiled code
 * does: it creates them through CreateArray, reads the record's fields and
 * calls the operations of the record's table by slot offset. Every check
 * reports through the host's HostCheck; HostNote marks the steps, and the
 * host prints the exceptions no handler takes. */
#include "qzimage.h"
#include "qzobjects.h"

/* Mirrors the runtime's array record, so the order and types of the fields must match it.
   bufferLength counts bytes, and upperBound has one entry per dimension, -1 when there are no
   elements. */
typedef struct {
  int refCount;
  void** ops;
  void* buffer;
  int dimensions;
  int bufferLength;
  int growthStep;
  int upperBound[];
} Array;

/* Shares refCount, ops and buffer with Array, which is why a view can be passed as an Array* and
   used with SLOT. After buffer the layouts part: a view has no upperBound field, so its bound is
   read with RuntimeUBound. */
typedef struct {
  int refCount;
  void** ops;
  void* buffer;
  Array* target;
  RuntimeClass* elementClass;
} View;

typedef struct qzStaticStringHeader Text;

/* The position of a name is its index in the ops table, from kGet at 0 to kDestroy at 13;
   reordering them makes the calls reach other operations. */
enum { kGet, kSet, kGetUnchecked, kSetUnchecked, kRedim, kInsert, kRemove, kSort, kIndexOf, kShuffle, kUBound,
       kRetain, kRelease, kDestroy };
enum { kInteger, kSingle, kDouble, kString, kObject };

Array* CreateArray(int dimensions, int type, ...);
Array* RuntimeLockArray(Array*);
void RuntimeUnlockArray(Array*);
void RuntimeLockUnlockArrays(Array*, Array*);
int RuntimeUBound(Array*);
int RuntimeUBound2Param(Array*, int);
Array* RuntimeCreateArrayCastWrapper(Array*, RuntimeClass*);
void RuntimeUnlockString(void*);
Array* StringSplit(void*, void*);
void* StringJoin(Array*, void*);

void HostCheck(int holds, const char* what);
void HostNote(const char* text);
void HostDone(void);

QZ_STRING(kPear, "pear");
QZ_STRING(kApple, "Apple");
QZ_STRING(kBanana, "banana");
QZ_STRING(kUpperApple, "APPLE");
QZ_STRING(kFields, "one two three");
QZ_STRING(kSpace, " ");
QZ_STRING(kDash, "-");
QZ_STRING(kRuntimeException, "RuntimeException");
QZ_STRING(kOutOfBounds, "OutOfBoundsException");

/* The table holds untyped pointers, so the cast alone describes the call and must fit the element
   type and the number of dimensions. Set takes the value before the index, Insert the index before
   the value. */
#define SLOT(array, slot, type) ((type)((array)->ops[slot]))

static void Integers(void) {
  Array* a = CreateArray(1, kInteger, -1);
  int i, sorted = 1;
  HostNote("integers");
  HostCheck(a->refCount == 1 && a->buffer == 0 && a->dimensions == 1 && a->upperBound[0] == -1, "empty array");
  /* 7 and 20 share no factor, so (i * 7) % 20 gives each of 0 to 19 once, unsorted: 0, 7, 14, 1, 8
     and so on. */
  for (i = 0; i < 20; ++i) /* Append is Insert at u + 1 */
    SLOT(a, kInsert, void (*)(Array*, int, int))(a, a->upperBound[0] + 1, (i * 7) % 20);
  /* The 20 Integers sit in room for 48: steps of 16 and 32 add up to 48, and the next step is 64. */
  HostCheck(a->upperBound[0] == 19 && a->bufferLength == 48 * 4 && a->growthStep == 64, "grown by doubling steps");
  /* 100 goes in front, making 21 elements; index 5 then holds 8, which Remove takes out. The 20
     left need exactly 80 bytes, and the growth step is back at 16. */
  SLOT(a, kInsert, void (*)(Array*, int, int))(a, 0, 100);
  SLOT(a, kRemove, void (*)(Array*, int))(a, 5);
  HostCheck(a->upperBound[0] == 19 && a->bufferLength == 20 * 4 && a->growthStep == 16, "Remove sizes exactly");
  HostCheck(SLOT(a, kGet, int (*)(Array*, int))(a, 0) == 100, "Get");
  SLOT(a, kSort, void (*)(Array*))(a);
  for (i = 1; i <= a->upperBound[0]; ++i)
    if (((int*)a->buffer)[i - 1] > ((int*)a->buffer)[i]) sorted = 0;
  HostCheck(sorted && ((int*)a->buffer)[19] == 100, "Sort");
  HostCheck(SLOT(a, kIndexOf, int (*)(Array*, int, int))(a, 100, 0) == 19, "IndexOf");
  HostCheck(SLOT(a, kIndexOf, int (*)(Array*, int, int))(a, 55, 0) == -1, "IndexOf of a missing value");
  SLOT(a, kShuffle, void (*)(Array*))(a);
  HostCheck(SLOT(a, kIndexOf, int (*)(Array*, int, int))(a, 100, -1) >= 0, "Shuffle keeps the elements");
  SLOT(a, kRedim, void (*)(Array*, int))(a, 2);
  HostCheck(RuntimeUBound(a) == 2 && a->bufferLength == 12, "Redim shrinks");
  HostNote("out of bounds");
  /* Redim left the indexes 0 to 2. Get at 3 is one past the end, and Insert at 5 lies beyond 3,
     the append position. The outcome shows in the host's output, not in a check. */
  SLOT(a, kGet, int (*)(Array*, int))(a, 3);
  SLOT(a, kInsert, void (*)(Array*, int, int))(a, 5, 1);
  RuntimeUnlockArray(a);
}

/* The casts spell out float parameters, so the values travel as floats and are not widened to
   double, as they would be without a prototype. */
static void Singles(void) {
  Array* a = CreateArray(1, kSingle, 2);
  float* f;
  HostNote("singles");
  SLOT(a, kSet, void (*)(Array*, float, int))(a, 2.5f, 0);
  SLOT(a, kSet, void (*)(Array*, float, int))(a, -0.75f, 1);
  SLOT(a, kSetUnchecked, void (*)(Array*, float, int))(a, 1.0e20f, 2);
  /* Insert at 1 moves the later elements up, giving 2.5, 3.25, -0.75, 1.0e20. That is why 1.0e20,
     stored at index 2, is read at 3 below. */
  SLOT(a, kInsert, void (*)(Array*, int, float))(a, 1, 3.25f);
  HostCheck(SLOT(a, kGet, float (*)(Array*, int))(a, 1) == 3.25f, "Get of a Single");
  HostCheck(SLOT(a, kGetUnchecked, float (*)(Array*, int))(a, 3) == 1.0e20f, "GetUnchecked of a Single");
  SLOT(a, kSort, void (*)(Array*))(a);
  f = (float*)a->buffer;
  HostCheck(f[0] == -0.75f && f[1] == 2.5f && f[2] == 3.25f && f[3] == 1.0e20f, "Sort of Singles");
  HostCheck(SLOT(a, kIndexOf, int (*)(Array*, float, int))(a, 3.25f, 0) == 2, "IndexOf of a Single");
  RuntimeUnlockArray(a);
}

static void Doubles(void) {
  Array* a = CreateArray(2, kDouble, 2, 1);
  double* d;
  HostNote("doubles in two dimensions");
  HostCheck(a->bufferLength == 48 && RuntimeUBound2Param(a, -1) == 2 && RuntimeUBound2Param(a, 2) == 1,
            "a 3 x 2 array");
  SLOT(a, kSet, void (*)(Array*, double, int, int))(a, 1.5, 2, 1);
  SLOT(a, kSet, void (*)(Array*, double, int, int))(a, -4.0, 0, 1);
  d = (double*)a->buffer;
  /* The offset is first + second * 3, so (2, 1) lands at 5 and (0, 1) at 3. */
  HostCheck(d[5] == 1.5 && d[3] == -4.0, "first index fastest");
  HostCheck(SLOT(a, kGet, double (*)(Array*, int, int))(a, 2, 1) == 1.5, "Get in two dimensions");
  /* The array becomes 1 x 4. Element (0, 1) moves from offset 3 to 0 + 1 * 1 = 1, and (2, 1) is
     dropped. The buffer pointer is fetched again because resizing can replace the buffer. */
  SLOT(a, kRedim, void (*)(Array*, int, int))(a, 0, 3);
  d = (double*)a->buffer;
  HostCheck(a->upperBound[0] == 0 && a->upperBound[1] == 3 && d[1] == -4.0 && d[2] == 0.0,
            "Redim keeps elements at their indexes");
  SLOT(a, kShuffle, void (*)(Array*))(a);
  HostCheck(d[0] == 0.0, "an array whose first dimension has upper bound 0 is not shuffled");
  HostNote("out of bounds in two dimensions");
  SLOT(a, kGet, double (*)(Array*, int, int))(a, 0, 4);
  RuntimeUBound2Param(a, 3);
  RuntimeUnlockArray(a);
}

/* Compares byte by byte and then requires the lengths to agree, so neither a shorter nor a longer
   text passes; null gives 0. The caller keeps its reference to the text. */
static int TextIs(void* storage, const char* text) {
  Text* t = (Text*)storage;
  int i;
  for (i = 0; text[i]; ++i)
    if (!t || i >= t->length || (unsigned char)QZ_TEXT(t)[i] != (unsigned char)text[i]) return 0;
  return t && t->length == i;
}

static void Strings(void) {
  Array* a = CreateArray(1, kString, 2);
  Array* fields;
  void* s;
  HostNote("strings");
  SLOT(a, kSet, void (*)(Array*, void*, int))(a, QZ_STR(kPear), 0);
  SLOT(a, kSet, void (*)(Array*, void*, int))(a, QZ_STR(kApple), 1);
  SLOT(a, kSet, void (*)(Array*, void*, int))(a, QZ_STR(kBanana), 2);
  SLOT(a, kSort, void (*)(Array*))(a);
  s = SLOT(a, kGet, void* (*)(Array*, int))(a, 0);
  /* Comparing pointers shows that the array stores the string itself, not a copy. Get hands out a
     reference, so s is released next. */
  HostCheck(s == QZ_STR(kApple), "Sort of Strings");
  RuntimeUnlockString(s);
  HostCheck(SLOT(a, kIndexOf, int (*)(Array*, void*, int))(a, QZ_STR(kUpperApple), 0) == 0, "IndexOf ignores case");
  SLOT(a, kRemove, void (*)(Array*, int))(a, 0);
  HostCheck(TextIs(((void**)a->buffer)[0], "banana"), "Remove");
  RuntimeUnlockArray(a);

  fields = StringSplit(QZ_STR(kFields), QZ_STR(kSpace));
  HostCheck(RuntimeUBound(fields) == 2, "Split");
  s = SLOT(fields, kGet, void* (*)(Array*, int))(fields, 1);
  HostCheck(TextIs(s, "two"), "the second field");
  RuntimeUnlockString(s);
  s = StringJoin(fields, QZ_STR(kDash));
  HostCheck(TextIs(s, "one-two-three"), "Join");
  RuntimeUnlockString(s);
  RuntimeUnlockArray(fields);
}

static void Objects(void) {
  RuntimeClass* general = RuntimeLookupClass(QZ_STR(kRuntimeException));
  RuntimeClass* specific = RuntimeLookupClass(QZ_STR(kOutOfBounds));
  RuntimeObject* plain = RuntimeNewObject(general);
  RuntimeObject* bounds = RuntimeNewObject(specific);
  Array* a = CreateArray(1, kObject, 0);
  Array* view = RuntimeCreateArrayCastWrapper(a, specific);
  Array* held = a;
  RuntimeObject* got;
  HostNote("objects and a cast view");
  HostCheck(view != a && ((View*)view)->target == a && a->refCount == 2, "a view holds its target");
  SLOT(view, kSet, void (*)(Array*, RuntimeObject*, int))(view, bounds, 0);
  HostCheck(bounds->refCount == 2, "the array holds a reference");
  HostNote("storing an object of another class");
  SLOT(view, kSet, void (*)(Array*, RuntimeObject*, int))(view, plain, 0);
  SLOT(view, kInsert, void (*)(Array*, int, RuntimeObject*))(view, 1, plain);
  HostCheck(RuntimeUBound(view) == 0, "nothing stored");
  /* The target grows and shrinks; the view's buffer field follows it. */
  SLOT(view, kInsert, void (*)(Array*, int, RuntimeObject*))(view, 1, 0);
  HostCheck(((View*)view)->buffer == a->buffer, "the view follows Insert");
  /* Going through the target skips the view's class test, so plain is accepted this time: the
     elements are now plain, bounds and nil. */
  SLOT(a, kInsert, void (*)(Array*, int, RuntimeObject*))(a, 0, plain);
  HostCheck(((View*)view)->buffer == a->buffer, "the view follows Insert on the target");
  SLOT(a, kRemove, void (*)(Array*, int))(a, 0);
  HostCheck(((View*)view)->buffer == a->buffer, "the view follows Remove on the target");
  SLOT(view, kRedim, void (*)(Array*, int))(view, 8);
  HostCheck(((View*)view)->buffer == a->buffer && ((RuntimeObject**)((View*)view)->buffer)[0] == bounds,
            "the view follows Redim");
  /* The third reference is got itself, beside the local bounds and the array element. */
  got = SLOT(view, kGet, RuntimeObject* (*)(Array*, int))(view, 0);
  HostCheck(got == bounds && bounds->refCount == 3, "Get through the view");
  RuntimeUnlockObject(got);
  /* The same view comes back with one more reference, which the first RuntimeUnlockArray(view)
     below returns. */
  HostCheck(RuntimeCreateArrayCastWrapper(view, general) == view, "a view is not wrapped again");
  RuntimeUnlockArray(view);
  /* Locks nothing and releases the reference that CreateArray gave, leaving the one the view
     holds. */
  RuntimeLockUnlockArrays(0, held);
  HostCheck(a->refCount == 1, "the view still holds its target");
  /* The last reference to the view goes, and with it the target and its elements; a, held and view
     must not be used after this. */
  RuntimeUnlockArray(view);
  HostCheck(bounds->refCount == 1 && plain->refCount == 1, "the elements are released with the array");
  RuntimeUnlockObject(plain);
  RuntimeUnlockObject(bounds);
}

void ImageMain(void) {
  Integers();
  Singles();
  Doubles();
  Strings();
  Objects();
  HostDone();
}
