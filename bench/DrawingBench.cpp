// Times the drawing context against the same drawing made straight to GDK,
// GdkPixbuf and Pango, on off-screen surfaces: FillRect (a colour set, then
// a filled rectangle); DrawString (a layout of the text in the font, its
// first baseline, drawn there); DrawPicture of a 512 x 512 picture scaled
// to 384 x 384 (its pixels read, scaled nearest-neighbour and drawn);
// DrawObject of a group of `calls` shapes (rectangles, turned rectangles
// and ovals, each in its colour: the polygon or oval filled and outlined);
// and RGBSurface pixel writes (a colour set, then a point). Both sides end
// with a round trip to the X server, so what the server still had to do is
// counted. Each side draws on a surface of its own, cleared before every
// round, and the two surfaces' pixels are compared before a ratio is
// printed. Prints the time of each and the ratio; the best of six rounds
// each, taken in turns. Needs an X display.
//
//   drawing_bench [calls]     (default 10000)
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

#include <math.h>

#include <vector>

#include "BestOfRounds.h"
#include "GtkBench.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/Object2D.h"
#include "Common/graphics/PictureObject.h"
#include "Common/graphics/RGBSurface.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

extern "C" void RuntimeGraphicsDrawObjectXY(RuntimeObject* g, RuntimeObject* shape, int32_t deltaX, int32_t deltaY);

namespace {

void Sync()
{
    gdk_display_sync(gdk_display_get_default());
}

const char* const kTexts[] = {"Hello, world", "The quick brown fox", "Drawing bench 123", "caf\xC3\xA9"};

// The two surfaces of a line: ours draws on the first, the straight side
// on the second. Each is cleared to white before its side draws.
struct Surfaces {
    GdkDrawable* side[2];
    int width, height;
};

void Clear(GdkDrawable* drawable, int width, int height)
{
    GdkGC* gc = gdk_gc_new(drawable);
    GdkColor white = {0, 0xFFFF, 0xFFFF, 0xFFFF};
    gdk_gc_set_rgb_fg_color(gc, &white);
    gdk_draw_rectangle(drawable, gc, TRUE, 0, 0, width, height);
    g_object_unref(gc);
}

std::vector<guchar> Pixels(GdkDrawable* drawable, int width, int height)
{
    GdkPixbuf* read = gdk_pixbuf_get_from_drawable(nullptr, drawable, gdk_drawable_get_colormap(drawable), 0, 0, 0,
                                                   0, width, height);
    std::vector<guchar> pixels;
    const int stride = gdk_pixbuf_get_rowstride(read), channels = gdk_pixbuf_get_n_channels(read);
    const guchar* bytes = gdk_pixbuf_get_pixels(read);
    for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), bytes + y * stride, bytes + y * stride + width * channels);
    g_object_unref(read);
    return pixels;
}

int sDisagreements = 0;

template <class Ours, class Straight>
void Best(const Surfaces& surfaces, Ours ours, Straight straight, double* oursBest, double* straightBest, bool* same)
{
    BestOfRounds([&](int side) { Clear(surfaces.side[side], surfaces.width, surfaces.height); }, Sync, ours,
                 straight, oursBest, straightBest);
    *same = Pixels(surfaces.side[0], surfaces.width, surfaces.height) ==
            Pixels(surfaces.side[1], surfaces.width, surfaces.height);
}

DrawablePane* PaneOf(RuntimeObject* picture)
{
    return static_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(picture)->drawable);
}

GdkColor Colour(uint32_t rgb)
{
    return GdkColor{0, (uint16_t)((rgb >> 16 & 0xFF) * 257), (uint16_t)((rgb >> 8 & 0xFF) * 257),
                    (uint16_t)((rgb & 0xFF) * 257)};
}

