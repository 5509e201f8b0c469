/* An application with a menu bar, built the way compiled code builds one:
 * a MenuBar whose File menu holds items of MenuItem subclasses, set as a
 * language window's MenuBar in its Layout, and menu handlers registered
 * on a push button, on the window and on the application. What runs when
 * an item is chosen, and how the enabling pass leaves the items, is
 * printed. The case to run is named by QZ_MENU_CASE:
 *   dispatch   the dispatch order, the enabling pass, a command key;
 *   quit       a QuitMenuItem without Action handler;
 *   quit-kept  a QuitMenuItem whose Action answers True.
 * Once the window is drawn the image writes the file "shown" in its
 * working folder; in the dispatch case it then waits (at most 20 s) for
 * the file "seen" before it quits, so that its window can be looked at. */
#include "runtime_image.h"
#include "menu_items.h"

int printf(const char*, ...);
char* getenv(const char*);
int strcmp(const char*, const char*);
/* The stream goes only from fopen to fclose, so a plain pointer is enough for it. */
void* fopen(const char*, const char*);
int fclose(void*);
int access(const char*, int);
int gtk_accel_groups_activate(void* object, unsigned key, unsigned mods);

void windowTitleSetter(RuntimeObject*, int, void*);
void windowPosSetter(RuntimeObject*, int, int);
void WindowVisibleSetter(RuntimeObject*, int, int);
void windowMenusVisibleSetter(RuntimeObject*, int, int);
int WindowHandleGetter(RuntimeObject*, int);
void WindowDefaultConstructor(RuntimeObject*);
RuntimeObject* WindowAllocateObject(RuntimeObject*, RuntimeClass*);
void WindowAddControl(RuntimeObject*, void*, RuntimeObject*);
void WindowAddMenuHandler(RuntimeObject*, void*, void*);
void WindowMenuBarSetter(RuntimeObject*, int, RuntimeObject*);
RuntimeObject* WindowMenuBarGetter(RuntimeObject*, int);
void ctlPosSetter(RuntimeObject*, int, int);
void ControlVisibleSetter(RuntimeObject*, int, int);
void controlEnabledSetter(RuntimeObject*, int, int);
void ControlAddMenuHandler(RuntimeObject*, void*, void*);
void RuntimeSetFocus(RuntimeObject*);
void ApplicationAddMenuHandler(RuntimeObject*, void*, void*);

void RuntimeMenuItemCommandKeySetter(RuntimeObject*, int, void*);
void RuntimeMenuItemAutoEnableSetter(RuntimeObject*, int, int);
int RuntimeMenuItemEnabledGetter(RuntimeObject*, int);
void RuntimeMenuItemEnabledSetter(RuntimeObject*, int, int);
RuntimeObject* RuntimeMenuItemLookup(RuntimeObject*, void*);
int RuntimeMenuItemClick(RuntimeObject*, int, void*);
void enableMenuItems(void);
RuntimeObject* RuntimeMenuReference(void*);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kPushButtonName, "PushButton");
QZ_STRING(kMenuBarName, "MenuBar");
QZ_STRING(kMenuItemName, "MenuItem");
QZ_STRING(kQuitMenuItemName, "QuitMenuItem");
QZ_STRING(kTitle, "Menu image");
QZ_STRING(kButton, "button");
QZ_STRING(kFileMenu, "FileMenu");
QZ_STRING(kFileText, "&File");
QZ_STRING(kNew, "FileNew");
QZ_STRING(kNewText, "&New");
QZ_STRING(kShiftN, "shift-N");
QZ_STRING(kCopy, "EditCopy");
QZ_STRING(kCopyText, "Copy");
QZ_STRING(kIdle, "FileIdle");
QZ_STRING(kIdleText, "Idle");
QZ_STRING(kIdleOtherCase, "fileidle");
QZ_STRING(kManual, "FileManual");
QZ_STRING(kManualText, "Manual");
QZ_STRING(kQuit, "FileQuit");
QZ_STRING(kQuitText, "Quit");

/* Event indexes of the classes' tables. */
enum { kAppEnableMenuItems = 2 };
enum { kLayout = 0, kCreateControls = 1, kPaint = 10, kWindowEnableMenuItems = 14 };
enum { kItemAction = 0, kItemEnableMenu = 1, kQuitOwnAction = 2 };
/* Control fields. */
enum { kControlName = 36, kControlIndex = 40 };

/* Read from the environment before anything else, because BuildBar and Tick compare it with strcmp
   and so need it not to be null. */
static const char* sCase;
static RuntimeObject* sWindow;
static RuntimeObject* sButton;
/* The bar as built here. The window shows a copy of it, so items to be clicked or inspected are
   looked up with Find, not in this one. */
