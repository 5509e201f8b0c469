/*
 * Holds pictures that are shared by reference count and draws them through GDK. Drawable keeps the
 * count, the optional mask and the page lookup but has no pixels of its own; DrawablePane adds an
 * offscreen pixmap. Draw leads to DrawPiece and on to PrimitiveDrawPiece, where the pixmap version
 * crops, scales, applies transparency and paints. The functions at the end decode BMP data and
 * hand it back as a new DrawablePane.
 */
#include "Common/graphics/Drawable.h"

#include <gtk/gtk.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/BMPDecoder.h"
#include "Common/graphics/Graphics.h"
#include "Universal/FailedAssertion.h"

// A new object starts with one reference, which belongs to its creator and is given up with
// removeReference.
Drawable::Drawable()
    : mRefCount(1), mHorizontalRes(72), mVerticalRes(72), mPictureDepth(0), mMask(nullptr), mPageProvider(nullptr)
{
}

Drawable::~Drawable()
{
    if (mMask) mMask->removeReference();
}

// Stopping at INT16_MAX keeps the count from wrapping to a negative value, which the next
// removeReference would take for the last one.
void Drawable::addReference()
{
    if (mRefCount < INT16_MAX) ++mRefCount;
}

void Drawable::removeReference()
{
    if (mRefCount == INT16_MAX) return;  // saturated: kept for good
    if (--mRefCount > 0) return;
    // Closing runs while the derived part of the object still exists; by the time ~Drawable runs,
    // that part is gone.
    Closing();
    delete this;
}

// Even with nothing to describe this takes a reference, so each lock must be paired with
// unlockDescription.
void Drawable::lockDescription(drawableDescription* description)
{
    description->kind = kDrawableNone;
    description->handle = nullptr;
    description->width = description->height = 0;
    addReference();
}

// A false result still leaves the reference held, so the caller has to unlock either way.
bool Drawable::lockDescription(drawableDescription* description, long)
{
    lockDescription(description);
    return false;
}

void Drawable::unlockDescription()
{
    removeReference();
}

// The mask takes the picture's size and starts out white, which PrimitiveDrawPiece reads as
// transparent: the picture stays invisible until black is drawn into the mask. The mask's first
// reference is the one ~Drawable releases.
void Drawable::CreateMask(int)
{
    if (mMask) return;
    int width, height;
    getSize(width, height);
    mMask = new DrawablePane(QZ::Rect{0, 0, (int16_t)height, (int16_t)width}, 32, 0);
}

int Drawable::getPageCount()
{
    return mPageProvider ? mPageProvider->getPageCount() : 1;
}

// Without a provider any index gives this same object, with a reference added for the caller to
// release.
Drawable* Drawable::getIndexedPage(int index)
{
    if (mPageProvider) return mPageProvider->getPage(index);
    addReference();
    return this;
}

// The source has the destination's size and starts at the picture's top left corner, so nothing is
// scaled: a 100 x 50 destination shows the first 100 x 50 pixels of a larger picture.
void Drawable::Draw(Graphics* g, const QZ::Rect* dst, unsigned char transparent)
{
    const QZ::Rect src = {0, 0, (int16_t)(dst->bottom - dst->top), (int16_t)(dst->right - dst->left)};
    DrawPiece(g, src, *dst, transparent);
}

void Drawable::DrawPiece(Graphics* g, const QZ::Rect& src, const QZ::Rect& dst, unsigned char transparent)
{
    g->SelectGraphics();
    g->SelectPen();
    PrimitiveDrawPiece(g, src, dst, g->mPane && g->mPane->isSubPane(), transparent);
}

void Drawable::PrimitiveDrawPiece(Graphics*, const QZ::Rect&, const QZ::Rect&, unsigned char, unsigned char) {}

// An empty or failed surface returns early with mPixmap and mGC null, so the methods that use them
// must test for that. `depth` is only recorded; the pixmap itself gets the best supported depth.
DrawablePane::DrawablePane(QZ::Rect bounds, int depth, unsigned char)
    : Drawable(), Pane(bounds), mGC(nullptr), mPixelGC(nullptr), mPixmap(nullptr), mGeneration(0)
{
    mPixmapWidth = bounds.right - bounds.left;
    mPixmapHeight = bounds.bottom - bounds.top;
    mPictureDepth = depth;
    // GDK refuses a pixmap without pixels: an empty surface has none.
    if (mPixmapWidth <= 0 || mPixmapHeight <= 0) return;
    mPixmap = gdk_pixmap_new(nullptr, mPixmapWidth, mPixmapHeight, GTKHelper::GetBestSupportedDepth());
    if (!mPixmap) return;
    // A pixmap made without a parent window has no colormap, and both the colour allocation below
    // and the later reading of pixels need one.
    gdk_drawable_set_colormap(mPixmap, gdk_rgb_get_colormap());
    mGC = gdk_gc_new(mPixmap);
    GdkColor white = {0, 0xFFFF, 0xFFFF, 0xFFFF};
    gdk_colormap_alloc_color(gdk_drawable_get_colormap(mPixmap), &white, FALSE, TRUE);
    gdk_gc_set_foreground(mGC, &white);
    gdk_draw_rectangle(mPixmap, mGC, TRUE, 0, 0, mPixmapWidth, mPixmapHeight);
}

