// The language Graphics class: the drawing context handed to Paint events
// and the Graphics property of windows, canvases and pictures. Positions
// are relative to the target pane: each one is moved by the pane's left
// and top before it reaches the context, except those of DrawObject,
// DrawPolygon and FillPolygon, whose callees work relative to the pane.
#include "Common/graphics/GraphicsObject.h"

#include "Common/builtins/RuntimeArray.h"
#include "Common/framework/Pane.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/Object2D.h"
#include "Common/graphics/PictureObject.h"
#include "Common/graphics/ShapeOutlines.h"
#include "Common/graphics/ShapePlotter.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// The cast is unchecked, so the object must be an instance of GraphicsClass(). The result is null
// for a nil object and after DestroyGraphics, and callers have to test for it.
Graphics* ContextOf(RuntimeObject* object)
{
    return object ? reinterpret_cast<RuntimeGraphics*>(object)->mGraphics : nullptr;
}

// The target pane's top-left corner in its window.
QZ::Point OffsetOf(Graphics* g)
{
    // Without a target pane positions are left where they are. A null context is accepted too, so
    // callers may ask before they test it.
    if (!g || !g->mPane) return QZ::Point{0, 0};
    // The vertical part comes first in a Point, hence top before left.
    return QZ::Point{g->mPane->mBounds.top, g->mPane->mBounds.left};
}

// Turns a position and size relative to the pane into a window rectangle, in the order top, left,
// bottom, right. With the pane's corner at left 20, top 10, the values x 5, y 5, width 100, height
// 50 give {15, 25, 65, 125}. The edges are stored in 16 bits, so the sums have to fit that range.
QZ::Rect PaneRect(Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const QZ::Point d = OffsetOf(g);
    const int left = x + d.h, top = y + d.v;
    return QZ::Rect{(int16_t)top, (int16_t)left, (int16_t)(top + height), (int16_t)(left + width)};
}

