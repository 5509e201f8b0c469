/* An application that opens the document it is given (its first argument)
 * into a styled multi-line field with OpenStyledEditField, as a text
 * editor made in the language does, and draws it: the field on the
 * window, then into a picture (DrawInto). It prints the process's peak
 * memory (VmHWM) once both are drawn, then the text the field holds: its
 * length in bytes and its number of lines (line feeds + 1), or "as before"
 * when the field kept the text it had. Then it waits, its 50 ms timer
 * ticking, until GTK has measured every line of the field (in the
 * background, between events: an idle call of the lowest priority runs only
 * once GTK's have ended), and prints the longest time the main loop took
 * between two ticks meanwhile; and quits. In a folder holding a file
 * "no wrap" the field has a horizontal scroll bar and does not wrap its
 * lines. In a folder holding a file "quit early" it asks to quit as soon as the field is drawn instead, while
 * GTK is still at work, and prints how long after that ask the main loop
 * ended. */
#include "runtime_image.h"
#include "window_controls.h"

int printf(const char*, ...);
int strcmp(const char*, const char*);
int strncmp(const char*, const char*, unsigned long);
void* fopen(const char*, const char*);
char* fgets(char*, int, void*);
int fclose(void*);
long atol(const char*);
int access(const char*, int);
unsigned g_idle_add_full(int priority, int (*function)(void*), void* data, void* destroy);
void* gtk_bin_get_child(void* bin);
void gtk_widget_queue_draw(void* widget);
unsigned long g_signal_connect_data(void* instance, const char* signal, void* handler, void* data, void* destroy,
                                    int flags);

int controlMacControlHandleGetter(RuntimeObject*, int);
void editMultiLineSetter(RuntimeObject*, int, int);
void editScrollBarSetter(RuntimeObject*, int, int);
void boolSetter(RuntimeObject*, int, int);
void* editTextGetter(RuntimeObject*, int);
void editTextSetter(RuntimeObject*, int, void*);
void RuntimeUnlockString(void*);
void FolderItemOpenStyledEditField(RuntimeObject* item, RuntimeObject* field);
void RuntimeControlDrawInto(RuntimeObject*, RuntimeObject*, int, int);
RuntimeObject* newPicture(int, int, int);
RuntimeObject* pictureGraphicsGetter(RuntimeObject*, int);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kEditFieldName, "EditField");
QZ_STRING(kFieldName, "document");
QZ_STRING(kBefore, "before");

enum { kLayout = 0, kCreateControls = 1, kPaint = 10 };
enum { kControlName = 36, kControlIndex = 40, kScrollBarHorizontal = 126, kStyled = 151 };
enum { kWidth = 400, kHeight = 300 };

static RuntimeObject* sWindow;
static RuntimeObject* sField;
static RuntimeObject* sDocument;
static int sPainted;
static int sExposed;
static int sStep;
/* RuntimeMicroseconds of the last tick and of the ask to quit; the longest
 * time between two ticks while GTK was measuring lines. */
static double sLastTick;
static double sQuitAskedAt;
static double sLongestGap;
static int sMeasured;

static long PeakKilobytes(void) {
  char line[256];
  long peak = -1;
  void* status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  while (fgets(line, sizeof line, status))
    if (strncmp(line, "VmHWM:", 6) == 0) peak = atol(line + 6);
  fclose(status);
  return peak;
}

static void OpenDocument(RuntimeObject* app, RuntimeObject* item) {
  (void)app;
  RuntimeLockObject(item);
  sDocument = item;
}

static void Layout(RuntimeObject* window) {
  windowPosSetter(window, 0, 40);
  windowPosSetter(window, 1, 40);
  windowPosSetter(window, 2, kWidth + 20);
  windowPosSetter(window, 3, kHeight + 20);
  WindowVisibleSetter(window, 0, 1);
}

