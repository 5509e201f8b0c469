/* An application whose window holds a PopupMenu of 10,000 rows, added with
 * AddRow when the window opens, and a Timer that logs a tick every 100 ms
 * for as long as the main loop turns. Change logs the row chosen and
 * quits; should no row ever be chosen, it quits by itself two minutes
 * after the window opened, so that a failing test does not hang. Every
 * line goes to standard output and, as it happens, to the file
 * "events.log" of the working folder. */
#include "runtime_image.h"
#include "window_controls.h"
#include "events_log.h"

void* RuntimeAddString(void*, void*);
void* StringStr(double);

void RuntimeComboBoxAddRow(RuntimeObject*, void*);
int RuntimeComboBoxSelectionGetter(RuntimeObject*, int);
int RuntimeComboBoxCountGetter(RuntimeObject*, int);
void* RuntimeComboBoxTextGetter(RuntimeObject*, int);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kTitle, "Long popup");
QZ_STRING(kPopupMenu, "PopupMenu");
QZ_STRING(kPopup, "popup");
QZ_STRING(kRow, "Row ");

enum { kLayout = 0, kCreateControls = 1, kWOpen = 3 };
enum { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3 };
enum { kName = 36, kIndex = 40, kNoIndex = (int)0x80000000 };
enum { kRows = 10000 };

static RuntimeObject* sWindow;
static RuntimeObject* sPopup;
static int sOpenedAt;
static int sTicks;

/* "Row n", as compiled code makes it: "Row " + Str(n). */
static void AddRow(int n) {
  void* number = StringStr(n);
  void* text = RuntimeAddString(QZ_STR(kRow), number);
  RuntimeComboBoxAddRow(sPopup, text);
  RuntimeUnlockString(text);
  RuntimeUnlockString(number);
}

static void PopupChange(RuntimeObject* popup) {
  LOG("Change ListIndex %d, ", RuntimeComboBoxSelectionGetter(popup, 0));
  LogText("Text ", RuntimeComboBoxTextGetter(popup, 0), "\n");
  ApplicationQuit(0, 0);
}

static void Tick(RuntimeObject* timer) {
  (void)timer;
  LOG("tick %d\n", ++sTicks);
  if (sOpenedAt > 0 && RuntimeTicks() - sOpenedAt > 120 * 60) {
    LOG("no row chosen: quitting\n");
    sOpenedAt = -1;
    ApplicationQuit(0, 0);
  }
}

static void Layout(RuntimeObject* window) {
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  windowPosSetter(window, kLeft, 40);
  windowPosSetter(window, kTop, 40);
  windowPosSetter(window, kWidth, 320);
  windowPosSetter(window, kHeight, 240);
  WindowVisibleSetter(window, 0, 1);
}

static void CreateControls(RuntimeObject* window) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(QZ_STR(kPopupMenu)), 0);
  sWindow = window; /* being made: its object is not returned yet */
  /* Change is the first of the pop-up menu's five events. */
  cls->eventTable[cls->eventCount - 5].function = (void*)PopupChange;
  sPopup = WindowAllocateObject(sWindow, cls);
  stringSetter(sPopup, kName, QZ_STR(kPopup));
  intSetter(sPopup, kIndex, kNoIndex);
  ctlPosSetter(sPopup, kLeft, 10);
  ctlPosSetter(sPopup, kTop, 10);
  ctlPosSetter(sPopup, kWidth, 200);
  ctlPosSetter(sPopup, kHeight, 26);
  ControlVisibleSetter(sPopup, 0, 1);
  controlEnabledSetter(sPopup, 0, 1);
  WindowAddControl(sWindow, QZ_STR(kPopup), sPopup);
}

static void Open(RuntimeObject* window) {
  int i;
  (void)window;
  for (i = 0; i < kRows; ++i) AddRow(i);
  sOpenedAt = RuntimeTicks();
  LOG("rows %d, ", RuntimeComboBoxCountGetter(sPopup, 0));
  LogText("Text ", RuntimeComboBoxTextGetter(sPopup, 0), "\n");
  LOG("ready\n");
}

void ImageMain(void) {
  RuntimeClass* windowClass;
  RuntimeObject* app;
  RuntimeObject* timer;
  OpenEventsLog();
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  windowClass->eventTable[kLayout].function = (void*)Layout;
  windowClass->eventTable[kCreateControls].function = (void*)CreateControls;
  windowClass->eventTable[kWOpen].function = (void*)Open;
  sWindow = RuntimeNewObject(windowClass);
  WindowDefaultConstructor(sWindow);

  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 100, 2);
  RuntimeRun();
  LOG("main loop ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sPopup);
  RuntimeUnlockObject(sWindow);
  RuntimeExit();
  CloseEventsLog();
}
