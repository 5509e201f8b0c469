/* An application that a test drives from outside, as a user would, under a
 * window manager: keys typed through the X server, windows closed with the
 * window manager's Alt+F4, message boxes answered from the keyboard, menus
 * opened and shortcuts pressed, text and files dragged in from another
 * program, typing while another program holds the clipboard.
 *
 * Its window "User actions" holds two edit fields, "first" and "second",
 * a canvas "drop" that accepts dropped text and files, and a menu bar
 * whose File menu holds "FileB" (shortcut Control+B) and whose Edit menu
 * holds "EditPaste", which the focused field enables. The window's
 * EnableMenuItems enables FileB only while the program's condition holds,
 * so a shortcut or a menu shows what that handler decided, and logs
 * whether EditPaste is enabled.
 *
 * The test tells the program what to do through the file "command" of its
 * working folder, read (and removed) at the next tick of a timer; each
 * line is one of
 *   focus NAME       the field NAME takes the focus;
 *   condition 0|1    the condition of FileB;
 *   open window      a second, ordinary window "Second window" with the
 *                    field "two", focused;
 *   open modal       a movable modal window "Modal window" with the field
 *                    "three", shown with ShowModal;
 *   msgbox BUTTONS   MsgBox("Save changes?", BUTTONS, "Question");
 *   probe            what the message box on screen shows: which button
 *                    has the focus and which is drawn as the default;
 *   keys             whether the program counts Alt as held
 *                    (Keyboard.AsyncOptionKey);
 *   menus            the program's own enabling pass (EnableMenuItems);
 *   clipboard text   Clipboard.Text, logged with the milliseconds it took;
 *   clipboard available
 *                    Clipboard.TextAvailable, likewise;
 *   quit             quits.
 * ShowModal and MsgBox wait, so each runs from a timer of its own while
 * the commands go on being read. Every event goes to the file "events.log"
 * (and standard output) as it happens. */
#include "runtime_image.h"
#include "window_controls.h"
#include "events_log.h"
#include "command_file.h"
#include "menu_items.h"

int sscanf(const char*, const char*, ...);
int strcmp(const char*, const char*);
int strncmp(const char*, const char*, unsigned long);

/* GTK, to read what the message box on screen shows. */
typedef struct List {
  void* data;
  struct List* next;
  struct List* prev;
} List;
List* gtk_window_list_toplevels(void);
List* gtk_container_get_children(void* container);
void g_list_free(List* list);
const char* gtk_widget_get_name(void* widget);
void* gtk_window_get_focus(void* window);
int gtk_widget_has_default(void* widget);
int gtk_widget_get_visible(void* widget);
int gtk_window_is_active(void* window);
unsigned long gtk_container_get_type(void);
int g_type_check_instance_is_a(void* instance, unsigned long type);

void windowFrameSetter(RuntimeObject*, int, int);
void windowMenusVisibleSetter(RuntimeObject*, int, int);
void WindowMenuBarSetter(RuntimeObject*, int, RuntimeObject*);
RuntimeObject* WindowMenuBarGetter(RuntimeObject*, int);
void RuntimeShowModal(RuntimeObject*);
void RuntimeSetFocus(RuntimeObject*);
void editBackColorSetter(RuntimeObject*, int, int);
void* editTextGetter(RuntimeObject*, int);
void controlAcceptTextDrop(RuntimeObject*);
void controlAcceptFileDrop(RuntimeObject*, void*);
void* dragItemTextGetter(RuntimeObject*, int);
RuntimeObject* dragItemFolderItemGetter(RuntimeObject*, int);
int DragItemNextItem(RuntimeObject*);
void* fileAbsolutePathGetter(RuntimeObject*, int);
void* clipboardTextGetter(RuntimeObject*, int);
int clipboardTextAvailable(RuntimeObject*);
void enableMenuItems(void);
double RuntimeMicroseconds(void);
int StringDBCSLen(void*);
RuntimeObject* getTextEncoding(int base, int variant, int format);
void* StringConvertEncoding(void* text, RuntimeObject* encoding);
int VB_RuntimeMsgBox(void* message, int buttons, void* title);
RuntimeObject* getKeyboardObject(void);
int asyncModifierKeyGetter(RuntimeObject*, int mask);
void RuntimeMenuItemCommandKeySetter(RuntimeObject*, int, void*);
void RuntimeMenuItemEnabledSetter(RuntimeObject*, int, int);
int RuntimeMenuItemEnabledGetter(RuntimeObject*, int);
RuntimeObject* RuntimeMenuItemLookup(RuntimeObject*, void*);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kEditFieldName, "EditField");
QZ_STRING(kCanvasName, "Canvas");
QZ_STRING(kMenuBarName, "MenuBar");
QZ_STRING(kMenuItemName, "MenuItem");
QZ_STRING(kMainTitle, "User actions");
QZ_STRING(kSecondTitle, "Second window");
QZ_STRING(kModalTitle, "Modal window");
QZ_STRING(kFirst, "first");
QZ_STRING(kSecond, "second");
QZ_STRING(kTwo, "two");
QZ_STRING(kThree, "three");
QZ_STRING(kDrop, "drop");
QZ_STRING(kFileMenu, "FileMenu");
QZ_STRING(kFileText, "&File");
QZ_STRING(kFileB, "FileB");
QZ_STRING(kFileBText, "&B item");
QZ_STRING(kKeyB, "B");
QZ_STRING(kEditMenu, "EditMenu");
QZ_STRING(kEditText, "&Edit");
QZ_STRING(kEditPaste, "EditPaste");
QZ_STRING(kEditPasteText, "&Paste");
QZ_STRING(kClipboardName, "Clipboard");
QZ_STRING(kAnyFile, "????");
QZ_STRING(kMessage, "Save changes?");
QZ_STRING(kQuestion, "Question");

