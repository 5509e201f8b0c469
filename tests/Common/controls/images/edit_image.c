/* An application with edit fields into which it types through the X
 * server, as a person would: it moves the pointer over its window and
 * sends key presses and releases with XTest, and prints the events its
 * fields raise and the texts they hold. A KeyDown handler takes "b";
 * a click puts the caret into another field, where two keys follow;
 * one field is read-only; a copy and a paste go through the clipboard.
 * The window shows a text set before it opened. Last, with a menu bar
 * holding the edit items, it prints which of them the enabling pass turns
 * on for a selection in a plain, a read-only and a password field. */
#include "runtime_image.h"
#include "window_controls.h"

int printf(const char*, ...);
int strcmp(const char*, const char*);
void* gdk_x11_get_default_xdisplay(void);
void* gtk_widget_get_window(void* widget);
void gdk_window_get_origin(void* window, int* x, int* y);
unsigned char XKeysymToKeycode(void* display, unsigned long keysym);
int XTestFakeKeyEvent(void* display, unsigned keycode, int press, unsigned long delay);
int XTestFakeMotionEvent(void* display, int screen, int x, int y, unsigned long delay);
int XTestFakeButtonEvent(void* display, unsigned button, int press, unsigned long delay);
int XSync(void* display, int discard);

int WindowHandleGetter(RuntimeObject*, int);
void RuntimeSetFocus(RuntimeObject*);
void* editTextGetter(RuntimeObject*, int);
void editTextSetter(RuntimeObject*, int, void*);
void editReadOnlySetter(RuntimeObject*, int, int);
void editBackColorSetter(RuntimeObject*, int, int);
void editSelStartSetter(RuntimeObject*, int, int);
void editSelLengthSetter(RuntimeObject*, int, int);
void editPasswordSetter(RuntimeObject*, int, int);
void editCopyToClipboard(RuntimeObject*);
void editPasteFromClipboard(RuntimeObject*);
void RuntimeUnlockString(void*);
void WindowMenuBarSetter(RuntimeObject*, int, RuntimeObject*);
RuntimeObject* WindowMenuBarGetter(RuntimeObject*, int);
void RuntimeMenuItemNameSetter(RuntimeObject*, int, void*);
void RuntimeMenuItemTextSetter(RuntimeObject*, int, void*);
int RuntimeMenuItemEnabledGetter(RuntimeObject*, int);
void RuntimeMenuItemAppend(RuntimeObject*, RuntimeObject*);
RuntimeObject* RuntimeMenuItemLookup(RuntimeObject*, void*);
void enableMenuItems(void);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kEditFieldName, "EditField");
QZ_STRING(kTitle, "Edit image");
QZ_STRING(kTyped, "typed");
QZ_STRING(kShown, "shown");
QZ_STRING(kReadOnly, "ro");
QZ_STRING(kBefore, "set before opening");
QZ_STRING(kFixed, "fixed");
QZ_STRING(kSecret, "secret");
QZ_STRING(kMenuBarName, "MenuBar");
QZ_STRING(kMenuItemName, "MenuItem");
QZ_STRING(kEditMenu, "EditMenu");
QZ_STRING(kCut, "EditCut");
QZ_STRING(kCopy, "EditCopy");
QZ_STRING(kClear, "EditClear");
QZ_STRING(kPaste, "EditPaste");

enum { kLayout = 0, kCreateControls = 1, kPaint = 10 };
enum { kControlName = 36, kControlIndex = 40 };
enum { XK_a = 0x61, XK_b = 0x62, XK_x = 0x78, XK_y = 0x79, XK_z = 0x7a };

static RuntimeObject* sWindow;
static RuntimeObject* sTyped;
static RuntimeObject* sShown;
static RuntimeObject* sReadOnly;
static RuntimeObject* sSecret;
static int sPainted;
static int sRecording;

static const char* Name(RuntimeObject* field) {
  return field == sTyped ? "typed" : field == sShown ? "shown" : field == sReadOnly ? "ro"
       : field == sSecret ? "secret" : "?";
}