void Report(const char* what, long calls, double ours, double straight, bool same)
{
    if (!same) {
        printf("%ld %s %8.1f ms, straight to GDK %8.1f ms, the two drew different pixels: no ratio\n", calls, what,
               ours * 1e3, straight * 1e3);
        ++sDisagreements;
        return;
    }
    printf("%ld %s %8.1f ms, straight to GDK %8.1f ms, ratio %.2f\n", calls, what, ours * 1e3, straight * 1e3,
           ours / straight);
}

// DrawPicture of a 512 x 512 picture scaled to 384 x 384, against reading,
// scaling and drawing the same pixels with GdkPixbuf.
void Pictures(long calls)
{
    RuntimeObject* source = newPicture(512, 512, 32);
    RuntimeObject* target = newPicture(400, 400, 32);
    RuntimeObject* straightTarget = newPicture(400, 400, 32);
    RuntimeObject* g = pictureGraphicsGetter(target, 0);
    Graphics* sg = PaneOf(source)->getGraphics();
    for (int i = 0; i < 64; ++i) {
        sg->RGBForeColor(QZ::RGBColor{(uint16_t)(i * 1000), (uint16_t)(65535 - i * 1000), 30000});
        sg->FillRect(QZ::Rect{(int16_t)(i * 8), 0, (int16_t)(i * 8 + 8), 512});
    }
    sg->Release();
    GdkPixmap* from = PaneOf(source)->mPixmap;
    GdkPixmap* to = PaneOf(straightTarget)->mPixmap;
    GdkGC* gc = gdk_gc_new(to);
    const long n = calls / 200 > 0 ? calls / 200 : 1;
    double ours, straight;
    bool same;
    Best(Surfaces{{PaneOf(target)->mPixmap, to}, 400, 400}, [&] {
        for (long i = 0; i < n; ++i) RuntimeGraphicsDrawPicture(g, source, 0, 0, 384, 384, 0, 0, 512, 512);
    }, [&] {
        for (long i = 0; i < n; ++i) {
            GdkPixbuf* read = gdk_pixbuf_get_from_drawable(nullptr, from, nullptr, 0, 0, 0, 0, 512, 512);
            GdkPixbuf* scaled = gdk_pixbuf_scale_simple(read, 384, 384, GDK_INTERP_NEAREST);
            gdk_draw_pixbuf(to, gc, scaled, 0, 0, 0, 0, 384, 384, GDK_RGB_DITHER_NONE, 0, 0);
            g_object_unref(scaled);
            g_object_unref(read);
        }
    }, &ours, &straight, &same);
    Report("DrawPicture 512 x 512 scaled:", n, ours, straight, same);
    g_object_unref(gc);
    RuntimeUnlockObject(g);
    RuntimeUnlockObject(straightTarget);
    RuntimeUnlockObject(target);
    RuntimeUnlockObject(source);
}

// The kinds of shape of the group, by index: 0 a rectangle, 1 a turned
// rectangle, 2 an oval.
struct ShapeRecipe {
    int kind;
    double x, y, w, h, rotation;
    uint32_t colour;
};

ShapeRecipe Recipe(long i)
{
    return ShapeRecipe{(int)(i % 3), (double)(20 + i * 13 % 360), (double)(20 + i * 29 % 360), (double)(8 + i % 30),
                     (double)(6 + i % 20), (i % 3 == 1) ? 0.1 * (double)(i % 31) : 0.0,
                     (uint32_t)(i * 2654435761u) & 0xFFFFFF};
}

