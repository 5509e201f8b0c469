/* An application that opens the document it is given (its first argument)
 * into a styled multi-line field with OpenStyledEditField, as a text
 * editor made in the language does, and draws it: the field on the
 * window, then into a picture (DrawInto). It prints the process's peak
 * memory (VmHWM) once both are drawn, then the text the field holds: its
 * length in bytes and its number of lines (line feeds + 1), or "as before"
 * when the field kept the text it had. The item's LastErrorCode, set to 0
 * before the open, is printed after it. Then it lets GTK measure the lines
 * of the field (in the background, between events: an idle call of the
 * lowest priority runs only once GTK's have ended) while its 50 ms timer
 * ticks, until every line is measured or four seconds have passed, and
 * quits. From the open's return to then, less the program's own drawing
 * into the picture and reading of the text, it notes the longest time the
 * main loop took between two ticks, on the clock and in the processor time
 * of the main thread (what the loop did, however busy the machine was with
 * other programs), and prints both; then, for comparison, the processor
 * time Pango takes to lay out the text's longest line once, as the view
 * does.
 *
 * In a folder holding a file "no wrap" the field has a horizontal scroll
 * bar and does not wrap its lines; one holding a file "large" makes the
 * field 1240 x 960, about as large as a 1280 x 1024 screen allows, instead
 * of 400 x 300. In a folder holding a file "quit early" it asks to quit as
 * soon as the field is drawn instead, while GTK is still at work, and
 * prints how long after that ask the main loop ended. */
#include "styled_field.h"

int strncmp(const char*, const char*, unsigned long);
void* fopen(const char*, const char*);
char* fgets(char*, int, void*);
int fclose(void*);
long atol(const char*);
int access(const char*, int);
struct Clock {
  long seconds, nanoseconds;
};
int clock_gettime(int clock, struct Clock* now);
unsigned g_idle_add_full(int priority, int (*function)(void*), void* data, void* destroy);
void* gtk_bin_get_child(void* bin);
void gtk_widget_queue_draw(void* widget);
struct Allocation {
  int x, y, width, height;
};
void gtk_widget_get_allocation(void* widget, struct Allocation* allocation);
void* gtk_widget_get_pango_context(void* widget);
void* pango_layout_new(void* context);
void pango_layout_set_text(void* layout, const char* text, int length);
void pango_layout_set_width(void* layout, int width);
void pango_layout_set_wrap(void* layout, int wrap);
void pango_layout_get_pixel_extents(void* layout, void* ink, void* logical);
void g_object_unref(void* object);
unsigned long g_signal_connect_data(void* instance, const char* signal, void* handler, void* data, void* destroy,
                                    int flags);

int controlMacControlHandleGetter(RuntimeObject*, int);
void RuntimeControlDrawInto(RuntimeObject*, RuntimeObject*, int, int);
RuntimeObject* newPicture(int, int, int);
RuntimeObject* pictureGraphicsGetter(RuntimeObject*, int);

QZ_STRING(kFieldName, "document");
QZ_STRING(kBefore, "before");

enum { kWatchMicroseconds = 4000000, kThreadProcessorClock = 3 /* CLOCK_THREAD_CPUTIME_ID */ };

static int sWidth = 400, sHeight = 300;
static RuntimeObject* sWindow;
static RuntimeObject* sField;
static RuntimeObject* sDocument;
static int sPainted;
static int sExposed;
static int sStep;
/* RuntimeMicroseconds and the main thread's processor time (also in
 * microseconds) at the last tick, when the field was drawn and when the
 * program asked to quit; the longest time between two ticks since the open,
 * of each. */
static double sLastTick, sLastTickProcessor;
static double sDrawnAt;
static double sQuitAskedAt;
static double sLongestGap, sLongestProcessorGap;
static int sMeasured;

static double ProcessorMicroseconds(void) {
  struct Clock now;
  if (clock_gettime(kThreadProcessorClock, &now) != 0) return -1;
  return now.seconds * 1e6 + now.nanoseconds / 1e3;
}

/* The loop's time is counted from here: what the program itself did up to
 * now is not. */
static void CountFromNow(void) {
  sLastTick = RuntimeMicroseconds();
  sLastTickProcessor = ProcessorMicroseconds();
}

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
  if (access("large", 0) == 0) {
    sWidth = 1240;
    sHeight = 960;
  }
  windowPosSetter(window, 0, 10);
  windowPosSetter(window, 1, 30);
  windowPosSetter(window, 2, sWidth + 20);
  windowPosSetter(window, 3, sHeight + 20);
  WindowVisibleSetter(window, 0, 1);
}

