#include "Universal/Toolbox.h"

#include <gtk/gtk.h>
#include <time.h>

namespace QZ {

uint32_t TickCount()
{
    // Elapsed time, not CPU or wall-clock time: setting the clock must not
    // make ticks jump.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole numbers: a floating-point product could land just below a tick.
    uint64_t ticks = (uint64_t)now.tv_sec * 60 + (uint64_t)now.tv_nsec * 60 / 1000000000;
    return (uint32_t)ticks;
}

uint32_t GetDblTime()
{
    static bool sKnown;
    static uint32_t sTicks;
    if (!sKnown) {
        GtkSettings* settings = gtk_settings_get_default();
        // Before GTK is up there is no setting to read; GTK's own default
        // of 400 ms stands in until there is.
        gint milliseconds = 400;
        if (settings) g_object_get(settings, "gtk-double-click-time", &milliseconds, nullptr);
        // 0.06 ticks per millisecond, truncated, without x87 rounding.
        uint32_t ticks = milliseconds > 0 ? (uint32_t)milliseconds * 6 / 100 : 0;
        if (!settings) return ticks;
        sTicks = ticks;
        sKnown = true;
    }
    return sTicks;
}

void SysBeep(short /*duration*/) { gdk_beep(); }

}  // namespace QZ