// DrawObject of a group of `calls` shapes, against drawing the same
// polygons and ovals (each filled, then outlined, in its colour) straight
// with GDK.
void Shapes(long calls)
{
    RuntimeObject* target = newPicture(400, 400, 32);
    RuntimeObject* straightTarget = newPicture(400, 400, 32);
    RuntimeObject* g = pictureGraphicsGetter(target, 0);
    RuntimeObject* group = CreateInstance(Group2DClass());
    for (long i = 0; i < calls; ++i) {
        const ShapeRecipe s = Recipe(i);
        RuntimeObject* shape = CreateInstance(s.kind == 2 ? OvalShapeClass() : RectShapeClass());
        RectShapeObject* r = reinterpret_cast<RectShapeObject*>(shape);
        r->width = s.w;
        r->height = s.h;
        r->base.x = s.x;
        r->base.y = s.y;
        r->base.rotation = s.rotation;
        r->base.fillColor = (int32_t)s.colour;
        Group2DAppend(group, shape);
        RuntimeUnlockObject(shape);
    }
    GdkPixmap* to = PaneOf(straightTarget)->mPixmap;
    GdkGC* gc = gdk_gc_new(to);
    GdkColormap* colormap = gdk_drawable_get_colormap(to);
    double ours, straight;
    bool same;
    Best(Surfaces{{PaneOf(target)->mPixmap, to}, 400, 400}, [&] { RuntimeGraphicsDrawObjectXY(g, group, 0, 0); }, [&] {
        for (long i = 0; i < calls; ++i) {
            const ShapeRecipe s = Recipe(i);
            GdkColor c = Colour(s.colour);
            gdk_colormap_alloc_color(colormap, &c, FALSE, TRUE);
            gdk_gc_set_foreground(gc, &c);
            if (s.kind == 2) {
                const int left = (int)(s.x - s.w / 2), top = (int)(s.y - s.h / 2);
                gdk_draw_arc(to, gc, TRUE, left, top, (int)s.w - 1, (int)s.h - 1, 0, 360 * 64);
                gdk_draw_arc(to, gc, FALSE, left, top, (int)s.w - 1, (int)s.h - 1, 0, 360 * 64);
                continue;
            }
            const double corners[4][2] = {{s.w / 2, s.h / 2}, {-s.w / 2, s.h / 2}, {-s.w / 2, -s.h / 2},
                                          {s.w / 2, -s.h / 2}};
            const double cs = cos(s.rotation), sn = sin(s.rotation);
            GdkPoint points[4];
            for (int k = 0; k < 4; ++k) {
                const double px = corners[k][0], py = corners[k][1];
                const double rx = s.rotation != 0 ? px * cs - py * sn : px;
                const double ry = s.rotation != 0 ? px * sn + py * cs : py;
                points[k].x = (gint)(rx + s.x + 0.5);
                points[k].y = (gint)(ry + s.y + 0.5);
            }
            gdk_draw_polygon(to, gc, TRUE, points, 4);
            gdk_draw_polygon(to, gc, FALSE, points, 4);
        }
    }, &ours, &straight, &same);
    Report("shapes through DrawObject:", calls, ours, straight, same);
    g_object_unref(gc);
    RuntimeUnlockObject(group);
    RuntimeUnlockObject(g);
    RuntimeUnlockObject(straightTarget);
    RuntimeUnlockObject(target);
}