/* Prints the field's text and lets the returned string go. */
static void PrintText(const char* what, RuntimeObject* field) {
  void* text = editTextGetter(field, 0);
  printf("%s: %s\n", what, QZ_TEXT(text));
  RuntimeUnlockString(text);
}

static int KeyDown(RuntimeObject* field, void* key) {
  if (sRecording) printf("KeyDown %s %s\n", Name(field), QZ_TEXT(key));
  return strcmp(QZ_TEXT(key), "b") == 0;
}
static void TextChange(RuntimeObject* field) {
  printf("TextChange %s\n", Name(field));
}
static int sSelChanges;
static void SelChange(RuntimeObject* field) {
  ++sSelChanges;
  if (sRecording) printf("SelChange %s\n", Name(field));
}
static void EnableMenuItems(RuntimeObject* field) {
  if (sRecording) printf("EnableMenuItems %s\n", Name(field));
}

static RuntimeObject* AddField(RuntimeObject* window, RuntimeClass* cls, void* name, int top) {
  RuntimeObject* field = WindowAllocateObject(window, cls);
  stringSetter(field, kControlName, name);
  intSetter(field, kControlIndex, (int)0x80000000);
  ctlPosSetter(field, 0, 20);
  ctlPosSetter(field, 1, top);
  ctlPosSetter(field, 2, 200);
  ctlPosSetter(field, 3, 24);
  ControlVisibleSetter(field, 0, 1);
  controlEnabledSetter(field, 0, 1);
  editBackColorSetter(field, 0, 0xFFFFFF);
  WindowAddControl(window, name, field);
  return field;
}

/* The EditField subclass whose events print. */
static RuntimeClass* FieldClass(void) {
  static const char* const kEvents[] = {"KeyDown", "TextChange", "SelChange", "EnableMenuItems"};
  void* const handlers[] = {(void*)KeyDown, (void*)TextChange, (void*)SelChange, (void*)EnableMenuItems};
  RuntimeClass* cls = Subclass(RuntimeLookupClass(QZ_STR(kEditFieldName)), 0);
  int i, e;
  for (e = 0; e < cls->eventCount; ++e) {
    for (i = 0; i < 4; ++i) {
      if (cls->eventTable[e].name && strcmp(QZ_TEXT(cls->eventTable[e].name), kEvents[i]) == 0)
        cls->eventTable[e].function = handlers[i];
    }
  }
  return cls;
}

static void Layout(RuntimeObject* window) {
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  windowPosSetter(window, 0, 100);
  windowPosSetter(window, 1, 100);
  windowPosSetter(window, 2, 240);
  windowPosSetter(window, 3, 150);
  WindowVisibleSetter(window, 0, 1);
}
static void CreateControls(RuntimeObject* window) {
  RuntimeClass* cls = FieldClass();
  sTyped = AddField(window, cls, QZ_STR(kTyped), 10);
  sShown = AddField(window, cls, QZ_STR(kShown), 44);
  editTextSetter(sShown, 0, QZ_STR(kBefore));
  sReadOnly = AddField(window, cls, QZ_STR(kReadOnly), 78);
  editTextSetter(sReadOnly, 0, QZ_STR(kFixed));
  editReadOnlySetter(sReadOnly, 0, 1);
  sSecret = AddField(window, cls, QZ_STR(kSecret), 112);
  editTextSetter(sSecret, 0, QZ_STR(kSecret));
  editPasswordSetter(sSecret, 0, 1);
}
static void Paint(RuntimeObject* window, RuntimeObject* g) {
  (void)window;
  (void)g;
  sPainted = 1;
}

/* The pointer over the window, so that the X server sends it the keys. */
static void PointAtWindow(void) {
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window((void*)WindowHandleGetter(sWindow, 0)), &x, &y);
  XTestFakeMotionEvent(gdk_x11_get_default_xdisplay(), -1, x + 60, y + 20, 0);
  XSync(gdk_x11_get_default_xdisplay(), 0);
}

