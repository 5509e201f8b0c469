#include "Universal/Toolbox.h"

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <stdlib.h>
#include <time.h>

TEST(Toolbox, TickCountCountsSixtiethsOfASecond)
{
    // Compared with the monotonic clock over the same span, so a stall of
    // a loaded machine moves both.
    timespec before, after;
    clock_gettime(CLOCK_MONOTONIC, &before);
    uint32_t first = QZ::TickCount();
    timespec pause = {0, 250 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    uint32_t elapsed = QZ::TickCount() - first;
    clock_gettime(CLOCK_MONOTONIC, &after);
    const double seconds = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
    EXPECT_GE(elapsed, 14u);
    EXPECT_NEAR(elapsed, seconds * 60, 2.0);
}

// One process with GTK up: the double-click time is read once and cached,
// so the case needs a process of its own.
TEST(ToolboxGtkDeathTest, DoubleClickTimeIsReadOnceFromTheGtkSetting)
{
    const bool display = getenv("DISPLAY") != nullptr;
    RunInFreshProcess([display] {
        // Before GTK is up, GTK's default of 400 ms stands in, and is not kept.
        EXPECT_EQ(24u, QZ::GetDblTime());
        if (!display) return;
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        GtkSettings* settings = gtk_settings_get_default();
        gtk_settings_set_long_property(settings, "gtk-double-click-time", 250, "test");
        EXPECT_EQ(15u, QZ::GetDblTime());
        gtk_settings_set_long_property(settings, "gtk-double-click-time", 1000, "test");
        gint now = 0;
        g_object_get(settings, "gtk-double-click-time", &now, nullptr);
        ASSERT_EQ(1000, now);
        EXPECT_EQ(15u, QZ::GetDblTime());
        QZ::SysBeep(1);
    });
    if (!display) GTEST_SKIP() << "GTK's setting needs an X display (run under xvfb-run)";
}
