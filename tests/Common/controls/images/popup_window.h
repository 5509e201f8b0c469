/* What the pop-up test images share: a window of 320 x 240 holding one
 * PopupMenu (200 x 26 at 10,10), rows "Row n" added as compiled code adds
 * them, a Change that logs the row chosen and quits, and a main that runs
 * the window with a Timer ticking every 100 ms. Each image gives its
 * title, what its window does when it opens, and what its timer does; an
 * image may put other list-choice controls in the pop-up menu's place. */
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

/* A control of a subclass of `className` whose Change is `change`, at the
 * pop-up menu's place: Change is the first of the pop-up menu's five
 * events, which are the last `ownEvents` of the class's table (6 for a
 * ComboBox, whose own event follows them). The caller adds it to the
 * window and holds the reference returned. */
static RuntimeObject* NewChoiceControl(void* className, int ownEvents, void (*change)(RuntimeObject*)) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(className), 0);
  RuntimeObject* control;
  cls->eventTable[cls->eventCount - ownEvents].function = (void*)change;
  control = WindowAllocateObject(sWindow, cls);
  stringSetter(control, kName, QZ_STR(kPopup));
  intSetter(control, kIndex, kNoIndex);
  ctlPosSetter(control, kLeft, 10);
  ctlPosSetter(control, kTop, 10);
  ctlPosSetter(control, kWidth, 200);
  ctlPosSetter(control, kHeight, 26);
  ControlVisibleSetter(control, 0, 1);
  controlEnabledSetter(control, 0, 1);
  return control;
}

static void CreateControls(RuntimeObject* window) {
  sWindow = window; /* being made: its object is not returned yet */
  sPopup = NewChoiceControl(QZ_STR(kPopupMenu), 5, PopupChange);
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
