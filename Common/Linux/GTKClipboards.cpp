// GTKHelper's clipboards: the standard one, and one per data type under an
// X atom of its own.
//
// Whether an atom exists can only be asked of the X server (GDK makes up
// atoms it does not know); Xlib's own `Window` type is renamed on the way
// in, so that it does not meet the runtime's Window class.
#define Window XlibWindow
#include <gdk/gdkx.h>
#undef Window

#include "Common/Linux/GTKHelper.h"

namespace {

GtkClipboard* sClipboard;

}  // namespace

GtkClipboard* GTKHelper::GetClipboard()
{
    if (!sClipboard) sClipboard = gtk_clipboard_get(gdk_atom_intern("CLIPBOARD", FALSE));
    return sClipboard;
}

GtkClipboard* GTKHelper::GetClipboard(const string& type, bool create)
{
    gchar* name = g_strconcat("_", type.CString(), nullptr);
    GdkAtom atom = GDK_NONE;
    if (create) {
        atom = gdk_atom_intern(name, FALSE);
    } else if (GdkDisplay* display = gdk_display_get_default()) {
        const Atom existing = XInternAtom(GDK_DISPLAY_XDISPLAY(display), name, True);
        if (existing != None) atom = gdk_x11_xatom_to_atom_for_display(display, existing);
    }
    g_free(name);
    return atom == GDK_NONE ? nullptr : gtk_clipboard_get(atom);
}
