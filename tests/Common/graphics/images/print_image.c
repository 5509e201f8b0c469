/* An application that prints as compiled code prints. With a print library
 * it reads a PrinterSetup, answers a print dialog with Cancel and then OK,
 * draws text, lines, shapes and a picture on the printer's Graphics, goes
 * to the next page, draws more and releases the Graphics (the job prints);
 * the same drawing goes into a picture, saved as a BMP file after each
 * page, for the pages to be compared with. A second job without a dialog
 * and without a PrinterSetup follows. Without the library
 * (QZ_PRINT_SCENARIO=nolib) it checks that nothing opens. It prints what
 * it reads. */
#include "runtime_image.h"

int printf(const char*, ...);
char* getenv(const char*);
int strcmp(const char*, const char*);

RuntimeObject* RuntimeOpenPrinter(RuntimeObject*);
RuntimeObject* RuntimeOpenPrinterDialog(RuntimeObject*, RuntimeObject*);
int printerSetupInfoGetter(RuntimeObject*, int);
void printerSetupMaxResSetter(RuntimeObject*, int, int);
void* printerSetupStringGetter(RuntimeObject*, int);
void printerSetupStringSetter(RuntimeObject*, int, void*);
unsigned char printerSetupPageSetup(RuntimeObject*, RuntimeObject*);

void graphicsForeColorSetter(RuntimeObject*, int, int);
int graphicsWidthGetter(RuntimeObject*, int);
int graphicsHeightGetter(RuntimeObject*, int);
int graphicsCopiesGetter(RuntimeObject*, int);
int graphicsFirstPageGetter(RuntimeObject*, int);
int graphicsLastPageGetter(RuntimeObject*, int);
void RuntimeGraphicsDrawLine(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsDrawRect(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsFillRect(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsFillOval(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsDrawPicture(RuntimeObject*, RuntimeObject*, int, int, int, int, int, int, int, int);
void RuntimeGraphicsDrawString(RuntimeObject*, void*, int, int, int);
void RuntimeGraphicsNextPage(RuntimeObject*);
RuntimeObject* newPicture(int, int, int);
RuntimeObject* pictureGraphicsGetter(RuntimeObject*, int);
RuntimeObject* getTemporaryFolderItem(void);
void* FolderItemGetImp(RuntimeObject*);
void RuntimeUnlockString(void*);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kPrinterSetup, "PrinterSetup");
QZ_STRING(kSetupText, "anything at all");
QZ_STRING(kPrinted, "Printed page");
QZ_STRING(kSecond, "Second job");

typedef struct {
  void* record;
} Text;
typedef unsigned char (*SaveAsPicture)(void* item, RuntimeObject* picture, int format);
typedef Text (*TextOp)(void* item);
#define SLOT(object, n) ((*(void***)(object))[n])

enum { kDefaultSize = -10000 };

static RuntimeObject* sTwoTone; /* 40 x 30: red left half, blue right half */

/* Every page metric of the PrinterSetup, in property order. */
static void PrintMetrics(const char* what, RuntimeObject* setup) {
  int i;
  printf("%s", what);
  for (i = 0; i < 12; ++i) printf(" %d", printerSetupInfoGetter(setup, i));
  printf("\n");
}

/* Saved as a BMP file; its path is printed. */
static void SaveReference(const char* what, RuntimeObject* picture) {
  RuntimeObject* item = getTemporaryFolderItem();
  void* imp = FolderItemGetImp(item);
  if (imp) {
    Text path = ((TextOp)SLOT(imp, 11))(imp);
    if (((SaveAsPicture)SLOT(imp, 69))(imp, picture, 0)) printf("%s %s\n", what, QZ_TEXT(path.record));
    RuntimeUnlockString(path.record);
  }
  RuntimeUnlockObject(item);
}

static void DrawFirstPage(RuntimeObject* g) {
  graphicsForeColorSetter(g, 0, 0xFF0000);
  RuntimeGraphicsFillRect(g, 10, 10, 60, 30);
  graphicsForeColorSetter(g, 0, 0x0000FF);
  RuntimeGraphicsDrawLine(g, 0, 0, 259, 159);
  RuntimeGraphicsDrawRect(g, 0, 0, 260, 160);
  graphicsForeColorSetter(g, 0, 0x000000);
  RuntimeGraphicsDrawString(g, QZ_STR(kPrinted), 80, 40, 0);
  RuntimeGraphicsDrawPicture(g, sTwoTone, 150, 60, kDefaultSize, kDefaultSize, 0, 0, kDefaultSize, kDefaultSize);
}

static void DrawSecondPage(RuntimeObject* g) {
  graphicsForeColorSetter(g, 0, 0x00A000);
  RuntimeGraphicsFillOval(g, 100, 100, 50, 40);
}

static void NoLibrary(void) {
  RuntimeObject* setup = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kPrinterSetup)));
  RuntimeObject* dialog = RuntimeOpenPrinterDialog(setup, 0);
  RuntimeObject* plain = RuntimeOpenPrinter(0);
  printf("dialog %s, printer %s\n", dialog ? "opened" : "nil", plain ? "opened" : "nil");
  PrintMetrics("metrics", setup);
  if (dialog) RuntimeUnlockObject(dialog);
  if (plain) RuntimeUnlockObject(plain);
  RuntimeUnlockObject(setup);
}

