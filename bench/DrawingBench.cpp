// Times the drawing context against the same drawing made straight to GDK
// and Pango, on an off-screen surface: FillRect (a colour set, then a
// filled rectangle) and DrawString (a layout of the text in the font, its
// first baseline, drawn there). Both sides end with a round trip to the X
// server, so what the server still had to do is counted. Prints the time
// of each and the ratio; the best of six rounds each,
// taken in turns. Needs an X display.
//
//   drawing_bench [calls]     (default 10000)
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

#include "BestOfRounds.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"

namespace {

void Sync()
{
    gdk_display_sync(gdk_display_get_default());
}

const char* const kTexts[] = {"Hello, world", "The quick brown fox", "Drawing bench 123", "caf\xC3\xA9"};

template <class Ours, class Straight>
void Best(Ours ours, Straight straight, double* oursBest, double* straightBest)
{
    BestOfRounds([](int) {}, Sync, ours, straight, oursBest, straightBest);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        fputs("drawing_bench: no X display\n", stderr);
        return 1;
    }
    GTKHelper::Init();
    const long calls = argc > 1 ? atol(argv[1]) : 10000;
    DrawablePane* surface = new DrawablePane(QZ::Rect{0, 0, 400, 400}, 32, 0);
    Graphics* g = surface->getGraphics();
    GdkDrawable* pixmap = surface->mPixmap;
    GdkGC* gc = gdk_gc_new(pixmap);
    GdkColormap* colormap = gdk_drawable_get_colormap(pixmap);
    PangoContext* context = gdk_pango_context_get();
    FontStructure font("System", 12);
    PangoFontDescription* description = GTKHelper::GetPangoFontDescription(font);
    string texts[4];
    for (int i = 0; i < 4; ++i) texts[i] = StringFromBytes(kTexts[i], (long)strlen(kTexts[i]), kEncodingUTF8);

    double ourRects, gdkRects, ourText, gdkText;
    Best([&] {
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
    }, &ourRects, &gdkRects);
    Best([&] {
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
    }, &ourText, &gdkText);
    printf("%ld FillRect:   %8.1f ms, straight to GDK %8.1f ms, ratio %.2f\n", calls, ourRects * 1e3,
           gdkRects * 1e3, ourRects / gdkRects);
    printf("%ld DrawString: %8.1f ms, straight to GDK %8.1f ms, ratio %.2f\n", calls, ourText * 1e3,
           gdkText * 1e3, ourText / gdkText);
    pango_font_description_free(description);
    g_object_unref(context);
    g_object_unref(gc);
    g->Release();
    surface->removeReference();
    return 0;
}