/* Window events. */
enum {
  kLayout = 0,
  kCreateControls = 1,
  kWindowOpen = 3,
  kWindowClose = 4,
  kWindowPaint = 10,
  kWindowEnableMenuItems = 14,
  kWindowActivate = 19,
  kWindowDeactivate = 20
};
enum { kItemAction = 0 };
enum { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3 };
enum { kDocumentFrame = 0, kMovableModalFrame = 1 };
enum { kModifierOption = 0x800 };

static RuntimeObject* sMain;
static RuntimeObject* sSecondWindow;
static RuntimeObject* sModalWindow;
static RuntimeObject* sFields[4];
static RuntimeObject* sDrop;
static RuntimeObject* sBar;
static int sPainted;
static int sCondition;

/* The window being made and what it is. */
static const char* sMaking;
static int sMakingFrame;

static const char* FieldName(RuntimeObject* field) {
  static const char* const names[4] = {"first", "second", "two", "three"};
  int i;
  for (i = 0; i < 4; ++i)
    if (sFields[i] == field) return names[i];
  return "?";
}

static const char* WindowName(RuntimeObject* window) {
  return window == sMain ? "main" : window == sSecondWindow ? "second window" : window == sModalWindow ? "modal" : "?";
}

/* The key as it is logged: itself when printable, else its code. */
static void LogKey(const char* who, void* key) {
  const unsigned char c = (unsigned char)QZ_TEXT(key)[0];
  if (c >= 32 && c < 127)
    LOG("KeyDown %s %s\n", who, QZ_TEXT(key));
  else
    LOG("KeyDown %s #%d\n", who, c);
}

static int FieldKeyDown(RuntimeObject* field, void* key) {
  LogKey(FieldName(field), key);
  return 0;
}
static void FieldTextChange(RuntimeObject* field) {
  LOG("TextChange %s ", FieldName(field));
  LogText("", editTextGetter(field, 0), "\n");
}
static void FieldGotFocus(RuntimeObject* field) {
  LOG("GotFocus %s\n", FieldName(field));
}

/* Sets the handler of the event named `event` in the class's table. */
static void Handle(RuntimeClass* cls, const char* event, void* handler) {
  int e;
  for (e = 0; e < cls->eventCount; ++e)
    if (cls->eventTable[e].name && strcmp(QZ_TEXT(cls->eventTable[e].name), event) == 0)
      cls->eventTable[e].function = handler;
}

static RuntimeObject* Place(RuntimeObject* control, RuntimeObject* window, void* name, int left, int top, int width,
                            int height) {
  SetUpControl(control, name, left, top, width, height);
  WindowAddControl(window, name, control);
  return control;
}

static RuntimeObject* AddField(RuntimeObject* window, void* name, int top) {
  static RuntimeClass* cls;
  RuntimeObject* field;
  if (!cls) {
    cls = Subclass(RuntimeLookupClass(QZ_STR(kEditFieldName)), 0);
    Handle(cls, "KeyDown", (void*)FieldKeyDown);
    Handle(cls, "TextChange", (void*)FieldTextChange);
    Handle(cls, "GotFocus", (void*)FieldGotFocus);
  }
  field = WindowAllocateObject(window, cls);
  editBackColorSetter(field, 0, 0xFFFFFF);
  return Place(field, window, name, 20, top, 200, 24);
}

/* The text in quotes on one line, its line ends written \n and \r, and
 * the string let go. */
