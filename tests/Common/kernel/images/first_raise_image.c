/* An application whose very first act makes the runtime raise an exception
 * of its own (a nil object, an index out of bounds, a failed cast, a type
 * mismatch, a stack overflow, memory running out, a missing key, ...),
 * without having named the exception's class and before anything could
 * have looked it up. Its first argument names the case (kCases):
 *   CASE            the call is made inside a protected region (a handler
 *                   marker, thread_handlers.S); it prints "handler ran: "
 *                   and the class name of what the handler caught
 *   CASE unhandled  the same call with no handler anywhere: the runtime's
 *                   fatal dialog comes up, which a GTK timeout of the image
 *                   reads and answers (fatal_dialog.h)
 * A case may make its call while a thread of the application sleeps, or
 * from the Run event of a thread while the main code ends.
 * A failed-assertion alert that comes up instead is printed ("alert [...]")
 * and answered with Continue, so the image never waits on it. */
#include "runtime_image.h"
#include "fatal_dialog.h"

int strncmp(const char*, const char*, unsigned long);

/* glib, GObject and GTK, for the alert. */
void g_object_get(void* object, const char* property, ...);
void g_free(void*);
void gtk_dialog_response(void* dialog, int response);
enum { kResponseOK = -5 };

/* Runtime entry points. */
char** ZEFAGetCommandLineForUnix(void);
void RuntimeNilObject(void);
RuntimeObject* RuntimeCheckCast(RuntimeObject*, RuntimeClass*);
void RuntimeStackCheck(void);
int RuntimeUBound(void* array);
RuntimeObject* intToVariant(int);
int variantToInt(RuntimeObject*);
RuntimeObject* VariantIntegerDivide(RuntimeObject*, RuntimeObject*);
void dictionaryRemove(RuntimeObject* dictionary, RuntimeObject* key);
void memoryBlockNewConstructor(RuntimeObject* block, int size);
void FolderItemPathCtor(RuntimeObject* item, void* path, int mode);
enum { kPathTypeShell = 1 };
void Group2DAppend(RuntimeObject* group, RuntimeObject* member);
void RegistryItemPathCtor(RuntimeObject* item, void* path);
void threadRun(RuntimeObject*);
void RuntimeDoEvents(RuntimeObject*, int milliseconds);
void ThreadSetStackSize(RuntimeObject*, int, int);
enum { kThreadStackSize = 28 };

/* Arrays: the head of the record and the first slot of its table. */
typedef struct {
  int (*Get)(void* array, int index);
} ArrayOps;
typedef struct {
  int refCount;
  ArrayOps* ops;
} Array;
Array* CreateArray(int dimensions, int elementType, ...);
void RuntimeUnlockArray(Array*);
enum { kArrayInteger = 0, kArrayDouble = 2 };

/* thread_handlers.S */
typedef void Body(void* argument, RuntimeObject** caught);
int CallCatching(Body* body, void* argument, RuntimeObject** caught);

QZ_STRING(kDictionary, "Dictionary");
QZ_STRING(kMemoryBlock, "MemoryBlock");
QZ_STRING(kFolderItem, "FolderItem");
QZ_STRING(kGroup2D, "Group2D");
QZ_STRING(kThread, "Thread");
QZ_STRING(kOLEObject, "OLEObject");
QZ_STRING(kOwnClassName, "Plain");
QZ_STRING(kPathWithNul, "/tmp/a\0b");
QZ_STRING(kRelativePath, "relative");
QZ_STRING(kRegistryPath, "HKEY_CURRENT_USER\\Software");
QZ_STRING(kVerb, "Quit");

static int sUnhandled;
static int sAlerted;

static RuntimeObject* New(void* className) { return RuntimeNewObject(RuntimeLookupClass(className)); }

/* A class of the application's own with no superclass, as compiled code
 * makes one for a class of its source. */
static RuntimeClass* OwnClass(void) {
  RuntimeClass* mine = RuntimeNewClass(0, 0, 0, 0, 0, 0);
  mine->name = QZ_STR(kOwnClassName);
  mine->instanceSize = sizeof(RuntimeObject);
  return mine;
}

/* --- The cases. Each returns right after the call that raises: a raise
 * returns normally, and the return lands in the handler. */

static void NilObject(void* argument, RuntimeObject** caught) {
  (void)argument;
  (void)caught;
  RuntimeNilObject();
}

static void FailedCast(void* argument, RuntimeObject** caught) {
  RuntimeObject* object = RuntimeNewObject(OwnClass());
  (void)argument;
  (void)caught;
  RuntimeCheckCast(object, OwnClass());
  RuntimeUnlockObject(object);
}

