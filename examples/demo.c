/* A small application for apphost, written in C the way the compiler of the
 * language lays out an application: it registers its application object
 * (a subclass of the framework's Application with its own event handlers),
 * works with strings and objects, starts a Timer, runs the main loop and
 * quits from the timer. It prints what it does.
 *
 * Built into an image and appended to apphost (examples/CMakeLists.txt);
 * run build/examples/demo on an X display. */
#include "qzimage.h"
#include "qzobjects.h"

int printf(const char*, ...);

/* The runtime's entry points. */
void RuntimeInit(void);
void* RuntimeExit(void);
void RuntimeRegisterAppObject(RuntimeObject*);
void RuntimeRun(void);
void* RuntimeAddString(void*, void*);
int RuntimeStringCompare(void*, void*);
void RuntimeUnlockString(void*);
void stringSetter(RuntimeObject*, int, void*);
void* stringGetter(RuntimeObject*, int);
void AppAutoCloseSetter(RuntimeObject*, int, int);
int ApplicationQuit(void*, int);
void timerModeSetter(RuntimeObject*, int, int);
void timerPeriodSetter(RuntimeObject*, int, int);

QZ_STRING(kApplication, "Application");
QZ_STRING(kTimer, "Timer");
QZ_STRING(kObject, "Object");
QZ_STRING(kHello, "Hello, ");
QZ_STRING(kWorld, "world");
QZ_STRING(kShouted, "HELLO, WORLD");
QZ_STRING(kName, "greeter");

/* Application events and Timer fields, in the classes' table order. */
enum { kOpen = 0, kClose = 1, kNewDocument = 3, kOpenDocument = 4 };
enum { kTimerMode = 28, kTimerPeriod = 32 };
enum { kModeOff = 0, kModeMultiple = 2 };

static const char* Text(void* record) {
  return record ? (const char*)((struct qzStaticStringHeader*)record)->buffer + 1 : "";
}

/* The application. */
static void Open(RuntimeObject* app) {
  (void)app;
  printf("Open: the application object is registered\n");
}
static void NewDocument(RuntimeObject* app) {
  (void)app;
  printf("NewDocument: started without document arguments\n");
}
static void OpenDocument(RuntimeObject* app, RuntimeObject* item) {
  (void)app;
  (void)item;
  printf("OpenDocument: a document argument\n");
}
static void Close(RuntimeObject* app) {
  (void)app;
  printf("Close: the application is quitting\n");
}

/* Strings: concatenation and comparison without regard to case. (Only the
 * runtime reads the literal records; their texts are printed from C.) */
static void Strings(void) {
  void* greeting = RuntimeAddString(QZ_STR(kHello), QZ_STR(kWorld));
  printf("strings: \"Hello, \" + \"world\" = \"%s\"\n", Text(greeting));
  printf("strings: \"%s\" %s \"HELLO, WORLD\" without regard to case\n", Text(greeting),
         RuntimeStringCompare(greeting, QZ_STR(kShouted)) == 0 ? "equals" : "differs from");
  RuntimeUnlockString(greeting);
}

/* Objects: a class of the application's own, with a String field, a
 * finalize hook, and reference counting. */
typedef struct {
  RuntimeObject header;
  void* name; /* String */
} Greeter;

static void FinalizeGreeter(RuntimeObject* object) {
  Greeter* greeter = (Greeter*)object;
  printf("objects: %s is freed with its last reference\n", Text(greeter->name));
  RuntimeUnlockString(greeter->name);
}

static void Objects(void) {
  RuntimeClass* object = RuntimeLookupClass(QZ_STR(kObject));
  RuntimeClass* greeterClass = Subclass(object, 4);
  RuntimeObject* greeter;
  void* name;
  greeterClass->finalize = FinalizeGreeter;
  greeter = RuntimeNewObject(greeterClass);
  stringSetter(greeter, 24, QZ_STR(kName));
  name = stringGetter(greeter, 24);
  printf("objects: made %s, a subclass of Object: %s\n", Text(name),
         RuntimeObjectIsa(greeter, object) ? "yes" : "no");
  RuntimeUnlockString(name);
  RuntimeLockObject(greeter);
  printf("objects: %d references\n", greeter->refCount);
  RuntimeUnlockObject(greeter);
  RuntimeUnlockObject(greeter);
}

/* A timer that fires three times, then quits the application. */
static int sTicks;

static void TimerAction(RuntimeObject* timer) {
  ++sTicks;
  printf("timer: Action %d\n", sTicks);
  if (sTicks == 3) {
    timerModeSetter(timer, kTimerMode, kModeOff);
    printf("timer: quitting\n");
    ApplicationQuit(0, 1);
  }
}

void ImageMain(void) {
  RuntimeClass* appClass;
  RuntimeClass* timerClass;
  RuntimeObject* app;
  RuntimeObject* timer;
  RuntimeInit();

  appClass = Subclass(RuntimeLookupClass(QZ_STR(kApplication)), 0);
  appClass->eventTable[kOpen].function = (void*)Open;
  appClass->eventTable[kNewDocument].function = (void*)NewDocument;
  appClass->eventTable[kOpenDocument].function = (void*)OpenDocument;
  appClass->eventTable[kClose].function = (void*)Close;
  app = RuntimeNewObject(appClass);
  /* No windows: the application ends when it quits, not at once. */
  AppAutoCloseSetter(app, 0, 0);
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  Strings();
  Objects();

  timerClass = Subclass(RuntimeLookupClass(QZ_STR(kTimer)), 0);
  timerClass->eventTable[0].function = (void*)TimerAction;
  timer = RuntimeNewObject(timerClass);
  timerPeriodSetter(timer, kTimerPeriod, 100);
  timerModeSetter(timer, kTimerMode, kModeMultiple);
  printf("main loop: running\n");
  RuntimeRun();
  printf("main loop: ended\n");
  RuntimeUnlockObject(timer);
  RuntimeExit();
}
