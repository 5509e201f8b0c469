/* An application whose window holds one list-choice control at a time, a
 * PopupMenu or a ComboBox of 200 x 26 at 10,10, made anew for every case a
 * test drives. The test tells the program what to do through the file
 * "command" of the working folder, which a Timer reads (and removes) every
 * 100 ms; each of its lines is one of
 *   new popup ROWS, new combo ROWS  a new control with these rows (separated
 *                                   by '|', none when empty), the one
 *                                   before closed and the window shown
 *   long N                          a row of N characters added ("L" and
 *                                   N - 1 times "x")
 *   add T, insert N T, remove N, deleteall, listindex N, text T
 *                                   what compiled code does with AddRow,
 *                                   InsertRow, RemoveRow, DeleteAllRows,
 *                                   ListIndex and Text
 *   hide                            the window's Hide
 *   default button                  a PushButton "OK" (80 x 28 at
 *                                   230,200), the window's default button,
 *                                   whose Action is logged and counted;
 *                                   made once, it stays
 *   stall N                         the control's arrow, once pressed,
 *                                   holds the program N ms, as a loaded
 *                                   machine does right after the list has
 *                                   opened
 *   watch keys                      every key press the X server sends
 *                                   the program logged as "key pressed",
 *                                   as it comes, before GTK sees it (the
 *                                   presses a held key repeats among them)
 *   count                           the Changes and Actions counted from
 *                                   0 again
 *   report K                        once every event the X server sent is
 *                                   handled: "report K: changes C,
 *                                   ListIndex I, Text "T", shows "S", list
 *                                   L, actions A"
 *                                   (S what the control's entry shows, L
 *                                   "closed" or "row N" for the row its open
 *                                   list shows selected, -1 for none; a
 *                                   text of over 40 characters as
 *                                   <N characters>)
 *   quit
 * Every Change and Action is logged as it comes; each line done is logged as "did:
 * LINE". Every line goes to standard output and, as it happens, to the
 * file "events.log" of the working folder. Should no command come for five
 * minutes, the program quits by itself, so that a failing test does not
 * hang. */
#include "popup_window.h"

long read(int, void*, unsigned long);
int unlink(const char*);
int atoi(const char*);
unsigned long strlen(const char*);
int strncmp(const char*, const char*, unsigned long);
char* strchr(const char*, int);

void* StringChr(int);
void* StringLeft(void*, int);
int controlMacControlHandleGetter(RuntimeObject*, int);
void ControlClose(RuntimeObject*);
void RuntimeHideWindow(RuntimeObject*);
void RuntimeShowWindow(RuntimeObject*);

void RuntimeComboBoxInsertRow(RuntimeObject*, int, void*);
void RuntimeComboBoxRemoveRow(RuntimeObject*, int);
void RuntimeComboBoxEmpty(RuntimeObject*);
void RuntimeComboBoxSelectionSetter(RuntimeObject*, int, int);
void RuntimeComboBoxTextSetter(RuntimeObject*, int, void*);
void pushButtonTitleSetter(RuntimeObject*, int, void*);
void pushButtonDefaultSetter(RuntimeObject*, int, int);

/* GTK, to read back what the control and its list show. */
typedef struct List {
  void* data;
  struct List* next;
  struct List* prev;
} List;
typedef struct {
  int stamp;
  void* userData[3];
} TreeIter;
List* gtk_container_get_children(void*);
void g_list_free(List*);
const char* gtk_entry_get_text(void*);
long g_utf8_strlen(const char*, long);
List* gtk_window_list_toplevels(void);
int gtk_widget_get_visible(void*);
int gtk_window_get_window_type(void*);
void* gtk_bin_get_child(void*);
void* gtk_tree_view_get_selection(void*);
int gtk_tree_selection_get_selected(void*, void**, TreeIter*);
void* gtk_tree_model_get_path(void*, TreeIter*);
int* gtk_tree_path_get_indices(void*);
void gtk_tree_path_free(void*);
int gtk_events_pending(void);
int gtk_main_iteration_do(int);
unsigned long g_signal_connect_data(void*, const char*, void*, void*, void*, int);
int usleep(unsigned);
void* gdk_display_get_default(void);
void gdk_display_sync(void*);
void gdk_window_add_filter(void*, int (*)(void*, void*, void*), void*);

QZ_STRING(kTitle, "Popup choice");
QZ_STRING(kComboBox, "ComboBox");
QZ_STRING(kEmpty, "");
QZ_STRING(kPushButton, "PushButton");
QZ_STRING(kOK, "ok");
QZ_STRING(kOKCaption, "OK");

enum { kPopupWindow = 1 };

static int sChanges;
static int sActions;
static RuntimeObject* sDefaultButton; /* the window's, once made */
static int sLastCommand;

/* A text of the program's own, made as compiled code makes one from its
 * characters. The caller lets it go. */
