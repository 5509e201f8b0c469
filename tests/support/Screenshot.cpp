/*
 * Copies a window's pixels into a pixbuf, which is then saved as a PNG or turned into plain colour
 * values a test can compare. Saving and picture taking share one reader, which first brings the
 * drawing up to date and then copies from the window or from the root window at the same place.
 * The pixel functions work on a picture already taken, so one picture can serve several checks.
 */
#include "support/Screenshot.h"

#include <stdio.h>

namespace {

// The pixels of the widget's top-level window, read from the window itself
// or from the screen under it.
GdkPixbuf* ReadWindowArea(GtkWidget* widget, bool fromScreen)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    GdkWindow* window = toplevel ? toplevel->window : nullptr;
    if (!window || !gdk_window_is_viewable(window)) {
        fprintf(stderr, "SaveWindowPNG: the window is not on screen\n");
        return nullptr;
    }
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    // The order matters: the events handled above can queue redraws, this call carries them out,
    // and the sync then waits until the X server has processed the requests, so that the copy
    // shows their result.
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_drawable_get_display(window));
    gint width = 0, height = 0;
    gdk_drawable_get_size(window, &width, &height);
    gint x = 0, y = 0;
    GdkWindow* source = window;
    if (fromScreen) {
        // The root window is read in screen coordinates, so the copy starts at the window's origin
        // there instead of at 0, 0.
        gdk_window_get_origin(window, &x, &y);
        source = gdk_get_default_root_window();
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_drawable(nullptr, source, nullptr, x, y, 0, 0, width, height);
    if (!pixbuf) fprintf(stderr, "SaveWindowPNG: the window's pixels cannot be read\n");
    return pixbuf;
}

bool SaveWindowArea(GtkWidget* widget, const std::string& path, bool fromScreen)
{
    GdkPixbuf* pixbuf = ReadWindowArea(widget, fromScreen);
    if (!pixbuf) return false;
    gchar* folder = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(folder, 0755);
    g_free(folder);
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    if (!saved) {
        fprintf(stderr, "SaveWindowPNG: %s\n", error ? error->message : path.c_str());
        if (error) g_error_free(error);
    }
    g_object_unref(pixbuf);
    return saved;
}

}  // namespace

bool SaveWindowPNG(GtkWidget* widget, const std::string& path)
{
    return SaveWindowArea(widget, path, false);
}

bool SaveScreenOverWindowPNG(GtkWidget* widget, const std::string& path)
{
    return SaveWindowArea(widget, path, true);
}

// The caller owns the returned pixbuf and releases it with g_object_unref.
GdkPixbuf* WindowPicture(GtkWidget* widget, bool fromScreen)
{
    return ReadWindowArea(widget, fromScreen);
}

std::vector<uint32_t> PixelsIn(GdkPixbuf* picture, int left, int top, int width, int height)
{
    std::vector<uint32_t> pixels;
    if (!picture || left < 0 || top < 0 || width < 0 || height < 0 || left + width > gdk_pixbuf_get_width(picture) ||
        top + height > gdk_pixbuf_get_height(picture))
        return pixels;
    const guchar* bytes = gdk_pixbuf_get_pixels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture), channels = gdk_pixbuf_get_n_channels(picture);
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            // Rows lie stride bytes apart, which may include padding, and an alpha byte, if there
            // is one, is skipped. Bytes 0x12, 0x34, 0x56 give 0x123456.
            const guchar* p = bytes + y * stride + x * channels;
            pixels.push_back((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
        }
    }
    return pixels;
}

std::vector<uint32_t> PixelsOver(GdkPixbuf* picture, GtkWidget* widget)
{
    gint left = 0, top = 0;
    // The widget's corner is translated into the top-level window's coordinates, which are also
    // the picture's.
    if (!gtk_widget_get_mapped(widget) ||
        !gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &left, &top))
        return std::vector<uint32_t>();
    return PixelsIn(picture, left, top, widget->allocation.width, widget->allocation.height);
}

int DarkPixels(const std::vector<uint32_t>& pixels)
{
    // All three channels must be below the limit: 0x4F4F4F counts, 0x4F4F50 does not.
    int dark = 0;
    for (uint32_t p : pixels)
        if ((p >> 16) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) ++dark;
    return dark;
}
