/* An application with two list boxes, set up the way compiled code sets up
 * a window designed in the development environment (properties before the
 * panes exist, handlers in the controls' subclasses): a 3 x 3 list with a
 * heading, filled and read back when the window opens, and a 1,000-row
 * list of two columns that the test selects and scrolls with the keyboard
 * and sorts by clicking a column's heading. Every line
 * goes to standard output and to the file "events.log" of the working
 * folder. The key "r" typed into a list empties the big list and fills it
 * with as many rows as reach two rows past its scroll position, "f" scrolls
 * it to row 3 and fills it with 5 rows, fewer than it shows; a Timer then
 * logs where the list stands. The key "q" ends the application. */
#include "runtime_image.h"
#include "window_controls.h"
#include "events_log.h"

void* RuntimeAddString(void*, void*);
void* StringStr(double);

/* The list's members. */
void listColumnCountSetter(RuntimeObject*, int, int);
void listColumnWidthsSetter(RuntimeObject*, int, void*);
void* listColumnWidthsGetter(RuntimeObject*, int);
void listHasHeadingSetter(RuntimeObject*, int, int);
void listVScrollBarSetter(RuntimeObject*, int, int);
void listHeadingIndexSetter(RuntimeObject*, int, int);
void listColumnTypeSetter(RuntimeObject*, int, int);
void listColumnAlignmentSetter(RuntimeObject*, int, int);
void listSetHeading(RuntimeObject*, int, void*);
void* listGetHeading(RuntimeObject*, int);
void RuntimeListAddRow(RuntimeObject*, void*);
void listSetCell(RuntimeObject*, int, int, void*);
void* listGetCell(RuntimeObject*, int, int);
void listCellCheckSetter(RuntimeObject*, int, int, int);
int listCellCheckGetter(RuntimeObject*, int, int);
int listCountGetter(RuntimeObject*, int);
int listColumnCountGetter(RuntimeObject*, int);
int listSelectionGetter(RuntimeObject*, int);
void listSelectionSetter(RuntimeObject*, int, int);
void* listTextGetter(RuntimeObject*, int);
int listSelCountGetter(RuntimeObject*, int);
int listLastIndexGetter(RuntimeObject*, int);
int listScrollPositionGetter(RuntimeObject*, int);
int listSortedColumnGetter(RuntimeObject*, int);
int listColumnSortDirectionGetter(RuntimeObject*, int);
void listScrollPositionSetter(RuntimeObject*, int, int);
void RuntimeListEmpty(RuntimeObject*);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kListbox, "Listbox");
QZ_STRING(kTitle, "Lists");
QZ_STRING(kSmall, "small");
QZ_STRING(kBig, "big");
QZ_STRING(kWidths, "2*, 1*, 60");
QZ_STRING(kHeadings, "Name\tDone\tSize");
QZ_STRING(kApples, "Apples");
QZ_STRING(kPears, "Pears");
QZ_STRING(kPlums, "Plums");
QZ_STRING(k12, "12");
QZ_STRING(k7, "7");
QZ_STRING(k1024, "1024");
QZ_STRING(kRow, "row ");
QZ_STRING(kBigHeadings, "Name\tKey");
QZ_STRING(kTimerName, "Timer");

enum { kLayout = 0, kCreateControls = 1, kWOpen = 3 };
enum { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3 };
enum { kName = 36, kIndex = 40, kNoIndex = (int)0x80000000 };
/* The list's events: Change, KeyDown and SortColumn of its 24. */
enum { kListEvents = 24, kChange = 0, kKeyDown = 2, kSortColumn = 7 };
enum { kTypeCheckbox = 2, kAlignRight = 3 };
/* DefaultRowHeight's field; -1, the designed default, takes the font's. */
enum { kDefaultRowHeight = 156 };

static RuntimeObject* sWindow;
static RuntimeObject *sSmall, *sBig;
static int sSmallChanges;
static RuntimeObject* sOrderCheck;
static RuntimeObject* sRefillCheck;

static const char* TextOf(void* s) { return s ? QZ_TEXT(s) : ""; }

/* Inside its Change, a new ListIndex fires no second Change. */
static void SmallChange(RuntimeObject* list) {
  const int index = listSelectionGetter(list, 0);
  ++sSmallChanges;
  LOG("small Change ListIndex %d, changes %d\n", index, sSmallChanges);
  listSelectionSetter(list, 0, index == 0 ? 2 : index);
}

static void BigChange(RuntimeObject* list) {
  LOG("big Change ListIndex %d, ScrollPosition %d\n", listSelectionGetter(list, 0),
      listScrollPositionGetter(list, 0));
}