// The context's colour as the language's 0xRRGGBB: the high byte of each
// channel.
int32_t Packed(const QZ::RGBColor& c)
{
    // Red 0xFFFF, green 0x8080 and blue 0 give 0xFF8000.
    return (int32_t)(((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8));
}

// The reverse of Packed. Multiplying by 257 repeats the byte in both halves of the channel: 0x80
// becomes 0x8080 and 0xFF becomes 0xFFFF, so full intensity stays full and Packed gives the same
// byte back. Bits above the low 24 are ignored.
QZ::RGBColor Unpacked(int32_t colour)
{
    return QZ::RGBColor{(uint16_t)(((colour >> 16) & 0xFF) * 257), (uint16_t)(((colour >> 8) & 0xFF) * 257),
                        (uint16_t)((colour & 0xFF) * 257)};
}

// Answers 1 or 0 and not the bit itself, so underline (4) also reads as 1. Without a context the
// answer is 0.
int32_t FaceBit(RuntimeObject* object, int32_t bit)
{
    Graphics* g = ContextOf(object);
    return g && (g->mTextFace & bit) ? 1 : 0;
}

// Changes one style and keeps the others: clearing bit 2 in a face of 3 leaves 1. Any non-zero
// `on` sets the bit. The result goes through TextFace so that the font is built again.
void SetFaceBit(RuntimeObject* object, int32_t bit, int32_t on)
{
    Graphics* g = ContextOf(object);
    if (!g) return;
    g->TextFace((unsigned char)(on ? (g->mTextFace | bit) : (g->mTextFace & ~bit)));
}

// The object owns its context, and GraphicsClass registers this function as the class destructor.
// Clearing the field means that a second run would release nothing.
void DestroyGraphics(RuntimeObject* object)
{
    RuntimeGraphics* fields = reinterpret_cast<RuntimeGraphics*>(object);
    if (fields->mGraphics) fields->mGraphics->Release();
    fields->mGraphics = nullptr;
}

// The Integer array of a polygon, its elements and upper bound; false when
// there is nothing to draw (a nil array raises through UBound).
bool PolygonOf(RuntimeArray* points, const int32_t** elements, int32_t* upperBound)
{
    *upperBound = RuntimeUBound(points);
    // The points are read from element 1 on, so an upper bound below 1 holds no coordinate at all.
    if (!points || *upperBound < 1) return false;
    // The ops pointer identifies the element type, and it differs between arrays of one dimension
    // and of several. This refuses an array of another type, whose buffer would otherwise be read
    // as 32-bit integers.
    if (points->ops != ArrayOpsFor(kArrayInteger, points->dimensions == 1)) return false;
    // The buffer must hold elements 0 to the upper bound, four bytes each: an upper bound of 6,
    // that is three points, needs 28 bytes. The sum is done in 64 bits so that a large bound
    // cannot overflow it.
    if ((int64_t)points->bufferLength < ((int64_t)*upperBound + 1) * 4) return false;
    *elements = static_cast<const int32_t*>(points->buffer);
    return true;
}

// A stock icon 32 pixels square: 0 stop, 1 note, 2 caution.
void Icon(RuntimeObject* object, int icon, int32_t x, int32_t y)
{
    Graphics* g = ContextOf(object);
    const QZ::Point d = OffsetOf(g);
    // The context is tested after OffsetOf, which answers a zero offset for null.
    if (g) g->DrawStandardIcon(icon, x + d.h, y + d.v, 32, 32);
}

void Polygon(RuntimeObject* object, RuntimeArray* points, unsigned char fill)
{
    Graphics* g = ContextOf(object);
    const int32_t* elements;
    int32_t upperBound;
    // PolygonOf is called first, so a nil array raises even when the object has no context.
    // `elements` has a value only once it has returned true.
    if (!PolygonOf(points, &elements, &upperBound) || !g) return;
    g->DrawPolygon(elements, upperBound, fill);
}

// Stands for a size the caller left out of DrawPicture. GraphicsClass gives it as the default of
// w1, h1, w2 and h2, and RuntimeGraphicsDrawPicture replaces it with a real size; both places must
// use the same value. Passing this number explicitly has the same effect as leaving the argument
// out.
const int32_t kDefaultSize = -10000;

}  // namespace

// Gives x and y in that order, although OffsetOf builds its point with the vertical part first.
// Both are 0 without a context or pane.
void RuntimeGraphics::GetOffset(int& x, int& y) const
{
    const QZ::Point d = OffsetOf(mGraphics);
    x = d.h;
    y = d.v;
}

// Takes over the context whatever happens: it is released here if no object can be made, and
// otherwise by DestroyGraphics when the object goes. The caller must not release it after this
// call.
RuntimeObject* NewGraphicsObject(Graphics* context)
{
    if (!context) return nullptr;
    RuntimeObject* object = CreateInstance(GraphicsClass());
    if (!object) {
        context->Release();
        return nullptr;
    }
    reinterpret_cast<RuntimeGraphics*>(object)->mGraphics = context;
    return object;
}

extern "C" {

// The property accessors in this file share one shape: the object, an int32_t that is not used,
// and for a setter the new value. Without a context a getter of this kind falls back to a fixed
// value, here 0, which is black.
int32_t graphicsForeColorGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    return g ? Packed(g->mForeColor) : 0;
}

void graphicsForeColorSetter(RuntimeObject* object, int32_t, int32_t colour)
{
    QZ_ENTRY_FRAME();
    if (Graphics* g = ContextOf(object)) g->RGBForeColor(Unpacked(colour));
}

// The size is that of the whole target pane, whatever clip is set, and 0 when the pane is gone.
int32_t graphicsWidthGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    return g && g->mPane ? g->mPane->mWidth : 0;
}

int32_t graphicsHeightGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    return g && g->mPane ? g->mPane->mHeight : 0;
}

stringStorage* graphicsTextFontGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    return g ? g->mTextFont.ExtractStringStorage() : nullptr;
}

void graphicsTextFontSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    // Replaces the font name alone; size and face keep their values.
    if (Graphics* g = ContextOf(object)) g->TextFont(string(name));
}

int32_t graphicsTextSizeGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    return g ? g->mTextSize : 0;
}

void graphicsTextSizeSetter(RuntimeObject* object, int32_t, int32_t size)
{
    QZ_ENTRY_FRAME();
    if (Graphics* g = ContextOf(object)) g->TextSize(size);
}

// This value and the two page numbers below are fields of the language object, not of the drawing
// context, so they can be read even when the context is null. GraphicsClass registers no setter
// for them.
int32_t graphicsCopiesGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return object ? reinterpret_cast<RuntimeGraphics*>(object)->mCopies : 0;
}

int32_t graphicsFirstPageGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return object ? reinterpret_cast<RuntimeGraphics*>(object)->mFirstPage : 0;
}

int32_t graphicsLastPageGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return object ? reinterpret_cast<RuntimeGraphics*>(object)->mLastPage : 0;
}

// The face bits are those of Graphics::TextFace: 1 bold, 2 italic, 4 underline. A getter and its
// setter must name the same bit.
int32_t graphicsBoldGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return FaceBit(object, 1);
}

void graphicsBoldSetter(RuntimeObject* object, int32_t, int32_t on)
{
    QZ_ENTRY_FRAME();
    SetFaceBit(object, 1, on);
}

int32_t graphicsItalicGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return FaceBit(object, 2);
}

void graphicsItalicSetter(RuntimeObject* object, int32_t, int32_t on)
{
    QZ_ENTRY_FRAME();
    SetFaceBit(object, 2, on);
}

int32_t graphicsUnderlineGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return FaceBit(object, 4);
}

void graphicsUnderlineSetter(RuntimeObject* object, int32_t, int32_t on)
{
    QZ_ENTRY_FRAME();
    SetFaceBit(object, 4, on);
}

int32_t graphicsPenWidthGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    return g ? g->mPenWidth : 0;
}

void graphicsPenWidthSetter(RuntimeObject* object, int32_t, int32_t width)
{
    QZ_ENTRY_FRAME();
    // PenSize sets both measures at once, so the current height is passed back in unchanged.
    if (Graphics* g = ContextOf(object)) g->PenSize(width, g->mPenHeight);
}

int32_t graphicsPenHeightGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    return g ? g->mPenHeight : 0;
}

void graphicsPenHeightSetter(RuntimeObject* object, int32_t, int32_t height)
{
    QZ_ENTRY_FRAME();
    // As for the width, the other measure is handed back unchanged.
    if (Graphics* g = ContextOf(object)) g->PenSize(g->mPenWidth, height);
}

// This platform has one renderer, numbered 0.
int32_t graphicsUseOldRendererGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    // Without a context the answer is also 1, the same as for the one renderer there is.
    return !g || g->mRenderer == 0 ? 1 : 0;
}

// The requested value is ignored and 0 is stored, so the getter goes on answering 1 after either
// assignment.
void graphicsUseOldRendererSetter(RuntimeObject* object, int32_t, int32_t)
{
    QZ_ENTRY_FRAME();
    if (Graphics* g = ContextOf(object)) g->mRenderer = 0;
}

// Fills with the window's background colour, or white off screen, so the ForeColor property plays
// no part.
void RuntimeGraphicsClearRect(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    QZ_ENTRY_FRAME();
    if (Graphics* g = ContextOf(object)) g->EraseRect(PaneRect(g, x, y, width, height));
}

void RuntimeGraphicsFillRect(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    QZ_ENTRY_FRAME();
    if (Graphics* g = ContextOf(object)) g->FillRect(PaneRect(g, x, y, width, height));
}

void RuntimeGraphicsDrawRect(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    QZ_ENTRY_FRAME();
    if (Graphics* g = ContextOf(object)) g->FrameRect(PaneRect(g, x, y, width, height));
}

void RuntimeGraphicsDrawOval(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    QZ_ENTRY_FRAME();
    if (Graphics* g = ContextOf(object)) g->FrameOval(PaneRect(g, x, y, width, height));
}

