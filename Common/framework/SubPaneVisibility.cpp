// Keyboard focus, enabling, showing and tab-page visibility of panes. Each
// state propagates through the tree: a pane stores its own state before it
// passes the change on to its children, and only then touches its widget.
//
// Shown means visible and tab visible: a pane on a hidden tab page keeps
// its own visible flag, and its widget appears when the page does.
#include "Common/framework/SubPane.h"
#include "Common/framework/Window.h"
#include "Common/kernel/RuntimeMain.h"

bool SubPane::AcceptFocus()
{
    return mWidget && mEnabled && mVisible && mTabVisible && GTK_WIDGET_CAN_FOCUS(mWidget);
}

void SubPane::SetFocus()
{
    Window* window = GetWindow();
    if (!window || !AcceptFocus()) return;
    window->mFocusPane = this;
    // An inactive window takes the focus back to this pane when it is
    // activated again.
    if (!window->mActive) return;
    if (mWidget) gtk_widget_grab_focus(mWidget);
    SetFocusPane(this);
}

namespace {

// The widget is the pane's own or lies inside it (the text view of a
// multi-line field, the entry of a combo box).
bool WidgetOfPane(GtkWidget* widget, GtkWidget* paneWidget)
{
    return widget && paneWidget && (widget == paneWidget || gtk_widget_is_ancestor(widget, paneWidget));
}

}  // namespace

void SubPane::TakeWindowFocus()
{
    Window* window = GetWindow();
    if (!window || window == this) return;
    window->mFocusPane = this;
    if (!window->mGtkWindow || mClosing) return;
    if (WidgetOfPane(gtk_window_get_focus(window->mGtkWindow), mWidget)) return;
    if (mWidget && GTK_WIDGET_CAN_FOCUS(mWidget)) gtk_widget_grab_focus(mWidget);
    // A widget that cannot take the focus itself (a scrolled window, a
    // canvas): GTK's focus leaves the other pane's widget. A pane whose
    // focus lies in an inner widget takes it there in its GainedFocus.
    if (!WidgetOfPane(gtk_window_get_focus(window->mGtkWindow), mWidget))
        gtk_window_set_focus(window->mGtkWindow, nullptr);
}

bool SubPane::HasAnyFocusableExcept(SubPane* except)
{
    if (this != except && AcceptFocus()) return true;
    for (long i = 0; i < GetChildCount(); ++i) {
        SubPane* child = GetChild(i);
        if (child != except && child->AcceptFocus()) return true;
        if (child->HasAnyFocusableExcept(except)) return true;
    }
    return false;
}

void SubPane::EnablePane(unsigned char enable, unsigned char redraw)
{
    enable = enable ? 1 : 0;
    if (mEnabled == enable) return;
    if (enable) {
        // Inside a disabled parent nothing is enabled, not even below.
        SubPane* parent = GetParent();
        if (parent && !parent->mEnabled) return;
    }
    mEnabled = enable;
    for (long i = 0; i < GetChildCount(); ++i) {
        SubPane* child = GetChild(i);
        if (child->GetParent() == this) child->EnablePane(enable, redraw);
    }
    if (mWidget) gtk_widget_set_sensitive(mWidget, enable);
    if (redraw) InvalidatePane(true);
    if (!enable && GetFocusPane() == this) {
        if (Window* window = GetWindow()) window->mFocusPane = nullptr;
        InvalidateFocus();
    }
}

void SubPane::ShowPane(unsigned char visible)
{
    visible = visible ? 1 : 0;
    if (mVisible == visible) return;
    if (!mTabVisible) {
        mVisible = visible;
        return;
    }
    if (!visible && GetFocusPane() == this) InvalidateFocus();
    mVisible = visible;
    for (long i = 0; i < GetChildCount(); ++i) GetChild(i)->ShowPane(visible);
    VisibilityChanged(visible);
}

void SubPane::SetTabPanelVisible(unsigned char visible)
{
    visible = visible ? 1 : 0;
    for (long i = 0; i < GetChildCount(); ++i) GetChild(i)->SetTabPanelVisible(visible);
    if (mTabVisible == visible) return;
    if (!mVisible) {
        mTabVisible = visible;
        return;
    }
    if (!visible && GetFocusPane() == this) InvalidateFocus();
    mTabVisible = visible;
    VisibilityChanged(visible);
}

void SubPane::VisibilityChanged(unsigned char visible)
{
    InvalidatePane(true);
    if (visible) {
        if (mWidget) gtk_widget_show(mWidget);
    } else {
        if (GetFocusPane() == this) InvalidateFocus();
        if (mWidget) gtk_widget_hide(mWidget);
    }
}

void SubPane::HandleAction(int action)
{
    switch (action) {
    case 5: EnablePane(true, true); break;
    case 6: EnablePane(false, true); break;
    case 7: ShowPane(true); break;
    case 8: ShowPane(false); break;
    default: break;
    }
    for (long i = 0; i < GetChildCount(); ++i) GetChild(i)->HandleAction(action);
}

void SubPane::Activate()
{
    if (!mClosing && !mActive) mActive = 1;
}

void SubPane::Deactivate() {}
