/* An application that draws as compiled code draws. A window's Paint event
 * uses every property and method of its Graphics and draws a gallery of
 * shapes (every kind of shape, turned and masked pictures, text styles)
 * over a backdrop picture; once painted, a timer saves the window's pixels
 * as a PNG (QZ_GALLERY_PNG) and quits. Before that, pictures are drawn
 * into, read and written through their RGBSurface, filled, transformed,
 * packed and saved as a BMP file through a folder item, as plug-ins reach
 * it. It prints what it reads. */
#include "runtime_image.h"

/* The C library, GTK and GdkPixbuf functions are declared by hand, with void* for the libraries'
   own pointers, so no GTK header is needed. Nothing checks these lines against the libraries, so a
   changed parameter here shows up only when the call runs. */
int printf(const char*, ...);
char* getenv(const char*);
void* gtk_widget_get_window(void*);
int gdk_window_is_viewable(void*);
void* gdk_pixbuf_get_from_drawable(void*, void*, void*, int, int, int, int, int, int);
unsigned char* gdk_pixbuf_get_pixels(void*);
int gdk_pixbuf_save(void*, const char*, const char*, void*, ...);
void g_object_unref(void*);

/* Graphics. */
void graphicsForeColorSetter(RuntimeObject*, int, int);
int graphicsForeColorGetter(RuntimeObject*, int);
int graphicsWidthGetter(RuntimeObject*, int);
int graphicsHeightGetter(RuntimeObject*, int);
void graphicsTextFontSetter(RuntimeObject*, int, void*);
void* graphicsTextFontGetter(RuntimeObject*, int);
void graphicsTextSizeSetter(RuntimeObject*, int, int);
int graphicsTextSizeGetter(RuntimeObject*, int);
int graphicsCopiesGetter(RuntimeObject*, int);
int graphicsFirstPageGetter(RuntimeObject*, int);
int graphicsLastPageGetter(RuntimeObject*, int);
void graphicsBoldSetter(RuntimeObject*, int, int);
int graphicsBoldGetter(RuntimeObject*, int);
void graphicsItalicSetter(RuntimeObject*, int, int);
int graphicsItalicGetter(RuntimeObject*, int);
void graphicsUnderlineSetter(RuntimeObject*, int, int);
int graphicsUnderlineGetter(RuntimeObject*, int);
void graphicsPenWidthSetter(RuntimeObject*, int, int);
int graphicsPenWidthGetter(RuntimeObject*, int);
void graphicsPenHeightSetter(RuntimeObject*, int, int);
int graphicsPenHeightGetter(RuntimeObject*, int);
void graphicsUseOldRendererSetter(RuntimeObject*, int, int);
int graphicsUseOldRendererGetter(RuntimeObject*, int);
void RuntimeGraphicsClearRect(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsDrawLine(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsDrawOval(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsDrawRect(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsDrawRoundRect(RuntimeObject*, int, int, int, int, int, int);
void RuntimeGraphicsFillOval(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsFillRect(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsFillRoundRect(RuntimeObject*, int, int, int, int, int, int);
/* After the picture come the destination's x, y, width and height, then the source's x, y, width
   and height. */
void RuntimeGraphicsDrawPicture(RuntimeObject*, RuntimeObject*, int, int, int, int, int, int, int, int);
/* The last number is the width to wrap at; Paint passes 0 for text on one line. */
void RuntimeGraphicsDrawString(RuntimeObject*, void*, int, int, int);
void RuntimeGraphicsDrawObjectXY(RuntimeObject*, RuntimeObject*, int, int);
int RuntimeGraphicsStringWidth(RuntimeObject*, void*);
int RuntimeGraphicsStringHeight(RuntimeObject*, void*, int);
int RuntimeGraphicsTextHeight(RuntimeObject*);
int RuntimeGraphicsTextAscent(RuntimeObject*);
void RuntimeGraphicsNextPage(RuntimeObject*);
void graphicsDrawStopIcon(RuntimeObject*, int, int);
void graphicsDrawNoteIcon(RuntimeObject*, int, int);
void graphicsDrawCautionIcon(RuntimeObject*, int, int);
int graphicsPixelGetter(RuntimeObject*, int, int);
void graphicsPixelSetter(RuntimeObject*, int, int, int);
void graphicsDrawPolygon(RuntimeObject*, void*);
void graphicsFillPolygon(RuntimeObject*, void*);

/* Pictures and surfaces. */
RuntimeObject* newPicture(int, int, int);
RuntimeObject* pictureGraphicsGetter(RuntimeObject*, int);
RuntimeObject* pictureMaskGetter(RuntimeObject*, int);
RuntimeObject* pictureRGBSurfaceGetter(RuntimeObject*, int);
void pictureTransparentSetter(RuntimeObject*, int, int);
void* PicturePacker(RuntimeObject*);
int rgbSurfaceGetPixel(RuntimeObject*, int, int);
void rgbSurfaceSetPixel(RuntimeObject*, int, int, int);
void rgbSurfaceSeedFill(RuntimeObject*, int, int, int);
void rgbSurfaceTransform(RuntimeObject*, void*);

/* Shapes. */
void doubleSetter(RuntimeObject*, int, double);
void Object2DDoubleSetter(RuntimeObject*, int, double);
void doublePercentSetter(RuntimeObject*, int, double);
void ArcStartAngleSetter(RuntimeObject*, int, double);
void CurveOrderSetter(RuntimeObject*, int, int);
void CurveSetControlX(RuntimeObject*, int, double);
void CurveSetControlY(RuntimeObject*, int, double);
void PixmapShapeImageCtor(RuntimeObject*, RuntimeObject*);
void Group2DAppend(RuntimeObject*, RuntimeObject*);
void FigureShapeAddLine(RuntimeObject*, float, float, float, float);
/* The points are passed as start, end and then control point, so the control point comes last. */
void FigureShapeAddQuad(RuntimeObject*, float, float, float, float, float, float);
void boolSetter(RuntimeObject*, int, int);

/* Windows, arrays, files, strings. */
void windowTitleSetter(RuntimeObject*, int, void*);
void windowPosSetter(RuntimeObject*, int, int);
void WindowVisibleSetter(RuntimeObject*, int, int);
void windowBackdropSetter(RuntimeObject*, int, RuntimeObject*);
/* The handle is a widget's address passed as an int. Paint and WindowPixels cast it back to a
   pointer, which keeps the whole address only where pointers are 32 bits wide. */
int WindowHandleGetter(RuntimeObject*, int);
void WindowDefaultConstructor(RuntimeObject*);
void formRefresh(RuntimeObject*, int);
void* CreateArray(int, int, ...);
void RuntimeUnlockArray(void*);
RuntimeObject* getTemporaryFolderItem(void);
void* FolderItemGetImp(RuntimeObject*);
void RuntimeUnlockString(void*);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kTimerName, "Timer");
QZ_STRING(kWindow, "Window");
QZ_STRING(kTitle, "Graphics gallery");
QZ_STRING(kRectShape, "RectShape");
QZ_STRING(kRoundRectShape, "RoundRectShape");
QZ_STRING(kOvalShape, "OvalShape");
QZ_STRING(kArcShape, "ArcShape");
QZ_STRING(kCurveShape, "CurveShape");
QZ_STRING(kFigureShape, "FigureShape");
QZ_STRING(kStringShape, "StringShape");
QZ_STRING(kPixmapShape, "PixmapShape");
QZ_STRING(kGroup2D, "Group2D");
QZ_STRING(kSerif, "Serif");
QZ_STRING(kPlain, "Plain");
QZ_STRING(kBold, "Bold");
QZ_STRING(kItalic, "Italic");
QZ_STRING(kUnderlined, "Underline");
QZ_STRING(kSerif18, "Serif 18");
QZ_STRING(kWrapped, "one two three four five six");
QZ_STRING(kShapeText, "Shapes!");

/* Window events; shape fields as the classes' properties pass them. */
enum { kPaint = 10 };
/* Numbers repeat because each belongs to its own class: 92 is a RectShape's width, a CurveShape's
   second x and a StringShape's text size. The setters take only the number, so a name used on the
   wrong kind of shape compiles and reaches another field. */
enum { kX = 36, kY = 44, kRotation = 52, kScale = 60, kFill = 68, kBorder = 76, kBorderWidth = 84,
       kFillColor = 28, kBorderColor = 32, kWidth = 92, kHeight = 100, kCornerWidth = 108, kCornerHeight = 116,
       kStartAngle = 112, kArcAngle = 120, kX2 = 92, kY2 = 100, kOrder = 140, kTextSize = 92, kText = 100,
       kBoldField = 108, kItalicField = 109 };

/* Laid over what CreateArray returns, so the order and size of the fields must match the runtime's
   own array. Only buffer is used here. */
typedef struct {
  int refCount;
  void* ops;
  int* buffer;
} Array;

/* A string a text record holds. */
typedef struct {
  void* record;
} Text;
typedef unsigned char (*SaveAsPicture)(void* item, RuntimeObject* picture, int format);
/* The result is a struct and not a bare pointer because the two can be returned differently: the
   32-bit x86 System V convention returns a struct through a hidden address, even one holding a
   single pointer. */
typedef Text (*TextOp)(void* item);
/* The object's first word points to a table of functions, and this takes entry n as an untyped
   pointer. The caller casts it to the right signature and passes the object again as the first
   argument. */
#define SLOT(object, n) ((*(void***)(object))[n])

/* Set in ImageMain before the window is shown, since Paint and WindowPixels both go through it to
   reach the widget. */
static RuntimeObject* sWindow;
static RuntimeObject* sGallery;   /* a Group2D of every kind of shape */
static RuntimeObject* sTwoTone;   /* 40 x 30: red left half, blue right half */
static RuntimeObject* sMasked;    /* the two-tone picture's colours under a round mask */
/* Set by the first Paint that finds the window viewable. It keeps the readings from being printed
   twice, and Tick does nothing until it is set. */
static int sPainted;

/* The caller owns the reference returned: Add gives it up for shapes, and ImageMain releases the
   group. */
static RuntimeObject* NewShape(void* className) {
  return RuntimeNewObject(RuntimeLookupClass(className));
}

/* Sets only position and colours. Border strength, border width and rotation are left to the
   caller, before or after this call. */
static void Place(RuntimeObject* shape, double x, double y, int fill, int border) {
  Object2DDoubleSetter(shape, kX, x);
  Object2DDoubleSetter(shape, kY, y);
  intSetter(shape, kFillColor, fill);
  intSetter(shape, kBorderColor, border);
}

/* The caller's reference is released once the shape is in the group, so a shape must be fully set
   up first and not used through that pointer afterwards. sGallery must already exist. */
static void Add(RuntimeObject* shape) {
  Group2DAppend(sGallery, shape);
  RuntimeUnlockObject(shape);
}

/* Colours are 0xRRGGBB. The Graphics is fetched for this one fill and released again, so nothing
   is left for the caller to free. */
static void FillPicture(RuntimeObject* picture, int colour, int x, int y, int w, int h) {
  RuntimeObject* g = pictureGraphicsGetter(picture, 0);
  graphicsForeColorSetter(g, 0, colour);
  RuntimeGraphicsFillRect(g, x, y, w, h);
  RuntimeUnlockObject(g);
}

/* Must run before the window can paint, as Paint draws both pictures and the group. The group is
   drawn at 0, 0, so the positions given here are window coordinates. */
static void MakeGallery(void) {
  RuntimeObject* s;
  sTwoTone = newPicture(40, 30, 32);
  FillPicture(sTwoTone, 0xFF0000, 0, 0, 20, 30);
  FillPicture(sTwoTone, 0x0000FF, 20, 0, 20, 30);
  /* The masked picture: white in the mask is clear, so only a disc of it
   * shows. */
  sMasked = newPicture(40, 40, 32);
  FillPicture(sMasked, 0x00A000, 0, 0, 40, 40);
  /* The square covers 10 to 29 both ways. Its corners are about 14 pixels from the centre at 20,
     20 and the mask's disc has a radius of 20, so the mask cuts only the green around it. */
  FillPicture(sMasked, 0xFFA000, 10, 10, 20, 20);
  {
    RuntimeObject* mask = pictureMaskGetter(sMasked, 0);
    RuntimeObject* m = pictureGraphicsGetter(mask, 0);
    /* The whole mask is made white first and the black disc is drawn over it; the other way round,
       the white fill would wipe out the disc and hide the entire picture. */
    graphicsForeColorSetter(m, 0, 0xFFFFFF);
    RuntimeGraphicsFillRect(m, 0, 0, 40, 40);
    graphicsForeColorSetter(m, 0, 0x000000);
    RuntimeGraphicsFillOval(m, 0, 0, 40, 40);
    RuntimeUnlockObject(m);
    RuntimeUnlockObject(mask);
  }

  sGallery = NewShape(QZ_STR(kGroup2D));
  s = NewShape(QZ_STR(kRectShape));
  doubleSetter(s, kWidth, 40);
  doubleSetter(s, kHeight, 30);
  Place(s, 30, 230, 0xC00000, 0x000000);
  doublePercentSetter(s, kBorder, 100);
  doubleSetter(s, kBorderWidth, 3);
  Add(s);
  s = NewShape(QZ_STR(kRoundRectShape));
  doubleSetter(s, kWidth, 40);
  doubleSetter(s, kHeight, 30);
  doubleSetter(s, kCornerWidth, 16);
  doubleSetter(s, kCornerHeight, 16);
  Place(s, 80, 230, 0x00A0A0, 0x000000);
  doublePercentSetter(s, kBorder, 100);
  Add(s);
  s = NewShape(QZ_STR(kOvalShape));
  doubleSetter(s, kWidth, 40);
  doubleSetter(s, kHeight, 30);
  Place(s, 130, 230, 0xA000A0, 0x000000);
  Object2DDoubleSetter(s, kRotation, 0.5);
  Add(s);
  s = NewShape(QZ_STR(kArcShape));
  doubleSetter(s, kWidth, 40);
  doubleSetter(s, kHeight, 40);
  /* Angles are in radians: the arc starts at 45 degrees and spans 270, which leaves a quarter of
     the oval open. */
  ArcStartAngleSetter(s, kStartAngle, 3.14159265 / 4);
  doubleSetter(s, kArcAngle, 3.14159265 * 1.5);
  Place(s, 180, 230, 0xE0C000, 0x000000);
  doublePercentSetter(s, kBorder, 100);
  doubleSetter(s, kBorderWidth, 2);
  Add(s);
  s = NewShape(QZ_STR(kCurveShape));
  /* Order 2 means two control points, numbered 0 and 1. The curve runs from 210, 245 to 260, 245,
     pulled up towards y 205 first and then down towards y 265, which gives an S shape. */
  CurveOrderSetter(s, kOrder, 2);
  Place(s, 210, 245, 0, 0x0000C0);
  doubleSetter(s, kX2, 260);
  doubleSetter(s, kY2, 245);
  CurveSetControlX(s, 0, 220);
  CurveSetControlY(s, 0, 205);
  CurveSetControlX(s, 1, 250);
  CurveSetControlY(s, 1, 265);
  doubleSetter(s, kBorderWidth, 3);
  Add(s);
  s = NewShape(QZ_STR(kFigureShape));
  /* Each piece starts where the one before ended: 280, 250 to 300, 210 to 320, 250, and the curve
     returns to 280, 250 by way of 300, 265. That closes the outline for the fill. The points are
     already window coordinates, so Place is not called. */
  FigureShapeAddLine(s, 280, 250, 300, 210);
  FigureShapeAddLine(s, 300, 210, 320, 250);
  FigureShapeAddQuad(s, 320, 250, 280, 250, 300, 265);
  intSetter(s, kFillColor, 0x008000);
  Add(s);
  s = NewShape(QZ_STR(kStringShape));
  stringSetter(s, kText, QZ_STR(kShapeText));
  doubleSetter(s, kTextSize, 16);
  boolSetter(s, kBoldField, 1);
  boolSetter(s, kItalicField, 1);
  Place(s, 370, 235, 0x800080, 0);
  Add(s);
  /* A turned picture and one as it stands. */
  s = NewShape(QZ_STR(kPixmapShape));
  PixmapShapeImageCtor(s, sTwoTone);
  Place(s, 40, 285, 0, 0x000000);
  /* The next shape shows the same picture without this line, so the two differ only by the turn
     and their place. */
  Object2DDoubleSetter(s, kRotation, 0.6);
  Add(s);
  s = NewShape(QZ_STR(kPixmapShape));
  PixmapShapeImageCtor(s, sTwoTone);
  Place(s, 100, 285, 0, 0);
  Add(s);
  s = NewShape(QZ_STR(kStringShape));
  stringSetter(s, kText, QZ_STR(kShapeText));
  doubleSetter(s, kTextSize, 14);
  /* A negative angle turns the text the opposite way from the picture above. */
  Object2DDoubleSetter(s, kRotation, -0.4);
  Place(s, 330, 295, 0xC04000, 0);
  Add(s);
}

/* CreateArray takes the last index and not the count, so 7 values need a bound of 6. The values
   are copied in, and the caller releases the array with RuntimeUnlockArray. */
static void* IntegerArray(int count, const int* values) {
  Array* a = (Array*)CreateArray(1, 0, count - 1);
  int i;
  for (i = 0; i < count; ++i) a->buffer[i] = values[i];
  return a;
}

/* The drawing part runs at every Paint event. The readings after it are printed once, on the first
   paint with the window on screen. */
static void Paint(RuntimeObject* window, RuntimeObject* g) {
  /* Points start at index 1 as x, y pairs and the element at 0 is only a filler: this triangle is
     10, 40 then 30, 40 then 10, 60. Three points therefore take 7 elements. */
  static const int outline[] = {0, 10, 40, 30, 40, 10, 60};
  static const int filled[] = {0, 40, 40, 60, 40, 40, 60};
  void* text;
  void* array;
  int plain, bold;
  (void)window;
  /* Row 1: rectangles, lines, ovals, rounded rectangles, clearing. */
  graphicsForeColorSetter(g, 0, 0xFF0000);
  /* Covers 10 to 29 both ways. The pixel at 20, 20 in its middle is what Tick waits for and what
     the next page check reads, so moving or recolouring this rectangle means changing both. */
  RuntimeGraphicsFillRect(g, 10, 10, 20, 20);
  graphicsForeColorSetter(g, 0, 0x0000FF);
  RuntimeGraphicsDrawRect(g, 40, 10, 20, 20);
  graphicsForeColorSetter(g, 0, 0x00FF00);
  RuntimeGraphicsDrawLine(g, 70, 10, 89, 29);
  graphicsForeColorSetter(g, 0, 0x000000);
  RuntimeGraphicsDrawOval(g, 100, 10, 20, 20);
  graphicsForeColorSetter(g, 0, 0xFF0000);
  RuntimeGraphicsFillOval(g, 130, 10, 20, 20);
  graphicsForeColorSetter(g, 0, 0x0000FF);
  RuntimeGraphicsDrawRoundRect(g, 160, 10, 30, 20, 10, 10);
  graphicsForeColorSetter(g, 0, 0x00FF00);
  RuntimeGraphicsFillRoundRect(g, 200, 10, 30, 20, 10, 10);
  graphicsForeColorSetter(g, 0, 0x000000);
  RuntimeGraphicsFillRect(g, 240, 10, 20, 20);
  /* Clears 245 to 254 inside the black square at 240 to 259, leaving a black border 5 pixels wide. */
  RuntimeGraphicsClearRect(g, 245, 15, 10, 10);
  /* Row 2: polygons, a pixel, icons, pictures scaled and clipped. */
  array = IntegerArray(7, outline);
  graphicsDrawPolygon(g, array);
  RuntimeUnlockArray(array);
  array = IntegerArray(7, filled);
  graphicsForeColorSetter(g, 0, 0x0000FF);
  graphicsFillPolygon(g, array);
  RuntimeUnlockArray(array);
  /* Read back further down, where 70, 45 should still give FF00FF; nothing else may be drawn over
     this point. */
  graphicsPixelSetter(g, 70, 45, 0xFF00FF);
  graphicsDrawStopIcon(g, 80, 40);
  graphicsDrawNoteIcon(g, 115, 40);
  graphicsDrawCautionIcon(g, 150, 40);
  /* The whole 40 x 30 source goes into 80 x 60, so it is drawn at twice its size. */
  RuntimeGraphicsDrawPicture(g, sTwoTone, 190, 40, 80, 60, 0, 0, 40, 30);
  /* The source starts 10 columns left of the picture, so only picture columns 0 to 29 fall inside
     it. They land at 290 to 319: 20 columns of red, then 10 of blue. */
  RuntimeGraphicsDrawPicture(g, sTwoTone, 280, 40, 40, 30, -10, 0, 40, 30);
  /* -10000 stands for a size not given, so the whole 40 x 40 picture is drawn at its own size. */
  RuntimeGraphicsDrawPicture(g, sMasked, 340, 40, -10000, -10000, 0, 0, -10000, -10000);
  /* Row 3: text styles, wrapped text. */
  graphicsForeColorSetter(g, 0, 0x000000);
  RuntimeGraphicsDrawString(g, QZ_STR(kPlain), 10, 125, 0);
  /* Measured before bold is switched on, and with the same word as the next measurement, so that
     the two widths differ only by the style. */
  plain = RuntimeGraphicsStringWidth(g, QZ_STR(kBold));
  graphicsBoldSetter(g, 0, 1);
  bold = RuntimeGraphicsStringWidth(g, QZ_STR(kBold));
  RuntimeGraphicsDrawString(g, QZ_STR(kBold), 70, 125, 0);
  /* Each style is switched off before the next is switched on, or the samples would show styles
     combined. */
  graphicsBoldSetter(g, 0, 0);
  graphicsItalicSetter(g, 0, 1);
  RuntimeGraphicsDrawString(g, QZ_STR(kItalic), 130, 125, 0);
  graphicsItalicSetter(g, 0, 0);
  graphicsUnderlineSetter(g, 0, 1);
  RuntimeGraphicsDrawString(g, QZ_STR(kUnderlined), 200, 125, 0);
  graphicsUnderlineSetter(g, 0, 0);
  /* Wraps at 60 pixels; the same text and width are measured below to check that wrapping adds
     lines. */
  RuntimeGraphicsDrawString(g, QZ_STR(kWrapped), 10, 150, 60);
  graphicsTextFontSetter(g, 0, QZ_STR(kSerif));
  graphicsTextSizeSetter(g, 0, 18);
  RuntimeGraphicsDrawString(g, QZ_STR(kSerif18), 290, 125, 0);
  /* Row 4 and 5: the gallery of shapes, 0 down. */
  RuntimeGraphicsDrawObjectXY(g, sGallery, 0, 0);

  /* What is drawn before the window is on screen does not stay. */
  if (sPainted || !gdk_window_is_viewable(gtk_widget_get_window((void*)WindowHandleGetter(sWindow, 0)))) return;
  /* Set before the refresh at the end, so that a Paint caused by it draws and returns without
     printing again. */
  sPainted = 1;
  /* Reads back the font and size that row 3 set last, Serif and 18. The string belongs to this
     code and is released after printing. */
  text = graphicsTextFontGetter(g, 0);
  printf("size %dx%d, font %s %d\n", graphicsWidthGetter(g, 0), graphicsHeightGetter(g, 0), QZ_TEXT(text),
         graphicsTextSizeGetter(g, 0));
  RuntimeUnlockString(text);
  graphicsForeColorSetter(g, 0, 0xFF8000);
  printf("forecolor %06X, pixel %06X\n", graphicsForeColorGetter(g, 0), graphicsPixelGetter(g, 70, 45));
  graphicsBoldSetter(g, 0, 1);
  graphicsItalicSetter(g, 0, 1);
  graphicsUnderlineSetter(g, 0, 1);
  printf("styles %d %d %d", graphicsBoldGetter(g, 0), graphicsItalicGetter(g, 0), graphicsUnderlineGetter(g, 0));
  /* Only bold is switched off, so the second set of readings shows whether italic and underline
     stay on by themselves. */
  graphicsBoldSetter(g, 0, 0);
  printf(" then %d %d %d\n", graphicsBoldGetter(g, 0), graphicsItalicGetter(g, 0), graphicsUnderlineGetter(g, 0));
  graphicsPenWidthSetter(g, 0, 3);
  graphicsPenHeightSetter(g, 0, 2);
  graphicsUseOldRendererSetter(g, 0, 0);
  printf("pen %dx%d, old renderer %d, copies %d, pages %d to %d\n", graphicsPenWidthGetter(g, 0),
         graphicsPenHeightGetter(g, 0), graphicsUseOldRendererGetter(g, 0), graphicsCopiesGetter(g, 0),
         graphicsFirstPageGetter(g, 0), graphicsLastPageGetter(g, 0));
  /* Prints comparisons as 0 or 1 instead of sizes, so the line does not depend on the exact
     metrics of the installed fonts. The two bold widths were taken earlier in the original font;
     the heights are for Serif 18. A null string is measured as the empty one. */
  printf("bold wider %d, ascent within height %d, wrapped taller %d, empty %d %d\n", bold > plain,
         RuntimeGraphicsTextAscent(g) < RuntimeGraphicsTextHeight(g),
         RuntimeGraphicsStringHeight(g, QZ_STR(kWrapped), 60) > 2 * RuntimeGraphicsTextHeight(g),
         RuntimeGraphicsStringWidth(g, 0), RuntimeGraphicsStringHeight(g, 0, 60));
  /* A window's next page is the window erased; then it is drawn again. */
  RuntimeGraphicsNextPage(g);
  /* 20, 20 was inside the red rectangle, so any other colour there means the page was erased. */
  printf("next page erased %d\n", graphicsPixelGetter(g, 20, 20) != 0xFF0000);
  /* Without this the window would stay erased, and Tick would not find its red pixel. */
  formRefresh(sWindow, 0);
}

/* Pictures drawn into, read, filled, transformed, packed and saved. */
static void Pictures(void) {
  static const int colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
  RuntimeObject* picture = newPicture(3, 2, 32);
  RuntimeObject* surface = pictureRGBSurfaceGetter(picture, 0);
  RuntimeObject* item;
  void* imp;
  void* packed;
  const unsigned char* block;
  int invert[256];
  void* map;
  int i;
  /* Fills row by row, three to a row: index 2 goes to 2, 0 and index 5 to 2, 1. The readings below
     should therefore be 0000FF and 808080, while x = 3 lies just past the right edge. */
  for (i = 0; i < 6; ++i) rgbSurfaceSetPixel(surface, i % 3, i / 3, colours[i]);
  printf("pixels %06X %06X, outside %d\n", rgbSurfaceGetPixel(surface, 2, 0), rgbSurfaceGetPixel(surface, 2, 1),
         rgbSurfaceGetPixel(surface, 3, 0));
  packed = PicturePacker(picture);
  /* Points into the packed string itself, so the string is released only after its bytes are
     printed. */
  block = (const unsigned char*)QZ_TEXT(packed);
  printf("packed");
  for (i = 0; i < 32; ++i) printf(" %02X", block[i]);
  printf("\n");
  RuntimeUnlockString(packed);

  /* Saved as a BMP file through a folder item's own operation. */
  item = getTemporaryFolderItem();
  imp = FolderItemGetImp(item);
  /* The implementation is reached through the item, so the item is released only after the last
     call on it. With no implementation, nothing is saved or printed. */
  if (imp) {
    /* Entry 11 gives the item's path and entry 69 saves the picture. The path's record belongs to
       this code and is released below. */
    Text path = ((TextOp)SLOT(imp, 11))(imp);
    printf("saved %d\n", ((SaveAsPicture)SLOT(imp, 69))(imp, picture, 0));
    printf("bmp %s\n", QZ_TEXT(path.record));
    RuntimeUnlockString(path.record);
  }
  RuntimeUnlockObject(item);

  /* A fill inside a frame, then every channel inverted. */
  {
    RuntimeObject* frame = newPicture(20, 20, 32);
    RuntimeObject* g = pictureGraphicsGetter(frame, 0);
    RuntimeObject* s = pictureRGBSurfaceGetter(frame, 0);
    /* The frame's lines lie at 2 and 11 both ways, so 5, 5 is inside and 15, 15 outside. It has to
       be drawn before the fill, which would otherwise have no edge to stop at. */
    RuntimeGraphicsDrawRect(g, 2, 2, 10, 10);
    rgbSurfaceSeedFill(s, 5, 5, 0x00FF00);
    /* Maps 0 to 255, 255 to 0 and 0x40 to 0xBF. The green fill 00FF00 should thus be read back as
       FF00FF, and a black frame as FFFFFF. */
    for (i = 0; i < 256; ++i) invert[i] = 255 - i;
    map = IntegerArray(256, invert);
    rgbSurfaceTransform(s, map);
    RuntimeUnlockArray(map);
    printf("filled %06X, frame %06X, outside %06X\n", rgbSurfaceGetPixel(s, 5, 5), rgbSurfaceGetPixel(s, 2, 2),
           rgbSurfaceGetPixel(s, 15, 15));
    RuntimeUnlockObject(s);
    RuntimeUnlockObject(g);
    RuntimeUnlockObject(frame);
  }
  RuntimeUnlockObject(surface);
  RuntimeUnlockObject(picture);
}

/* The pixels of the window's drawable now, or none. */
static void* WindowPixels(int x, int y, int w, int h) {
  /* A widget has no GdkWindow until it is realized, so null is an expected answer here and gives
     no pixels. */
  void* gdkWindow = gtk_widget_get_window((void*)WindowHandleGetter(sWindow, 0));
  /* A null destination makes GDK allocate a new pixbuf, which the caller must release with
     g_object_unref. */
  return gdkWindow ? gdk_pixbuf_get_from_drawable(0, gdkWindow, 0, x, y, 0, 0, w, h) : 0;
}

/* Once painted and on screen, with the first rectangle Paint fills really
 * there (the server clears a window it shows or resizes before it asks for
 * the drawing again), the window is saved and the application quits; it
 * gives up after a minute. */
static void Tick(RuntimeObject* timer) {
  static int ticks;
  const char* path = getenv("QZ_GALLERY_PNG");
  void* pixels;
  const unsigned char* probe;
  int shown;
  (void)timer;
  if (!sPainted) return;
  /* One pixel from the middle of the red rectangle is enough to tell the finished drawing from a
     cleared window. */
  pixels = WindowPixels(20, 20, 1, 1);
  probe = pixels ? gdk_pixbuf_get_pixels(pixels) : 0;
  /* The pixel's bytes are in red, green, blue order. The test comes before the pixbuf is released
     because probe points into it. */
  shown = probe && probe[0] == 0xFF && probe[1] == 0 && probe[2] == 0;
  if (pixels) g_object_unref(pixels);
  /* The count goes up only when the red pixel is missing. The 300th miss falls through, so the
     window is then saved as it stands. */
  if (!shown && ++ticks < 300) return;
  /* The size must match the width and height ImageMain gives the window. */
  pixels = WindowPixels(0, 0, 420, 320);
  /* Prints 0 if there are no pixels, if QZ_GALLERY_PNG is not set or if saving fails. The option
     list ends with a null that is cast, because a bare 0 in variable arguments is passed as an
     int. */
  printf("screenshot %d\n", pixels && path && gdk_pixbuf_save(pixels, path, "png", 0, (void*)0));
  if (pixels) g_object_unref(pixels);
  ApplicationQuit(0, 0);
}

void ImageMain(void) {
  RuntimeClass* windowClass;
  RuntimeObject* app;
  RuntimeObject* timer;
  RuntimeObject* backdrop;
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  Pictures();
  /* Before the window exists, since its first Paint event may already need the shapes and
     pictures. */
  MakeGallery();
  windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindow)), 0);
  /* The handler goes into the subclass's table before the window is created from it, so the window
     has it from its first Paint event. */
  windowClass->eventTable[kPaint].function = (void*)Paint;
  sWindow = RuntimeNewObject(windowClass);
  windowTitleSetter(sWindow, 0, QZ_STR(kTitle));
  /* Index 2 is the width and 3 the height; Tick saves an area of this same size. */
  windowPosSetter(sWindow, 2, 420);
  windowPosSetter(sWindow, 3, 320);
  /* A green backdrop corner, under everything Paint draws. */
  backdrop = newPicture(8, 8, 32);
  /* Only 8 x 8, so it ends before the first rectangle at 10, 10 and stays visible in the corner. */
  FillPicture(backdrop, 0x00C000, 0, 0, 8, 8);
  windowBackdropSetter(sWindow, 0, backdrop);
  RuntimeUnlockObject(backdrop);
  WindowVisibleSetter(sWindow, 0, 1);
  WindowDefaultConstructor(sWindow);

  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimerName)), Tick, 100, 2);
  /* Runs until Tick calls ApplicationQuit. The timer and window are released after it, and the
     gallery and pictures last, since Paint uses them for as long as the window can draw. */
  RuntimeRun();
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(sWindow);
  RuntimeUnlockObject(sGallery);
  RuntimeUnlockObject(sTwoTone);
  RuntimeUnlockObject(sMasked);
  RuntimeExit();
}
