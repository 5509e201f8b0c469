/* A debug build, as a compiler makes one: it starts through DebugRuntimeInit,
 * calls RuntimeDebuggerEntry with the source line before each line of code,
 * and ends through RuntimeDebuggerShutdown. The remote debugger (the test's
 * peer) knows its layout: the globals lie first in the data section, its
 * object's fields at fixed offsets, and its lines are numbered below.
 *
 * QZ_DEBUG_SCENARIO:
 *   session  (the default) the debugger on this machine: the globals are
 *            read and written, the object and array watched, the nested
 *            functions stepped through, and an exception stops the program
 *   tcp      the debugger is named "localhost" (TCP): Break before the
 *            first line does nothing, after it stops
 *   nopeer   nobody listens: the alert that ends the program is answered
 *            with OK as a person would; the seconds it took to come and
 *            its text are printed
 * It prints what it sees of the debugger's changes. */
#include "runtime_image.h"

int printf(const char*, ...);
char* getenv(const char*);
int strcmp(const char*, const char*);
long time(long*);

/* What the nopeer scenario uses of GLib and GTK to find the alert. */
typedef struct GList { void* data; struct GList* next; struct GList* prev; } GList;
unsigned g_timeout_add(unsigned interval, int (*function)(void*), void* data);
GList* gtk_window_list_toplevels(void);
void g_list_free(GList* list);
unsigned long gtk_message_dialog_get_type(void);
int g_type_check_instance_is_a(void* instance, unsigned long type);
int gtk_widget_get_visible(void* widget);
void g_object_get(void* object, const char* name, ...);
void g_free(void* memory);
void gtk_dialog_response(void* dialog, int response);

void DebugRuntimeInit(void);
void RuntimeDebuggerEntry(int line);
void* RuntimeDebuggerShutdown(void);
void RemoteDebuggerStartup(void* address);
void RuntimeDebuggerBreak(void);
RuntimeObject* intToVariant(int value);
void* CreateArray(int dimensions, int elementType, ...);
void RuntimeUnlockArray(void* array);
void objSetter(RuntimeObject*, int, RuntimeObject*);
void doubleSetter(RuntimeObject*, int, double);
void singleSetter(RuntimeObject*, int, float);
void boolSetter(RuntimeObject*, int, int);

/* The variables the debugger reads and writes: the only initialised data,
 * so at the start of the data section (what TOC answers). */
struct Globals {
  int counter;             /* +0 */
  int spare;               /* +4 */
  double ratio;            /* +8 */
  void* text;              /* +16, a String */
  RuntimeObject* thing;    /* +20, an object */
  RuntimeObject* variant;  /* +24, a Variant */
  void* list;              /* +28, an Integer array */
};
struct Globals gGlobals = {42, 0, 1.0, 0, 0, 0, 0};

/* The Thing class's fields, after the object header. */
enum { kNumber = 24, kFlag = 28, kReal = 32, kSingle = 40, kName = 44, kNothing = 48, kBoxed = 52, kThingSize = 56 };

QZ_STRING(kApplication, "Application");
QZ_STRING(kObject, "Object");
QZ_STRING(kThingClassName, "Thing");
QZ_STRING(kThingName, "thing");
QZ_STRING_UTF8(kHello, "h\xC3\xA9llo");
QZ_STRING(kLocalhost, "localhost");
QZ_STRING(kNilObjectException, "NilObjectException");

static int UnhandledException(RuntimeObject* app, RuntimeObject* exception) {
  (void)app;
  printf("exception %s handled\n", QZ_TEXT(exception->cls->name));
  return 1;
}

