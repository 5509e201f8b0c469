// The native half of the drawing context: drawing on GDK, text with Pango,
// the borrowed native context, colours, fonts and the clip. Also the text
// and pen setters, which are portable in what they do.
//
// Text reaches Pango as UTF-8 whatever its encoding, so a text draws and
// measures the same in every encoding.
#include "Common/graphics/Graphics.h"

#include <gtk/gtk.h>
#include <string.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Common/framework/SubPane.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Object2D.h"
#include "Common/graphics/ShapePlotter.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FailedAssertion.h"

namespace {

// Pango units to pixels, a half going away from zero.
int PangoPixels(int v)
{
    // Integer division cuts towards zero, so the half is added with the sign of the value: 1536
    // gives 2048 / 1024 = 2, and -1536 gives -2048 / 1024 = -2.
    return v >= 0 ? (v + 512) / 1024 : (v - 512) / 1024;
}

// Swaps edges that are the wrong way round, so that widths and heights taken from the rectangle
// are never negative. Equal edges stay equal: an empty rectangle stays empty, and callers have to
// test for that themselves.
void Normalise(QZ::Rect& r)
{
    if (r.bottom < r.top) {
        const int16_t t = r.top;
        r.top = r.bottom;
        r.bottom = t;
    }
    if (r.right < r.left) {
        const int16_t t = r.left;
        r.left = r.right;
        r.right = t;
    }
}

// The shared underline attribute lists of DrawString and DrawWrapText: one
// single-underline attribute each, stretched over the text being drawn.
PangoAttrList* UnderlineList(PangoAttrList** list, PangoAttribute** attribute, guint length)
{
    // Made on first use and kept from then on. The list owns the attribute once it is inserted, so
    // the attribute must not be freed on its own, and the pointer kept beside the list stays good
    // for moving the range on later calls.
    if (!*list) {
        *list = pango_attr_list_new();
        *attribute = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        pango_attr_list_insert(*list, *attribute);
    }
    (*attribute)->start_index = 0;
    (*attribute)->end_index = length;
    // The range was changed in place, so a layout still holding this list would see the new
    // length. Each caller therefore draws and drops its layout before the list is asked for again.
    return *list;
}

PangoAttrList* sStringUnderline;
PangoAttribute* sStringUnderlineAttribute;
PangoAttrList* sWrapUnderline;
PangoAttribute* sWrapUnderlineAttribute;

void AllocateColour(GdkDrawable* drawable, const QZ::RGBColor& colour, GdkColor* out)
{
    // The colour map fills in the pixel value, which is what the GC really draws with. A drawable
    // without a colour map of its own, as a pixmap may be, uses GdkRGB's, and a colour that cannot
    // be had exactly is replaced by the nearest one.
    out->pixel = 0;
    out->red = colour.red;
    out->green = colour.green;
    out->blue = colour.blue;
    GdkColormap* colormap = gdk_drawable_get_colormap(drawable);
    if (!colormap) colormap = gdk_rgb_get_colormap();
    gdk_colormap_alloc_color(colormap, out, FALSE, TRUE);
}

}  // namespace

// A layout of the text (as UTF-8) in the context's font; the caller frees it.
static PangoLayout* NewLayout(Graphics* g, const string& text, guint* utf8Length)
{
    // Brings the font description up to date first, since the text setters only mark it stale. The
    // length handed back counts UTF-8 bytes, not characters, because Pango's attribute ranges are
    // in bytes. The layout copies the text, so the converted string can be freed at once.
    g->SelectFont();
    PangoLayout* layout = pango_layout_new(GTKHelper::ScreenPangoContext());
    if (g->mFontDescription) pango_layout_set_font_description(layout, g->mFontDescription);
    gchar* utf8 = GtkText(text);
    const size_t length = strlen(utf8);
    pango_layout_set_text(layout, utf8, (int)length);
    g_free(utf8);
    if (utf8Length) *utf8Length = (guint)length;
    return layout;
}

void Graphics::TextFont(const string& name)
{
    // Like the size and face setters, this only marks the font stale. SelectFont builds the
    // description when text is next measured or drawn, so changing name, size and face together
    // costs one rebuild.
    mTextFont = name;
    mFontValid = false;
}

void Graphics::TextSize(int size)
{
    mTextSize = size;
    mFontValid = false;
}

void Graphics::TextFace(unsigned char bits)
{
    mTextFace = bits;
    mFontValid = false;
}