// RGBSurface pixel writes, against setting the colour and drawing the
// point straight with GDK.
void SurfacePixels(long calls)
{
    RuntimeObject* picture = newPicture(100, 100, 32);
    RuntimeObject* straightPicture = newPicture(100, 100, 32);
    RuntimeObject* surface = pictureRGBSurfaceGetter(picture, 0);
    GdkPixmap* pixmap = PaneOf(straightPicture)->mPixmap;
    GdkGC* gc = gdk_gc_new(pixmap);
    GdkColormap* colormap = gdk_drawable_get_colormap(pixmap);
    double ours, straight;
    bool same;
    Best(Surfaces{{PaneOf(picture)->mPixmap, pixmap}, 100, 100}, [&] {
        for (long i = 0; i < calls; ++i)
            rgbSurfaceSetPixel(surface, (int32_t)(i % 100), (int32_t)(i / 100 % 100), (int32_t)(i * 40503 & 0xFFFFFF));
    }, [&] {
        for (long i = 0; i < calls; ++i) {
            GdkColor c = Colour((uint32_t)(i * 40503 & 0xFFFFFF));
            gdk_colormap_alloc_color(colormap, &c, FALSE, TRUE);
            gdk_gc_set_foreground(gc, &c);
            gdk_draw_point(pixmap, gc, (int)(i % 100), (int)(i / 100 % 100));
        }
    }, &ours, &straight, &same);
    Report("RGBSurface pixel writes:", calls, ours, straight, same);
    g_object_unref(gc);
    RuntimeUnlockObject(surface);
    RuntimeUnlockObject(straightPicture);
    RuntimeUnlockObject(picture);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!StartGtk("drawing_bench", &argc, &argv)) return 1;
    const long calls = argc > 1 ? atol(argv[1]) : 10000;
    DrawablePane* surface = new DrawablePane(QZ::Rect{0, 0, 400, 400}, 32, 0);
    DrawablePane* straightSurface = new DrawablePane(QZ::Rect{0, 0, 400, 400}, 32, 0);
    Graphics* g = surface->getGraphics();
    GdkDrawable* pixmap = straightSurface->mPixmap;
    const Surfaces both = {{surface->mPixmap, pixmap}, 400, 400};
    GdkGC* gc = gdk_gc_new(pixmap);
    GdkColormap* colormap = gdk_drawable_get_colormap(pixmap);
    PangoContext* context = gdk_pango_context_get();
    FontStructure font("System", 12);
    PangoFontDescription* description = GTKHelper::GetPangoFontDescription(font);
    string texts[4];
    for (int i = 0; i < 4; ++i) texts[i] = StringFromBytes(kTexts[i], (long)strlen(kTexts[i]), kEncodingUTF8);

    double ourRects, gdkRects, ourText, gdkText;
    bool sameRects, sameText;
    Best(both, [&] {
        for (long i = 0; i < calls; ++i) {
            g->RGBForeColor(QZ::RGBColor{(uint16_t)(i * 97), (uint16_t)(i * 31), 0});
            const int16_t x = (int16_t)(i % 300), y = (int16_t)(i * 7 % 300);
            g->FillRect(QZ::Rect{y, x, (int16_t)(y + 50), (int16_t)(x + 50)});
        }
    }, [&] {
        for (long i = 0; i < calls; ++i) {
            GdkColor c = {0, (uint16_t)(i * 97), (uint16_t)(i * 31), 0};
            gdk_colormap_alloc_color(colormap, &c, FALSE, TRUE);
            gdk_gc_set_foreground(gc, &c);
            const int x = (int)(i % 300), y = (int)(i * 7 % 300);
            gdk_draw_rectangle(pixmap, gc, TRUE, x, y, 50, 50);
        }
    }, &ourRects, &gdkRects, &sameRects);
    Best(both, [&] {
        for (long i = 0; i < calls; ++i) g->DrawString(texts[i & 3], (int)(i % 300), (int)(20 + i * 7 % 300), nullptr);
    }, [&] {
        for (long i = 0; i < calls; ++i) {
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, description);
            pango_layout_set_text(layout, kTexts[i & 3], -1);
            PangoLayoutIter* iter = pango_layout_get_iter(layout);
            const int baseline = PANGO_PIXELS(pango_layout_iter_get_baseline(iter));
            pango_layout_iter_free(iter);
            gdk_draw_layout(pixmap, gc, (int)(i % 300), (int)(20 + i * 7 % 300) - baseline, layout);
            g_object_unref(layout);
        }
    }, &ourText, &gdkText, &sameText);
    Report("FillRect:", calls, ourRects, gdkRects, sameRects);
    Report("DrawString:", calls, ourText, gdkText, sameText);
    Pictures(calls);
    Shapes(calls);
    SurfacePixels(calls);
    pango_font_description_free(description);
    g_object_unref(context);
    g_object_unref(gc);
    g->Release();
    surface->removeReference();
    straightSurface->removeReference();
    return sDisagreements ? 1 : 0;
}