static RuntimeObject* MakeThing(void) {
  RuntimeClass* thingClass = Subclass(RuntimeLookupClass(QZ_STR(kObject)), kThingSize - 24);
  RuntimeObject* thing;
  RuntimeObject* boxed;
  thingClass->name = QZ_STR(kThingClassName);
  thing = RuntimeNewObject(thingClass);
  intSetter(thing, kNumber, 7);
  boolSetter(thing, kFlag, 1);
  doubleSetter(thing, kReal, 2.5);
  singleSetter(thing, kSingle, 0.5f);
  stringSetter(thing, kName, QZ_STR(kThingName));
  boxed = intToVariant(9);
  objSetter(thing, kBoxed, boxed);
  RuntimeUnlockObject(boxed);
  return thing;
}

static long sStarted;

/* Runs from the alert's own loop: answers it with OK (GTK_RESPONSE_OK). */
static int AnswerAlert(void* unused) {
  GList* windows = gtk_window_list_toplevels();
  GList* w;
  void* alert = 0;
  char* text = 0;
  (void)unused;
  for (w = windows; w; w = w->next)
    if (g_type_check_instance_is_a(w->data, gtk_message_dialog_get_type()) && gtk_widget_get_visible(w->data))
      alert = w->data;
  g_list_free(windows);
  if (!alert) return 1;
  g_object_get(alert, "text", &text, (void*)0);
  printf("alert after %ld s\n", time(0) - sStarted);
  printf("%s\n", text ? text : "(no text)");
  g_free(text);
  gtk_dialog_response(alert, -5);
  return 0;
}

__attribute__((noinline)) int Inner(int x) {
  RuntimeDebuggerEntry(20);
  x += 1;
  RuntimeDebuggerEntry(21);
  return x * 2;
}

__attribute__((noinline)) int Middle(int x) {
  int y;
  RuntimeDebuggerEntry(10);
  y = Inner(x);
  RuntimeDebuggerEntry(11);
  y += Inner(y);
  RuntimeDebuggerEntry(12);
  return y;
}

__attribute__((noinline)) void Session(void) {
  RuntimeObject* exception;
  int result;
  RuntimeDebuggerEntry(2);
  gGlobals.text = QZ_STR(kHello);
  gGlobals.thing = MakeThing();
  gGlobals.variant = intToVariant(7);
  gGlobals.list = CreateArray(1, 0, 3);
  RuntimeDebuggerEntry(3);
  printf("counter %d ratio %g\n", gGlobals.counter, gGlobals.ratio);
  RuntimeDebuggerEntry(4);
  result = Middle(3);
  RuntimeDebuggerEntry(5);
  printf("text %s, Middle gave %d\n", QZ_TEXT(gGlobals.text), result);
  RuntimeDebuggerEntry(6);
  RuntimeUnlockObject(gGlobals.thing);
  gGlobals.thing = 0;
  RuntimeUnlockArray(gGlobals.list);
  gGlobals.list = 0;
  RuntimeDebuggerEntry(7);
  exception = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kNilObjectException)));
  RuntimeRaiseException(exception);
  RuntimeUnlockObject(exception);
  RuntimeDebuggerEntry(8);
}

void ImageMain(void) {
  const char* scenario = getenv("QZ_DEBUG_SCENARIO");
  const int tcp = scenario && strcmp(scenario, "tcp") == 0;
  const int nopeer = scenario && strcmp(scenario, "nopeer") == 0;
  RuntimeClass* appClass;
  RuntimeObject* app;
  if (tcp) RemoteDebuggerStartup(QZ_STR(kLocalhost));
  DebugRuntimeInit();
  appClass = Subclass(RuntimeLookupClass(QZ_STR(kApplication)), 0);
  appClass->eventTable[kUnhandledException].function = (void*)UnhandledException;
  app = RuntimeNewObject(appClass);
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);
  if (tcp) {
    RuntimeDebuggerBreak();
    printf("Break without a debugger went on\n");
  }
  if (nopeer) {
    g_timeout_add(100, AnswerAlert, 0);
    sStarted = time(0);
  }
  RuntimeDebuggerEntry(1);
  if (tcp) {
    RuntimeDebuggerBreak();
    printf("after Break\n");
  } else {
    Session();
  }
  printf("done\n");
  RuntimeDebuggerShutdown();
}