void RuntimeGraphicsFillOval(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    QZ_ENTRY_FRAME();
    if (Graphics* g = ContextOf(object)) g->FillOval(PaneRect(g, x, y, width, height));
}

void RuntimeGraphicsDrawRoundRect(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t arcWidth, int32_t arcHeight)
{
    QZ_ENTRY_FRAME();
    // The rectangle alone is moved by the pane's corner. The arc sizes are lengths and pass
    // through unchanged.
    if (Graphics* g = ContextOf(object)) g->FrameRoundRect(PaneRect(g, x, y, width, height), arcWidth, arcHeight);
}

void RuntimeGraphicsFillRoundRect(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t arcWidth, int32_t arcHeight)
{
    QZ_ENTRY_FRAME();
    if (Graphics* g = ContextOf(object)) g->FillRoundRect(PaneRect(g, x, y, width, height), arcWidth, arcHeight);
}

void RuntimeGraphicsDrawLine(RuntimeObject* object, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    if (!g) return;
    const QZ::Point d = OffsetOf(g);
    // The start of the line travels in the context's pen position, so MoveTo has to come directly
    // before LineTo. The position set earlier is lost.
    g->MoveTo(x1 + d.h, y1 + d.v);
    g->LineTo(x2 + d.h, y2 + d.v);
}

void RuntimeGraphicsDrawString(RuntimeObject* object, stringStorage* text, int32_t x, int32_t y, int32_t width)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    if (!g || !text) return;
    const string s(text);
    if (s.IsEmpty()) return;
    const QZ::Point d = OffsetOf(g);
    // 0 is the default when the caller gives no width, and it means one unwrapped string with y as
    // its baseline.
    if (width == 0) {
        g->DrawString(s, x + d.h, y + d.v, nullptr);
        return;
    }
    // Here too y is the baseline of the first line, but DrawWrapText counts from the top of its
    // box, so the ascent is taken off. With y 20, a pane top of 10 and an ascent of 12 the box
    // starts at 18.
    const int top = y + d.v - g->FontAscent();
    // The bottom is the largest 16-bit value, so the width limits the text and the height in
    // practice does not.
    const QZ::Rect box = {(int16_t)top, (int16_t)(x + d.h), 32767, (int16_t)(x + d.h + width)};
    g->DrawWrapText(s, box, 0);
}

int32_t RuntimeGraphicsStringWidth(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    const string s(text);
    // An empty text is answered with 0 here, without asking the context to measure.
    return g && !s.IsEmpty() ? (int32_t)g->StringWidth(s) : 0;
}

int32_t RuntimeGraphicsStringHeight(RuntimeObject* object, stringStorage* text, int32_t wrapWidth)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    const string s(text);
    // Measures the text wrapped at wrapWidth in the current font. The pane's offset plays no part,
    // since a height does not depend on position.
    return g && !s.IsEmpty() ? (int32_t)g->GetWrapHeight(s, wrapWidth) : 0;
}

int32_t RuntimeGraphicsTextHeight(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    return g ? g->FontHeight() : 0;
}

int32_t RuntimeGraphicsTextAscent(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    // The same ascent that RuntimeGraphicsDrawString takes off to place wrapped text, so a caller
    // can turn a top edge into a baseline by adding it.
    return g ? g->FontAscent() : 0;
}

void RuntimeGraphicsNextPage(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    // What a new page means is left to the target pane; without one nothing happens.
    if (g && g->mPane) g->mPane->NextPage();
}

void graphicsDrawStopIcon(RuntimeObject* object, int32_t x, int32_t y)
{
    QZ_ENTRY_FRAME();
    Icon(object, 0, x, y);
}

void graphicsDrawNoteIcon(RuntimeObject* object, int32_t x, int32_t y)
{
    QZ_ENTRY_FRAME();
    Icon(object, 1, x, y);
}

