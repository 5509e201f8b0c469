#include "Common/framework/SubPane.h"

#include <gdk/gdk.h>

void SubPane::LostFocus() {}

void SubPane::GainedFocus() {}

void SubPane::FocusIdle() {}

void SubPane::EnableMenuOptions()
{
    if (mParent) mParent->EnableMenuOptions();
}

bool SubPane::StillDown() const
{
    // The button state is the pointer's, wherever it is.
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GdkModifierType mask = (GdkModifierType)0;
    gdk_display_get_pointer(display, nullptr, nullptr, nullptr, &mask);
    return (mask & GDK_BUTTON1_MASK) != 0;
}
