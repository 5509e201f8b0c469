#include "Common/Linux/UserInputHeldBack.h"

#include <gtk/gtk.h>

#include <vector>

namespace {

// A hold in force: the g_main_depth() its wait's own loop dispatches at
// (one deeper than where the hold began), and the input held there.
struct Hold {
    int loopDepth;
    std::vector<GdkEvent*> held;
};
// Innermost last.
std::vector<Hold> sHolds;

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
    // Input is held by the wait whose own loop dispatches it, also a wait
    // begun inside another (a timer's Action reading the clipboard while a
    // read waits). A loop run inside a wait dispatches deeper than any
    // wait's own (a timer's Action showing a modal window or a menu
    // meanwhile): its input goes on, or it could never end, nor the wait
    // around it.
    if (IsUserInput(event)) {
        const int depth = g_main_depth();
        for (auto hold = sHolds.rbegin(); hold != sHolds.rend(); ++hold) {
            if (hold->loopDepth == depth) {
                hold->held.push_back(gdk_event_copy(event));
                return;
            }
        }
    }
    Handle(event, data);
}

}  // namespace

UserInputHeldBack::UserInputHeldBack()
{
    if (sHolds.empty()) gdk_event_handler_set(HoldOrHandle, nullptr, nullptr);
    sHolds.push_back(Hold{g_main_depth() + 1, {}});
}

UserInputHeldBack::~UserInputHeldBack()
{
    // Holds end innermost first. What this one held goes on before what
    // GDK has read since; a wait still around it holds it again, after
    // what that wait held before.
    std::vector<GdkEvent*> held = std::move(sHolds.back().held);
    sHolds.pop_back();
    while (GdkEvent* later = gdk_event_get()) held.push_back(later);
    if (sHolds.empty()) gdk_event_handler_set(Handle, nullptr, nullptr);
    for (GdkEvent* event : held) {
        gdk_event_put(event);
        gdk_event_free(event);
    }
}