static void* Text(const char* bytes, int length) {
  void* text = QZ_STR(kEmpty);
  int i;
  for (i = 0; i < length; ++i) {
    void* character = StringChr((unsigned char)bytes[i]);
    void* longer = RuntimeAddString(text, character);
    RuntimeUnlockString(character);
    RuntimeUnlockString(text);
    text = longer;
  }
  return text;
}

/* "L" and length - 1 times "x", doubled up to its length and cut. */
static void* LongText(int length) {
  void* x = StringChr('x');
  void* text = StringChr('L');
  while (length > 1) {
    void* longer = RuntimeAddString(text, x);
    void* doubled = RuntimeAddString(x, x);
    RuntimeUnlockString(text);
    RuntimeUnlockString(x);
    text = longer;
    x = doubled;
    if (((struct qzStaticStringHeader*)text)->length >= length) break;
  }
  RuntimeUnlockString(x);
  x = StringLeft(text, length);
  RuntimeUnlockString(text);
  return x;
}

/* The text in quotes, or its length when it is long. */
static void LogShown(const char* before, const char* text) {
  const long characters = g_utf8_strlen(text, -1);
  if (characters > 40)
    LOG("%s<%ld characters>", before, characters);
  else
    LOG("%s\"%s\"", before, text);
}

static void Change(RuntimeObject* control) {
  void* text = RuntimeComboBoxTextGetter(control, 0);
  ++sChanges;
  LOG("Change ListIndex %d", RuntimeComboBoxSelectionGetter(control, 0));
  LogShown(", Text ", QZ_TEXT(text));
  LOG("\n");
  if (text) RuntimeUnlockString(text);
}

static void Action(RuntimeObject* button) {
  (void)button;
  ++sActions;
  LOG("Action\n");
}

/* The window's default button, made once. */
static void AddDefaultButton(void) {
  RuntimeClass* cls;
  if (sDefaultButton) return;
  cls = Subclass(RuntimeLookupClass(QZ_STR(kPushButton)), 0);
  /* Action is the first of the button's five events. */
  cls->eventTable[cls->eventCount - 5].function = (void*)Action;
  sDefaultButton = WindowAllocateObject(sWindow, cls);
  SetUpControl(sDefaultButton, QZ_STR(kOK), 230, 200, 80, 28);
  pushButtonTitleSetter(sDefaultButton, 0, QZ_STR(kOKCaption));
  pushButtonDefaultSetter(sDefaultButton, 0, 1);
  WindowAddControl(sWindow, QZ_STR(kOK), sDefaultButton);
  /* The window holds it from now on. */
  RuntimeUnlockObject(sDefaultButton);
}

/* An X event as Xlib hands it: its type first. */
enum { kXKeyPress = 2, kFilterContinue = 0 };
static int NoteKeyPress(void* xevent, void* event, void* data) {
  (void)event;
  (void)data;
  if (*(int*)xevent == kXKeyPress) LOG("key pressed\n");
  return kFilterContinue;
}

static int sStall;
static void Stall(void* arrow, void* data) {
  (void)arrow;
  (void)data;
  usleep((unsigned)sStall * 1000);
}

/* What the control's entry shows. */
static const char* Shown(void) {
  List* children = gtk_container_get_children((void*)controlMacControlHandleGetter(sPopup, 0));
  const char* text = children ? gtk_entry_get_text(children->data) : "";
  g_list_free(children);
  return text;
}

/* The row the open drop-down list shows selected (-1 for none), or -2
 * when no list is open: a shown pop-up window whose frame holds a scrolled
 * tree view. */
static int ListRow(void) {
  List* windows = gtk_window_list_toplevels();
  List* item;
  int row = -2;
  for (item = windows; item && row == -2; item = item->next) {
    void* view = item->data;
    int depth;
    void* model = 0;
    TreeIter iter;
    if (!gtk_widget_get_visible(view) || gtk_window_get_window_type(view) != kPopupWindow) continue;
    for (depth = 0; depth < 4 && view; ++depth) view = gtk_bin_get_child(view);
    if (!view) continue;
    row = -1;
    if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view), &model, &iter)) {
      void* path = gtk_tree_model_get_path(model, &iter);
      row = gtk_tree_path_get_indices(path)[0];
      gtk_tree_path_free(path);
    }
  }
  g_list_free(windows);
  return row;
}

/* Everything the X server has sent so far handled, and what that asked
 * for done (a choice is reported as soon as GTK is done with it). */
static void HandleWhatCame(void) {
  int turns = 0;
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending() && turns++ < 1000) gtk_main_iteration_do(0);
}

