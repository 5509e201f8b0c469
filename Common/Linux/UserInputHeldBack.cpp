#include "Common/Linux/UserInputHeldBack.h"

#include <gtk/gtk.h>

#include <vector>

namespace {

int sDepth;
// g_main_depth() where the outermost hold began: the wait's own loop
// dispatches one deeper.
int sLoopDepth;
std::vector<GdkEvent*> sHeld;

bool IsUserInput(const GdkEvent* event)
{
    switch (event->type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
    case GDK_FOCUS_CHANGE:
    case GDK_SCROLL:
    case GDK_DELETE: return true;
    default: return false;
    }
}

// GTK's own way with every event, as gtk_init sets it.
void Handle(GdkEvent* event, gpointer)
{
    gtk_main_do_event(event);
}

void HoldOrHandle(GdkEvent* event, gpointer data)
{
    // A loop run inside the wait dispatches deeper than the wait's own (a
    // timer's Action showing a modal window or a menu meanwhile): its input
    // goes on, or it could never end, nor the wait around it.
    if (IsUserInput(event) && g_main_depth() <= sLoopDepth + 1)
        sHeld.push_back(gdk_event_copy(event));
    else
        Handle(event, data);
}

}  // namespace

UserInputHeldBack::UserInputHeldBack()
{
    if (sDepth++ > 0) return;
    sLoopDepth = g_main_depth();
    gdk_event_handler_set(HoldOrHandle, nullptr, nullptr);
}

UserInputHeldBack::~UserInputHeldBack()
{
    if (--sDepth > 0) return;
    while (GdkEvent* later = gdk_event_get()) sHeld.push_back(later);
    gdk_event_handler_set(Handle, nullptr, nullptr);
    for (GdkEvent* event : sHeld) {
        gdk_event_put(event);
        gdk_event_free(event);
    }
    sHeld.clear();
}