static RuntimeObject* sBar;
/* Set by the first Paint. Until then the timer does nothing and the enabling pass prints nothing
   from the window and the application. */
static int sPainted;
/* Counts the calls of FileManual's EnableMenu handler, which stand for the passes that have run. */
static int sEnablePasses;

/* What each handler of "EditCopy" answers in the scenario being run. */
static int sControlAnswer, sWindowAnswer, sAppAnswer, sActionAnswer;

/* The three handlers of "EditCopy" and its Action print a line and return the answer that Choose
   has set, so the output shows which of them ran and in what order. Comparing the receiver shows
   whether each handler was given the object it was registered on. */
static int ControlCopy(RuntimeObject* control, int index) {
  printf("  control handler (%s, index %d)\n", control == sButton ? "the button" : "?", index);
  return sControlAnswer;
}
static int WindowCopy(RuntimeObject* window, int index) {
  printf("  window handler (%s, index %d)\n", window == sWindow ? "the window" : "?", index);
  return sWindowAnswer;
}
static int AppCopy(RuntimeObject* app, int index) {
  printf("  application handler (%s, index %d)\n", app == getAppObject() ? "the application" : "?", index);
  RuntimeUnlockObject(getAppObject());
  return sAppAnswer;
}
static int CopyAction(RuntimeObject* item) {
  (void)item;
  printf("  Action\n");
  return sActionAnswer;
}
static int NewAction(RuntimeObject* item) {
  (void)item;
  printf("Action of FileNew\n");
  return 1;
}
static int QuitAction(RuntimeObject* item) {
  (void)item;
  printf("Action of the QuitMenuItem: True\n");
  return 1;
}
/* Nothing else enables FileManual once its AutoEnable is off, so its state after a pass shows
   whether this handler was called. */
static void ManualEnableMenu(RuntimeObject* item) {
  ++sEnablePasses;
  RuntimeMenuItemEnabledSetter(item, 0, 1);
}
static void WindowEnableMenuItems(RuntimeObject* window) {
  (void)window;
  /* Passes during startup stay silent, which keeps their number out of the output. */
  if (sPainted) printf("window EnableMenuItems\n");
}
static void AppEnableMenuItems(RuntimeObject* app) {
  (void)app;
  if (sPainted) printf("application EnableMenuItems\n");
}

/* Fills one File menu with an item for each situation: FileNew has an Action, EditCopy has an
   Action as well as the registered menu handlers, FileIdle has nothing to handle it, FileManual
   looks after its own enabling, and FileQuit is a QuitMenuItem. The caller owns the bar and
   releases it at the end. */
static RuntimeObject* BuildBar(void) {
  RuntimeObject* bar = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kMenuBarName)));
  RuntimeObject* file = AddMenuItem(bar, QZ_STR(kMenuItemName), 0, 0, QZ_STR(kFileMenu), QZ_STR(kFileText));
  RuntimeObject* item = AddMenuItem(file, QZ_STR(kMenuItemName), kItemAction, (void*)NewAction, QZ_STR(kNew),
                                QZ_STR(kNewText));
  /* The key that Dispatch tries last, through the window's accelerator groups: 1 | 4 is 5, Shift
     and Control together, although the text names only Shift. */
  RuntimeMenuItemCommandKeySetter(item, 0, QZ_STR(kShiftN));
  AddMenuItem(file, QZ_STR(kMenuItemName), kItemAction, (void*)CopyAction, QZ_STR(kCopy), QZ_STR(kCopyText));
  AddMenuItem(file, QZ_STR(kMenuItemName), 0, 0, QZ_STR(kIdle), QZ_STR(kIdleText));
  item = AddMenuItem(file, QZ_STR(kMenuItemName), kItemEnableMenu, (void*)ManualEnableMenu, QZ_STR(kManual),
                 QZ_STR(kManualText));
  RuntimeMenuItemAutoEnableSetter(item, 0, 0);
  /* The QuitMenuItem's handler goes into slot 2 of its event table, not into slot 0 where the
     plain items have their Action. In the other cases it gets no handler at all. */
  if (strcmp(sCase, "quit-kept") == 0)
    AddMenuItem(file, QZ_STR(kQuitMenuItemName), kQuitOwnAction, (void*)QuitAction, QZ_STR(kQuit), QZ_STR(kQuitText));
  else
    AddMenuItem(file, QZ_STR(kQuitMenuItemName), 0, 0, QZ_STR(kQuit), QZ_STR(kQuitText));
  return bar;
}

