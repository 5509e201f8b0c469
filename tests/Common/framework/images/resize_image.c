/* An application whose resizable 640x480 window holds a Canvas locked to
 * all four edges and OK and Cancel buttons locked to the right and the
 * bottom. The canvas's Paint fills it and draws a red square in its
 * bottom-right corner. Once painted, the program sets the window's Width
 * and Height itself; the tests then size the window from outside (as a
 * window manager does when the user drags the frame), click in it and look
 * at the pixels. OK makes the program shrink its window to 400x300. The
 * test also tells the program what to do through the file "command" of the
 * working folder, which the program reads (and removes) at its next timer
 * tick: each of its lines is "limits MINW MINH MAXW MAXH" (the window's
 * MinWidth, MinHeight, MaxWidth and MaxHeight) or "size W H" (its Width
 * and Height), all done in that one tick. Every line goes to standard
 * output and, as it happens, to the file "events.log" of the working
 * folder; Cancel quits. */
#include "runtime_image.h"
#include "window_controls.h"
#include "events_log.h"
#include "command_file.h"

int windowPosGetter(RuntimeObject*, int);
void windowMinMaxWidthHeightSetter(RuntimeObject*, int, int);
void windowGrowIconSetter(RuntimeObject*, int, int);
int ctlPosGetter(RuntimeObject*, int);
void controlLockLeftSetter(RuntimeObject*, int, int);
void controlLockTopSetter(RuntimeObject*, int, int);
void controlLockRightSetter(RuntimeObject*, int, int);
void controlLockBottomSetter(RuntimeObject*, int, int);
void pushButtonTitleSetter(RuntimeObject*, int, void*);
void graphicsForeColorSetter(RuntimeObject*, int, int);
void RuntimeGraphicsFillRect(RuntimeObject*, int, int, int, int);
int sscanf(const char*, const char*, ...);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kTitle, "Resize image");
QZ_STRING(kPushButton, "PushButton");
QZ_STRING(kCanvas, "Canvas");
QZ_STRING(kCanvasName, "canvas");
QZ_STRING(kOK, "ok");
QZ_STRING(kOKCaption, "OK");
QZ_STRING(kCancel, "cancel");
QZ_STRING(kCancelCaption, "Cancel");

/* Window events; control fields and properties, as the classes pass them. */
enum { kLayout = 0, kCreateControls = 1, kWOpen = 3, kWResized = 15 };
enum { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3 };

static RuntimeObject* sWindow;
static RuntimeObject* sCanvas;
static RuntimeObject* sOKButton;
static int sPaintedWidth;

static void CanvasPaint(RuntimeObject* canvas, RuntimeObject* g) {
  const int width = ctlPosGetter(canvas, kWidth);
  const int height = ctlPosGetter(canvas, kHeight);
  graphicsForeColorSetter(g, 0, 0x4080C0);
  RuntimeGraphicsFillRect(g, 0, 0, width, height);
  graphicsForeColorSetter(g, 0, 0xFF0000);
  RuntimeGraphicsFillRect(g, width - 30, height - 30, 30, 30);
  if (width != sPaintedWidth) LOG("canvas Paint %dx%d\n", width, height);
  sPaintedWidth = width;
}
static int CanvasMouseDown(RuntimeObject* canvas, int x, int y) {
  (void)canvas;
  LOG("canvas MouseDown %d,%d\n", x, y);
  return 0;
}
static void OKAction(RuntimeObject* button) {
  (void)button;
  LOG("OK Action\n");
  windowPosSetter(sWindow, kWidth, 400);
  windowPosSetter(sWindow, kHeight, 300);
  LOG("program sets 400x300\n");
}
static void CancelAction(RuntimeObject* button) {
  (void)button;
  LOG("Cancel Action\n");
  ApplicationQuit(0, 0);
}

/* Ticks of the last Resized once the window was grown beyond 700 wide
 * from outside; 0 before. */
static int sLastResizedAt;
static void Resized(RuntimeObject* window) {
  if (windowPosGetter(window, kWidth) > 700 || sLastResizedAt) sLastResizedAt = RuntimeTicks();
  LOG("Resized %dx%d, OK at %d,%d, canvas %dx%d\n", windowPosGetter(window, kWidth),
      windowPosGetter(window, kHeight), ctlPosGetter(sOKButton, kLeft), ctlPosGetter(sOKButton, kTop),
      ctlPosGetter(sCanvas, kWidth), ctlPosGetter(sCanvas, kHeight));
}

