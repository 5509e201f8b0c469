// The top-level window: the root of a pane tree. What the pane tree needs of
// it lives here: the flat list of the panes created in it, the pane that
// last took the focus in it, and the native widgets the panes draw into
// (a GtkWindow holding a GtkVBox whose last child is the GtkFixed in which
// every control widget sits, with the menu bar, when there is one, above
// it). Building and showing the native window is not done yet.
#pragma once

#include <gtk/gtk.h>

#include "Common/framework/SubPane.h"
#include "Universal/EmbeddedList.h"
#include "Universal/QZString.h"

class Window : public ContainerPane {
public:
    ~Window() override;

    // Called at the start of every main-loop turn: brings every window's
    // stored position up to date and shows the windows that became visible.
    static void AboutToYield();
    // True when the window carries the named property; its value goes
    // through `value`. Windows bound to a language Window object carry
    // "RuntimeViewWindow".
    bool getProperty(const string& name, long* value);

    // The panes created in the window, in creation order (panes created
    // inside another pane with that pane as parent are not in it).
    EmbeddedList<SubPane> mPanes;
    // The pane that last took the focus in this window, or none.
    SubPane* mFocusPane;
    // A menu bar is installed in the window.
    uint8_t mHasMenuBar;
    GtkWindow* mGtkWindow;
    GtkWidget* mGtkBox;  // the GtkVBox inside the GtkWindow

protected:
    // The root of a pane tree, at the origin: window coordinates start at
    // the top-left of the content area. No native window yet.
    explicit Window(QZ::Rect bounds);
};