GdkDrawable* Graphics::GetGdkDrawable()
{
    return mPane ? mPane->GetGdkDrawable() : nullptr;
}

GdkGC* Graphics::GetGC()
{
    // The GC is borrowed from the pane once and kept until ReleaseGC. The current colour is loaded
    // as it is borrowed, so a colour chosen while there was nothing to draw on still takes effect.
    // Null means there is no pane, drawable or GC, and callers must test for it.
    if (mGC) return mGC;
    if (!mPane) return nullptr;
    GdkDrawable* drawable = GetGdkDrawable();
    if (!drawable) return nullptr;
    mGC = mPane->GetGC();
    if (!mGC) return nullptr;
    GdkColor colour;
    AllocateColour(drawable, mForeColor, &colour);
    gdk_gc_set_foreground(mGC, &colour);
    return mGC;
}

void Graphics::ReleaseGC()
{
    // The clip comes off before the GC goes back: it belongs to the pane, and a clip left on it
    // would cut off whatever is drawn with it next. The next GetGC borrows again and reloads the
    // colour.
    if (!mGC) return;
    if (mClipOnGC) {
        gdk_gc_set_clip_region(mGC, nullptr);
        mClipOnGC = false;
    }
    mGC = nullptr;
    if (mPane) mPane->ReleaseGC();
}

void Graphics::RGBForeColor(const QZ::RGBColor& colour)
{
    // Remembered before anything can fail, because GetGC reads it when it borrows a GC later.
    mForeColor = colour;
    GdkDrawable* drawable = GetGdkDrawable();
    if (!drawable) return;
    GdkGC* gc = GetGC();
    if (!gc) return;
    GdkColor native;
    AllocateColour(drawable, colour, &native);
    gdk_gc_set_foreground(gc, &native);
}

void Graphics::SelectFont()
{
    if (!mPane) return;
    // Both are needed: the flag says that name, size and face are unchanged, and the pointer that
    // a description exists at all.
    if (mFontValid && mFontDescription) return;
    FontStructure font(nullptr, (int16_t)mTextSize);
    font.name = mTextFont;
    // The face is a set of bits: 1 bold, 2 italic, 4 underline, so 5 is bold and underlined. The
    // underline is also drawn by DrawString and DrawWrapText, as a Pango attribute.
    font.bold = (mTextFace & 1) != 0;
    font.italic = (mTextFace & 2) != 0;
    font.underline = (mTextFace & 4) != 0;
    ReleaseFontDescription();
    mFontDescription = GTKHelper::GetPangoFontDescription(font);
    mFontValid = true;
}

void Graphics::ReleaseFontDescription()
{
    if (mFontDescription) pango_font_description_free(mFontDescription);
    mFontDescription = nullptr;
}

namespace {

// Ascent (part 0) or descent (part 1) of the context's font in pixels.
int FontMetric(Graphics* g, int part)
{
    g->SelectFont();
    if (!g->mFontDescription) return 0;
    PangoFont* font = pango_context_load_font(GTKHelper::ScreenPangoContext(), g->mFontDescription);
    if (!font) {
        DisplayRuntimeError(4, "../Common/Linux/GraphicsGTK", 320, "pangoFont", nullptr);
        return 0;
    }
    // Without a language Pango gives the metrics of the whole font, so the result does not depend
    // on the text to be drawn. Both the metrics and the font are references held here and are
    // dropped before returning.
    PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
    const int v = part == 0 ? pango_font_metrics_get_ascent(metrics) : pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    g_object_unref(font);
    return PangoPixels(v);
}

}  // namespace

int Graphics::FontAscent()
{
    return mPane ? FontMetric(this, 0) : 0;
}

int Graphics::FontDescent()
{
    return mPane ? FontMetric(this, 1) : 0;
}

int Graphics::FontHeight()
{
    // The sum of two rounded values, so that it agrees with FontAscent and FontDescent. An ascent
    // of 12700 units and a descent of 3480 give 12 + 3 = 15, where rounding their sum of 16180
    // would give 16.
    return mPane ? FontMetric(this, 0) + FontMetric(this, 1) : 0;
}