/* Does one line of the file "command". */
static void Obey(char* line) {
  int a = 0, b = 0, c = 0, d = 0;
  if (sscanf(line, "limits %d %d %d %d", &a, &b, &c, &d) == 4) {
    windowMinMaxWidthHeightSetter(sWindow, 0, a);
    windowMinMaxWidthHeightSetter(sWindow, 1, b);
    windowMinMaxWidthHeightSetter(sWindow, 2, c);
    windowMinMaxWidthHeightSetter(sWindow, 3, d);
  } else if (sscanf(line, "size %d %d", &a, &b) == 2) {
    windowPosSetter(sWindow, kWidth, a);
    windowPosSetter(sWindow, kHeight, b);
  }
  LOG("program did: %s\n", line);
}

/* A control of a subclass of `className` whose own events (the last
 * `ownEvents` of its table) are `handlers`, placed, locked and added. */
static RuntimeObject* Add(void* className, void* name, int left, int top, int width, int height, int lockLeft,
                          int lockTop, int ownEvents, void* const* handlers) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(className), 0);
  RuntimeObject* control;
  int i;
  for (i = 0; i < ownEvents; ++i)
    if (handlers[i]) cls->eventTable[cls->eventCount - ownEvents + i].function = handlers[i];
  control = WindowAllocateObject(sWindow, cls);
  SetUpControl(control, name, left, top, width, height);
  controlLockLeftSetter(control, 0, lockLeft);
  controlLockTopSetter(control, 0, lockTop);
  controlLockRightSetter(control, 0, 1);
  controlLockBottomSetter(control, 0, 1);
  WindowAddControl(sWindow, name, control);
  return control;
}

static void Layout(RuntimeObject* window) {
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  windowPosSetter(window, kLeft, 20);
  windowPosSetter(window, kTop, 20);
  windowPosSetter(window, kWidth, 640);
  windowPosSetter(window, kHeight, 480);
  windowGrowIconSetter(window, 0, 1);
  WindowVisibleSetter(window, 0, 1);
}

static void CreateControls(RuntimeObject* window) {
  RuntimeObject* cancel;
  sWindow = window; /* being made: its object is not returned yet */
  sCanvas = Add(QZ_STR(kCanvas), QZ_STR(kCanvasName), 10, 10, 620, 420, 1, 1, 8,
                (void* []){(void*)CanvasPaint, 0, 0, 0, (void*)CanvasMouseDown, 0, 0, 0});
  sOKButton = Add(QZ_STR(kPushButton), QZ_STR(kOK), 550, 442, 80, 28, 0, 0, 5,
                  (void* []){(void*)OKAction, 0, 0, 0, 0});
  pushButtonTitleSetter(sOKButton, 0, QZ_STR(kOKCaption));
  cancel = Add(QZ_STR(kPushButton), QZ_STR(kCancel), 460, 442, 80, 28, 0, 0, 5,
               (void* []){(void*)CancelAction, 0, 0, 0, 0});
  pushButtonTitleSetter(cancel, 0, QZ_STR(kCancelCaption));
  RuntimeUnlockObject(cancel);
}

static void Open(RuntimeObject* window) {
  (void)window;
  LOG("ready\n");
}

/* Once painted, the program sizes its window itself, both sides in one go.
 * Should the test's click on Cancel never arrive once the window was
 * grown, it ends by itself two minutes after the window was last resized,
 * so that a failing test does not hang. */
static int sSizedByProgram;
static void Tick(RuntimeObject* timer) {
  (void)timer;
  if (sLastResizedAt && RuntimeTicks() - sLastResizedAt > 120 * 60) {
    LOG("no click on Cancel: quitting\n");
    sLastResizedAt = 0;
    ApplicationQuit(0, 0);
  }
  ObeyCommandFile(Obey);
  if (!sPaintedWidth || sSizedByProgram) return;
  sSizedByProgram = 1;
  LOG("program sets 700x520\n");
  windowPosSetter(sWindow, kWidth, 700);
  windowPosSetter(sWindow, kHeight, 520);
}

void ImageMain(void) {
  RuntimeClass* windowClass;
  RuntimeObject* app;
  RuntimeObject* timer;
  OpenEventsLog();
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  windowClass->eventTable[kLayout].function = (void*)Layout;
  windowClass->eventTable[kCreateControls].function = (void*)CreateControls;
  windowClass->eventTable[kWOpen].function = (void*)Open;
  windowClass->eventTable[kWResized].function = (void*)Resized;
  sWindow = RuntimeNewObject(windowClass);
  WindowDefaultConstructor(sWindow);

  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 50, 2);
  RuntimeRun();
  LOG("main loop ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sCanvas);
  RuntimeUnlockObject(sOKButton);
  RuntimeUnlockObject(sWindow);
  RuntimeExit();
  CloseEventsLog();
}