void graphicsDrawCautionIcon(RuntimeObject* object, int32_t x, int32_t y)
{
    QZ_ENTRY_FRAME();
    Icon(object, 2, x, y);
}

int32_t graphicsPixelGetter(RuntimeObject* object, int32_t x, int32_t y)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    if (!g) return 0;
    const QZ::Point d = OffsetOf(g);
    // Starts black, so the result is 0 if getPixel stores nothing, as happens without a target
    // pane.
    QZ::RGBColor colour = {0, 0, 0};
    g->getPixel(x + d.h, y + d.v, colour);
    return Packed(colour);
}

// The assigning half of the language's Pixel method. GraphicsClass stores it by hand beside the
// getter, and the colour follows the two coordinates as the last argument.
void graphicsPixelSetter(RuntimeObject* object, int32_t x, int32_t y, int32_t colour)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    if (!g) return;
    const QZ::Point d = OffsetOf(g);
    g->setPixel(x + d.h, y + d.v, Unpacked(colour));
}

void graphicsDrawPolygon(RuntimeObject* object, RuntimeArray* points)
{
    QZ_ENTRY_FRAME();
    Polygon(object, points, 0);
}

void graphicsFillPolygon(RuntimeObject* object, RuntimeArray* points)
{
    QZ_ENTRY_FRAME();
    Polygon(object, points, 1);
}

// The function behind the language's DrawObject. The offsets default to 0 there and are passed on
// without the pane's corner, because Plot works relative to the pane.
void RuntimeGraphicsDrawObjectXY(RuntimeObject* object, RuntimeObject* shape, int32_t deltaX, int32_t deltaY)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    if (!g || !shape) return;
    ShapePlotter plotter(g);
    plotter.Plot(reinterpret_cast<Object2DObject*>(shape), (double)deltaX, (double)deltaY);
}

// Draws the shape without offsets. The language's DrawObject is bound to
// RuntimeGraphicsDrawObjectXY, so a change meant for that method belongs there.
void RuntimeGraphicsDrawObject(RuntimeObject* object, RuntimeObject* shape)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    if (!g || !shape) return;
    ShapePlotter plotter(g);
    plotter.Plot(reinterpret_cast<Object2DObject*>(shape), 128L);
}

