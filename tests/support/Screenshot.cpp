#include "support/Screenshot.h"

#include <stdio.h>

namespace {

// Saves the pixels of the widget's top-level window, read from the window
// itself or from the screen under it.
bool SaveWindowArea(GtkWidget* widget, const std::string& path, bool fromScreen)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    GdkWindow* window = toplevel ? toplevel->window : nullptr;
    if (!window || !gdk_window_is_viewable(window)) {
        fprintf(stderr, "SaveWindowPNG: the window is not on screen\n");
        return false;
    }
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_drawable_get_display(window));
    gint width = 0, height = 0;
    gdk_drawable_get_size(window, &width, &height);
    gint x = 0, y = 0;
    GdkWindow* source = window;
    if (fromScreen) {
        gdk_window_get_origin(window, &x, &y);
        source = gdk_get_default_root_window();
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_drawable(nullptr, source, nullptr, x, y, 0, 0, width, height);
    if (!pixbuf) {
        fprintf(stderr, "SaveWindowPNG: the window's pixels cannot be read\n");
        return false;
    }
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