static void Press(unsigned long keysym) {
  void* display = gdk_x11_get_default_xdisplay();
  unsigned code = XKeysymToKeycode(display, keysym);
  XTestFakeKeyEvent(display, code, 1, 0);
  XTestFakeKeyEvent(display, code, 0, 0);
  XSync(display, 0);
}

/* A click of the first button at (x, y) of the window's content. */
static void ClickAt(int x, int y) {
  void* display = gdk_x11_get_default_xdisplay();
  int left = 0, top = 0;
  gdk_window_get_origin(gtk_widget_get_window((void*)WindowHandleGetter(sWindow, 0)), &left, &top);
  XTestFakeMotionEvent(display, -1, left + x, top + y, 0);
  XTestFakeButtonEvent(display, 1, 1, 0);
  XTestFakeButtonEvent(display, 1, 0, 0);
  XSync(display, 0);
}

/* A menu bar whose Edit menu holds the intrinsic edit items, plain items
 * with no handlers: only the edit field turns them on. */
static RuntimeObject* EditMenuBar(void) {
  void* const names[] = {QZ_STR(kCut), QZ_STR(kCopy), QZ_STR(kClear), QZ_STR(kPaste)};
  RuntimeClass* cls = RuntimeLookupClass(QZ_STR(kMenuItemName));
  RuntimeObject* bar = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kMenuBarName)));
  RuntimeObject* menu = RuntimeNewObject(cls);
  int i;
  RuntimeMenuItemNameSetter(menu, 0, QZ_STR(kEditMenu));
  RuntimeMenuItemTextSetter(menu, 0, QZ_STR(kEditMenu));
  RuntimeMenuItemAppend(bar, menu);
  for (i = 0; i < 4; ++i) {
    RuntimeObject* item = RuntimeNewObject(cls);
    RuntimeMenuItemNameSetter(item, 0, names[i]);
    RuntimeMenuItemTextSetter(item, 0, names[i]);
    RuntimeMenuItemAppend(menu, item);
    RuntimeUnlockObject(item);
  }
  RuntimeUnlockObject(menu);
  return bar;
}

/* Whether the window's menu item of that name is enabled. */
static int Enabled(void* name) {
  RuntimeObject* bar = WindowMenuBarGetter(sWindow, 0);
  RuntimeObject* item = RuntimeMenuItemLookup(bar, name);
  int enabled = item ? RuntimeMenuItemEnabledGetter(item, 0) : -1;
  RuntimeUnlockObject(item);
  RuntimeUnlockObject(bar);
  return enabled;
}

/* The first three characters of the field selected and the field focused. */
static void SelectInto(RuntimeObject* field) {
  RuntimeSetFocus(field);
  editSelStartSetter(field, 0, 0);
  editSelLengthSetter(field, 0, 3);
}

static void PrintEnabledItems(RuntimeObject* field) {
  enableMenuItems();
  printf("menu for %s: EditCut %d, EditCopy %d, EditClear %d, EditPaste %d\n", Name(field), Enabled(QZ_STR(kCut)),
         Enabled(QZ_STR(kCopy)), Enabled(QZ_STR(kClear)), Enabled(QZ_STR(kPaste)));
}

static int sStep;
static int sWaited;
static int sClickTicks;

/* True once `done` holds, or after about ten seconds. */
static int Waited(int done) {
  if (done || ++sWaited > 200) {
    sWaited = 0;
    return 1;
  }
  return 0;
}

static int TextIs(RuntimeObject* field, const char* expected) {
  void* text = editTextGetter(field, 0);
  int same = strcmp(QZ_TEXT(text), expected) == 0;
  RuntimeUnlockString(text);
  return same;
}

