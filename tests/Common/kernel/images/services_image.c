/* An application that calls the runtime's small services the way compiled
 * code does: array elements by index, numbers as digits, string views,
 * the clocks and the loop checkpoint, fonts and the theme's highlight, the
 * Runtime object with its counts and the DebugDumpObjects report. It prints
 * what it gets, one line per step. */
#include "runtime_image.h"

/* Unbuffered, so that every line is out before anything goes wrong. */
int dprintf(int, const char*, ...);
/* Each call must start with a format string, since the macro puts descriptor 1 in front of
   whatever it is given. */
#define printf(...) dprintf(1, __VA_ARGS__)

/* Arrays. */
void* CreateArray(int dimensions, int elementType, ...);
void RuntimeUnlockArray(void*);
int RuntimeUBound(void*);
int RuntimeDirectReadIntArray(void*, int);
void* RuntimeDirectReadStringArray(void*, int);
RuntimeObject* RuntimeDirectReadObjectArray(void*, int);
/* Both store types take the value before the index, while the read functions above take only the
   array and the index. */
typedef void (*IntSet)(void*, int, int);
typedef void (*StringSet)(void*, void*, int);
typedef struct {
  int refCount;
  /* Entry 1 stores an element. It must be cast to IntSet or StringSet to suit the array's element
     type, because the table itself is untyped. */
  void** ops;
} ArrayHead;

/* Text and numbers. */
void* RuntimeHex(int);
void* RuntimeOct(int);
void* RuntimeBin(int);
int RuntimeShortToInteger(int);
const unsigned char* StringToPString(void*);
const char* StringToCString(void*);
unsigned StringToOSType(void*);
void RuntimeUnlockString(void*);

/* Clocks, loops, platform. */
void RuntimeBackgroundTask(void);
int getUserCancelled(void);
int getFontCount(void);
void* getFontName(int);
unsigned getHilightColor(void);
int IsCMMClick(void);
void RuntimeBeep(void);
void lineTrace(void);
void* WindowToWindowPtr(RuntimeObject*);
RuntimeObject* newAppleEventObject(void);
RuntimeObject* getAppleEventTarget(void);
RuntimeObject* newAppleEventTarget(void);

/* The Runtime object. */
RuntimeObject* RuntimeDebugInstance(void);
int RuntimeDebugObjectCount(RuntimeObject*);
int RuntimeDebugMemoryUsed(RuntimeObject*);
int RuntimeDebugObjectID(RuntimeObject*, int);
void* RuntimeDebugObjectClass(RuntimeObject*, int);
int RuntimeDebugObjectRefs(RuntimeObject*, int);
void debugDumpObjects(void*);

QZ_STRING(kApplication, "Application");
QZ_STRING(kServicesApp, "ServicesApp");
QZ_STRING(kGadget, "ServicesGadget");
QZ_STRING(kRed, "red");
QZ_STRING(kCode, "TEXT");
QZ_STRING(kShortCode, "ab");
QZ_STRING(kDumpFile, "objects.txt");

/* Prints a string the runtime returned and drops its reference. */
static void Show(const char* what, void* text) {
  printf("%s [%s]\n", what, QZ_TEXT(text));
  /* The reference goes only after the text has been printed, so a caller must not use the string
     again unless it holds another reference. */
  RuntimeUnlockString(text);
}

/* The name is set on a fresh subclass, so the base class keeps its own. */
static RuntimeClass* Named(RuntimeClass* base, void* name) {
  RuntimeClass* mine = Subclass(base, 0);
  mine->name = name;
  return mine;
}