static void CreateControls(RuntimeObject* window) {
  RuntimeObject* field = WindowAllocateObject(window, Subclass(RuntimeLookupClass(QZ_STR(kEditFieldName)), 0));
  stringSetter(field, kControlName, QZ_STR(kFieldName));
  intSetter(field, kControlIndex, (int)0x80000000);
  ctlPosSetter(field, 0, 10);
  ctlPosSetter(field, 1, 10);
  ctlPosSetter(field, 2, kWidth);
  ctlPosSetter(field, 3, kHeight);
  ControlVisibleSetter(field, 0, 1);
  controlEnabledSetter(field, 0, 1);
  editMultiLineSetter(field, 0, 1);
  editScrollBarSetter(field, 0, 1);
  if (access("no wrap", 0) == 0) boolSetter(field, kScrollBarHorizontal, 1);
  boolSetter(field, kStyled, 1);
  WindowAddControl(window, QZ_STR(kFieldName), field);
  editTextSetter(field, 0, QZ_STR(kBefore));
  sField = field;
}

static void Paint(RuntimeObject* window, RuntimeObject* g) {
  (void)window;
  (void)g;
  sPainted = 1;
}

static int Exposed(void* widget, void* event, void* data) {
  (void)widget;
  (void)event;
  (void)data;
  sExposed = 1;
  return 0;
}

static void PrintText(void) {
  void* text = editTextGetter(sField, 0);
  const char* bytes = QZ_TEXT(text);
  long length = 0, lines = 1;
  if (strcmp(bytes, "before") == 0) {
    printf("text: as before\n");
  } else {
    for (; bytes[length]; ++length)
      if (bytes[length] == '\n') ++lines;
    printf("text: %ld bytes, %ld lines\n", length, lines);
  }
  RuntimeUnlockString(text);
}

static int Measured(void* data) {
  (void)data;
  sMeasured = 1;
  return 0;
}

static void Tick(RuntimeObject* timer) {
  void* view;
  const double now = RuntimeMicroseconds();
  (void)timer;
  if (sStep > 0 && now - sLastTick > sLongestGap) sLongestGap = now - sLastTick;
  sLastTick = now;
  switch (sStep) {
  case 0:
    if (!sPainted || !sDocument) return;
    view = gtk_bin_get_child((void*)controlMacControlHandleGetter(sField, 0));
    g_signal_connect_data(view, "expose-event", (void*)Exposed, 0, 0, 1 /* after */);
    printf("opening\n");
    FolderItemOpenStyledEditField(sDocument, sField);
    printf("opened\n");
    /* Below GTK's measuring of the lines, which it does at a priority of
     * its own (between redrawing and the default idle). */
    g_idle_add_full(300 /* G_PRIORITY_LOW */, Measured, 0, 0);
    /* Drawn again whether its text changed or not. */
    gtk_widget_queue_draw(view);
    ++sStep;
    break;
  case 1: {
    RuntimeObject* picture;
    if (!sExposed) return;
    printf("drawn on the window\n");
    picture = newPicture(kWidth, kHeight, 32);
    RuntimeControlDrawInto(sField, pictureGraphicsGetter(picture, 0), 0, 0);
    RuntimeUnlockObject(picture);
    printf("drawn into a picture\n");
    printf("peak: %ld kB\n", PeakKilobytes());
    PrintText();
    ++sStep;
    if (access("quit early", 0) == 0) {
      printf("quitting while the lines are measured\n");
      sQuitAskedAt = RuntimeMicroseconds();
      ApplicationQuit(0, 0);
    }
    /* The draws and the text are the program's own work, not the loop's. */
    sLastTick = RuntimeMicroseconds();
    break;
  }
  case 2:
    if (!sMeasured) return;
    printf("lines measured; longest gap: %ld ms\n", (long)(sLongestGap / 1000));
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
  cls = Subclass(RuntimeLookupClass(QZ_STR(kApplicationName)), 0);
  cls->eventTable[kOpenDocument].function = (void*)OpenDocument;
  app = RuntimeNewObject(cls);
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
  if (sQuitAskedAt > 0) printf("loop ended %ld ms after the ask\n", (long)((RuntimeMicroseconds() - sQuitAskedAt) / 1000));
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sDocument);
  RuntimeUnlockObject(sField);
  RuntimeUnlockObject(sWindow);
  RuntimeExit();
}