/* The big list emptied and given `rows` rows "row n". */
static void FillBig(int rows) {
  int row;
  RuntimeListEmpty(sBig);
  for (row = 0; row < rows; ++row) {
    void* number = StringStr(row);
    void* text = RuntimeAddString(QZ_STR(kRow), number);
    RuntimeListAddRow(sBig, text);
    RuntimeUnlockString(text);
    RuntimeUnlockString(number);
  }
}

/* Where the big list stands once the main loop has turned. */
static void CheckRefill(RuntimeObject* timer) {
  (void)timer;
  LOG("big after refill: rows %d, ScrollPosition %d\n", listCountGetter(sBig, 0), listScrollPositionGetter(sBig, 0));
}

static void Refill(char key) {
  int at, inSight;
  if (key == 'f') listScrollPositionSetter(sBig, 0, 3);
  at = listScrollPositionGetter(sBig, 0);
  /* The rows it shows: scrolled as far as it goes, the rows below its
   * first row. */
  listScrollPositionSetter(sBig, 0, listCountGetter(sBig, 0));
  inSight = listCountGetter(sBig, 0) - listScrollPositionGetter(sBig, 0);
  listScrollPositionSetter(sBig, 0, at);
  FillBig(key == 'f' ? 5 : at + 2);
  LOG("big refilled at ScrollPosition %d: rows %d, %d in sight\n", at, listCountGetter(sBig, 0), inSight);
  timerModeSetter(sRefillCheck, kTimerMode, 1);
}

static int ListKeyDown(RuntimeObject* list, void* key) {
  const char c = QZ_TEXT(key)[0];
  (void)list;
  if (c == 'r' || c == 'f') {
    Refill(c);
    return 1;
  }
  if (c != 'q') return 0;
  LOG("quit\n");
  ApplicationQuit(0, 0);
  return 1;
}

/* The big list's second column: a key that puts its rows in another order,
 * six digits for every row so that text order is number order. */
static int KeyOf(int row) { return 100000 + (row * 7919) % 900000; }

/* The first number in a text. */
static int NumberIn(void* text) {
  const char* s = TextOf(text);
  int n = 0;
  while (*s && (*s < '0' || *s > '9')) ++s;
  while (*s >= '0' && *s <= '9') n = n * 10 + (*s++ - '0');
  if (text) RuntimeUnlockString(text);
  return n;
}

/* Runs once the sort that SortColumn announced is done: the order of the
 * keys, and whether every row kept its own key. */
static void CheckOrder(RuntimeObject* timer) {
  const int rows = listCountGetter(sBig, 0);
  int row, previous = -1, up = 1, down = 1, whole = 1;
  (void)timer;
  for (row = 0; row < rows; ++row) {
    const int name = NumberIn(listGetCell(sBig, row, 0));
    const int key = NumberIn(listGetCell(sBig, row, 1));
    if (key != KeyOf(name)) whole = 0;
    if (previous >= 0 && key < previous) up = 0;
    if (previous >= 0 && key > previous) down = 0;
    previous = key;
  }
  LOG("big sorted column %d, direction %d: %s, rows %s\n", listSortedColumnGetter(sBig, 0),
      listColumnSortDirectionGetter(sBig, listSortedColumnGetter(sBig, 0)),
      up ? "ascending" : down ? "descending" : "unsorted", whole ? "whole" : "mixed");
}

/* Announced before the rows are sorted: the check runs once they are. */
static int BigSortColumn(RuntimeObject* list, int column) {
  (void)list;
  LOG("big SortColumn %d\n", column);
  timerModeSetter(sOrderCheck, kTimerMode, 1);
  return 0;
}

static RuntimeObject* AddList(void* name, int left, int top, int width, int height, void* change) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(QZ_STR(kListbox)), 0);
  RuntimeObject* list;
  cls->eventTable[cls->eventCount - kListEvents + kChange].function = change;
  cls->eventTable[cls->eventCount - kListEvents + kKeyDown].function = (void*)ListKeyDown;
  list = WindowAllocateObject(sWindow, cls);
  stringSetter(list, kName, name);
  intSetter(list, kIndex, kNoIndex);
  ctlPosSetter(list, kLeft, left);
  ctlPosSetter(list, kTop, top);
  ctlPosSetter(list, kWidth, width);
  ctlPosSetter(list, kHeight, height);
  ControlVisibleSetter(list, 0, 1);
  controlEnabledSetter(list, 0, 1);
  intSetter(list, kDefaultRowHeight, -1);
  return list;
}

static void Layout(RuntimeObject* window) {
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  windowPosSetter(window, kLeft, 40);
  windowPosSetter(window, kTop, 40);
  windowPosSetter(window, kWidth, 560);
  windowPosSetter(window, kHeight, 300);
  WindowVisibleSetter(window, 0, 1);
}