static void CreateControls(RuntimeObject* window) {
  sField = NewStyledField(window, QZ_STR(kFieldName), 10, 10, sWidth, sHeight, access("no wrap", 0) != 0);
  editTextSetter(sField, 0, QZ_STR(kBefore));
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
  printf("text: ");
  PrintStyledFieldText(sField, "before");
  printf("\n");
}

/* The main thread's processor time Pango takes to lay out the longest line
 * of the field's text once, as the field's view does (in its font, wrapped
 * at its width where it wraps): what GTK's own work between two events
 * costs at least while it shows the text. */
static double LayOutLongestLine(void) {
  void* view = gtk_bin_get_child((void*)controlMacControlHandleGetter(sField, 0));
  void* text = editTextGetter(sField, 0);
  const char* bytes = QZ_TEXT(text);
  const char* longest = bytes;
  long longestLength = 0, at = 0, start = 0;
  struct Allocation allocation;
  void* layout;
  double before;
  for (;; ++at) {
    if (bytes[at] == '\n' || bytes[at] == 0) {
      if (at - start > longestLength) {
        longestLength = at - start;
        longest = bytes + start;
      }
      if (bytes[at] == 0) break;
      start = at + 1;
    }
  }
  gtk_widget_get_allocation(view, &allocation);
  layout = pango_layout_new(gtk_widget_get_pango_context(view));
  pango_layout_set_text(layout, longest, (int)longestLength);
  if (access("no wrap", 0) != 0) {
    pango_layout_set_width(layout, (allocation.width - 4) * 1024 /* PANGO_SCALE, less the margins */);
    pango_layout_set_wrap(layout, 0 /* PANGO_WRAP_WORD */);
  }
  before = ProcessorMicroseconds();
  pango_layout_get_pixel_extents(layout, 0, 0);
  before = ProcessorMicroseconds() - before;
  g_object_unref(layout);
  RuntimeUnlockString(text);
  return before;
}

static int Measured(void* data) {
  (void)data;
  sMeasured = 1;
  return 0;
}

static void Tick(RuntimeObject* timer) {
  void* view;
  const double now = RuntimeMicroseconds(), processor = ProcessorMicroseconds();
  (void)timer;
  if (sStep > 0) {
    if (now - sLastTick > sLongestGap) sLongestGap = now - sLastTick;
    if (processor - sLastTickProcessor > sLongestProcessorGap) sLongestProcessorGap = processor - sLastTickProcessor;
  }
  sLastTick = now;
  sLastTickProcessor = processor;
  switch (sStep) {
  case 0:
    if (!sPainted || !sDocument) return;
    view = gtk_bin_get_child((void*)controlMacControlHandleGetter(sField, 0));
    g_signal_connect_data(view, "expose-event", (void*)Exposed, 0, 0, 1 /* after */);
    printf("opening\n");
    FolderItemSetLastError(sDocument, 0, 0);
    FolderItemOpenStyledEditField(sDocument, sField);
    printf("opened, LastErrorCode %d\n", FolderItemGetLastError(sDocument, 0));
    /* Below GTK's measuring of the lines, which it does at a priority of
     * its own (between redrawing and the default idle). */
    g_idle_add_full(300 /* G_PRIORITY_LOW */, Measured, 0, 0);
    /* Drawn again whether its text changed or not. */
    gtk_widget_queue_draw(view);
    ++sStep;
    /* The open is the program's call, which takes as long as the file
     * needs. */
    CountFromNow();
    break;
  case 1: {
    RuntimeObject* picture;
    if (!sExposed) return;
    printf("drawn on the window\n");
    picture = newPicture(sWidth, sHeight, 32);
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
    sDrawnAt = RuntimeMicroseconds();
    CountFromNow();
    break;
  }
  case 2:
    if (!sMeasured && now - sDrawnAt < kWatchMicroseconds) return;
    printf("%s; longest gap: %ld ms, processor: %ld ms\n", sMeasured ? "lines measured" : "watched",
           (long)(sLongestGap / 1000), (long)(sLongestProcessorGap / 1000));
    printf("longest line laid out once: %ld ms\n", (long)(LayOutLongestLine() / 1000));
    ++sStep;
    ApplicationQuit(0, 0);
    break;
  }
}

void ImageMain(void) {
  RuntimeObject* timer;
  RuntimeInit();
  sWindow = StartEditor(OpenDocument, Layout, CreateControls, Paint);
  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 50, 2);
  RuntimeRun();
  if (sQuitAskedAt > 0) printf("loop ended %ld ms after the ask\n", (long)((RuntimeMicroseconds() - sQuitAskedAt) / 1000));
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sDocument);
  RuntimeUnlockObject(sField);
  RuntimeUnlockObject(sWindow);
  RuntimeExit();
}
