/* An application as compiled code makes one: it subclasses Application and
 * Timer, installs event handlers, registers its application object, starts
 * timers and runs the main loop. It prints what happens; the environment
 * variable QZ_APP_SCENARIO chooses what it does:
 *   events        (default) timers fire, then the application quits from one
 *   autoquit      the application keeps AutoQuit and opens no window
 *   quitend       the timer quits, and its handler catches the EndException
 *   endunhandled  the timer quits without a handler for the EndException
 *   handled       the timer raises; the UnhandledException event handles it
 *   fatal         the timer raises and nothing handles it: the fatal dialog,
 *                 which a GTK timeout of the image reads and answers
 */
#include "runtime_image.h"
#include "fatal_dialog.h"

char* getenv(const char*);

/* app_handlers.S */
int QuitCatchingEnd(int raiseEnd, RuntimeObject** caught);

QZ_STRING(kApplication, "Application");
QZ_STRING(kTimer, "Timer");
QZ_STRING(kNilObjectException, "NilObjectException");
QZ_STRING(kBoom, "boom");

static RuntimeClass* sTimerClass;
static int sSingleFired;
static int sMultipleFired;
static const char* sScenario;

static void Open(RuntimeObject* app) { printf("open %s\n", app->cls->superclass ? "subclass" : "framework"); }
static void NewDocument(RuntimeObject* app) { (void)app; printf("new document\n"); }
/* The document's path, read through its folder item's table as compiled
 * code and plug-ins do: slot 11 returns a string through a hidden pointer. */
typedef struct {
  struct qzStaticStringHeader* record;
} StringValue;
void* FolderItemGetImp(RuntimeObject*);
void RuntimeUnlockString(void*);

static void OpenDocument(RuntimeObject* app, RuntimeObject* item) {
  void* imp = FolderItemGetImp(item);
  StringValue path = {0};
  (void)app;
  if (imp) path = ((StringValue(*)(void*))(*(void***)imp)[11])(imp);
  printf("open document %s\n", path.record ? (const char*)path.record->buffer + 1 : "without item");
  RuntimeUnlockString(path.record);
}
static void Close(RuntimeObject* app) { (void)app; printf("close\n"); }

static RuntimeObject* sSingle;

static int UnhandledException(RuntimeObject* app, RuntimeObject* exception) {
  (void)app;
  printf("unhandled %s, handled\n", QZ_TEXT(exception->cls->name));
  return 1;
}

static RuntimeObject* NewException(void) {
  RuntimeObject* exception = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kNilObjectException)));
  intSetter(exception, 24, 42);
  stringSetter(exception, 28, QZ_STR(kBoom));
  return exception;
}

static void SingleAction(RuntimeObject* timer) {
  RuntimeObject* caught = 0;
  RuntimeObject* exception;
  ++sSingleFired;
  printf("single timer %d, mode now %d\n", sSingleFired, intGetter(timer, kTimerMode));
  if (strcmp(sScenario, "quitend") == 0) {
    printf("quit\n");
    printf("handler ran %d", QuitCatchingEnd(1, &caught));
    printf(" with %s\n", caught ? QZ_TEXT(caught->cls->name) : "nothing");
    RuntimeUnlockObject(caught);
  } else if (strcmp(sScenario, "endunhandled") == 0) {
    g_timeout_add(20, AnswerDialog, 0); /* reports a dialog, were there one */
    printf("quit\n");
    ApplicationQuit(0, 1);
    printf("after quit\n");
  } else if (strcmp(sScenario, "handled") == 0 || strcmp(sScenario, "fatal") == 0) {
    if (strcmp(sScenario, "fatal") == 0) g_timeout_add(20, AnswerDialog, 0);
    exception = NewException();
    printf("raise\n");
    RuntimeRaiseException(exception);
    RuntimeUnlockObject(exception);
    printf("after raise\n");
    ApplicationQuit(0, 0);
  } else {
    printf("quit\n");
    ApplicationQuit(0, 0);
  }
}

/* Fires three times, then turns itself off and starts the single-shot. */
static void MultipleAction(RuntimeObject* timer) {
  ++sMultipleFired;
  printf("multiple timer %d\n", sMultipleFired);
  if (sMultipleFired == 3) {
    timerModeSetter(timer, kTimerMode, 0);
    sSingle = NewTimer(sTimerClass, SingleAction, 30, 1);
  }
}

void ImageMain(void) {
  RuntimeClass* appClass;
  RuntimeObject* app;
  RuntimeObject* multiple = 0;
  RuntimeInit();
  sScenario = getenv("QZ_APP_SCENARIO");
  if (!sScenario) sScenario = "events";

  appClass = Subclass(RuntimeLookupClass(QZ_STR(kApplication)), 0);
  appClass->eventTable[kOpen].function = (void*)Open;
  appClass->eventTable[kNewDocument].function = (void*)NewDocument;
  appClass->eventTable[kOpenDocument].function = (void*)OpenDocument;
  appClass->eventTable[kClose].function = (void*)Close;
  if (strcmp(sScenario, "handled") == 0) appClass->eventTable[kUnhandledException].function = (void*)UnhandledException;
  sTimerClass = RuntimeLookupClass(QZ_STR(kTimer));

  app = RuntimeNewObject(appClass);
  if (strcmp(sScenario, "autoquit") != 0) AppAutoCloseSetter(app, 0, 0);
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);
  printf("app object %s\n", getAppObject() == app ? "registered" : "missing");
  RuntimeUnlockObject(app);

  if (strcmp(sScenario, "autoquit") != 0) multiple = NewTimer(sTimerClass, MultipleAction, 5, 2);
  RuntimeRun();
  printf("run returned\n");
  RuntimeRun();
  printf("second run returned\n");
  RuntimeUnlockObject(sSingle);
  RuntimeUnlockObject(multiple);
  RuntimeExit();
}