static void ArrayIndex(void* argument, RuntimeObject** caught) {
  Array* array = CreateArray(1, kArrayInteger, 2);
  (void)argument;
  (void)caught;
  array->ops->Get(array, 7);
  RuntimeUnlockArray(array);
}

static void ArrayTooLarge(void* argument, RuntimeObject** caught) {
  (void)argument;
  (void)caught;
  CreateArray(1, kArrayDouble, 0x7FFFFFF0);
}

static void UBoundOfNil(void* argument, RuntimeObject** caught) {
  (void)argument;
  (void)caught;
  RuntimeUBound(0);
}

static void ObjectAsInteger(void* argument, RuntimeObject** caught) {
  RuntimeObject* object = RuntimeNewObject(OwnClass());
  (void)argument;
  (void)caught;
  variantToInt(object);
  RuntimeUnlockObject(object);
}

static void DivisionByZero(void* argument, RuntimeObject** caught) {
  RuntimeObject* one = intToVariant(1);
  RuntimeObject* zero = intToVariant(0);
  (void)argument;
  (void)caught;
  VariantIntegerDivide(one, zero);
  RuntimeUnlockObject(one);
  RuntimeUnlockObject(zero);
}

/* Checks the stack as compiled code does, deeper and deeper, until the
 * exception is on its way to the handler (or an alert came up instead). */
static void Recurse(void* argument, RuntimeObject** caught) {
  volatile char room[512];
  room[0] = 1;
  RuntimeStackCheck();
  if (*caught || sAlerted) return;
  Recurse(argument, caught);
  room[1] = room[0];
}

static void MissingKey(void* argument, RuntimeObject** caught) {
  RuntimeObject* dictionary = New(QZ_STR(kDictionary));
  RuntimeObject* key = intToVariant(1);
  (void)argument;
  (void)caught;
  dictionaryRemove(dictionary, key);
  RuntimeUnlockObject(key);
  RuntimeUnlockObject(dictionary);
}

static void EmptyMemoryBlock(void* argument, RuntimeObject** caught) {
  RuntimeObject* block = New(QZ_STR(kMemoryBlock));
  (void)argument;
  (void)caught;
  memoryBlockNewConstructor(block, 0);
  RuntimeUnlockObject(block);
}

static void PathWithNul(void* argument, RuntimeObject** caught) {
  RuntimeObject* item = New(QZ_STR(kFolderItem));
  (void)argument;
  (void)caught;
  FolderItemPathCtor(item, QZ_STR(kPathWithNul), 0);
  RuntimeUnlockObject(item);
}

/* A shell path must be absolute: the path mode raises, and the constructor
 * must not raise a second time (that raise would find no handler). */
static void RelativeShellPath(void* argument, RuntimeObject** caught) {
  RuntimeObject* item = New(QZ_STR(kFolderItem));
  (void)argument;
  (void)caught;
  FolderItemPathCtor(item, QZ_STR(kRelativePath), kPathTypeShell);
  RuntimeUnlockObject(item);
}

static void GroupInItself(void* argument, RuntimeObject** caught) {
  RuntimeObject* group = New(QZ_STR(kGroup2D));
  (void)argument;
  (void)caught;
  Group2DAppend(group, group);
  RuntimeUnlockObject(group);
}

static void RegistryItem(void* argument, RuntimeObject** caught) {
  (void)argument;
  (void)caught;
  RegistryItemPathCtor(0, QZ_STR(kRegistryPath));
}

/* An automation object's Invoke, found in its class's table of methods: an
 * import of it would have bound, and so built, every class registered
 * before it, the exception classes among them. */
static void AutomationCall(void* argument, RuntimeObject** caught) {
  RuntimeClass* cls = RuntimeLookupClass(QZ_STR(kOLEObject));
  void* (*invoke)(RuntimeObject*, void*) = 0;
  int i;
  (void)argument;
  (void)caught;
  for (i = 0; i < cls->staticCount && !invoke; ++i) {
    if (strncmp(QZ_TEXT(cls->staticTable[i].name), "Invoke%", 7) == 0)
      invoke = (void* (*)(RuntimeObject*, void*))cls->staticTable[i].function;
  }
  if (!invoke) {
    printf("no Invoke in OLEObject\n");
    return;
  }
  invoke(0, QZ_STR(kVerb));
}

static void Quit(void* argument, RuntimeObject** caught) {
  (void)argument;
  (void)caught;
  ApplicationQuit(0, 1);
}

static void StackSizeOfRunningThread(void* thread, RuntimeObject** caught) {
  (void)caught;
  ThreadSetStackSize((RuntimeObject*)thread, kThreadStackSize, 65536);
}