/* Hands sBar to the window, so ImageMain has to build the bar before it creates the window. */
static void Layout(RuntimeObject* window) {
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  windowPosSetter(window, 0, 100);
  windowPosSetter(window, 1, 100);
  windowPosSetter(window, 2, 260);
  windowPosSetter(window, 3, 120);
  WindowVisibleSetter(window, 0, 1);
  windowMenusVisibleSetter(window, 0, 1);
  WindowMenuBarSetter(window, 0, sBar);
}
/* Sets sButton, on which ImageMain registers a handler as soon as the window's constructor has
   returned. */
static void CreateControls(RuntimeObject* window) {
  RuntimeClass* cls = RuntimeLookupClass(QZ_STR(kPushButtonName));
  sButton = WindowAllocateObject(window, cls);
  stringSetter(sButton, kControlName, QZ_STR(kButton));
  /* The smallest int, -2147483648, which no array index counted from 0 can be. */
  intSetter(sButton, kControlIndex, (int)0x80000000);
  ctlPosSetter(sButton, 0, 20);
  ctlPosSetter(sButton, 1, 40);
  ctlPosSetter(sButton, 2, 100);
  ctlPosSetter(sButton, 3, 28);
  ControlVisibleSetter(sButton, 0, 1);
  controlEnabledSetter(sButton, 0, 1);
  WindowAddControl(window, QZ_STR(kButton), sButton);
}
static void Paint(RuntimeObject* window, RuntimeObject* g) {
  (void)window;
  (void)g;
  /* Nothing is drawn; the event serves only as the sign that the window has got as far as
     painting. */
  sPainted = 1;
}

/* Looks the item up in the bar the window has now. The result is borrowed: callers must not unlock
   it, and it is good only as long as the window keeps that bar. */
static RuntimeObject* Find(void* name) {
  RuntimeObject* bar = WindowMenuBarGetter(sWindow, 0);
  RuntimeObject* item = RuntimeMenuItemLookup(bar, name);
  RuntimeUnlockObject(bar);
  RuntimeUnlockObject(item); /* the bar holds it */
  return item;
}

/* Sets the four answers first and then chooses EditCopy, whose handlers read them during the
   click. The lines printed between the heading and the result are the handlers that ran. */
static void Choose(const char* what, int control, int window, int app, int action) {
  sControlAnswer = control;
  sWindowAnswer = window;
  sAppAnswer = app;
  sActionAnswer = action;
  printf("%s\n", what);
  printf("  result %d\n", RuntimeMenuItemClick(Find(QZ_STR(kCopy)), 0, 0));
}

/* Runs once, from the second tick after painting. The order matters: the bar is examined before
   the choices, and the enabling pass comes after them, so the earlier lines show the items as
   startup left them. */
static void Dispatch(void) {
  RuntimeObject* first;
  RuntimeObject* bar = WindowMenuBarGetter(sWindow, 0);
  printf("the window shows a copy: %d\n", bar != 0 && bar != sBar);
  /* Given back its own copy, the window keeps it. */
  WindowMenuBarSetter(sWindow, 0, bar);
  /* Both variables hold a reference of their own, even when they name the same object, so each is
     released once. */
  first = bar;
  bar = WindowMenuBarGetter(sWindow, 0);
  printf("set to its own copy, it keeps it: %d\n", bar == first);
  RuntimeUnlockObject(bar);
  RuntimeUnlockObject(first);
  /* Printed as 0 or 1, not as the count: three passes give 1 just as one does. */
  printf("enabling passes before any menu opened: %d\n", sEnablePasses > 0);
  /* Asks for "fileidle" while the item is named "FileIdle", so the line ends in 1 only if the
     lookup ignores case and leads to the very item that Find returns. The variable holds a menu
     item here, not a bar. */
  bar = RuntimeMenuReference(QZ_STR(kIdleOtherCase));
  printf("found by name in the front window's bar: %d\n", bar != 0 && bar == Find(QZ_STR(kIdle)));
  RuntimeUnlockObject(bar);

  Choose("every handler answers False", 0, 0, 0, 0);
  /* The application and the Action would answer True as well, so a line from either would show
     that the dispatch went on past the window's True. */
  Choose("the window's handler answers True", 0, 1, 1, 1);
  Choose("the window's False, the application's True", 0, 0, 1, 1);
  /* All four answer True here, so only the order of asking decides who gets the choice. */
  Choose("the control's True", 1, 1, 1, 1);

  /* The pass enables what something would handle and disables the rest;
   * an item without AutoEnable is left to its EnableMenu handler. */
  RuntimeMenuItemEnabledSetter(Find(QZ_STR(kIdle)), 0, 1);
  /* Each of the three starts as the opposite of what the pass should leave: FileIdle enabled with
     nothing to handle it, FileNew and FileQuit disabled although they can act. A pass that did
     nothing would show in the next line. */
  RuntimeMenuItemEnabledSetter(Find(QZ_STR(kNew)), 0, 0);
  RuntimeMenuItemEnabledSetter(Find(QZ_STR(kQuit)), 0, 0);
  enableMenuItems();
  printf("enabled: FileNew %d, EditCopy %d, FileIdle %d, FileManual %d, FileQuit %d, FileMenu %d\n",
         RuntimeMenuItemEnabledGetter(Find(QZ_STR(kNew)), 0), RuntimeMenuItemEnabledGetter(Find(QZ_STR(kCopy)), 0),
         RuntimeMenuItemEnabledGetter(Find(QZ_STR(kIdle)), 0), RuntimeMenuItemEnabledGetter(Find(QZ_STR(kManual)), 0),
         RuntimeMenuItemEnabledGetter(Find(QZ_STR(kQuit)), 0),
         RuntimeMenuItemEnabledGetter(Find(QZ_STR(kFileMenu)), 0));

  /* Control+Shift+N through the window's accelerators. */
  printf("command key taken: %d\n", gtk_accel_groups_activate((void*)WindowHandleGetter(sWindow, 0), 'N', 1 | 4));
}

