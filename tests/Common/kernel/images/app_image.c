/* An application as compiled code makes one: it subclasses Application and
 * Timer, installs event handlers, registers its application object, starts
 * timers and runs the main loop. It prints what happens; the environment
 * variable QZ_APP_SCENARIO chooses what it does:
 *   events   (default) timers fire, then the application quits from one
 *   autoquit the application keeps AutoQuit and opens no window
 */
#include "runtime_image.h"

int printf(const char*, ...);
char* getenv(const char*);
int strcmp(const char*, const char*);

QZ_STRING(kApplication, "Application");
QZ_STRING(kTimer, "Timer");

static RuntimeClass* sTimerClass;
static int sSingleFired;
static int sMultipleFired;
static const char* sScenario;

static void Open(RuntimeObject* app) { printf("open %s\n", app->cls->superclass ? "subclass" : "framework"); }
static void NewDocument(RuntimeObject* app) { (void)app; printf("new document\n"); }
static void OpenDocument(RuntimeObject* app, RuntimeObject* item) {
  (void)app;
  printf("open document %d\n", item != 0);
}
static void Close(RuntimeObject* app) { (void)app; printf("close\n"); }

static RuntimeObject* NewTimer(void (*action)(RuntimeObject*), int period, int mode) {
  RuntimeClass* mine = Subclass(sTimerClass, 0);
  RuntimeObject* timer;
  mine->eventTable[0].function = (void*)action;
  timer = RuntimeNewObject(mine);
  timerPeriodSetter(timer, kTimerPeriod, period);
  timerModeSetter(timer, kTimerMode, mode);
  return timer;
}

static RuntimeObject* sSingle;

static void SingleAction(RuntimeObject* timer) {
  ++sSingleFired;
  printf("single timer %d, mode now %d\n", sSingleFired, intGetter(timer, kTimerMode));
  printf("quit\n");
  ApplicationQuit(0, 0);
}

/* Fires three times, then turns itself off and starts the single-shot. */
static void MultipleAction(RuntimeObject* timer) {
  ++sMultipleFired;
  printf("multiple timer %d\n", sMultipleFired);
  if (sMultipleFired == 3) {
    timerModeSetter(timer, kTimerMode, 0);
    sSingle = NewTimer(SingleAction, 30, 1);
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
  sTimerClass = RuntimeLookupClass(QZ_STR(kTimer));

  app = RuntimeNewObject(appClass);
  if (strcmp(sScenario, "autoquit") != 0) AppAutoCloseSetter(app, 0, 0);
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);
  printf("app object %s\n", getAppObject() == app ? "registered" : "missing");
  RuntimeUnlockObject(app);

  if (strcmp(sScenario, "events") == 0) multiple = NewTimer(MultipleAction, 5, 2);
  RuntimeRun();
  printf("run returned\n");
  RuntimeRun();
  printf("second run returned\n");
  RuntimeUnlockObject(sSingle);
  RuntimeUnlockObject(multiple);
  RuntimeExit();
}