static void Arrays(RuntimeClass* gadgetClass) {
  /* The arguments are the number of dimensions, the element type (0 for int, 3 for string and 4
     for object in this function) and the upper bound. A bound of 3 gives the indices 0 to 3, and a
     bound of 0 still leaves one element. */
  void* numbers = CreateArray(1, 0, 3);
  void* names = CreateArray(1, 3, 0);
  void* objects = CreateArray(1, 4, 0);
  RuntimeObject* gadget = RuntimeNewObject(gadgetClass);
  RuntimeObject* got;
  void* text;

  ((IntSet)((ArrayHead*)numbers)->ops[1])(numbers, 7, 2);
  ((IntSet)((ArrayHead*)numbers)->ops[1])(numbers, -3, 3);
  /* Elements 2 and 3 were stored just above. Element 0 was not, so it shows what a new array
     holds. */
  printf("int array ubound %d: %d %d %d\n", RuntimeUBound(numbers), RuntimeDirectReadIntArray(numbers, 0),
         RuntimeDirectReadIntArray(numbers, 2), RuntimeDirectReadIntArray(numbers, 3));

  ((StringSet)((ArrayHead*)names)->ops[1])(names, QZ_STR(kRed), 0);
  text = RuntimeDirectReadStringArray(names, 0);
  Show("string element", text);

  ((StringSet)((ArrayHead*)objects)->ops[1])(objects, gadget, 0);
  got = RuntimeDirectReadObjectArray(objects, 0);
  printf("object element is the gadget %d, references %d\n", got == gadget, gadget->refCount);
  /* Though got and gadget are the same object, the read and the creation each gave a reference, so
     both are unlocked. The count above is printed while both are still held. */
  RuntimeUnlockObject(got);
  RuntimeUnlockObject(gadget);
  RuntimeUnlockArray(numbers);
  RuntimeUnlockArray(names);
  RuntimeUnlockArray(objects);
}

static void Numbers(void) {
  /* The pointer is read only after the conversions below, so its bytes have to outlast those
     calls. Byte 0 of a Pascal string is the length: "red" is 3, then r, e, d. */
  const unsigned char* pstring = StringToPString(QZ_STR(kRed));
  /* In these bases 48879 is BEEF, 8 is 10 and 5 is 101. -1 has all 32 bits set and shows how a
     negative number is written, and 0 must still give a digit. */
  Show("Hex(-1)", RuntimeHex(-1));
  Show("Hex(48879)", RuntimeHex(48879));
  Show("Oct(8)", RuntimeOct(8));
  Show("Oct(-1)", RuntimeOct(-1));
  Show("Bin(0)", RuntimeBin(0));
  Show("Bin(5)", RuntimeBin(5));
  /* Two arguments have a bit set above the low 16. Read as signed shorts, the low halves are
     0x8000 = -32768, 0x7fff = 32767 and 0xffff = -1. */
  printf("short 0x18000 %d, 0x7fff %d, 0x1ffff %d\n", RuntimeShortToInteger(0x18000), RuntimeShortToInteger(0x7fff),
         RuntimeShortToInteger(0x1ffff));
  printf("pstring %d %c%c%c, cstring %s, empty cstring [%s] pstring %d\n", pstring[0], pstring[1], pstring[2],
         pstring[3], StringToCString(QZ_STR(kRed)), StringToCString(0), StringToPString(0)[0]);
  /* An OSType packs four characters into 32 bits, and TEXT is 54 45 58 54 in hex. The
     two-character string and nil try input that is too short. */
  printf("ostype %08x %08x %08x\n", StringToOSType(QZ_STR(kCode)), StringToOSType(QZ_STR(kShortCode)),
         StringToOSType(0));
}

static void Platform(void) {
  int fonts = getFontCount();
  void* last = getFontName(fonts - 1);
  int ticks = RuntimeTicks();
  int i;
  for (i = 0; i < 1000; i++) RuntimeBackgroundTask();
  /* The test accepts equal values, because the thousand checkpoints may finish within a single
     tick. */
  printf("ticks go on %d\n", RuntimeTicks() >= ticks);
  printf("fonts: more than System %d, last named %d\n", fonts > 1, QZ_TEXT(last)[0] != 0);
  RuntimeUnlockString(last);
  Show("font 0", getFontName(0));
  /* Valid indices end at fonts - 1, so this call and the next try one index beyond each end. */
  Show("font past the end", getFontName(fonts));
  Show("font -1", getFontName(-1));
  /* Only the top byte is printed, as the colour below it depends on the theme in use. */
  printf("highlight top byte %u\n", getHilightColor() >> 24);
  printf("context click %d, cancelled %d\n", IsCMMClick(), getUserCancelled());
  RuntimeBeep();
  lineTrace();
  printf("apple events %d %d %d, window pointer %d\n", newAppleEventObject() == 0, getAppleEventTarget() == 0,
         newAppleEventTarget() == 0, WindowToWindowPtr(0) == 0);
}

