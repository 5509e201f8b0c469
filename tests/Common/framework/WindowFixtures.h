// Native windows for the GUI tests: a window that counts what happens to
// it, panes with GTK widgets placed in its GtkFixed, and GDK events fed to
// GTK the way the X server's would arrive (increasing time stamps).
#pragma once

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/Window.h"
#include "Common/kernel/NestedLoop.h"
#include "support/PaneFixtures.h"

#include <gtk/gtk.h>

#include <string>

namespace panetest {

// Lets GTK handle everything pending and draw what is invalid.
inline void Settle()
{
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    gdk_window_process_all_updates();
}

// Runs GTK until the condition holds (true) or ten seconds went by.
template <class Condition>
bool WaitFor(Condition condition)
{
    NestedLoop loop;
    loop.EndWhen([](void* data) { return (*static_cast<Condition*>(data))(); }, &condition);
    loop.EndAfter(10000);
    loop.PollEvery(10);
    return loop.Run() == NestedLoop::kConditionMet;
}

// The pointer entering and leaving windows, apart from Log(): where the
// pointer is depends on what ran before.
inline std::string& Crossings()
{
    static std::string log;
    return log;
}

// A native window that logs its end and counts its events; it draws
// nothing (drawing contexts belong to the drawing code).
class NativeWindow : public Window {
public:
    explicit NativeWindow(const char* title = "W", QZ::Rect bounds = R(100, 100, 500, 400),
                          WindowType type = kDocumentWindow, bool resizable = true)
        : Window(string(title), bounds, type, resizable), name(title)
    {
    }
    ~NativeWindow() override { Log() += "~" + name + ";"; }

    void Repaint() override { ++repaints; }
    void Moved() override { ++moved; }
    // The pane's size when Resized came: what clipping and hit tests use.
    void Resized() override
    {
        ++resized;
        paneSizeAtResized = std::to_string(mWidth) + "x" + std::to_string(mHeight);
    }
    bool CloseBoxClicked() override
    {
        Log() += "close box " + name + ";";
        return keepOpen;
    }
    void RestrictSize(QZ::Rect& limits) override { limits = sizeLimits; }
    void MouseEnter() override { Crossings() += "enter " + name + ";"; }
    void MouseLeave() override { Crossings() += "leave " + name + ";"; }
    bool HandleKeyPress(unsigned char key, unsigned char, short) override
    {
        Log() += "window key " + std::to_string(key) + ";";
        return false;
    }

    // A menu bar above the GtkFixed, as the menus install one.
    void AddMenuBar()
    {
        GtkWidget* bar = gtk_menu_bar_new();
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), gtk_menu_item_new_with_label("File"));
        gtk_box_pack_start(GTK_BOX(mGtkBox), bar, FALSE, FALSE, 0);
        gtk_widget_show_all(bar);
        mHasMenuBar = 1;
    }
    // On screen now, as at the next yield, and laid out at its size (a
    // menu bar makes the GtkWindow taller once it is shown).
    void Show()
    {
        AboutToYield();
        GtkWidget* window = GTK_WIDGET(mGtkWindow);
        WaitFor([&] {
            const int m = mHasMenuBar ? GTKHelper::GetMenuBarHeight(this) : 0;
            return window->allocation.width == mWidth && window->allocation.height == mHeight + m;
        });
        Settle();
    }
    GdkWindow* TopGdkWindow() { return GTK_WIDGET(mGtkWindow)->window; }

    std::string name;
    int repaints = 0;
    int moved = 0;
    int resized = 0;
    std::string paneSizeAtResized;
    bool keepOpen = false;
    QZ::Rect sizeLimits = {0, 0, 0, 0};
};

// Gives the pane a widget in its window's GtkFixed, at its bounds.
inline GtkWidget* Place(SubPane* pane, GtkWidget* widget)
{
    pane->SetWidget(widget);
    GTKHelper::SetupWidget(pane, true);
    return widget;
}

// Puts the pointer at (x, y) of the window's content.
inline void WarpTo(NativeWindow* w, int x, int y)
{
    gint originX = 0, originY = 0;
    gdk_window_get_origin(w->TopGdkWindow(), &originX, &originY);
    const int m = w->mHasMenuBar ? GTKHelper::GetMenuBarHeight(w) : 0;
    gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), originX + x, originY + y + m);
    gdk_display_sync(gdk_display_get_default());
}

// A time stamp later than every one before.
inline guint32 NextTime()
{
    static guint32 time = 1000;
    return time += 10;
}

// Feeds an event made by `fill` for the window's GDK window to GTK.
template <class Fill>
void Feed(NativeWindow* w, GdkEventType type, Fill fill)
{
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(w->TopGdkWindow()));
    event->any.send_event = TRUE;
    fill(event);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

inline void Press(NativeWindow* w, guint32 time, guint state = 0)
{
    Feed(w, GDK_BUTTON_PRESS, [&](GdkEvent* e) {
        e->button.time = time;
        e->button.button = 1;
        e->button.state = state;
    });
}

inline void Key(NativeWindow* w, GdkEventType type, guint keyValue, guint state = 0)
{
    Feed(w, type, [&](GdkEvent* e) {
        e->key.time = NextTime();
        e->key.keyval = keyValue;
        e->key.state = state;
    });
}

// Press and release.
inline void Type(NativeWindow* w, guint keyValue, guint state = 0)
{
    Key(w, GDK_KEY_PRESS, keyValue, state);
    Key(w, GDK_KEY_RELEASE, keyValue, state);
}

}  // namespace panetest
