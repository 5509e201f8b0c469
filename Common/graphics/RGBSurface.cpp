// The RGBSurface class. Single pixels go to the picture's pixmap through
// GDK one at a time; a flood fill and a transform read the pixels once,
// work on them in memory and write back what changed.
#include "Common/graphics/RGBSurface.h"

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

#include "Common/graphics/Drawable.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/SimpleVector.h"

namespace {

// A plain reinterpretation with no check of class or null; callers test for null first.
RGBSurfaceObject* AsSurface(RuntimeObject* object)
{
    return reinterpret_cast<RGBSurfaceObject*>(object);
}

// The pixmap pane behind the surface, or null.
DrawablePane* PaneOf(RuntimeObject* surface)
{
    // A null surface, a surface without a picture and a picture without a drawable all end as a
    // null d, which dynamic_cast turns into a null pane. A drawable of another kind gives null the
    // same way, so callers need one test only.
    RuntimeObject* picture = surface ? AsSurface(surface)->picture : nullptr;
    Drawable* d = picture ? reinterpret_cast<PictureObject*>(picture)->drawable : nullptr;
    DrawablePane* pane = dynamic_cast<DrawablePane*>(d);
    // Both are needed: reading uses the pixmap, and writing back draws through the pane's GC.
    return pane && pane->mPixmap && pane->mGC ? pane : nullptr;
}

// Tests against the size recorded when the surface was made, not the pixmap's, so passing here
// does not prove that a pixel exists. The surface must not be null.
bool Inside(RuntimeObject* surface, int32_t x, int32_t y)
{
    const RGBSurfaceObject* s = AsSurface(surface);
    return x >= 0 && y >= 0 && x < s->width && y < s->height;
}

// The part of the surface that is pixmap: what can be read and written.
void PixelArea(RuntimeObject* surface, DrawablePane* pane, int* width, int* height)
{
    // The recorded size and the pixmap's size are separate values, so the smaller is taken on each
    // axis. A 100 x 80 surface over a 60 x 90 pixmap gives 60 x 80.
    const RGBSurfaceObject* s = AsSurface(surface);
    *width = s->width < pane->mPixmapWidth ? s->width : pane->mPixmapWidth;
    *height = s->height < pane->mPixmapHeight ? s->height : pane->mPixmapHeight;
}

// Writes a rectangle of a pixel buffer (0xRRGGBB, `width` per row) back to
// the pane.
void WritePixels(DrawablePane* pane, const uint32_t* pixels, int width, int left, int top, int right, int bottom)
{
    // The right and bottom edges are exclusive, so left 2 and right 5 means three columns.
    const int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    if (!p) return;
    guchar* bytes = gdk_pixbuf_get_pixels(p);
    // Rows of a pixbuf may be padded, so the row start comes from the stride and not from w * 3.
    const int stride = gdk_pixbuf_get_rowstride(p);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The source is indexed in the whole buffer, the target from the rectangle's own
            // corner. With width 10, left 2 and top 3, the pixel x = 4, y = 1 is read from (3 + 1)
            // * 10 + 2 + 4 = 46.
            const uint32_t c = pixels[(top + y) * width + left + x];
            guchar* out = bytes + y * stride + x * 3;
            out[0] = (guchar)(c >> 16);
            out[1] = (guchar)(c >> 8);
            out[2] = (guchar)c;
        }
    }
    gdk_draw_pixbuf(pane->mPixmap, pane->mGC, p, 0, 0, left, top, w, h, GDK_RGB_DITHER_NONE, 0, 0);
    g_object_unref(p);
}

// The top-left width x height pixels of the pane as 0xRRGGBB values, rows
// `stride` values apart.
bool ReadArea(DrawablePane* pane, int width, int height, int stride, uint32_t* pixels)
{
    // An empty area counts as read: there is nothing to fetch, and the buffer is left as it was.
    if (width <= 0 || height <= 0) return true;
    // With no destination given, GDK allocates the pixbuf, which has to be released below. Its
    // channel count is asked for rather than assumed, as an alpha byte would widen the step from 3
    // to 4.
    GdkPixbuf* p = gdk_pixbuf_get_from_drawable(nullptr, pane->mPixmap, nullptr, 0, 0, 0, 0, width, height);
    if (!p) return false;
    const guchar* bytes = gdk_pixbuf_get_pixels(p);
    const int rowBytes = gdk_pixbuf_get_rowstride(p), step = gdk_pixbuf_get_n_channels(p);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const guchar* c = bytes + y * rowBytes + x * step;
            // The bytes 0x12, 0x34, 0x56 become 0x123456; the top byte is always 0, which SeedFill
            // relies on when it compares whole values.
            pixels[y * stride + x] = (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
        }
    }
    g_object_unref(p);
    return true;
}