DrawablePane::~DrawablePane()
{
    if (mPixmap) g_object_unref(mPixmap);
    if (mGC) g_object_unref(mGC);
    if (mPixelGC) g_object_unref(mPixelGC);
}

// Made on first use and owned by the pane, apart from mGC, so that changing one does not disturb
// the other. Null when there is no pixmap.
GdkGC* DrawablePane::PixelGC()
{
    if (!mPixelGC && mPixmap) mPixelGC = gdk_gc_new(mPixmap);
    return mPixelGC;
}

// The handle is lent: the reference taken on the pane keeps the pixmap alive until
// unlockDescription. For an empty surface the handle is null although the kind still names a
// pixmap.
void DrawablePane::lockDescription(drawableDescription* description)
{
    description->kind = kDrawableGdkPixmap;
    description->handle = mPixmap;
    description->width = mPixmapWidth;
    description->height = mPixmapHeight;
    addReference();
}

bool DrawablePane::lockDescription(drawableDescription* description, long kind)
{
    if (kind == kDrawableGdkPixmap) {
        lockDescription(description);
        return true;
    }
    Drawable::lockDescription(description);
    return false;
}

void DrawablePane::Closing()
{
    Pane::AboutToYield();
    Drawable::Closing();
}

void DrawablePane::getSize(int& width, int& height)
{
    width = mPixmapWidth;
    height = mPixmapHeight;
}

GdkDrawable* DrawablePane::GetGdkDrawable()
{
    return mPixmap;
}

Graphics* DrawablePane::getGraphics()
{
    return Pane::getGraphics();
}

// Unlike Draw, this fits the whole picture into `dst`, scaling it when the sizes differ, and does
// not select the graphics or pen first.
void DrawablePane::DrawPrimitive(Graphics* g, const QZ::Rect* dst, unsigned char transparent)
{
    const QZ::Rect whole = {0, 0, (int16_t)mPixmapHeight, (int16_t)mPixmapWidth};
    PrimitiveDrawPiece(g, whole, *dst, 1, transparent);
}

namespace {

// The pixels of `area` of a pixmap, with an opaque alpha channel when
// `alpha`, scaled to width x height (nearest neighbour) when that differs;
// none when they cannot be read.
GdkPixbuf* ReadPixels(GdkPixmap* pixmap, const GdkRectangle& area, int width, int height, bool alpha)
{
    // A mask smaller than its picture has no pixels for the whole area.
    gint pixmapWidth = 0, pixmapHeight = 0;
    gdk_drawable_get_size(pixmap, &pixmapWidth, &pixmapHeight);
    if (area.x + area.width > pixmapWidth || area.y + area.height > pixmapHeight) return nullptr;
    GdkPixbuf* read = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, area.width, area.height);
    if (!read) return nullptr;
    if (!gdk_pixbuf_get_from_drawable(read, pixmap, nullptr, area.x, area.y, 0, 0, area.width, area.height)) {
        g_object_unref(read);
        return nullptr;
    }
    if (alpha) {
        guchar* pixels = gdk_pixbuf_get_pixels(read);
        const int stride = gdk_pixbuf_get_rowstride(read);
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) pixels[y * stride + x * 4 + 3] = 255;
    }
    // The caller owns the pixbuf returned here or below and must unref it.
    if (width == area.width && height == area.height) return read;
    GdkPixbuf* scaled = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    if (scaled)
        gdk_pixbuf_scale(read, scaled, 0, 0, width, height, 0, 0, (double)width / area.width,
                         (double)height / area.height, GDK_INTERP_NEAREST);
    g_object_unref(read);
    return scaled;
}

}  // namespace