static void LogOneLine(void* text) {
  char line[1024];
  const char* from = QZ_TEXT(text);
  int n = 0;
  for (; *from && n < (int)sizeof line - 3; ++from) {
    if (*from == '\n' || *from == '\r') {
      line[n++] = '\\';
      line[n++] = *from == '\n' ? 'n' : 'r';
    } else {
      line[n++] = *from;
    }
  }
  line[n] = 0;
  LOG("\"%s\"\n", line);
  if (text) RuntimeUnlockString(text);
}

/* Dropped text, in UTF-8, with its length in characters: a text that
 * arrived in another encoding than it says it has is another text. Then
 * the path of every item's folder item, in the items' order. */
static void CanvasDropObject(RuntimeObject* canvas, RuntimeObject* item) {
  void* text = dragItemTextGetter(item, 0);
  RuntimeObject* utf8 = getTextEncoding(0x100, 0, 2);
  void* shown = text ? StringConvertEncoding(text, utf8) : 0;
  (void)canvas;
  LOG("dropped %d characters: ", text ? StringDBCSLen(text) : 0);
  LogOneLine(shown);
  RuntimeUnlockObject(utf8);
  if (text) RuntimeUnlockString(text);
  do {
    RuntimeObject* file = dragItemFolderItemGetter(item, 0);
    if (file) {
      LOG("dropped file ");
      LogOneLine(fileAbsolutePathGetter(file, 0));
      RuntimeUnlockObject(file);
    }
  } while (DragItemNextItem(item));
  LOG("drop delivered\n");
}

static void AddDrop(RuntimeObject* window) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(QZ_STR(kCanvasName)), 0);
  Handle(cls, "DropObject", (void*)CanvasDropObject);
  sDrop = Place(WindowAllocateObject(window, cls), window, QZ_STR(kDrop), 20, 90, 200, 80);
}

static void FileBAction(RuntimeObject* item) {
  (void)item;
  LOG("Action FileB\n");
}

static RuntimeObject* BuildBar(void) {
  RuntimeObject* bar = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kMenuBarName)));
  RuntimeObject* file = AddMenuItem(bar, QZ_STR(kMenuItemName), 0, 0, QZ_STR(kFileMenu), QZ_STR(kFileText));
  RuntimeObject* b =
      AddMenuItem(file, QZ_STR(kMenuItemName), kItemAction, (void*)FileBAction, QZ_STR(kFileB), QZ_STR(kFileBText));
  RuntimeObject* edit = AddMenuItem(bar, QZ_STR(kMenuItemName), 0, 0, QZ_STR(kEditMenu), QZ_STR(kEditText));
  RuntimeMenuItemCommandKeySetter(b, 0, QZ_STR(kKeyB));
  AddMenuItem(edit, QZ_STR(kMenuItemName), 0, 0, QZ_STR(kEditPaste), QZ_STR(kEditPasteText));
  return bar;
}

/* The window's copy of the item of that name. */
static RuntimeObject* MenuItem(void* name) {
  RuntimeObject* bar = WindowMenuBarGetter(sMain, 0);
  RuntimeObject* item = bar ? RuntimeMenuItemLookup(bar, name) : 0;
  RuntimeUnlockObject(bar);
  RuntimeUnlockObject(item); /* the bar holds it */
  return item;
}

/* The focused field has enabled its items before this handler runs. */
static void MainEnableMenuItems(RuntimeObject* window) {
  (void)window;
  RuntimeMenuItemEnabledSetter(MenuItem(QZ_STR(kFileB)), 0, sCondition);
  LOG("EnableMenuItems: FileB %s\n", sCondition ? "enabled" : "disabled");
  LOG("Paste enabled: %d\n", RuntimeMenuItemEnabledGetter(MenuItem(QZ_STR(kEditPaste)), 0));
}

/* Milliseconds since `start` (RuntimeMicroseconds). */
static int Since(double start) {
  return (int)((RuntimeMicroseconds() - start) / 1000);
}

/* What a read of the clipboard answers, and how long it took. */
static void ReadClipboard(int text) {
  RuntimeObject* clipboard = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kClipboardName)));
  const double start = RuntimeMicroseconds();
  if (text) {
    void* read = clipboardTextGetter(clipboard, 0);
    LOG("clipboard text after %d ms: ", Since(start));
    LogOneLine(read);
  } else {
    const int available = clipboardTextAvailable(clipboard);
    LOG("clipboard available %d after %d ms\n", available, Since(start));
  }
  RuntimeUnlockObject(clipboard);
}

