/* What the pop-up test images share: a window of 320 x 240 holding one
 * PopupMenu, rows "Row n" added as compiled code adds them, a Change that
 * logs the row chosen and quits, and a main that runs the window with a
 * Timer ticking every 100 ms. Each image gives its title, what its window
 * does when it opens, and what its timer does. */
#ifndef POPUP_WINDOW_H
#define POPUP_WINDOW_H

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
QZ_STRING(kPopupMenu, "PopupMenu");
QZ_STRING(kPopup, "popup");
QZ_STRING(kRow, "Row ");

enum { kLayout = 0, kCreateControls = 1, kWOpen = 3 };
enum { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3 };
enum { kName = 36, kIndex = 40, kNoIndex = (int)0x80000000 };

static RuntimeObject* sWindow;
static RuntimeObject* sPopup;
static void* sTitle;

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

static void Layout(RuntimeObject* window) {
  windowTitleSetter(window, 0, sTitle);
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

/* Runs the window titled `title` until the application quits. */
static void RunPopupWindow(void* title, void (*open)(RuntimeObject*), void (*tick)(RuntimeObject*)) {
  RuntimeClass* windowClass;
  RuntimeObject* app;
  RuntimeObject* timer;
  OpenEventsLog();
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  sTitle = title;
  windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  windowClass->eventTable[kLayout].function = (void*)Layout;
  windowClass->eventTable[kCreateControls].function = (void*)CreateControls;
  windowClass->eventTable[kWOpen].function = (void*)open;
  sWindow = RuntimeNewObject(windowClass);
  WindowDefaultConstructor(sWindow);

  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), tick, 100, 2);
  RuntimeRun();
  LOG("main loop ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sPopup);
  RuntimeUnlockObject(sWindow);
  RuntimeExit();
  CloseEventsLog();
}

#endif