void DestroyRGBSurface(RuntimeObject* object)
{
    RGBSurfaceObject* s = AsSurface(object);
    if (s->picture) {
        // The drawable is reached through the picture, so it must be unlocked before the surface's
        // reference to the picture is given up, which may be the last one.
        Drawable* d = reinterpret_cast<PictureObject*>(s->picture)->drawable;
        if (d) d->UnlockPixelSurface();
    }
    RuntimeUnlockObject(s->picture);
    s->picture = nullptr;
}

// One pending run of the seed fill: the run from left to right of row y
// was filled from row y - dy; row y + dy is to be looked at next.
struct Segment {
    // For example {5, 2, 7, 1} asks for row 6 to be searched from column 2 to 7, and {5, 2, 7, -1}
    // for row 4.
    int32_t y, left, right, dy;
};

}  // namespace

RuntimeObject* NewRGBSurface(RuntimeObject* picture, int32_t width, int32_t height, int32_t depth)
{
    RuntimeObject* object = CreateInstance(RGBSurfaceClass());
    if (!object) return nullptr;
    RGBSurfaceObject* s = AsSurface(object);
    // This reference belongs to the surface and is given back in DestroyRGBSurface; the caller's
    // own reference to the picture is untouched.
    RuntimeLockObject(picture);
    s->picture = picture;
    s->width = width;
    s->height = height;
    s->depth = depth;
    return object;
}

// The buffer must hold width x height values of the surface as made, even when the pixmap is
// smaller. Without a pane it is not touched; when the read itself fails it is left all zero.
bool ReadSurfacePixels(RuntimeObject* surface, uint32_t* pixels)
{
    DrawablePane* pane = PaneOf(surface);
    if (!pane) return false;
    const RGBSurfaceObject* s = AsSurface(surface);
    int width, height;
    PixelArea(surface, pane, &width, &height);
    // Cleared first because ReadArea fills only the part backed by the pixmap; the rest then reads
    // 0, as the Pixel getter reports it.
    for (long i = 0, n = (long)s->width * s->height; i < n; ++i) pixels[i] = 0;
    // The stride is the surface's width, not the clipped one. With a surface 4 wide over a pixmap
    // 3 wide, row 1 still starts at pixels[4] and pixels[3] stays 0.
    return ReadArea(pane, width, height, s->width, pixels);
}

bool SeedFill(uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t colour,
              int32_t* changed)
{
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    // Only the seed and the new colour are masked. The fill compares other pixels whole, so the
    // buffer's top bytes must be 0 for them to match.
    const uint32_t old = pixels[y * width + x] & 0xFFFFFF;
    colour &= 0xFFFFFF;
    // Filled pixels are recognised by no longer having the old colour. With equal colours nothing
    // would ever look filled and the search would not end.
    if (old == colour) return false;
    auto at = [&](int32_t px, int32_t py) -> uint32_t { return pixels[py * width + px]; };
    int32_t box[4] = {x, y, x, y};
    auto set = [&](int32_t px, int32_t py) {
        pixels[py * width + px] = colour;
        if (px < box[0]) box[0] = px;
        if (py < box[1]) box[1] = py;
        if (px > box[2]) box[2] = px;
        if (py > box[3]) box[3] = py;
    };
    SimpleVector<Segment> stack;
    stack.step = 256;
    auto push = [&](int32_t sy, int32_t left, int32_t right, int32_t dy) {
        // Rows above or below the buffer are dropped here, so the loop can read its row without
        // checking it.
        if (sy + dy >= 0 && sy + dy < height) stack.push_back(Segment{sy, left, right, dy});
    };
    // The second push is taken off first and fills the seed's own row; the first then continues
    // into the row below it. On the last row only the second is kept.
    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (stack.count) {
        const Segment s = stack.pop_back();
        const int32_t row = s.y + s.dy, x1 = s.left, x2 = s.right;
        int32_t px = x1, left = x1;
        // Fills leftwards from the parent run's left end. If that very pixel does not match, px
        // stays at x1 and the loop below starts by searching for the next matching pixel instead.
        for (; px >= 0 && at(px, row) == old; --px) set(px, row);
        bool skip = px >= x1;
        if (!skip) {
            left = px + 1;
            // The run reaches further left than its parent, so the row it came from must be
            // searched again under the overhang. A parent of 5 to 8 and a run starting at 3 push
            // columns 3 to 4 in the opposite direction.
            if (left < x1) push(row, left, x1 - 1, -s.dy);
            px = x1 + 1;
        }
        do {
            if (!skip) {
                // px ends one past the run. The run goes on in the same direction, and an overhang
                // on the right turns back: with x2 = 8 and a run up to 11, px is 12 and columns 9
                // to 11 are pushed. A run ending at 8 gives px = 9 and no push back.
                for (; px < width && at(px, row) == old; ++px) set(px, row);
                push(row, left, px - 1, s.dy);
                if (px > x2 + 1) push(row, x2 + 1, px - 1, -s.dy);
            }
            skip = false;
            // The pixel at px is known not to match, so the search starts one further on. It stops
            // at x2, since only pixels touching the parent run can be reached from it; a match
            // found there starts another run.
            for (++px; px <= x2 && at(px, row) != old; ++px) {
            }
            left = px;
        } while (px <= x2);
    }
    if (changed)
        for (int i = 0; i < 4; ++i) changed[i] = box[i];
    return true;
}