static void Tick(RuntimeObject* timer) {
  (void)timer;
  if (!sPainted) return;
  switch (sStep) {
  case 0:
    PrintText("opened with", sShown);
    RuntimeSetFocus(sTyped);
    PointAtWindow();
    sSelChanges = 0;
    sRecording = 1;
    printf("typing a\n");
    Press(XK_a);
    ++sStep;
    break;
  case 1:
    /* The key's release, which reports the moved caret, came too. */
    if (!Waited(TextIs(sTyped, "a") && sSelChanges == 1)) return;
    PrintText("typed", sTyped);
    printf("typing b\n");
    Press(XK_b);
    ++sStep;
    break;
  case 2:
    /* The press and release of "b" are done once "a" follows them. */
    printf("typing a\n");
    Press(XK_a);
    ++sStep;
    break;
  case 3:
    if (!Waited(TextIs(sTyped, "aa") && sSelChanges == 2)) return;
    PrintText("typed", sTyped);
    printf("clicking after the end of shown\n");
    ClickAt(170, 56);
    sClickTicks = RuntimeTicks();
    ++sStep;
    break;
  case 4:
    /* Typing starts a moment after the click, two keys in a row, before
     * this program ever used the clipboard: the enabling pass of the first
     * key's selection change asks, for the first time, whether the
     * clipboard offers text, while the second key follows. */
    if (RuntimeTicks() - sClickTicks < 18) return;
    printf("typing xy\n");
    Press(XK_x);
    Press(XK_y);
    ++sStep;
    break;
  case 5:
    if (!Waited(TextIs(sShown, "set before openingxy") && sSelChanges == 5)) return;
    PrintText("shown", sShown);
    sRecording = 0;
    printf("copy and paste\n");
    editSelStartSetter(sTyped, 0, 0);
    editSelLengthSetter(sTyped, 0, 2);
    editCopyToClipboard(sTyped);
    editSelStartSetter(sTyped, 0, 2);
    editPasteFromClipboard(sTyped);
    ++sStep;
    break;
  case 6:
    if (!Waited(TextIs(sTyped, "aaaa"))) return;
    PrintText("pasted", sTyped);
    RuntimeSetFocus(sReadOnly);
    sRecording = 1;
    printf("typing z into the read-only field\n");
    Press(XK_z);
    Press(XK_a);
    ++sStep;
    break;
  case 7:
    /* Twenty turns after the keys: they have long arrived. */
    if (!Waited(0) && sWaited < 20) return;
    sWaited = 0;
    sRecording = 0;
    PrintText("read-only", sReadOnly);
    {
      RuntimeObject* bar = EditMenuBar();
      WindowMenuBarSetter(sWindow, 0, bar);
      RuntimeUnlockObject(bar);
    }
    SelectInto(sTyped);
    ++sStep;
    break;
  case 8:
  case 9:
  case 10:
    /* Each field, focused a few turns before, with its selection. */
    if (!Waited(0) && sWaited < 5) return;
    sWaited = 0;
    PrintEnabledItems(sStep == 8 ? sTyped : sStep == 9 ? sReadOnly : sSecret);
    if (sStep < 10) {
      SelectInto(sStep == 8 ? sReadOnly : sSecret);
      ++sStep;
      break;
    }
    printf("quitting\n");
    ++sStep;
    ApplicationQuit(0, 0);
    break;
  }
}

void ImageMain(void) {
  RuntimeClass* cls;
  RuntimeObject* app;
  RuntimeObject* timer;
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);
  cls = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  cls->eventTable[kLayout].function = (void*)Layout;
  cls->eventTable[kCreateControls].function = (void*)CreateControls;
  cls->eventTable[kPaint].function = (void*)Paint;
  sWindow = RuntimeNewObject(cls);
  WindowDefaultConstructor(sWindow);
  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 50, 2);
  RuntimeRun();
  printf("main loop ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sTyped);
  RuntimeUnlockObject(sShown);
  RuntimeUnlockObject(sReadOnly);
  RuntimeUnlockObject(sSecret);
  RuntimeUnlockObject(sWindow);
  RuntimeExit();
}