static void CreateControls(RuntimeObject* window) {
  sWindow = window;
  /* Set before the panes: all of it in effect once they are made. */
  sSmall = AddList(QZ_STR(kSmall), 10, 10, 260, 120, (void*)SmallChange);
  listColumnCountSetter(sSmall, 0, 3);
  listColumnWidthsSetter(sSmall, 0, QZ_STR(kWidths));
  listHasHeadingSetter(sSmall, 0, 1);
  listHeadingIndexSetter(sSmall, 0, -1);
  listColumnTypeSetter(sSmall, 1, kTypeCheckbox);
  listColumnAlignmentSetter(sSmall, 2, kAlignRight);
  WindowAddControl(sWindow, QZ_STR(kSmall), sSmall);

  sBig = AddList(QZ_STR(kBig), 290, 10, 250, 270, (void*)BigChange);
  sBig->cls->eventTable[sBig->cls->eventCount - kListEvents + kSortColumn].function = (void*)BigSortColumn;
  listColumnCountSetter(sBig, 0, 2);
  listHasHeadingSetter(sBig, 0, 1);
  listVScrollBarSetter(sBig, 0, 1);
  listHeadingIndexSetter(sBig, 0, -1);
  listScrollPositionSetter(sBig, 0, -4);
  WindowAddControl(sWindow, QZ_STR(kBig), sBig);
}

static void Open(RuntimeObject* window) {
  void* const names[3] = {QZ_STR(kApples), QZ_STR(kPears), QZ_STR(kPlums)};
  void* const sizes[3] = {QZ_STR(k12), QZ_STR(k7), QZ_STR(k1024)};
  int row, column;
  (void)window;
  LOG("small columns %d, rows %d, ListIndex %d", listColumnCountGetter(sSmall, 0), listCountGetter(sSmall, 0),
      listSelectionGetter(sSmall, 0));
  LogText(", ColumnWidths ", listColumnWidthsGetter(sSmall, 0), "\n");
  listSetHeading(sSmall, -1, QZ_STR(kHeadings));
  for (row = 0; row < 3; ++row) {
    RuntimeListAddRow(sSmall, names[row]);
    listCellCheckSetter(sSmall, row, 1, row == 1);
    listSetCell(sSmall, row, 2, sizes[row]);
  }
  for (row = 0; row < 3; ++row) {
    LOG("row %d:", row);
    for (column = 0; column < 3; ++column) {
      void* text = listGetCell(sSmall, row, column);
      LOG(" \"%s\"", TextOf(text));
      if (text) RuntimeUnlockString(text);
    }
    LOG(" check %d\n", listCellCheckGetter(sSmall, row, 1));
  }
  LogText("heading 2 ", listGetHeading(sSmall, 2), "\n");
  listSelectionSetter(sSmall, 0, 0);
  LOG("small ListIndex %d, SelCount %d, changes %d", listSelectionGetter(sSmall, 0), listSelCountGetter(sSmall, 0),
      sSmallChanges);
  LogText(", Text ", listTextGetter(sSmall, 0), "\n");

  listSetHeading(sBig, -1, QZ_STR(kBigHeadings));
  for (row = 0; row < 1000; ++row) {
    void* number = StringStr(row);
    void* text = RuntimeAddString(QZ_STR(kRow), number);
    void* key = StringStr(KeyOf(row));
    RuntimeListAddRow(sBig, text);
    listSetCell(sBig, row, 1, key);
    RuntimeUnlockString(key);
    RuntimeUnlockString(text);
    RuntimeUnlockString(number);
  }
  LOG("big rows %d, LastIndex %d, ScrollPosition %d\n", listCountGetter(sBig, 0), listLastIndexGetter(sBig, 0),
      listScrollPositionGetter(sBig, 0));
  listSelectionSetter(sBig, 0, 500);
  LOG("ready\n");
}

void ImageMain(void) {
  RuntimeClass* windowClass;
  RuntimeObject* app;
  OpenEventsLog();
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);
  sOrderCheck = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), CheckOrder, 1, 0);
  sRefillCheck = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), CheckRefill, 1, 0);
  windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  windowClass->eventTable[kLayout].function = (void*)Layout;
  windowClass->eventTable[kCreateControls].function = (void*)CreateControls;
  windowClass->eventTable[kWOpen].function = (void*)Open;
  sWindow = RuntimeNewObject(windowClass);
  WindowDefaultConstructor(sWindow);
  RuntimeRun();
  LOG("main loop ended\n");
  RuntimeUnlockObject(sOrderCheck);
  RuntimeUnlockObject(sRefillCheck);
  RuntimeExit();
  CloseEventsLog();
}
