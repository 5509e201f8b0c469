/* An application with two language windows, the newer one (in front)
 * holding a Canvas whose Paint draws a red rectangle with a blue square
 * inside. Once the canvas has painted, a timer counts and enumerates the
 * windows front to back, reads WinHWND under both of its entry names,
 * draws the canvas into a picture with DrawInto (writing the picture's
 * pixels to "drawinto.pixels" in the working folder), closes the front
 * window, counts again and quits. It prints what it finds. */
#include "runtime_image.h"
#include "window_controls.h"

int printf(const char*, ...);
int open(const char*, int, ...);
int write(int, const void*, unsigned);
int close(int);

void RuntimeCloseWindow(RuntimeObject*);
int windowHWNDGetter(RuntimeObject*, int);
int getterWinHWND(RuntimeObject*, int);
int getWindowCount(void);
RuntimeObject* getWindow(int);
void RuntimeControlDrawInto(RuntimeObject*, RuntimeObject*, int, int);
RuntimeObject* newPicture(int, int, int);
RuntimeObject* pictureGraphicsGetter(RuntimeObject*, int);
void* PicturePacker(RuntimeObject*);
void RuntimeUnlockString(void*);
void graphicsForeColorSetter(RuntimeObject*, int, int);
void RuntimeGraphicsFillRect(RuntimeObject*, int, int, int, int);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kCanvas, "Canvas");
QZ_STRING(kCanvasName, "canvas");
QZ_STRING(kBackTitle, "Back window");
QZ_STRING(kFrontTitle, "Front window");

enum { kLayout = 0, kCreateControls = 1 };
/* These selectors are the middle argument of both windowPosSetter and ctlPosSetter. */
enum { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3 };
/* kNoIndex is the lowest 32-bit int and marks a control that is in no control array, since 0 could
   be a real index. */
enum { kName = 36, kIndex = 40, kNoIndex = (int)0x80000000 };
/* The canvas, and where DrawInto puts it in the picture. */
enum { kCanvasWidth = 60, kCanvasHeight = 40, kPictureWidth = 100, kPictureHeight = 80, kAtX = 15, kAtY = 25 };

/* Each holds the reference from creation until the end of ImageMain. That keeps the front window's
   pointer usable for comparisons after the window has been closed. */
static RuntimeObject *sBack, *sFront, *sCanvas;
/* Tick tests this only for being nonzero, so further paints do no harm. */
static int sPaints;

static void CanvasPaint(RuntimeObject* canvas, RuntimeObject* g) {
  (void)canvas;
  graphicsForeColorSetter(g, 0, 0xFF0000);
  RuntimeGraphicsFillRect(g, 0, 0, kCanvasWidth, kCanvasHeight);
  graphicsForeColorSetter(g, 0, 0x0000FF);
  /* The coordinates are the canvas's own. The square covers 10 to 29 both ways, which DrawInto's
     offset of 15, 25 moves to 25 to 44 across and 35 to 54 down in the picture. */
  RuntimeGraphicsFillRect(g, 10, 10, 20, 20);
  ++sPaints;
}

/* The callers pass 40 and 260 as left. With a width of 160 the back window's content ends at 200,
   short of the front one, so neither hides the other. */
static void LayOut(RuntimeObject* window, void* title, int left) {
  windowTitleSetter(window, 0, title);
  windowPosSetter(window, kLeft, left);
  windowPosSetter(window, kTop, 40);
  windowPosSetter(window, kWidth, 160);
  windowPosSetter(window, kHeight, 100);
  /* The window is shown last, once its title and bounds are set. */
  WindowVisibleSetter(window, 0, 1);
}
static void BackLayout(RuntimeObject* window) { LayOut(window, QZ_STR(kBackTitle), 40); }
static void FrontLayout(RuntimeObject* window) { LayOut(window, QZ_STR(kFrontTitle), 260); }
static void FrontControls(RuntimeObject* window) {
  RuntimeClass* cls = Subclass(RuntimeLookupClass(QZ_STR(kCanvas)), 0);
  /* Counting back from the end finds the slot however many inherited events come first: in a table
     of 20, Paint would be slot 12. The handler goes in before the canvas is allocated from the
     class. */
  cls->eventTable[cls->eventCount - 8].function = (void*)CanvasPaint; /* Paint, the first of its 8 events */
  sCanvas = WindowAllocateObject(window, cls);
  stringSetter(sCanvas, kName, QZ_STR(kCanvasName));
  intSetter(sCanvas, kIndex, kNoIndex);
  ctlPosSetter(sCanvas, kLeft, 30);
  ctlPosSetter(sCanvas, kTop, 20);
  ctlPosSetter(sCanvas, kWidth, kCanvasWidth);
  ctlPosSetter(sCanvas, kHeight, kCanvasHeight);
  ControlVisibleSetter(sCanvas, 0, 1);
  /* The canvas joins the window only after its name, index and bounds are set. */
  WindowAddControl(window, QZ_STR(kCanvasName), sCanvas);
}