static void Layout(RuntimeObject* window) {
  const int main = strcmp(sMaking, "main") == 0;
  windowTitleSetter(window, 0, main ? QZ_STR(kMainTitle) : sMakingFrame ? QZ_STR(kModalTitle) : QZ_STR(kSecondTitle));
  windowFrameSetter(window, 0, sMakingFrame);
  windowPosSetter(window, kLeft, main ? 40 : 320);
  windowPosSetter(window, kTop, main ? 60 : 120);
  windowPosSetter(window, kWidth, 240);
  windowPosSetter(window, kHeight, 190);
  WindowVisibleSetter(window, 0, 1);
  if (main) {
    windowMenusVisibleSetter(window, 0, 1);
    WindowMenuBarSetter(window, 0, sBar);
  }
}

static void CreateControls(RuntimeObject* window) {
  if (strcmp(sMaking, "main") == 0) {
    sFields[0] = AddField(window, QZ_STR(kFirst), 20);
    sFields[1] = AddField(window, QZ_STR(kSecond), 54);
    AddDrop(window);
  } else if (sMakingFrame == kDocumentFrame) {
    sFields[2] = AddField(window, QZ_STR(kTwo), 20);
  } else {
    sFields[3] = AddField(window, QZ_STR(kThree), 20);
  }
}

static void WindowOpen(RuntimeObject* window) {
  LOG("Open %s\n", WindowName(window));
}
static void WindowClose(RuntimeObject* window) {
  LOG("Close %s\n", WindowName(window));
}
static void WindowActivate(RuntimeObject* window) {
  LOG("Activate %s\n", WindowName(window));
}
static void WindowDeactivate(RuntimeObject* window) {
  LOG("Deactivate %s\n", WindowName(window));
}
static void WindowPaint(RuntimeObject* window, RuntimeObject* g) {
  (void)g;
  if (window == sMain && !sPainted) {
    sPainted = 1;
    LOG("ready\n");
  }
}

/* A new window of the program's window class. */
static RuntimeObject* NewWindow(const char* what, int frame) {
  static RuntimeClass* cls;
  RuntimeObject* window;
  if (!cls) {
    cls = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
    cls->eventTable[kLayout].function = (void*)Layout;
    cls->eventTable[kCreateControls].function = (void*)CreateControls;
    cls->eventTable[kWindowOpen].function = (void*)WindowOpen;
    cls->eventTable[kWindowClose].function = (void*)WindowClose;
    cls->eventTable[kWindowPaint].function = (void*)WindowPaint;
    cls->eventTable[kWindowEnableMenuItems].function = (void*)MainEnableMenuItems;
    cls->eventTable[kWindowActivate].function = (void*)WindowActivate;
    cls->eventTable[kWindowDeactivate].function = (void*)WindowDeactivate;
  }
  sMaking = what;
  sMakingFrame = frame;
  window = RuntimeNewObject(cls);
  if (strcmp(what, "main") == 0)
    sMain = window;
  else if (frame == kDocumentFrame)
    sSecondWindow = window;
  else
    sModalWindow = window;
  WindowDefaultConstructor(window);
  return window;
}

/* What a waiting command does, from a single-shot timer of its own. */
static int sMsgBoxButtons;
static void ShowModalWindow(RuntimeObject* timer) {
  RuntimeObject* window = NewWindow("modal", kMovableModalFrame);
  (void)timer;
  RuntimeSetFocus(sFields[3]);
  RuntimeShowModal(window);
  LOG("ShowModal returned\n");
  RuntimeUnlockObject(window);
  RuntimeUnlockObject(sFields[3]);
  sFields[3] = 0;
  sModalWindow = 0;
}
static void ShowMsgBox(RuntimeObject* timer) {
  const int buttons = sMsgBoxButtons;
  int answer;
  (void)timer;
  answer = VB_RuntimeMsgBox(QZ_STR(kMessage), buttons, QZ_STR(kQuestion));
  LOG("MsgBox %d answered %d\n", buttons, answer);
}
/* The single-shot timers made so far, held until the program ends. */
static RuntimeObject* sLater[256];
static int sLaterCount;
static void Later(void (*action)(RuntimeObject*)) {
  RuntimeObject* timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), action, 1, 1);
  if (sLaterCount < 256)
    sLater[sLaterCount++] = timer;
  else
    RuntimeUnlockObject(timer);
}

/* Every widget below `widget`, depth first, given to `visit`. */
static void ForEachWidget(void* widget, void (*visit)(void* widget, void* data), void* data) {
  List* children;
  List* child;
  visit(widget, data);
  if (!g_type_check_instance_is_a(widget, gtk_container_get_type())) return;
  children = gtk_container_get_children(widget);
  for (child = children; child; child = child->next) ForEachWidget(child->data, visit, data);
  g_list_free(children);
}