long Graphics::StringWidth(const string& text)
{
    if (!mPane) return 0;
    PangoLayout* layout = NewLayout(this, text, nullptr);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

long Graphics::GetWrapHeight(const string& text, int width)
{
    if (!mPane) return 0;
    PangoLayout* layout = NewLayout(this, text, nullptr);
    // Width and wrap mode must stay the same as in DrawWrapText, or the height measured here no
    // longer fits the text drawn there. Pango takes the width in its own units, hence the scale.
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    int height = 0;
    pango_layout_get_pixel_size(layout, nullptr, &height);
    g_object_unref(layout);
    return height;
}

void Graphics::DrawString(const string& text, int x, int y, const QZ::Rect*)
{
    if (!mPane) return;
    GdkDrawable* drawable = GetGdkDrawable();
    if (!drawable) return;
    // A point is mapped as a rectangle without size. The fields run top, left, bottom, right, so y
    // comes before x.
    const QZ::Rect at = GTKHelper::TranslateRect(this, QZ::Rect{(int16_t)y, (int16_t)x, (int16_t)y, (int16_t)x}, false);
    guint length;
    PangoLayout* layout = NewLayout(this, text, &length);
    if (mTextFace & 4)
        pango_layout_set_attributes(layout, UnderlineList(&sStringUnderline, &sStringUnderlineAttribute, length));
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    // The y given is the baseline, while GDK places a layout by its top, so the first line's
    // baseline is taken off: with y mapped to 100 and a baseline 12 below the top, the layout goes
    // at 88.
    const int baseline = PangoPixels(pango_layout_iter_get_baseline(iter));
    pango_layout_iter_free(iter);
    GdkGC* gc = GetGC();
    if (gc) gdk_draw_layout(drawable, gc, at.left, (int16_t)(at.top - baseline), layout);
    g_object_unref(layout);
}

void Graphics::DrawWrapText(const string& text, const QZ::Rect& box, int alignment)
{
    if (!mPane) return;
    GdkDrawable* drawable = GetGdkDrawable();
    if (!drawable) return;
    const QZ::Rect at = GTKHelper::TranslateRect(this, box, false);
    guint length;
    PangoLayout* layout = NewLayout(this, text, &length);
    pango_layout_set_alignment(layout, alignment == 1   ? PANGO_ALIGN_CENTER
                                       : alignment == 2 ? PANGO_ALIGN_RIGHT
                                                        : PANGO_ALIGN_LEFT);
    // Only the width limits the text. Lines start at the top of the box, not on a baseline as in
    // DrawString, and text that needs more height runs on below the box.
    pango_layout_set_width(layout, (box.right - box.left) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    if (mTextFace & 4)
        pango_layout_set_attributes(layout, UnderlineList(&sWrapUnderline, &sWrapUnderlineAttribute, length));
    GdkGC* gc = GetGC();
    if (gc) gdk_draw_layout(drawable, gc, at.left, at.top, layout);
    g_object_unref(layout);
}

namespace {

// The mapped, normalised rectangle and what to draw it with; false when
// there is nothing to draw on, or nothing to draw (GDK would take a
// negative size for the whole drawable).
bool Prepare(Graphics* g, const QZ::Rect& r, QZ::Rect* mapped, GdkDrawable** drawable, GdkGC** gc)
{
    if (!g->mPane) return false;
    *drawable = g->GetGdkDrawable();
    if (!*drawable) return false;
    *mapped = GTKHelper::TranslateRect(g, r, false);
    Normalise(*mapped);
    // Tested before the GC is asked for, so an empty rectangle borrows nothing. The outputs are
    // meant for use only after a result of true.
    if (mapped->right <= mapped->left || mapped->bottom <= mapped->top) return false;
    *gc = g->GetGC();
    return *gc != nullptr;
}

}  // namespace

void Graphics::FillRect(const QZ::Rect& r)
{
    QZ::Rect m;
    GdkDrawable* d;
    GdkGC* gc;
    if (Prepare(this, r, &m, &d, &gc)) gdk_draw_rectangle(d, gc, TRUE, m.left, m.top, m.right - m.left, m.bottom - m.top);
}

void Graphics::PaintRect(const QZ::Rect& r)
{
    FillRect(r);
}

void Graphics::FrameRect(const QZ::Rect& r)
{
    QZ::Rect m;
    GdkDrawable* d;
    GdkGC* gc;
    // GDK's outline covers one pixel more than the size it is given, its filled rectangle does
    // not. From left 10 to right 20 the size passed is 9, and the outline covers columns 10 to 19,
    // the same ones FillRect paints.
    if (Prepare(this, r, &m, &d, &gc))
        gdk_draw_rectangle(d, gc, FALSE, m.left, m.top, m.right - m.left - 1, m.bottom - m.top - 1);
}

void Graphics::FrameOval(const QZ::Rect& r)
{
    QZ::Rect m;
    GdkDrawable* d;
    GdkGC* gc;
    // GDK measures arcs in 64ths of a degree, so 360 * 64 is the full turn.
    if (Prepare(this, r, &m, &d, &gc))
        gdk_draw_arc(d, gc, FALSE, m.left, m.top, m.right - m.left - 1, m.bottom - m.top - 1, 0, 360 * 64);
}

void Graphics::FillOval(const QZ::Rect& r)
{
    QZ::Rect m;
    GdkDrawable* d;
    GdkGC* gc;
    if (!Prepare(this, r, &m, &d, &gc)) return;
    gdk_draw_arc(d, gc, TRUE, m.left, m.top, m.right - m.left - 1, m.bottom - m.top - 1, 0, 360 * 64);
    // The outline is drawn over the filled arc in the same colour, because the fill alone leaves
    // out pixels on the edge. Together they reach as far as FrameOval does.
    gdk_draw_arc(d, gc, FALSE, m.left, m.top, m.right - m.left - 1, m.bottom - m.top - 1, 0, 360 * 64);
}

namespace {

// A rounded rectangle as a shape of the mapped rectangle's size, placed by
// its centre relative to the target pane and plotted.
void RoundRect(Graphics* g, const QZ::Rect& r, int ovalWidth, int ovalHeight, bool fill)
{
    if (!g->mPane) return;
    QZ::Rect m = GTKHelper::TranslateRect(g, r, false);
    Normalise(m);
    RuntimeObject* object = CreateInstance(RoundRectShapeClass());
    if (!object) return;
    RoundRectShapeObject* shape = reinterpret_cast<RoundRectShapeObject*>(object);
    RectShapeObject& rect = shape->rect;
    rect.width = m.right - m.left - 1;
    rect.height = m.bottom - m.top - 1;
    shape->cornerWidth = ovalWidth;
    shape->cornerHeight = ovalHeight;
    const QZ::RGBColor& c = g->mForeColor;
    // Shapes take 8 bits a channel, packed as red, green, blue from the top. Dividing by 257 maps
    // 65535 to 255 exactly, and EraseRect multiplies by 257 to go the other way.
    const int32_t colour = (c.red / 257) << 16 | (c.green / 257) << 8 | (c.blue / 257);
    if (fill) {
        rect.base.fill = 1.0;
        rect.base.border = 0;
        rect.base.borderWidth = 0;
        rect.base.fillColor = colour;
    } else {
        rect.base.fill = 0;
        rect.base.border = 1.0;
        rect.base.borderWidth = g->mPenWidth;
        rect.base.borderColor = colour;
    }
    ShapePlotter plotter(g);
    // The mapped rectangle gave only the size. The position is worked out from the caller's
    // rectangle, less the pane's own corner, plus half the size to reach the centre.
    plotter.Plot(&rect.base, rect.width / 2 + r.left - g->mPane->mBounds.left,
                 rect.height / 2 + r.top - g->mPane->mBounds.top);
    RuntimeUnlockObject(object);
}

}  // namespace

void Graphics::FrameRoundRect(const QZ::Rect& r, int ovalWidth, int ovalHeight)
{
    RoundRect(this, r, ovalWidth, ovalHeight, false);
}

void Graphics::FillRoundRect(const QZ::Rect& r, int ovalWidth, int ovalHeight)
{
    RoundRect(this, r, ovalWidth, ovalHeight, true);
}

void Graphics::EraseRect(const QZ::Rect& r)
{
    if (!mPane) return;
    // RGBForeColor overwrites mForeColor, so the caller's colour is copied first and put back at
    // the end, whichever way the rectangle is erased.
    const QZ::RGBColor kept = mForeColor;
    // A pane in a window with a back colour is filled with it, and otherwise the native window is
    // cleared to its own background. A target that is no SubPane is filled white.
    if (mPane->isSubPane()) {
        Window* window = dynamic_cast<Window*>(GetSubPaneWindow(static_cast<SubPane*>(mPane)));
        if (window && window->mHasBackColour) {
            const uint32_t c = window->mBackColour;
            RGBForeColor(QZ::RGBColor{(uint16_t)((c >> 16 & 0xFF) * 257), (uint16_t)((c >> 8 & 0xFF) * 257),
                                      (uint16_t)((c & 0xFF) * 257)});
            FillRect(r);
        } else if (GdkDrawable* drawable = GetGdkDrawable()) {
            QZ::Rect m = GTKHelper::TranslateRect(this, r, false);
            Normalise(m);
            // The size is tested because X takes a width or height of zero in a clear as reaching
            // to the window's far edge, so an empty rectangle would wipe far more than nothing.
            if (GDK_IS_WINDOW(drawable) && m.right > m.left && m.bottom > m.top)
                gdk_window_clear_area(GDK_WINDOW(drawable), m.left, m.top, m.right - m.left, m.bottom - m.top);
        }
    } else {
        RGBForeColor(QZ::RGBColor{65535, 65535, 65535});
        FillRect(r);
    }
    RGBForeColor(kept);
}

void Graphics::LineTo(int h, int v)
{
    if (!mPane) return;
    if (GdkDrawable* drawable = GetGdkDrawable()) {
        // Mapping the origin gives the offset from pane to drawable, which is added to both ends.
        // The pen position itself stays in the pane's coordinates.
        const QZ::Rect zero = GTKHelper::TranslateRect(this, QZ::Rect{0, 0, 0, 0}, false);
        if (GdkGC* gc = GetGC())
            gdk_draw_line(drawable, gc, mPenH + zero.left, mPenV + zero.top, h + zero.left, v + zero.top);
    }
    // The pen moves even when there is nothing to draw on, so a chain of LineTo calls keeps its
    // place.
    MoveTo(h, v);
}

void Graphics::setPixel(int x, int y, const QZ::RGBColor& colour)
{
    if (!mPane) return;
    GdkDrawable* drawable = GetGdkDrawable();
    if (!drawable) return;
    const QZ::RGBColor kept = mForeColor;
    RGBForeColor(colour);
    const QZ::Rect at = GTKHelper::TranslateRect(this, QZ::Rect{(int16_t)y, (int16_t)x, (int16_t)y, (int16_t)x}, false);
    if (GdkGC* gc = GetGC()) gdk_draw_point(drawable, gc, at.left, at.top);
    RGBForeColor(kept);
}

void Graphics::getPixel(int x, int y, QZ::RGBColor& colour)
{
    GdkDrawable* drawable = GetGdkDrawable();
    if (!drawable) return;
    const QZ::Rect at = GTKHelper::TranslateRect(this, QZ::Rect{(int16_t)y, (int16_t)x, (int16_t)y, (int16_t)x}, false);
    GdkColormap* colormap = gdk_drawable_get_colormap(drawable);
    if (!colormap) colormap = gdk_rgb_get_colormap();
    // A point outside the drawable cannot be read: the colour stays.
    gint width = 0, height = 0;
    gdk_drawable_get_size(drawable, &width, &height);
    if (at.left < 0 || at.top < 0 || at.left >= width || at.top >= height) return;
    GdkPixbuf* pixel = gdk_pixbuf_get_from_drawable(nullptr, drawable, colormap, at.left, at.top, 0, 0, 1, 1);
    if (!pixel) return;
    const guchar* p = gdk_pixbuf_get_pixels(pixel);
    // Each 8-bit sample is widened by 257, so that 255 becomes 65535 and setPixel's colours keep
    // the same scale.
    colour.red = (uint16_t)(p[0] * 257);
    colour.green = (uint16_t)(p[1] * 257);
    colour.blue = (uint16_t)(p[2] * 257);
    g_object_unref(pixel);
}

void Graphics::DrawPolygon(const int32_t* elements, long upperBound, unsigned char fill)
{
    if (!mPane || !elements || upperBound + 1 <= 0) return;
    long count = upperBound + 1;
    // Element 0 is not used; x and y pairs follow from element 1, so a whole list has an odd
    // count. With an upper bound of 8 the count is 9 and there are 4 points. With 7 the count
    // drops from 8 to 7, giving 3 points, and the unpaired element 7 is ignored.
    if (count % 2 == 0) count = upperBound;
    int dx = 0, dy = 0;
    if (mPane->isSubPane()) {
        SubPane* pane = static_cast<SubPane*>(mPane);
        Window* window = pane->GetWindow();
        const int m = window && window->mHasMenuBar ? GTKHelper::GetMenuBarHeight(window) : 0;
        GtkWidget* widget = pane->mWidget;
        // The window itself is shifted only by its menu bar. A control whose widget has its own
        // GDK window draws from that window's corner and needs no shift; one drawing on the
        // top-level window's surface is moved to its place there, below the menu bar.
        if (GetSubPaneWindow(pane) == pane) {
            dy = m;
        } else if (!(widget && widget->window && widget->window != gtk_widget_get_toplevel(widget)->window)) {
            dx = pane->mBounds.left;
            dy = pane->mBounds.top + m;
        }
    }
    GdkDrawable* drawable = GetGdkDrawable();
    GdkGC* gc = drawable ? GetGC() : nullptr;
    if (!gc) return;
    const long n = count / 2;
    if (n < 1) return;
    // Small polygons (every shape's rectangle) need no allocation.
    GdkPoint few[16];
    GdkPoint* points = n <= 16 ? few : g_new(GdkPoint, n);
    for (long i = 0; i < n; ++i) {
        points[i].x = elements[2 * i + 1] + dx;
        points[i].y = elements[2 * i + 2] + dy;
    }
    gdk_draw_polygon(drawable, gc, fill ? TRUE : FALSE, points, (gint)n);
    // The fill leaves out pixels along some edges, so the outline is added to make the filled
    // shape as large as the framed one.
    if (fill) gdk_draw_polygon(drawable, gc, FALSE, points, (gint)n);
    if (points != few) g_free(points);
}

void Graphics::DrawStandardIcon(int icon, int x, int y, long width, long height)
{
    static const char* const kStock[] = {GTK_STOCK_DIALOG_ERROR, GTK_STOCK_DIALOG_INFO, GTK_STOCK_DIALOG_WARNING,
                                         GTK_STOCK_DIALOG_QUESTION};
    // Each icon is rendered once, at dialog size, and kept for later calls, which scale from it.
    // One that fails to render stays null and is tried again next time.
    static GdkPixbuf* sIcons[4];
    if (icon < 0 || icon > 3 || !mPane || width <= 0 || height <= 0) return;
    if (!sIcons[icon]) {
        // Rendered with the target's widget; a target without one (an
        // off-screen surface) renders with a widget of the process's own.
        static GtkWidget* sRenderer;
        GtkWidget* widget = mPane->isSubPane() ? static_cast<SubPane*>(mPane)->mWidget : nullptr;
        if (!widget) {
            if (!sRenderer) sRenderer = gtk_invisible_new();
            widget = sRenderer;
        }
        sIcons[icon] = gtk_widget_render_icon(widget, kStock[icon], GTK_ICON_SIZE_DIALOG, nullptr);
        if (!sIcons[icon]) return;
    }
    GdkDrawable* drawable = GetGdkDrawable();
    GdkGC* gc = drawable ? GetGC() : nullptr;
    if (!gc) return;
    GdkPixbuf* scaled = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, (int)width, (int)height);
    if (!scaled) return;
    // A new pixbuf's memory is not cleared, so it is made fully transparent before the icon is
    // scaled into it. The factors are target size over icon size: a 48 pixel icon drawn 24 wide
    // has 0.5.
    gdk_pixbuf_fill(scaled, 0);
    gdk_pixbuf_scale(sIcons[icon], scaled, 0, 0, (int)width, (int)height, 0, 0,
                     (double)width / gdk_pixbuf_get_width(sIcons[icon]),
                     (double)height / gdk_pixbuf_get_height(sIcons[icon]), GDK_INTERP_BILINEAR);
    gdk_draw_pixbuf(drawable, gc, scaled, 0, 0, x, y, (int)width, (int)height, GDK_RGB_DITHER_NONE, 0, 0);
    g_object_unref(scaled);
}

void Graphics::ClipRect(const QZ::Rect& r)
{
    if (!mPane) return;
    // On a SubPane the clip goes straight onto the borrowed GC and lasts until ReleaseGC, which
    // uses mClipOnGC to know that it has to be removed. For other targets the rectangle is only
    // stored, in one that is allocated once and reused.
    if (mPane->isSubPane()) {
        GdkGC* gc = GetGC();
        if (!gc) return;
        const QZ::Rect m = GTKHelper::TranslateRect(this, r, false);
        GdkRectangle area = {m.left, m.top, m.right - m.left, m.bottom - m.top};
        gdk_gc_set_clip_rectangle(gc, &area);
        mClipOnGC = true;
        return;
    }
    if (!mClipRect) mClipRect = new QZ::Rect;
    *mClipRect = r;
    QZ::OffsetRect(mClipRect, (short)-mOriginH, (short)-mOriginV);
}