/* --- Raising, with and without a handler. */

/* Makes the call; prints what the handler caught, or that the raise came
 * back without one. */
static void Raise(Body* body, void* argument) {
  RuntimeObject* caught = 0;
  if (sUnhandled) {
    body(argument, &caught);
    printf("returned without a handler\n");
    return;
  }
  if (CallCatching(body, argument, &caught))
    printf("handler ran: %s\n", caught ? QZ_TEXT(caught->cls->name) : "nothing");
  else
    printf("no handler ran\n");
  RuntimeUnlockObject(caught);
}

static void Sleeps(RuntimeObject* thread) {
  (void)thread;
  RuntimeDoEvents(0, 20);
}

/* The call made while a thread runs: it has gone to sleep, and the main
 * thread goes on. */
static void WhileAThreadRuns(Body* body) {
  RuntimeClass* mine = Subclass(RuntimeLookupClass(QZ_STR(kThread)), 0);
  RuntimeObject* thread;
  mine->eventTable[0].function = (void*)Sleeps;
  thread = RuntimeNewObject(mine);
  threadRun(thread);
  Raise(body, thread);
  RuntimeUnlockObject(thread);
}

static Body* sThreadBody;

static void RaisesInItsRun(RuntimeObject* thread) {
  (void)thread;
  Raise(sThreadBody, 0);
}

/* The call made by a thread of the application, which runs at once; its
 * exception (or its fatal dialog) is still on its way when the thread
 * yields and the main code ends. */
static void InAThread(Body* body) {
  RuntimeClass* mine = Subclass(RuntimeLookupClass(QZ_STR(kThread)), 0);
  RuntimeObject* thread;
  sThreadBody = body;
  mine->eventTable[0].function = (void*)RaisesInItsRun;
  thread = RuntimeNewObject(mine);
  threadRun(thread);
  RuntimeUnlockObject(thread);
}

/* A failed-assertion alert (a GTK message dialog) where the fatal dialog
 * was expected, or anywhere: printed and answered with Continue. */
static int AnswerAlertOrDialog(void* data) {
  void* window = gtk_grab_get_current();
  char* text = 0;
  if (window && !g_object_get_data(window, "qz-message-dialog")) {
    g_object_get(window, "text", &text, (void*)0);
    printf("alert [");
    PrintEscaped(text ? text : "");
    printf("]\n");
    g_free(text);
    sAlerted = 1;
    gtk_dialog_response(window, kResponseOK);
    return 1;
  }
  return AnswerDialog(data);
}

static int Same(const char* a, const char* b) { return strcmp(a, b) == 0; }

enum Where { kMainCode, kWhileAThreadRuns, kInAThread };

void ImageMain(void) {
  static const struct {
    const char* name;
    Body* body;
    enum Where where;
  } kCases[] = {
      {"nil-object", NilObject, kMainCode},
      {"failed-cast", FailedCast, kMainCode},
      {"array-index", ArrayIndex, kMainCode},
      {"array-too-large", ArrayTooLarge, kMainCode},
      {"ubound-of-nil", UBoundOfNil, kMainCode},
      {"object-as-integer", ObjectAsInteger, kMainCode},
      {"division-by-zero", DivisionByZero, kMainCode},
      {"stack-overflow", Recurse, kMainCode},
      {"missing-key", MissingKey, kMainCode},
      {"empty-memoryblock", EmptyMemoryBlock, kMainCode},
      {"path-with-nul", PathWithNul, kMainCode},
      {"relative-shell-path", RelativeShellPath, kMainCode},
      {"group-in-itself", GroupInItself, kMainCode},
      {"registry-item", RegistryItem, kMainCode},
      {"automation-call", AutomationCall, kMainCode},
      {"quit", Quit, kMainCode},
      {"stack-size-of-running-thread", StackSizeOfRunningThread, kWhileAThreadRuns},
      {"nil-object-in-a-thread", NilObject, kInAThread},
  };
  char** argv = ZEFAGetCommandLineForUnix();
  unsigned i;
  if (!argv[1]) {
    printf("name a case\n");
    return;
  }
  sUnhandled = argv[2] && Same(argv[2], "unhandled");
  g_timeout_add(20, AnswerAlertOrDialog, 0);
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    if (!Same(argv[1], kCases[i].name)) continue;
    if (kCases[i].where == kWhileAThreadRuns)
      WhileAThreadRuns(kCases[i].body);
    else if (kCases[i].where == kInAThread)
      InAThread(kCases[i].body);
    else
      Raise(kCases[i].body, 0);
    return;
  }
  printf("no case %s\n", argv[1]);
}