// A picture may hold a bitmap, a set of shapes or both; the bitmap is drawn first and the shapes
// on top. w1 and h1 are the size drawn, w2 and h2 the size taken from the picture at (sx, sy). The
// position and size variables are shared by both halves, so what the bitmap half settles or cuts
// carries over to the shapes.
void RuntimeGraphicsDrawPicture(RuntimeObject* object, RuntimeObject* image, int32_t x, int32_t y, int32_t w1,
                                int32_t h1, int32_t sx, int32_t sy, int32_t w2, int32_t h2)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(object);
    if (!g || !image) return;
    PictureObject* picture = reinterpret_cast<PictureObject*>(image);
    const QZ::Point d = OffsetOf(g);
    // 64 bits, so that no product of two sizes overflows.
    int64_t px = x, py = y, dw = w1, dh = h1, left = sx, top = sy, sw = w2, sh = h2;
    if (Drawable* bitmap = picture->drawable) {
        int pw = 0, ph = 0;
        bitmap->getSize(pw, ph);
        if (dw == kDefaultSize) dw = pw;
        if (dh == kDefaultSize) dh = ph;
        // An omitted source size follows the drawn size, not the bitmap's. For a bitmap 200 wide,
        // giving just w1 = 100 makes both sizes 100 and shows its left half unscaled; scaling
        // takes w2 as well.
        if (sw == kDefaultSize) sw = dw;
        if (sh == kDefaultSize) sh = dh;
        // Nothing drawn from or to an empty rectangle: no size is divided
        // by 0 below.
        if (dw < 1 || sw < 1 || dh < 1 || sh < 1) return;
        // Each axis is cut to the bitmap through the pointers. Both calls are made before the
        // test, because joining them with && would skip the second axis when the first fails, and
        // the shapes below use the values of both.
        const bool across = ClipPictureSource(&px, &dw, &left, &sw, pw);
        const bool down = ClipPictureSource(&py, &dh, &top, &sh, ph);
        if (across && down)
            g->StretchFromOffscreen(CutToInt32((double)(px + d.h)), CutToInt32((double)(py + d.v)), (int)dw,
                                    (int)dh, bitmap, (int)left, (int)top, (int)sw, (int)sh,
                                    picture->transparent != 0);
    }
    if (!picture->objects) return;
    // Remembers the clip so that the rectangle set below ends with this call. Declared before the
    // plotter, it is destroyed after it.
    GraphicsClipSaver clip(g);
    // The marker is still there if the picture has no bitmap, and the picture's own size then
    // takes its place. After a bitmap these four lines find nothing to replace.
    if (dw == kDefaultSize) dw = picture->width;
    if (dh == kDefaultSize) dh = picture->height;
    if (sw == kDefaultSize) sw = dw;
    if (sh == kDefaultSize) sh = dh;
    // dw and dh are the divisors of the offsets below, so neither may be 0.
    if (dw <= 0 || dh <= 0) return;
    // The clip is in window coordinates and needs the pane's corner added, unlike the offsets
    // handed to the plotter.
    const int64_t l = px + d.h, t = py + d.v;
    g->ClipRect(QZ::Rect{CutToInt16((double)t), CutToInt16((double)l), CutToInt16((double)(t + dh)),
                         CutToInt16((double)(l + dw))});
    // The shapes are moved, not scaled.
    const int64_t deltaX = px * sw / dw - left, deltaY = py * sh / dh - top;
    ShapePlotter plotter(g);
    // With x 30, sx 10 and equal sizes deltaX is 30 - 10 = 20, so what lies at 10 in the picture
    // lands at 30 in the pane.
    plotter.Plot(reinterpret_cast<Object2DObject*>(picture->objects), (double)deltaX, (double)deltaY);
}

}  // extern "C"

// Expands to two initialisers, the function's address and its name as text, so the two cannot
// drift apart. Where a property has no setter, the tables below write two nullptr values in its
// place.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

ObjectParameterTemplate Parameter(const char* name, PropertyType* type)
{
    return ObjectParameterTemplate{name, type, 0, 0, {0, 0}, 0, {0, 0, 0, 0}};
}

// Differs from Parameter in two fields: the 1 that marks the argument as one that may be left out,
// and the value used in that case.
ObjectParameterTemplate Optional(const char* name, PropertyType* type, int32_t value)
{
    return ObjectParameterTemplate{name, type, 0, 1, {0, 0}, value, {0, 0, 0, 0}};
}

}  // namespace