static int sTicks;
static int sQuitting;
/* Takes one step per tick, counted from the first paint: tick 1 announces the window and sets the
   focus, tick 2 runs the case, and later ticks wait if need be and then quit. */
static void Tick(RuntimeObject* timer) {
  (void)timer;
  if (!sPainted) return;
  ++sTicks;
  if (sTicks == 1) {
    /* The empty file is the whole message; its existence tells the test that the window can be
       looked at. */
    fclose(fopen("shown", "w"));
    /* Done a tick before the case runs, so that the button can have the focus, and its menu
       handler a part in the dispatch, by then. */
    RuntimeSetFocus(sButton);
    return;
  }
  if (sTicks == 2) {
    if (strcmp(sCase, "dispatch") == 0) {
      Dispatch();
    } else {
      printf("choosing Quit\n");
      /* A later "quitting" line shows that the main loop outlived this choice; without it, the
         item itself ended the program. */
      printf("  result %d\n", RuntimeMenuItemClick(Find(QZ_STR(kQuit)), 0, 0));
      printf("still running\n");
    }
    return;
  }
  /* access gives 0 once "seen" exists. Without that file the dispatch case waits through ticks 3
     to 399 and goes on at tick 400, which at 50 ms a tick is the 20 s limit; the other cases go on
     at tick 3. sQuitting keeps ticks that still arrive afterwards from quitting twice. */
  if (sQuitting || (strcmp(sCase, "dispatch") == 0 && access("seen", 0) != 0 && sTicks < 400)) return;
  sQuitting = 1;
  printf("quitting\n");
  ApplicationQuit(0, 0);
}

/* The order carries the setup: the case is known before the bar is built, the application is
   registered before the window exists, and the event tables are filled before an object of the
   class is made. */
void ImageMain(void) {
  RuntimeClass* cls;
  RuntimeObject* app;
  RuntimeObject* timer;
  sCase = getenv("QZ_MENU_CASE");
  if (!sCase) sCase = "dispatch";
  RuntimeInit();
  cls = Subclass(RuntimeLookupClass(QZ_STR(kApplicationName)), 0);
  cls->eventTable[kAppEnableMenuItems].function = (void*)AppEnableMenuItems;
  app = RuntimeNewObject(cls);
  RuntimeRegisterAppObject(app);
  /* The same item name is registered at three levels, here, on the window and on the button, which
     is what gives Dispatch an order to show. */
  ApplicationAddMenuHandler(app, QZ_STR(kCopy), (void*)AppCopy);
  RuntimeUnlockObject(app);

  sBar = BuildBar();
  cls = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  cls->eventTable[kLayout].function = (void*)Layout;
  cls->eventTable[kCreateControls].function = (void*)CreateControls;
  cls->eventTable[kPaint].function = (void*)Paint;
  cls->eventTable[kWindowEnableMenuItems].function = (void*)WindowEnableMenuItems;
  sWindow = RuntimeNewObject(cls);
  WindowDefaultConstructor(sWindow);
  WindowAddMenuHandler(sWindow, QZ_STR(kCopy), (void*)WindowCopy);
  /* Needs CreateControls to have run during the constructor above, since sButton is null before
     that. */
  ControlAddMenuHandler(sButton, QZ_STR(kCopy), (void*)ControlCopy);

  /* Ticks that come before the first paint return at once and are not counted. */
  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 50, 2);
  RuntimeRun();
  printf("main loop ended\n");
  /* The references kept in variables are released only after the loop, because the handlers use
     the button, the window and the bar for as long as it runs. */
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sButton);
  RuntimeUnlockObject(sWindow);
  RuntimeUnlockObject(sBar);
  RuntimeExit();
}