static const char* Which(RuntimeObject* window) {
  if (!window) return "nil";
  return window == sFront ? "front" : window == sBack ? "back" : "another";
}

/* Window(0) to Window(count), each released again; Window(-1) too. */
static void Enumerate(void) {
  int i;
  const int count = getWindowCount();
  printf("WindowCount %d:", count);
  /* The loop goes one step beyond the valid indices at both ends. With two windows it asks for -1,
     0, 1 and 2. */
  for (i = -1; i <= count; ++i) {
    RuntimeObject* window = getWindow(i);
    const int refs = window ? window->refCount : 0;
    printf(" %s", Which(window));
    if (window) {
      /* The count is read again after this unlock, which relies on another reference keeping the
         window alive. For the two windows made here, sBack and sFront hold it. */
      RuntimeUnlockObject(window);
      /* Window(i) handed out a reference of the caller's own. */
      if (window->refCount != refs - 1) printf("(not retained)");
    }
  }
  printf("\n");
}

/* The packed data has 8 bytes ahead of the pixels, then rows of 100 pixels at 4 bytes each, lowest
   byte first. Pixel 15, 25 starts at 8 + 4 * (25 * 100 + 15) = 10068. */
static int Pixel(const unsigned char* pixels, int x, int y) {
  const unsigned char* p = pixels + 8 + 4 * (y * kPictureWidth + x);
  return p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24;
}

static void DrawIntoPicture(void) {
  RuntimeObject* picture = newPicture(kPictureWidth, kPictureHeight, 32);
  RuntimeObject* g = pictureGraphicsGetter(picture, 0);
  void* packed;
  const unsigned char* pixels;
  int file;
  /* The white fill makes whatever DrawInto leaves untouched recognizable in the samples below. */
  graphicsForeColorSetter(g, 0, 0xFFFFFF);
  RuntimeGraphicsFillRect(g, 0, 0, kPictureWidth, kPictureHeight);
  RuntimeControlDrawInto(sCanvas, g, kAtX, kAtY);
  packed = PicturePacker(picture);
  /* This points into the packed string, which therefore stays locked until the file has been
     written. */
  pixels = (const unsigned char*)QZ_TEXT(packed);
  /* In canvas coordinates the samples are 0, 0 in the red, 15, 15 in the blue square, and -1, 0
     and 60, 40 just outside, where the white fill remains if the drawing keeps to its bounds. */
  printf("DrawInto: corner %06X, inner square %06X, left of it %06X, past the canvas %06X\n",
         Pixel(pixels, kAtX, kAtY), Pixel(pixels, kAtX + 15, kAtY + 15), Pixel(pixels, kAtX - 1, kAtY),
         Pixel(pixels, kAtX + kCanvasWidth, kAtY + kCanvasHeight));
  file = open("drawinto.pixels", 01 | 0100 | 01000, 0644); /* O_WRONLY | O_CREAT | O_TRUNC */
  /* That is 8 + 4 * 100 * 80 = 32008 bytes, the leading 8 included. */
  write(file, pixels, 8 + 4 * kPictureWidth * kPictureHeight);
  close(file);
  RuntimeUnlockString(packed);
  RuntimeUnlockObject(g);
  RuntimeUnlockObject(picture);
}

static void Tick(RuntimeObject* timer) {
  (void)timer;
  /* Until the first paint the timer is left running, so a later tick tries again. */
  if (!sPaints) return;
  /* Stopping the timer first keeps the steps below from running a second time. */
  timerModeSetter(timer, kTimerMode, 0);
  Enumerate();
  printf("WinHWND %d %d\n", windowHWNDGetter(sFront, 0), getterWinHWND(sFront, 0));
  DrawIntoPicture();
  /* The handles and the drawing need the window and its canvas, so closing comes after them. The
     second Enumerate then shows what changed. */
  RuntimeCloseWindow(sFront);
  Enumerate();
  ApplicationQuit(0, 0);
}

void ImageMain(void) {
  RuntimeClass* backClass;
  RuntimeClass* frontClass;
  RuntimeObject* app;
  RuntimeObject* timer;
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);
  printf("before any window: WindowCount %d, Window(0) %s\n", getWindowCount(), Which(getWindow(0)));

  backClass = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  /* Handlers are put into the class tables before any window of these classes is made. */
  backClass->eventTable[kLayout].function = (void*)BackLayout;
  frontClass = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  frontClass->eventTable[kLayout].function = (void*)FrontLayout;
  frontClass->eventTable[kCreateControls].function = (void*)FrontControls;
  /* The back window is made and constructed first, because the newer window is the one in front. */
  sBack = RuntimeNewObject(backClass);
  WindowDefaultConstructor(sBack);
  sFront = RuntimeNewObject(frontClass);
  WindowDefaultConstructor(sFront);

  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 20, 2);
  /* This returns once Tick has called ApplicationQuit, and only then are the references released. */
  RuntimeRun();
  printf("main loop ended\n");
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sCanvas);
  RuntimeUnlockObject(sFront);
  RuntimeUnlockObject(sBack);
  RuntimeExit();
}
