// The road from a control widget to its pane: GTKHelper's generic signal
// callbacks and the placement of widgets in their window's GtkFixed.
#include "Common/Linux/GTKHelper.h"

#include "Common/framework/SubPane.h"
#include "Common/framework/Window.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"

namespace {

// Where on the screen the last press taken was, and with which button.
gdouble sLastClickRootX, sLastClickRootY;
guint sLastClickButton;

}  // namespace

gboolean GTKHelper::GenericButtonPressedCallBack(GtkWidget*, GdkEventButton* event, gpointer data)
{
    // A double or triple press carries the time of the press before it, and
    // a press passed on to a parent widget comes again: each reaches the
    // panes once. The X server stamps times in milliseconds, so two presses
    // made in the same one (by a program driving the pointer) are told apart
    // by where they are.
    if (event->time == sLastClickTime && event->x_root == sLastClickRootX && event->y_root == sLastClickRootY &&
        event->button == sLastClickButton)
        return FALSE;
    gLastModifiers = ModifiersFromState(event->state);
    sLastClickTime = event->time;
    sLastClickRootX = event->x_root;
    sLastClickRootY = event->y_root;
    sLastClickButton = event->button;
    Window* window = static_cast<SubPane*>(data)->GetWindow();
    if (!window) return FALSE;
    const QZ::Point where = GetCursorPos(window);
    // The click carries the modifiers held, so panes can tell a Shift-click.
    return window->HandleClick(where.h, where.v, gLastModifiers) ? TRUE : FALSE;
}

gboolean GTKHelper::GenericButtonReleasedCallBack(GtkWidget*, GdkEventButton*, gpointer data)
{
    SubPane* pane = static_cast<SubPane*>(data);
    const QZ::Point where = GetCursorPos(pane->GetWindow());
    if (GetCaptureMouse() != pane) return FALSE;
    ReleaseMouse();
    pane->Protect();
    pane->HandleMouseUp(where.h, where.v);
    pane->UnprotectCausesDeath();
    return FALSE;
}

namespace {

// Set while GTK shows a window (see ShowWindowWidget).
bool sShowingWindow = false;

}  // namespace

void GTKHelper::GenericFocusCallBack(GtkWidget*, gpointer data)
{
    if (sShowingWindow) return;
    SetFocusPane(static_cast<SubPane*>(data));
}

void GTKHelper::ShowWindowWidget(GtkWidget* window)
{
    const bool outer = !sShowingWindow;
    sShowingWindow = true;
    gtk_widget_show(window);
    if (outer) sShowingWindow = false;
}

gboolean GTKHelper::GenericPaintCallBack(GtkWidget*, GdkEventExpose*, gpointer data)
{
    SubPane* pane = static_cast<SubPane*>(data);
    pane->Protect();
    pane->Repaint();
    pane->UnprotectCausesDeath();
    return FALSE;  // the widget draws itself after the pane
}

namespace {

// The window whose GtkFixed holds the pane's widget; reported when the
// pane has none.
Window* WindowForWidget(SubPane* pane, long line)
{
    Window* window = pane->GetWindow();
    if (!window) DisplayRuntimeError(4, "../Common/Linux/GTKHelper", line, "window", "No window?  Blasphemy!");
    return window;
}

void SizeWidget(SubPane* pane)
{
    gtk_widget_set_size_request(pane->mWidget, pane->mWidth < 0 ? 0 : pane->mWidth,
                                pane->mHeight < 0 ? 0 : pane->mHeight);
}

}  // namespace

void GTKHelper::SetupWidget(SubPane* pane, bool show)
{
    Window* window = WindowForWidget(pane, 1109);
    if (!window || !window->mWidget || !pane->mWidget) return;
    gtk_fixed_put(GTK_FIXED(window->mWidget), pane->mWidget, pane->mBounds.left, pane->mBounds.top);
    SizeWidget(pane);
    if (show) gtk_widget_show(pane->mWidget);
}

void GTKHelper::RepositionWidget(SubPane* pane)
{
    if (!pane->mWidget) return;
    Window* window = WindowForWidget(pane, 1037);
    if (!window) return;
    GtkWidget* fixed = window->mWidget;
    if (!fixed || gtk_widget_get_parent(pane->mWidget) != fixed) return;
    gtk_fixed_move(GTK_FIXED(fixed), pane->mWidget, pane->mBounds.left, pane->mBounds.top);
    SizeWidget(pane);
}