static void NoteDefault(void* widget, void* names) {
  const char* name = gtk_widget_get_name(widget);
  if (strncmp(name, "Action", 6) && strncmp(name, "Cancel", 6) && strncmp(name, "Alternate", 9)) return;
  if (!gtk_widget_has_default(widget)) return;
  if (*(const char**)names)
    *(const char**)names = "several";
  else
    *(const char**)names = name;
}

/* The message box on screen: whether it is the active window, which button
 * has the focus and which one GTK draws as the default. */
static void Probe(void) {
  List* toplevels = gtk_window_list_toplevels();
  List* each;
  int found = 0;
  for (each = toplevels; each; each = each->next) {
    void* window = each->data;
    void* focus;
    const char* drawnDefault = 0;
    if (strcmp(gtk_widget_get_name(window), "MessageDialog") || !gtk_widget_get_visible(window)) continue;
    focus = gtk_window_get_focus(window);
    ForEachWidget(window, NoteDefault, &drawnDefault);
    LOG("message box: %s, focus %s, drawn default %s\n", gtk_window_is_active(window) ? "active" : "inactive",
        focus ? gtk_widget_get_name(focus) : "none", drawnDefault ? drawnDefault : "none");
    found = 1;
  }
  g_list_free(toplevels);
  if (!found) LOG("message box: none\n");
}

static int sQuitting;

/* Does one line of the file "command". */
static void Obey(char* line) {
  char word[32];
  int n = 0;
  LOG("command: %s\n", line);
  if (sscanf(line, "focus %31s", word) == 1) {
    int i;
    for (i = 0; i < 4; ++i)
      if (sFields[i] && strcmp(FieldName(sFields[i]), word) == 0) RuntimeSetFocus(sFields[i]);
  } else if (sscanf(line, "condition %d", &n) == 1) {
    sCondition = n;
  } else if (strcmp(line, "open window") == 0) {
    RuntimeUnlockObject(sSecondWindow);
    RuntimeUnlockObject(sFields[2]);
    NewWindow("second", kDocumentFrame);
    RuntimeSetFocus(sFields[2]);
  } else if (strcmp(line, "open modal") == 0) {
    Later(ShowModalWindow);
  } else if (sscanf(line, "msgbox %d", &n) == 1) {
    sMsgBoxButtons = n;
    Later(ShowMsgBox);
  } else if (strcmp(line, "probe") == 0) {
    Probe();
  } else if (strcmp(line, "keys") == 0) {
    RuntimeObject* keyboard = getKeyboardObject();
    LOG("Alt held: %d\n", asyncModifierKeyGetter(keyboard, kModifierOption));
    RuntimeUnlockObject(keyboard);
  } else if (strcmp(line, "menus") == 0) {
    enableMenuItems();
  } else if (strcmp(line, "clipboard text") == 0) {
    ReadClipboard(1);
  } else if (strcmp(line, "clipboard available") == 0) {
    ReadClipboard(0);
  } else if (strcmp(line, "quit") == 0) {
    sQuitting = 1;
  }
}

/* Should the test never say "quit", the program ends by itself after ten
 * minutes, so that a failing test does not hang. */
static int sStartTicks;
static void Tick(RuntimeObject* timer) {
  (void)timer;
  ObeyCommandFile(Obey);
  if (sQuitting == 1 || (!sQuitting && RuntimeTicks() - sStartTicks > 600 * 60)) {
    sQuitting = 2;
    LOG("quitting\n");
    ApplicationQuit(0, 0);
  }
}

void ImageMain(void) {
  RuntimeObject* app;
  RuntimeObject* timer;
  int i;
  OpenEventsLog();
  RuntimeInit();
  sStartTicks = RuntimeTicks();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  sBar = BuildBar();
  NewWindow("main", kDocumentFrame);
  controlAcceptTextDrop(sDrop);
  controlAcceptFileDrop(sDrop, QZ_STR(kAnyFile));
  RuntimeSetFocus(sFields[0]);

  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 50, 2);
  RuntimeRun();
  LOG("main loop ended\n");
  RuntimeUnlockObject(timer);
  for (i = 0; i < 4; ++i) RuntimeUnlockObject(sFields[i]);
  for (i = 0; i < sLaterCount; ++i) RuntimeUnlockObject(sLater[i]);
  RuntimeUnlockObject(sSecondWindow);
  RuntimeUnlockObject(sDrop);
  RuntimeUnlockObject(sMain);
  RuntimeUnlockObject(sBar);
  RuntimeExit();
  CloseEventsLog();
}
