// Whether the clipboard offers text, as the edit fields' Paste item asks on
// every selection change and every enabling pass: answered at once, never
// by waiting for another program (an owner that stopped answering would
// freeze the user's typing with every key). Who owns the clipboard the X
// server says itself. When nobody does, there is no text; when this
// process does, it answers the question itself, at once. Another
// program's answer is kept: the question goes to it again, without
// waiting, whenever the clipboard changes owner (the X server says so
// through XFixes), or, on a server that cannot say, whenever the answer is
// read and no question is open.
//
// Xlib's own `Window` type is renamed on the way in, so that it does not
// meet the runtime's Window class.
#define Window XlibWindow
#include <gdk/gdkx.h>
#undef Window

#include "Common/Linux/GTKHelper.h"
#include "Common/controls/EditControl.h"

namespace {

bool sFollowing;
bool sTextOffered;
bool sAsking;
// Counts the questions asked: only the answer to the last one counts, an
// earlier one being about an owner before.
unsigned sQuestion;

void TargetsArrived(GtkClipboard*, GtkSelectionData* selection, gpointer question)
{
    if (GPOINTER_TO_UINT(question) != sQuestion) return;
    sTextOffered = selection && gtk_selection_data_targets_include_text(selection);
    sAsking = false;
}

// The owner's targets, asked for as they are now (not as GTK last heard
// of them).
void Ask(GtkClipboard* clipboard)
{
    sAsking = true;
    gtk_clipboard_request_contents(clipboard, gdk_atom_intern_static_string("TARGETS"), TargetsArrived,
                                   GUINT_TO_POINTER(++sQuestion));
}

void OwnerChanged(GtkClipboard* clipboard, GdkEvent*, gpointer)
{
    Ask(clipboard);
}

bool OwnerChangesAreTold(GtkClipboard* clipboard)
{
    return gdk_display_supports_selection_notification(gtk_clipboard_get_display(clipboard));
}

// Asks the first time; from then on follows the owner.
void Follow(GtkClipboard* clipboard)
{
    if (sFollowing) return;
    sFollowing = true;
    g_signal_connect(clipboard, "owner-change", G_CALLBACK(OwnerChanged), nullptr);
    Ask(clipboard);
}

enum class Owner { kNobody, kThisProcess, kAnotherProgram };

Owner WhoOwns(GtkClipboard* clipboard)
{
    GdkDisplay* display = gtk_clipboard_get_display(clipboard);
    const ::Atom selection = gdk_x11_atom_to_xatom_for_display(display, GDK_SELECTION_CLIPBOARD);
    const XlibWindow owner = XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display), selection);
    if (owner == None) return Owner::kNobody;
    return gdk_window_lookup_for_display(display, owner) ? Owner::kThisProcess : Owner::kAnotherProgram;
}

}  // namespace

bool IsTextOnClipboard()
{
    GtkClipboard* clipboard = GTKHelper::GetClipboard();
    if (!clipboard) return false;
    Follow(clipboard);
    switch (WhoOwns(clipboard)) {
    case Owner::kNobody: return false;
    case Owner::kThisProcess:
        // Answered within the question.
        Ask(clipboard);
        return sTextOffered;
    case Owner::kAnotherProgram:
        if (!sAsking && !OwnerChangesAreTold(clipboard)) Ask(clipboard);
        return sTextOffered;
    }
    return false;
}