extern "C" {

int32_t rgbSurfaceGetPixel(RuntimeObject* surface, int32_t x, int32_t y)
{
    QZ_ENTRY_FRAME();
    if (!surface || !Inside(surface, x, y)) return 0;
    DrawablePane* pane = PaneOf(surface);
    // A point inside the surface but beyond the pixmap gives 0, the same value as a black pixel.
    if (!pane || x >= pane->mPixmapWidth || y >= pane->mPixmapHeight) return 0;
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1, 1);
    if (!p) return 0;
    int32_t colour = 0;
    if (gdk_pixbuf_get_from_drawable(p, pane->mPixmap, nullptr, x, y, 0, 0, 1, 1)) {
        const guchar* c = gdk_pixbuf_get_pixels(p);
        // The bytes 255, 128, 0 give 16711680 + 32768 + 0 = 0xFF8000.
        colour = c[0] * 65536 + c[1] * 256 + c[2];
    }
    g_object_unref(p);
    return colour;
}

void rgbSurfaceSetPixel(RuntimeObject* surface, int32_t x, int32_t y, int32_t colour)
{
    QZ_ENTRY_FRAME();
    if (!surface || !Inside(surface, x, y)) return;
    DrawablePane* pane = PaneOf(surface);
    if (!pane) return;
    // Multiplying by 257 repeats the byte in both halves of GDK's 16-bit channel: 0xFF becomes
    // 0xFFFF and 0x80 becomes 0x8080.
    GdkColor c = {0, (guint16)(((colour >> 16) & 0xFF) * 257), (guint16)(((colour >> 8) & 0xFF) * 257),
                  (guint16)((colour & 0xFF) * 257)};
    // Fills in c.pixel, which gdk_gc_set_foreground uses, so it has to come first. The nearest
    // colour is accepted if the exact one cannot be had.
    gdk_colormap_alloc_color(gdk_drawable_get_colormap(pane->mPixmap), &c, FALSE, TRUE);
    GdkGC* gc = pane->PixelGC();
    if (!gc) return;
    gdk_gc_set_foreground(gc, &c);
    gdk_draw_point(pane->mPixmap, gc, x, y);
}

void rgbSurfaceSeedFill(RuntimeObject* surface, int32_t x, int32_t y, int32_t colour)
{
    QZ_ENTRY_FRAME();
    if (!surface) {
        RaiseNilObjectException();
        return;
    }
    // Unlike the Pixel accessors, which ignore such a point, the fill raises.
    if (!Inside(surface, x, y)) {
        RaiseOutOfBoundsException();
        return;
    }
    DrawablePane* pane = PaneOf(surface);
    if (!pane) return;
    int width, height;
    PixelArea(surface, pane, &width, &height);
    // A seed that is on the surface but off the pixmap changes nothing and raises nothing.
    if (x >= width || y >= height) return;
    uint32_t* pixels = static_cast<uint32_t*>(malloc((size_t)width * height * 4));
    if (!pixels) return;
    int32_t changed[4];
    // The write happens only if the read succeeded and pixels changed. It covers just the changed
    // box, whose inclusive right and bottom get 1 added because WritePixels takes exclusive edges.
    if (ReadArea(pane, width, height, width, pixels) &&
        SeedFill(pixels, width, height, x, y, (uint32_t)colour, changed))
        WritePixels(pane, pixels, width, changed[0], changed[1], changed[2] + 1, changed[3] + 1);
    free(pixels);
}