static void Report(const char* tag) {
  void* text;
  int row;
  HandleWhatCame();
  text = RuntimeComboBoxTextGetter(sPopup, 0);
  row = ListRow();
  LOG("report %s: changes %d, ListIndex %d", tag, sChanges, RuntimeComboBoxSelectionGetter(sPopup, 0));
  LogShown(", Text ", QZ_TEXT(text));
  LogShown(", shows ", Shown());
  if (row == -2)
    LOG(", list closed");
  else
    LOG(", list row %d", row);
  LOG(", actions %d\n", sActions);
  if (text) RuntimeUnlockString(text);
}

/* A new control of the class, in place of the one before, with the rows
 * separated by '|'. */
static void NewControl(void* className, int ownEvents, const char* rows) {
  RuntimeObject* control = NewChoiceControl(className, ownEvents, Change);
  ControlClose(sPopup);
  RuntimeUnlockObject(sPopup);
  RuntimeShowWindow(sWindow);
  WindowAddControl(sWindow, QZ_STR(kPopup), control);
  sPopup = control;
  while (*rows) {
    const char* end = strchr(rows, '|');
    void* text;
    if (!end) end = rows + strlen(rows);
    text = Text(rows, (int)(end - rows));
    RuntimeComboBoxAddRow(sPopup, text);
    RuntimeUnlockString(text);
    rows = *end ? end + 1 : end;
  }
}

static int Starts(const char* line, const char* word) {
  return strncmp(line, word, strlen(word)) == 0;
}

static void Obey(const char* line) {
  const char* rest = strchr(line, ' ');
  const char* argument = rest ? rest + 1 : "";
  void* text;
  if (Starts(line, "new popup")) {
    NewControl(QZ_STR(kPopupMenu), 5, line + 10);
  } else if (Starts(line, "new combo")) {
    NewControl(QZ_STR(kComboBox), 6, line + 10);
  } else if (Starts(line, "long ")) {
    text = LongText(atoi(argument));
    RuntimeComboBoxAddRow(sPopup, text);
    RuntimeUnlockString(text);
  } else if (Starts(line, "add ")) {
    text = Text(argument, (int)strlen(argument));
    RuntimeComboBoxAddRow(sPopup, text);
    RuntimeUnlockString(text);
  } else if (Starts(line, "insert ")) {
    const char* after = strchr(argument, ' ');
    text = Text(after ? after + 1 : "", after ? (int)strlen(after + 1) : 0);
    RuntimeComboBoxInsertRow(sPopup, atoi(argument), text);
    RuntimeUnlockString(text);
  } else if (Starts(line, "remove ")) {
    RuntimeComboBoxRemoveRow(sPopup, atoi(argument));
  } else if (Starts(line, "deleteall")) {
    RuntimeComboBoxEmpty(sPopup);
  } else if (Starts(line, "listindex ")) {
    RuntimeComboBoxSelectionSetter(sPopup, 0, atoi(argument));
  } else if (Starts(line, "text ")) {
    text = Text(argument, (int)strlen(argument));
    RuntimeComboBoxTextSetter(sPopup, 0, text);
    RuntimeUnlockString(text);
  } else if (Starts(line, "stall ")) {
    List* children = gtk_container_get_children((void*)controlMacControlHandleGetter(sPopup, 0));
    sStall = atoi(argument);
    if (children && children->next) g_signal_connect_data(children->next->data, "pressed", (void*)Stall, 0, 0, 0);
    g_list_free(children);
  } else if (Starts(line, "hide")) {
    RuntimeHideWindow(sWindow);
  } else if (Starts(line, "watch keys")) {
    static int watching;
    if (!watching) gdk_window_add_filter(0, NoteKeyPress, 0);
    watching = 1;
  } else if (Starts(line, "default button")) {
    AddDefaultButton();
  } else if (Starts(line, "count")) {
    sChanges = 0;
    sActions = 0;
  } else if (Starts(line, "report ")) {
    Report(argument);
  } else if (Starts(line, "quit")) {
    ApplicationQuit(0, 0);
  }
  LOG("did: %s\n", line);
}

static void Tick(RuntimeObject* timer) {
  char text[512];
  char* line;
  long length;
  int file = open("command", 0 /* O_RDONLY */);
  (void)timer;
  if (file < 0) {
    if (RuntimeTicks() - sLastCommand > 5 * 60 * 60) {
      LOG("no command came: quitting\n");
      sLastCommand = RuntimeTicks();
      ApplicationQuit(0, 0);
    }
    return;
  }
  length = read(file, text, sizeof text - 1);
  close(file);
  unlink("command");
  sLastCommand = RuntimeTicks();
  text[length > 0 ? length : 0] = 0;
  for (line = text; *line;) {
    char* end = strchr(line, '\n');
    if (end) *end = 0;
    if (*line) Obey(line);
    if (!end) break;
    line = end + 1;
  }
}

static void Open(RuntimeObject* window) {
  (void)window;
  sLastCommand = RuntimeTicks();
  LOG("ready\n");
}

void ImageMain(void) { RunPopupWindow(QZ_STR(kTitle), Open, Tick); }
