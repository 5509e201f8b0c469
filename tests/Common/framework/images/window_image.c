/* An application with a language window, laid out the way compiled code
 * lays out a window designed in the development environment: Layout sets
 * its properties, CreateControls makes its controls (a lone one and a
 * control-array member) and adds them, and the constructor opens it. A
 * timer then checks that the window went on screen, clones an array member
 * and quits twice: CancelClose vetoes the first quit. It prints what
 * happens. */
#include "runtime_image.h"

int printf(const char*, ...);
int gtk_widget_get_visible(void*);

void windowTitleSetter(RuntimeObject*, int, void*);
void windowPosSetter(RuntimeObject*, int, int);
void WindowVisibleSetter(RuntimeObject*, int, int);
int WindowHandleGetter(RuntimeObject*, int);
int windowControlCountGetter(RuntimeObject*, int);
void WindowDefaultConstructor(RuntimeObject*);
RuntimeObject* WindowAllocateObject(RuntimeObject*, RuntimeClass*);
void WindowAddControl(RuntimeObject*, void*, RuntimeObject*);
void* stringGetter(RuntimeObject*, int);
void RuntimeUnlockString(void*);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindow, "Window");
QZ_STRING(kRectControl, "RectControl");
QZ_STRING(kTitle, "Window image");
QZ_STRING(kA, "a");
QZ_STRING(kB, "b");

/* Window events and control events, in the classes' table order. */
enum { kLayout = 0, kCreateControls = 1, kSetupBindings = 2, kWOpen = 3, kWClose = 4, kCancelClose = 5,
       kPaint = 10 };
/* These index the control class's own eventTable, so 1 and 2 here are unrelated to kCreateControls
   and kSetupBindings in the window's table. */
enum { kControlOpen = 1, kControlClose = 2 };
/* Control fields. */
enum { kName = 36, kIndex = 40 };

static RuntimeClass* sControlClass;
static RuntimeObject* sWindow;
/* Set by Paint and read by Tick, which does nothing until the window has been drawn once. */
static int sPainted;
/* How many more quits CancelClose refuses. */
static int sVetoes = 1;

/* Prints the name alone for a negative index, and name$index otherwise: a control b with index 0
   prints as "b$0". The string from stringGetter is unlocked last, because both printf calls still
   read its text. */
static void PrintControl(const char* what, RuntimeObject* control) {
  void* name = stringGetter(control, kName);
  int index = intGetter(control, kIndex);
  if (index >= 0)
    printf("%s %s$%d\n", what, QZ_TEXT(name), index);
  else
    printf("%s %s\n", what, QZ_TEXT(name));
  RuntimeUnlockString(name);
}
static void ControlOpen(RuntimeObject* control) { PrintControl("control Open", control); }
static void ControlClose(RuntimeObject* control) { PrintControl("control Close", control); }

/* Name and index are set before the window gets the control, since the Open handler prints both.
   The unlock gives up this function's own reference, so the control must not be used after it. */
static void AddControl(RuntimeObject* window, void* name, int index) {
  RuntimeObject* control = WindowAllocateObject(window, sControlClass);
  stringSetter(control, kName, name);
  intSetter(control, kIndex, index);
  WindowAddControl(window, name, control);
  RuntimeUnlockObject(control);
}

static void Layout(RuntimeObject* window) {
  printf("Layout\n");
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  windowPosSetter(window, 2, 200);
  windowPosSetter(window, 3, 100);
  WindowVisibleSetter(window, 0, 1);
}
static void CreateControls(RuntimeObject* window) {
  printf("CreateControls\n");
  /* 0x80000000 as an int is the most negative value, which marks a lone control: PrintControl
     finds it below 0 and prints no index. */
  AddControl(window, QZ_STR(kA), (int)0x80000000);
  AddControl(window, QZ_STR(kB), 0);
}
static void SetupBindings(RuntimeObject* window) { (void)window; printf("SetupBindings\n"); }
static void Open(RuntimeObject* window) { (void)window; printf("Open\n"); }
static void Close(RuntimeObject* window) { (void)window; printf("Close\n"); }
/* A nonzero result vetoes the close. With sVetoes at 1 the first call prints "stay", returns 1 and
   leaves 0; the second prints "go" and returns 0. The message is printed before the decrement so
   that it agrees with the result. */
static int CancelClose(RuntimeObject* window, int quitting) {
  (void)window;
  printf("CancelClose %d: %s\n", quitting, sVetoes ? "stay" : "go");
  return sVetoes-- > 0;
}
static void Paint(RuntimeObject* window, RuntimeObject* g) {
  (void)window;
  (void)g;
  sPainted = 1;
}

static int sTicks;
static void Tick(RuntimeObject* timer) {
  (void)timer;
  /* Ticks before the first paint are not counted, so the printed order does not depend on how soon
     the window is drawn. */
  if (!sPainted) return;
  ++sTicks;
  if (sTicks == 1) {
    printf("painted, on screen %d\n", gtk_widget_get_visible((void*)WindowHandleGetter(sWindow, 0)));
    /* Index 0 was already given to the b made in CreateControls. The handlers print the index read
       back from the control, not this argument. */
    AddControl(sWindow, QZ_STR(kB), 0);
    printf("controls %d\n", windowControlCountGetter(sWindow, 0));
    printf("quit\n");
    /* CancelClose refuses this one, so the main loop has to go on and deliver another tick. */
    ApplicationQuit(0, 0);
  } else if (sTicks == 2) {
    printf("quit again\n");
    ApplicationQuit(0, 0);
  }
}

void ImageMain(void) {
  RuntimeClass* windowClass;
  RuntimeObject* app;
  RuntimeObject* timer;
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  /* Handlers are stored as void*, so the compiler does not check their signatures against the
     events. sControlClass must be ready before the window is constructed, because CreateControls
     allocates from it. */
  sControlClass = Subclass(RuntimeLookupClass(QZ_STR(kRectControl)), 0);
  sControlClass->eventTable[kControlOpen].function = (void*)ControlOpen;
  sControlClass->eventTable[kControlClose].function = (void*)ControlClose;
  windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindow)), 0);
  windowClass->eventTable[kLayout].function = (void*)Layout;
  windowClass->eventTable[kCreateControls].function = (void*)CreateControls;
  windowClass->eventTable[kSetupBindings].function = (void*)SetupBindings;
  windowClass->eventTable[kWOpen].function = (void*)Open;
  windowClass->eventTable[kWClose].function = (void*)Close;
  windowClass->eventTable[kCancelClose].function = (void*)CancelClose;
  windowClass->eventTable[kPaint].function = (void*)Paint;
  sWindow = RuntimeNewObject(windowClass);
  WindowDefaultConstructor(sWindow);
  printf("before the main loop, on screen %d\n", gtk_widget_get_visible((void*)WindowHandleGetter(sWindow, 0)));

  /* Created after sWindow is set, because Tick uses it. */
  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 50, 2);
  RuntimeRun();
  printf("main loop ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sWindow);
  RuntimeExit();
}