void DrawablePane::PrimitiveDrawPiece(Graphics* g, const QZ::Rect& src, const QZ::Rect& dst, unsigned char,
                                      unsigned char transparent)
{
    const int srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
    const int dstWidth = dst.right - dst.left, dstHeight = dst.bottom - dst.top;
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    GdkDrawable* target = g->GetGdkDrawable();
    if (!target || !mGC || !mPixmap) return;

    // Only the part of the source inside the pixmap is read; the
    // destination shrinks with it, at the same scale.
    const int left = src.left < 0 ? 0 : src.left, top = src.top < 0 ? 0 : src.top;
    const int right = src.right > mPixmapWidth ? mPixmapWidth : src.right;
    const int bottom = src.bottom > mPixmapHeight ? mPixmapHeight : src.bottom;
    if (right <= left || bottom <= top) return;
    QZ::Rect piece = dst;
    // Each edge is mapped from the uncropped rectangles. With src 0 to 100, dst 0 to 200 and a
    // pixmap 50 wide, right is 50 and piece.right is 50 * 200 / 100 = 100, so the scale stays 2.
    // The 64-bit product matters because two 16-bit rectangle widths can multiply past 32 bits.
    piece.left = (int16_t)(dst.left + (int64_t)(left - src.left) * dstWidth / srcWidth);
    piece.top = (int16_t)(dst.top + (int64_t)(top - src.top) * dstHeight / srcHeight);
    piece.right = (int16_t)(dst.left + (int64_t)(right - src.left) * dstWidth / srcWidth);
    piece.bottom = (int16_t)(dst.top + (int64_t)(bottom - src.top) * dstHeight / srcHeight);
    const int width = piece.right - piece.left, height = piece.bottom - piece.top;
    // Division can round a thin piece down to nothing, and a pixbuf cannot be made with an empty
    // side.
    if (width <= 0 || height <= 0) return;

    QZ::Rect to = GTKHelper::TranslateRect(g, piece, true);
    QZ::OffsetRect(&to, (short)g->mOriginH, (short)g->mOriginV);
    if (to.right <= to.left || to.bottom <= to.top) return;

    const GdkRectangle area = {left, top, right - left, bottom - top};
    // Opaque pixels need no alpha channel, which would have them blended
    // with what lies under them.
    DrawablePane* mask = dynamic_cast<DrawablePane*>(mMask);
    // The loops below write alpha at x * 4 + 3, which holds only because this condition asks for
    // four bytes a pixel whenever one of them can run.
    GdkPixbuf* pixels = ReadPixels(mPixmap, area, width, height, mask || transparent);
    if (!pixels) return;
    guchar* bytes = gdk_pixbuf_get_pixels(pixels);
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    // The mask is read with the same area and size as the picture, so their pixels line up. If it
    // cannot be read, the picture keeps its alpha of 255 and is drawn opaque. A mask also takes
    // precedence over `transparent`: white is then not keyed out.
    if (mask) {
        // Black mask pixels are opaque, white ones transparent.
        GdkPixbuf* maskPixels = mask->mPixmap ? ReadPixels(mask->mPixmap, area, width, height, true) : nullptr;
        if (maskPixels) {
            const guchar* m = gdk_pixbuf_get_pixels(maskPixels);
            const int maskStride = gdk_pixbuf_get_rowstride(maskPixels);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const guchar* c = m + y * maskStride + x * 4;
                    // Alpha is the inverse of the average channel, so greys are partly
                    // transparent: a mask pixel of 128, 128, 128 gives 127.
                    bytes[y * stride + x * 4 + 3] = (guchar)(255 - (c[0] + c[1] + c[2]) / 3);
                }
            }
            g_object_unref(maskPixels);
        }
    } else if (transparent) {
        // Only exact white drops out; 255, 255, 254 stays opaque. Nearest-neighbour scaling mixes
        // no colours, so it leaves white exact.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                guchar* c = bytes + y * stride + x * 4;
                if (c[0] == 255 && c[1] == 255 && c[2] == 255) c[3] = 0;
            }
        }
    }
    // What lies past the translated (clipped) destination is not drawn.
    const int drawWidth = to.right - to.left < width ? to.right - to.left : width;
    const int drawHeight = to.bottom - to.top < height ? to.bottom - to.top : height;
    gdk_draw_pixbuf(target, mGC, pixels, 0, 0, to.left, to.top, drawWidth, drawHeight, GDK_RGB_DITHER_NONE, 0, 0);
    g_object_unref(pixels);
}

namespace {

// Takes over the decoded pixels and frees them whether or not a pixmap could be made; the pane
// returned carries one reference for the caller. The 16-bit casts hold because the decoder limits
// the sides to what a surface can have.
DrawablePane* SurfaceOfBMP(BMPPixels* pixels)
{
    DrawablePane* pane =
        new DrawablePane(QZ::Rect{0, 0, (int16_t)pixels->height, (int16_t)pixels->width}, 24, 0);
    if (pane->mPixmap)
        gdk_draw_rgb_image(pane->mPixmap, pane->mGC, 0, 0, pixels->width, pixels->height, GDK_RGB_DITHER_MAX,
                           pixels->rgb, pixels->width * 3);
    FreeBMPPixels(pixels);
    return pane;
}

}  // namespace

// A set bit of a 1-bit picture is black here whatever the palette says. An unknown header size
// raises a runtime error; other refused data just gives null.
DrawablePane* GetBitmapFromMemory(const char* data, unsigned long length)
{
    if (!data) return nullptr;
    BMPPixels pixels;
    const BMPDecodeStatus status = DecodeBMP(data, length, &pixels, kBMPMonochromeSetIsBlack);
    if (status == kBMPUnsupportedHeader) DisplayRuntimeError(4, "../Common/Drawable", 512, "0", nullptr);
    return status == kBMPDecoded ? SurfaceOfBMP(&pixels) : nullptr;
}

// Here the palette decides the colours of 1-bit data, and every decoding failure, an unknown
// header size included, gives null without an error report.
DrawablePane* GetBitmapFromFileData(const char* data, unsigned long length)
{
    if (!data) return nullptr;
    BMPPixels pixels;
    return DecodeBMP(data, length, &pixels) == kBMPDecoded ? SurfaceOfBMP(&pixels) : nullptr;
}

Drawable* GetPictureFromMemory(char**, long)
{
    return nullptr;
}
