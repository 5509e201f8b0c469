/*
 * Rotates by working backwards: for each destination pixel it finds the source pixel that lands
 * there, so no holes appear. Both surfaces are copied into pixel buffers, the loop fills the
 * destination's buffer, and that is written back whole. A mask goes through the same loop with the
 * same source position, which keeps it aligned with the picture.
 */
#include "Common/graphics/PixmapRotation.h"

#include <gtk/gtk.h>
#include <math.h>

#include "Common/graphics/Drawable.h"
#include "Universal/FailedAssertion.h"

namespace {

// The whole pixmap of a surface as RGB pixels, or none.
GdkPixbuf* ReadSurface(DrawablePane* pane)
{
    if (!pane || !pane->mPixmap) return nullptr;
    return gdk_pixbuf_get_from_drawable(nullptr, pane->mPixmap, nullptr, 0, 0, 0, 0, pane->mPixmapWidth,
                                        pane->mPixmapHeight);
}

void WriteSurface(DrawablePane* pane, GdkPixbuf* pixels)
{
    gdk_draw_pixbuf(pane->mPixmap, pane->mGC, pixels, 0, 0, 0, 0, pane->mPixmapWidth, pane->mPixmapHeight,
                    GDK_RGB_DITHER_NONE, 0, 0);
}

}  // namespace

long RotateDrawablePane(DrawablePane* source, DrawablePane* destination, double angle, long)
{
    if (!source || !destination || source == destination) {
        DisplayRuntimeError(4, "../Common/PixmapRotation", 40, "srcDP and dstDP and srcDP != dstDP", nullptr);
        // Callers take the answer as done: nothing was turned, and the
        // destination keeps its pixels.
        return 1;
    }
    // A mask that is not a DrawablePane casts to null and is treated as no mask.
    DrawablePane* sourceMask = dynamic_cast<DrawablePane*>(source->GetMask());
    if (sourceMask) destination->CreateMask(0);
    DrawablePane* destinationMask = sourceMask ? dynamic_cast<DrawablePane*>(destination->GetMask()) : nullptr;

    GdkPixbuf* from = ReadSurface(source);
    // The destination's present pixels are read too, because the whole buffer is written back and
    // pixels outside the source must keep their value.
    GdkPixbuf* to = ReadSurface(destination);
    GdkPixbuf* maskFrom = sourceMask ? ReadSurface(sourceMask) : nullptr;
    GdkPixbuf* maskTo = destinationMask ? ReadSurface(destinationMask) : nullptr;
    // Every buffer needed must have been read, or no pixels are written and the answer is 0.
    const bool ok = from && to && (!sourceMask || (maskFrom && maskTo));
    if (ok) {
        const int sw = source->mPixmapWidth, sh = source->mPixmapHeight;
        const int dw = destination->mPixmapWidth, dh = destination->mPixmapHeight;
        const guchar* in = gdk_pixbuf_get_pixels(from);
        guchar* out = gdk_pixbuf_get_pixels(to);
        const int inStride = gdk_pixbuf_get_rowstride(from), outStride = gdk_pixbuf_get_rowstride(to);
        const int inStep = gdk_pixbuf_get_n_channels(from), outStep = gdk_pixbuf_get_n_channels(to);
        const guchar* maskIn = maskFrom ? gdk_pixbuf_get_pixels(maskFrom) : nullptr;
        guchar* maskOut = maskTo ? gdk_pixbuf_get_pixels(maskTo) : nullptr;
        const int maskInStride = maskFrom ? gdk_pixbuf_get_rowstride(maskFrom) : 0;
        const int maskOutStride = maskTo ? gdk_pixbuf_get_rowstride(maskTo) : 0;
        const int maskInStep = maskFrom ? gdk_pixbuf_get_n_channels(maskFrom) : 0;
        const int maskOutStep = maskTo ? gdk_pixbuf_get_n_channels(maskTo) : 0;
        const int maskWidth = maskFrom ? gdk_pixbuf_get_width(maskFrom) : 0;
        const int maskHeight = maskFrom ? gdk_pixbuf_get_height(maskFrom) : 0;
        const int outMaskWidth = maskTo ? gdk_pixbuf_get_width(maskTo) : 0;
        const int outMaskHeight = maskTo ? gdk_pixbuf_get_height(maskTo) : 0;
        // Each destination pixel's centre turned back by the angle into the
        // source.
        const double c = cos(angle), s = sin(angle);
        const double scx = sw / 2.0, scy = sh / 2.0, dcx = dw / 2.0, dcy = dh / 2.0;
        for (int v = 0; v < dh; ++v) {
            for (int u = 0; u < dw; ++u) {
                const double x = u + 0.5 - dcx, y = v + 0.5 - dcy;
                // For a quarter turn (c 0, s 1) of a 4 by 2 source into 2 by 4, pixel 0,0 has x
                // -0.5 and y -1.5, giving fx 0.5 and fy 1.5. It takes source pixel 0,1: the bottom
                // left corner moves to the top left, clockwise.
                const double fx = scx + x * c + y * s, fy = scy - x * s + y * c;
                // Tested before truncation, since -0.4 would become 0 and pass as inside.
                const bool inside = fx >= 0 && fy >= 0 && fx < sw && fy < sh;
                const int sx = inside ? (int)fx : 0, sy = inside ? (int)fy : 0;
                if (inside) {
                    const guchar* p = in + sy * inStride + sx * inStep;
                    guchar* q = out + v * outStride + u * outStep;
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                }
                // Masks are checked against their own sizes, which may differ from the surfaces'.
                if (maskOut && u < outMaskWidth && v < outMaskHeight) {
                    guchar* q = maskOut + v * maskOutStride + u * maskOutStep;
                    if (inside && sx < maskWidth && sy < maskHeight) {
                        const guchar* p = maskIn + sy * maskInStride + sx * maskInStep;
                        q[0] = p[0];
                        q[1] = p[1];
                        q[2] = p[2];
                    } else {
                        // White in the mask hides the pixel where no source falls.
                        q[0] = q[1] = q[2] = 255;
                    }
                }
            }
        }
        WriteSurface(destination, to);
        if (maskTo) WriteSurface(destinationMask, maskTo);
    }
    // Released on both paths, as some reads may have succeeded when others failed.
    GdkPixbuf* const all[4] = {from, to, maskFrom, maskTo};
    for (GdkPixbuf* p : all)
        if (p) g_object_unref(p);
    return ok ? 1 : 0;
}