static void Print(void) {
  RuntimeObject* setup = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kPrinterSetup)));
  RuntimeObject* g;
  RuntimeObject* reference;
  RuntimeObject* r;
  void* text;

  printerSetupStringSetter(setup, 0, QZ_STR(kSetupText));
  text = printerSetupStringGetter(setup, 0);
  printf("setup string \"%s\", page setup %d\n", QZ_TEXT(text), printerSetupPageSetup(setup, 0));
  RuntimeUnlockString(text);
  PrintMetrics("before a job", setup);

  g = RuntimeOpenPrinterDialog(setup, 0);
  printf("cancelled: %s\n", g ? "opened" : "nil");
  if (g) RuntimeUnlockObject(g);

  g = RuntimeOpenPrinterDialog(setup, 0);
  if (!g) {
    printf("ok: nil\n");
    RuntimeUnlockObject(setup);
    return;
  }
  printf("ok: %dx%d, copies %d, pages %d to %d\n", graphicsWidthGetter(g, 0), graphicsHeightGetter(g, 0),
         graphicsCopiesGetter(g, 0), graphicsFirstPageGetter(g, 0), graphicsLastPageGetter(g, 0));
  PrintMetrics("during the job", setup);

  reference = newPicture(graphicsWidthGetter(g, 0), graphicsHeightGetter(g, 0), 32);
  r = pictureGraphicsGetter(reference, 0);
  DrawFirstPage(g);
  DrawFirstPage(r);
  SaveReference("page 1 as drawn", reference);
  RuntimeGraphicsNextPage(g);
  /* The page surface keeps the first page's pixels. */
  DrawSecondPage(g);
  DrawSecondPage(r);
  SaveReference("page 2 as drawn", reference);
  RuntimeUnlockObject(r);
  RuntimeUnlockObject(reference);
  RuntimeUnlockObject(g);
  printf("first job released\n");

  /* No PrinterSetup: a fresh one at 72 dpi; no dialog: every page. */
  g = RuntimeOpenPrinter(0);
  if (g) {
    printf("second job: %dx%d, pages %d to %d\n", graphicsWidthGetter(g, 0), graphicsHeightGetter(g, 0),
           graphicsFirstPageGetter(g, 0), graphicsLastPageGetter(g, 0));
    graphicsForeColorSetter(g, 0, 0x000000);
    RuntimeGraphicsDrawString(g, QZ_STR(kSecond), 20, 30, 0);
    RuntimeUnlockObject(g);
    printf("second job released\n");
  } else {
    printf("second job: nil\n");
  }
  RuntimeUnlockObject(setup);
}

void ImageMain(void) {
  RuntimeObject* app;
  const char* scenario = getenv("QZ_PRINT_SCENARIO");
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  sTwoTone = newPicture(40, 30, 32);
  {
    RuntimeObject* g = pictureGraphicsGetter(sTwoTone, 0);
    graphicsForeColorSetter(g, 0, 0xFF0000);
    RuntimeGraphicsFillRect(g, 0, 0, 20, 30);
    graphicsForeColorSetter(g, 0, 0x0000FF);
    RuntimeGraphicsFillRect(g, 20, 0, 20, 30);
    RuntimeUnlockObject(g);
  }
  if (scenario && strcmp(scenario, "nolib") == 0)
    NoLibrary();
  else
    Print();
  RuntimeUnlockObject(sTwoTone);
  RuntimeExit();
}