void rgbSurfaceTransformRGB(RuntimeObject* surface, RuntimeArray* redMap, RuntimeArray* greenMap,
                            RuntimeArray* blueMap)
{
    QZ_ENTRY_FRAME();
    if (!surface || !redMap || !greenMap || !blueMap) {
        RaiseNilObjectException();
        return;
    }
    // Tested blue, green, red: the last wrong one is reported.
    RuntimeArray* const maps[3] = {blueMap, greenMap, redMap};
    bool wrong = false;
    int32_t reported = 0;
    for (RuntimeArray* map : maps) {
        const int32_t bound = RuntimeUBound(map);
        // The byte length is tested as well as the bound: 256 entries of 4 bytes let the loop
        // below index a map with any channel byte unchecked.
        if (bound != 255 || map->ops != ArrayOpsFor(kArrayInteger, map->dimensions == 1) ||
            map->bufferLength < 256 * 4) {
            wrong = true;
            reported = bound;
        }
    }
    if (wrong) {
        char text[16];
        snprintf(text, sizeof text, "%d", (int)reported);
        RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(),
                                    string("Transform map UBound must be 255, not ") + string(text), 0);
        return;
    }
    const RGBSurfaceObject* s = AsSurface(surface);
    // The depth recorded in the surface decides, and it is tested before the pane, so a shallow
    // surface raises even when there is no pixmap.
    if (s->depth < 24) {
        char text[16];
        snprintf(text, sizeof text, "%d", (int)s->depth);
        RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(),
                                    string("Transform depth must be 24 or 32, not ") + string(text), 0);
        return;
    }
    DrawablePane* pane = PaneOf(surface);
    if (!pane) return;
    const int32_t* red = static_cast<const int32_t*>(redMap->buffer);
    const int32_t* green = static_cast<const int32_t*>(greenMap->buffer);
    const int32_t* blue = static_cast<const int32_t*>(blueMap->buffer);
    int width, height;
    PixelArea(surface, pane, &width, &height);
    if (width <= 0 || height <= 0) return;
    GdkPixbuf* p = gdk_pixbuf_get_from_drawable(nullptr, pane->mPixmap, nullptr, 0, 0, 0, 0, width, height);
    if (!p) return;
    guchar* bytes = gdk_pixbuf_get_pixels(p);
    const int stride = gdk_pixbuf_get_rowstride(p), step = gdk_pixbuf_get_n_channels(p);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            guchar* c = bytes + y * stride + x * step;
            // Only the low byte of a map entry is kept, so 256 gives 0 and -1 gives 255. An alpha
            // byte, if there is one, is left alone.
            c[0] = (guchar)red[c[0]];
            c[1] = (guchar)green[c[1]];
            c[2] = (guchar)blue[c[2]];
        }
    }
    gdk_draw_pixbuf(pane->mPixmap, pane->mGC, p, 0, 0, 0, 0, width, height, GDK_RGB_DITHER_NONE, 0, 0);
    g_object_unref(p);
}

void rgbSurfaceTransform(RuntimeObject* surface, RuntimeArray* map)
{
    QZ_ENTRY_FRAME();
    // One map serves all three channels; its null and bound checks are made in the call.
    rgbSurfaceTransformRGB(surface, map, map, map);
}

}  // extern "C"

// Expands to two arguments, the function's address and its name as text, as SetUpMethod takes
// them.
#define QZ_ACCESSOR(function) (void*)function, #function

ObjectDefinition* RGBSurfaceClass()
{
    static ObjectDefinition definition;
    // The class name is set last, so a name that is not empty means the record is complete and
    // later calls return it as it is.
    if (!definition.className.IsEmpty()) return &definition;
    static ArrayPropertyType integerArray = {{kArrayTypeKind}, &integerType, 1};
    // Shared by two methods: Pixel takes the first two entries, FloodFill all three.
    static ObjectParameterTemplate point[3] = {
        {"x", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"fillColor", &colourType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // The first entry serves the one-map Transform, the other three the overload with a map per
    // channel.
    static ObjectParameterTemplate maps[4] = {
        {"map", &integerArray, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"redMap", &integerArray, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"greenMap", &integerArray, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"blueMap", &integerArray, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[4];
    SetUpMethod(methods[0], "Pixel", point, 2, &colourType, QZ_ACCESSOR(rgbSurfaceGetPixel));
    // The second implementation is the setter, which takes the assigned colour after x and y.
    methods[0].implementations[1].function = (void*)rgbSurfaceSetPixel;
    methods[0].implementations[1].entryName = "rgbSurfaceSetPixel";
    SetUpMethod(methods[1], "FloodFill", point, 3, nullptr, QZ_ACCESSOR(rgbSurfaceSeedFill));
    SetUpMethod(methods[2], "Transform", &maps[0], 1, nullptr, QZ_ACCESSOR(rgbSurfaceTransform));
    SetUpMethod(methods[3], "Transform", &maps[1], 3, nullptr, QZ_ACCESSOR(rgbSurfaceTransformRGB));
    definition.staticRecords = 1;
    definition.objectSize = sizeof(RGBSurfaceObject);
    definition.destructor = DestroyRGBSurface;
    definition.methods = FillMethods(methods, 4);
    definition.className = string("RGBSurface");
    return &definition;
}