ObjectDefinition* GraphicsClass()
{
    static ObjectDefinition definition;
    // A filled class name marks the definition as built. It is set before the other class
    // functions are called, so a nested call of GraphicsClass() returns this same address at once
    // instead of building again; the rest may not be filled in at that moment.
    if (!definition.className.IsEmpty()) return &definition;
    definition.className = string("Graphics");
    // The tables are static because the definition is used long after this call returns. The
    // number of rows must match the count given to FillInstances below.
    static ObjectInstanceTemplate properties[] = {
        {0, "ForeColor", &colourType, QZ_ACCESSOR(graphicsForeColorGetter), QZ_ACCESSOR(graphicsForeColorSetter), 0,
         0},
        {0, "Width", &integerType, QZ_ACCESSOR(graphicsWidthGetter), nullptr, nullptr, 0, 0},
        {0, "Height", &integerType, QZ_ACCESSOR(graphicsHeightGetter), nullptr, nullptr, 0, 0},
        {0, "TextFont", &stringType, QZ_ACCESSOR(graphicsTextFontGetter), QZ_ACCESSOR(graphicsTextFontSetter), 0, 0},
        {0, "TextSize", &integerType, QZ_ACCESSOR(graphicsTextSizeGetter), QZ_ACCESSOR(graphicsTextSizeSetter), 0, 0},
        {0, "Copies", &integerType, QZ_ACCESSOR(graphicsCopiesGetter), nullptr, nullptr, 0, 0},
        {0, "FirstPage", &integerType, QZ_ACCESSOR(graphicsFirstPageGetter), nullptr, nullptr, 0, 0},
        {0, "LastPage", &integerType, QZ_ACCESSOR(graphicsLastPageGetter), nullptr, nullptr, 0, 0},
        {0, "Bold", &booleanType, QZ_ACCESSOR(graphicsBoldGetter), QZ_ACCESSOR(graphicsBoldSetter), 0, 0},
        {0, "Italic", &booleanType, QZ_ACCESSOR(graphicsItalicGetter), QZ_ACCESSOR(graphicsItalicSetter), 0, 0},
        {0, "Underline", &booleanType, QZ_ACCESSOR(graphicsUnderlineGetter), QZ_ACCESSOR(graphicsUnderlineSetter), 0,
         0},
        {0, "PenWidth", &integerType, QZ_ACCESSOR(graphicsPenWidthGetter), QZ_ACCESSOR(graphicsPenWidthSetter), 0, 0},
        {0, "PenHeight", &integerType, QZ_ACCESSOR(graphicsPenHeightGetter), QZ_ACCESSOR(graphicsPenHeightSetter), 0,
         0},
        {0, "UseOldRenderer", &booleanType, QZ_ACCESSOR(graphicsUseOldRendererGetter),
         QZ_ACCESSOR(graphicsUseOldRendererSetter), 0, 0},
    };
    static ArrayPropertyType integerArray = {{kArrayTypeKind}, &integerType, 1};
    // Shared by several methods, each using as many leading entries as it needs: the icons and
    // Pixel two, the rectangles and ovals four, the round rectangles all six. The order therefore
    // cannot change for one of them alone.
    static ObjectParameterTemplate box[6] = {
        Parameter("x", &integerType),        Parameter("y", &integerType),
        Parameter("width", &integerType),    Parameter("height", &integerType),
        Parameter("arcWidth", &integerType), Parameter("arcHeight", &integerType),
    };
    static ObjectParameterTemplate line[4] = {Parameter("x1", &integerType), Parameter("y1", &integerType),
                                              Parameter("x2", &integerType), Parameter("y2", &integerType)};
    static ObjectParameterTemplate picture[9] = {
        Parameter("image", nullptr),          Parameter("x", &integerType),
        Parameter("y", &integerType),         Optional("w1", &integerType, kDefaultSize),
        Optional("h1", &integerType, kDefaultSize), Optional("sx", &integerType, 0),
        Optional("sy", &integerType, 0),      Optional("w2", &integerType, kDefaultSize),
        Optional("h2", &integerType, kDefaultSize),
    };
    // The first entry is created without a type, which is filled in here before the table is
    // handed to SetUpMethod.
    picture[0].parameterType = PictureClass();
    // The default width of 0 is what RuntimeGraphicsDrawString takes as no wrapping.
    static ObjectParameterTemplate text[4] = {Parameter("str", &stringType), Parameter("x", &integerType),
                                              Parameter("y", &integerType), Optional("width", &integerType, 0)};
    static ObjectParameterTemplate object[3] = {Parameter("object2D", Object2DClass()),
                                                Optional("deltaX", &integerType, 0),
                                                Optional("deltaY", &integerType, 0)};
    static ObjectParameterTemplate measured[1] = {Parameter("str", &stringType)};
    static ObjectParameterTemplate wrapped[2] = {Parameter("Text", &stringType),
                                                 Parameter("WrapWidth", &integerType)};
    static ObjectParameterTemplate points[1] = {Parameter("points", &integerArray)};
    // The size, the indexes below and the count given to FillMethods belong together: a new method
    // needs all three changed.
    static PropertyMethod methods[22];
    SetUpMethod(methods[0], "ClearRect", box, 4, nullptr, QZ_ACCESSOR(RuntimeGraphicsClearRect));
    SetUpMethod(methods[1], "DrawLine", line, 4, nullptr, QZ_ACCESSOR(RuntimeGraphicsDrawLine));
    SetUpMethod(methods[2], "DrawOval", box, 4, nullptr, QZ_ACCESSOR(RuntimeGraphicsDrawOval));
    SetUpMethod(methods[3], "DrawRect", box, 4, nullptr, QZ_ACCESSOR(RuntimeGraphicsDrawRect));
    SetUpMethod(methods[4], "DrawRoundRect", box, 6, nullptr, QZ_ACCESSOR(RuntimeGraphicsDrawRoundRect));
    SetUpMethod(methods[5], "FillOval", box, 4, nullptr, QZ_ACCESSOR(RuntimeGraphicsFillOval));
    SetUpMethod(methods[6], "FillRect", box, 4, nullptr, QZ_ACCESSOR(RuntimeGraphicsFillRect));
    SetUpMethod(methods[7], "FillRoundRect", box, 6, nullptr, QZ_ACCESSOR(RuntimeGraphicsFillRoundRect));
    SetUpMethod(methods[8], "DrawPicture", picture, 9, nullptr, QZ_ACCESSOR(RuntimeGraphicsDrawPicture));
    SetUpMethod(methods[9], "DrawString", text, 4, nullptr, QZ_ACCESSOR(RuntimeGraphicsDrawString));
    SetUpMethod(methods[10], "DrawObject", object, 3, nullptr, QZ_ACCESSOR(RuntimeGraphicsDrawObjectXY));
    SetUpMethod(methods[11], "StringWidth", measured, 1, &integerType, QZ_ACCESSOR(RuntimeGraphicsStringWidth));
    SetUpMethod(methods[12], "StringHeight", wrapped, 2, &integerType, QZ_ACCESSOR(RuntimeGraphicsStringHeight));
    SetUpMethod(methods[13], "TextHeight", nullptr, 0, &integerType, QZ_ACCESSOR(RuntimeGraphicsTextHeight));
    SetUpMethod(methods[14], "TextAscent", nullptr, 0, &integerType, QZ_ACCESSOR(RuntimeGraphicsTextAscent));
    SetUpMethod(methods[15], "NextPage", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeGraphicsNextPage));
    SetUpMethod(methods[16], "DrawStopIcon", box, 2, nullptr, QZ_ACCESSOR(graphicsDrawStopIcon));
    SetUpMethod(methods[17], "DrawNoteIcon", box, 2, nullptr, QZ_ACCESSOR(graphicsDrawNoteIcon));
    SetUpMethod(methods[18], "DrawCautionIcon", box, 2, nullptr, QZ_ACCESSOR(graphicsDrawCautionIcon));
    SetUpMethod(methods[19], "Pixel", box, 2, &colourType, QZ_ACCESSOR(graphicsPixelGetter));
    // SetUpMethod takes one function, the getter, so the setter goes into the second
    // implementation by hand. Its address and name have to be kept in step here, as QZ_ACCESSOR
    // does elsewhere.
    methods[19].implementations[1].function = (void*)graphicsPixelSetter;
    methods[19].implementations[1].entryName = "graphicsPixelSetter";
    SetUpMethod(methods[20], "DrawPolygon", points, 1, nullptr, QZ_ACCESSOR(graphicsDrawPolygon));
    SetUpMethod(methods[21], "FillPolygon", points, 1, nullptr, QZ_ACCESSOR(graphicsFillPolygon));

    definition.staticRecords = 1;
    // An instance must have room for the whole RuntimeGraphics, since ContextOf and the accessors
    // cast the object to that type.
    definition.objectSize = sizeof(RuntimeGraphics);
    // Ties the context's life to the object's: what NewGraphicsObject stored is released here.
    definition.destructor = DestroyGraphics;
    definition.SetPropertyListHead(FillInstances(properties, 14));
    definition.methods = FillMethods(methods, 22);
    return &definition;
}
