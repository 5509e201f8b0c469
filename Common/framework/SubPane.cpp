#include "Common/framework/SubPane.h"

#include <gdk/gdk.h>

#include "Common/kernel/RuntimeMain.h"

void SubPane::LostFocus() {}

void SubPane::GainedFocus() {}

void SubPane::FocusIdle() {}

void SubPane::EnableMenuOptions()
{
    if (mParent) mParent->EnableMenuOptions();
}

void SubPane::setBalloonHelp(const string&) {}

void SubPane::setDisabledBalloonHelp(const string&) {}

bool SubPane::StillDown() const
{
    // The button state is the pointer's, wherever it is.
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GdkModifierType mask = (GdkModifierType)0;
    gdk_display_get_pointer(display, nullptr, nullptr, nullptr, &mask);
    return (mask & GDK_BUTTON1_MASK) != 0;
}

void SubPane::TriggerRefresh()
{
    gdk_window_process_all_updates();
}

void SubPane::setMouseCursor(MouseCursor* cursor)
{
    mCursor = cursor;
    UpdateMouseCursor();
}

SubPane* GetSubPaneWindow(SubPane* pane)
{
    if (!pane) return nullptr;
    while (SubPane* parent = pane->GetParent()) pane = parent;
    return pane;
}