static void Census(RuntimeClass* gadgetClass) {
  RuntimeObject* runtime = RuntimeDebugInstance();
  RuntimeObject* again = RuntimeDebugInstance();
  /* Count and memory are read before the gadget exists, so that the lines below can print
     differences instead of totals that vary from run to run. */
  int count = RuntimeDebugObjectCount(runtime);
  int used = RuntimeDebugMemoryUsed(runtime);
  RuntimeObject* gadget;
  void* name;
  printf("one runtime object %d, references %d\n", again == runtime, runtime->refCount);
  RuntimeUnlockObject(again);

  gadget = RuntimeNewObject(gadgetClass);
  /* This second reference is why the gadget is unlocked twice further down. */
  RuntimeLockObject(gadget);
  printf("count grows by %d, memory grows %d\n", RuntimeDebugObjectCount(runtime) - count,
         RuntimeDebugMemoryUsed(runtime) > used);
  name = RuntimeDebugObjectClass(runtime, 0);
  Show("object 0", name);
  /* Negative indices are tried beside index 0. The id comparison below tells whether -1 leads to
     the same object as 0. */
  name = RuntimeDebugObjectClass(runtime, -5);
  Show("object -5", name);
  printf("object 0 references %d, id %d, same id twice %d\n", RuntimeDebugObjectRefs(runtime, 0),
         RuntimeDebugObjectID(runtime, 0) != 0, RuntimeDebugObjectID(runtime, 0) == RuntimeDebugObjectID(runtime, -1));
  /* Indices start at 0, so the fresh count, taken with the gadget alive, is itself the first index
     past the end. */
  count = RuntimeDebugObjectCount(runtime);
  name = RuntimeDebugObjectClass(runtime, count);
  printf("past the end: class nil %d, id %d, references %d\n", name == 0, RuntimeDebugObjectID(runtime, count),
         RuntimeDebugObjectRefs(runtime, count));
  printf("objects before the report %d\n", count);
  /* The gadget is released only after the report, so the count printed just above still applies
     while the report is made. */
  debugDumpObjects(QZ_STR(kDumpFile));
  RuntimeUnlockObject(gadget);
  RuntimeUnlockObject(gadget);
  printf("count drops by %d when the gadget goes\n", count - RuntimeDebugObjectCount(runtime));
  /* The count is taken again while the old Runtime object is still held. If it is unchanged after
     the release and the new request, nothing was left behind. */
  count = RuntimeDebugObjectCount(runtime);
  RuntimeUnlockObject(runtime);
  runtime = RuntimeDebugInstance();
  printf("a new runtime object, references %d, the same count %d\n", runtime->refCount,
         RuntimeDebugObjectCount(runtime) == count);
  RuntimeUnlockObject(runtime);
}

void ImageMain(void) {
  RuntimeObject* app;
  RuntimeObject* got;
  RuntimeClass* gadgetClass;
  int references;
  RuntimeInit();
  app = RuntimeNewObject(Named(RuntimeLookupClass(QZ_STR(kApplication)), QZ_STR(kServicesApp)));
  RuntimeRegisterAppObject(app);
  /* The count is saved before getAppObject, so a difference of 1 shows that the call handed out a
     reference, which is then dropped. */
  references = app->refCount;
  got = getAppObject();
  printf("app object %d, one more reference %d\n", got == app, app->refCount - references);
  RuntimeUnlockObject(got);
  gadgetClass = Named(RuntimeNewClass(0, 0, 0, 0, 0, 0), QZ_STR(kGadget));
  /* The size has to be in place before Arrays and Census make instances of the class. */
  gadgetClass->instanceSize = 32;

  Numbers();
  Arrays(gadgetClass);
  Platform();
  Census(gadgetClass);
  RuntimeUnlockObject(app);
  printf("done\n");
  RuntimeExit();
}
