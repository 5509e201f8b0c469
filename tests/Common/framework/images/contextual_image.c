/* An application with a ContextualMenu in its window, opened from a timer
 * step by step while the test chooses rows with the keyboard and the mouse.
 * It prints what compiled code sees: the Action events with their texts. */
#include "runtime_image.h"

/* Written at once: a test that gives up still sees how far it got. */
int dprintf(int, const char*, ...);
void exit(int);
#define printf(...) dprintf(1, __VA_ARGS__)

void windowTitleSetter(RuntimeObject*, int, void*);
void WindowVisibleSetter(RuntimeObject*, int, int);
void WindowDefaultConstructor(RuntimeObject*);
RuntimeObject* WindowAllocateObject(RuntimeObject*, RuntimeClass*);
void WindowAddControl(RuntimeObject*, void*, RuntimeObject*);

void contextualMenuAddRow(RuntimeObject*, void*);
void contextualMenuAddSeparator(RuntimeObject*);
void contextualMenuResetContent(RuntimeObject*);
void contextualMenuOpen(RuntimeObject*);
int boolGetter(RuntimeObject*, int);
void boolSetter(RuntimeObject*, int, int);


QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindow, "Window");
QZ_STRING(kContextualMenu, "ContextualMenu");
QZ_STRING(kTitle, "Contextual image");
QZ_STRING(kTickedTitle, "Contextual image: a timer ran");
QZ_STRING(kMenuName, "Rows");
QZ_STRING(kCut, "Cut");
QZ_STRING(kPaste, "Paste");
QZ_STRING(kCopy, "Copy");
QZ_STRING(kUndo, "Undo");

/* Window events, ContextualMenu events and fields. */
enum { kLayout = 0, kCreateControls = 1 };
enum { kMenuAction = 3 };
enum { kUseCMM = 100 };


static RuntimeClass* sMenuClass;
static RuntimeObject* sWindow;
static RuntimeObject* sMenu;
static int sStep;
static int sBusy; /* a step is running: a menu may be open */
static int sTicksInside;

static void RowChosen(RuntimeObject* menu, void* text) {
  (void)menu;
  printf("Action %s\n", QZ_TEXT(text));
}

static void Layout(RuntimeObject* window) {
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  WindowVisibleSetter(window, 0, 1);
}

static void CreateControls(RuntimeObject* window) {
  sMenu = WindowAllocateObject(window, sMenuClass);
  WindowAddControl(window, QZ_STR(kMenuName), sMenu);
}

/* Nobody answered a menu for two minutes: the test has failed already. */
static void GiveUp(RuntimeObject* timer) {
  (void)timer;
  printf("gave up waiting\n");
  exit(2);
}

static void Open(const char* what) {
  printf("open: %s\n", what);
  contextualMenuOpen(sMenu);
  printf("closed\n");
}

/* Another timer, counting its ticks while a menu is open. */
static void Count(RuntimeObject* timer) {
  (void)timer;
  /* The title tells the test that timers run inside the pop-up. */
  if (sBusy && ++sTicksInside == 1) windowTitleSetter(sWindow, 0, QZ_STR(kTickedTitle));
}

/* One step per tick. */
static void Tick(RuntimeObject* timer) {
  (void)timer;
  sBusy = 1;
  switch (sStep++) {
  case 0:
    boolSetter(sMenu, kUseCMM, 1);
    printf("UseCMM %d\n", boolGetter(sMenu, kUseCMM));
    contextualMenuAddRow(sMenu, QZ_STR(kCut));
    contextualMenuAddSeparator(sMenu);
    contextualMenuAddRow(sMenu, QZ_STR(kPaste));
    sTicksInside = 0;
    Open("Cut, -, Paste");
    printf("timers ran while it was open: %s\n", sTicksInside > 0 ? "yes" : "no");
    windowTitleSetter(sWindow, 0, QZ_STR(kTitle));
    break;
  case 1:
    contextualMenuAddRow(sMenu, QZ_STR(kCopy));
    Open("Cut, -, Paste, Copy");
    break;
  case 2:
    Open("the same rows");
    break;
  case 3:
    contextualMenuResetContent(sMenu);
    Open("no rows");
    break;
  case 4:
    contextualMenuAddRow(sMenu, QZ_STR(kUndo));
    Open("Undo");
    break;
  default:
    printf("quit\n");
    ApplicationQuit(0, 0);
    break;
  }
  sBusy = 0;
}

void ImageMain(void) {
  RuntimeClass* windowClass;
  RuntimeObject* app;
  RuntimeObject* timer;
  RuntimeObject* watchdog;
  RuntimeObject* counter;
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  sMenuClass = Subclass(RuntimeLookupClass(QZ_STR(kContextualMenu)), 0);
  sMenuClass->eventTable[kMenuAction].function = (void*)RowChosen;
  windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindow)), 0);
  windowClass->eventTable[kLayout].function = (void*)Layout;
  windowClass->eventTable[kCreateControls].function = (void*)CreateControls;
  sWindow = RuntimeNewObject(windowClass);
  WindowDefaultConstructor(sWindow);

  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 300, 2);
  counter = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Count, 50, 2);
  watchdog = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), GiveUp, 120000, 1);
  RuntimeRun();
  printf("main loop ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(watchdog);
  RuntimeUnlockObject(counter);
  RuntimeUnlockObject(sMenu);
  RuntimeUnlockObject(sWindow);
  RuntimeExit();
}
