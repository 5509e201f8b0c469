/*
 * Shows progress in one of two modes, chosen by the maximum: at 1 or more the bar fills to value
 * over maximum, below 1 it is pulsed. SetMaximum switches between the modes, and the value is
 * remembered in both, so it can be shown once a usable maximum arrives. The background task only
 * calls back into Ticker; the pane deletes it on leaving the pulsing mode or on destruction, so
 * its pointer to the bar stays valid.
 */
#include "Common/Linux/ProgressBarGTK.h"

#include "Common/Linux/GTKButtonDrawing.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/Graphics.h"

ProgressBar* newProgressBar(ContainerPane* parent, int id, QZ::Rect bounds, int value, int maximum)
{
    return new ProgressBarGTK(parent, id, bounds, value, maximum);
}

void ProgressBackgroundTask::PerformTask()
{
    if (mBar->IsShown()) mBar->Ticker();
}

ProgressBarGTK::ProgressBarGTK(SubPane* parent, int id, QZ::Rect bounds, int value, int maximum)
    : ProgressBar(parent, id, bounds, value, maximum), mPulseTask(nullptr), mPulses(0)
{
    SetWidget(gtk_progress_bar_new());
    GTKHelper::SetupWidget(this, true);
    if (maximum < 1)
        StartPulsing();
    else
        SetValue(value);
}

ProgressBarGTK::~ProgressBarGTK()
{
    delete mPulseTask;
}

void ProgressBarGTK::StartPulsing()
{
    gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(mWidget), 0.1);
    Ticker();
    // Calling this while already pulsing adds one pulse but keeps the same task.
    if (!mPulseTask) mPulseTask = new ProgressBackgroundTask(this);
}

void ProgressBarGTK::Ticker()
{
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(mWidget));
    // Drawn at once: while the main loop is busy, GTK's redraw (an idle
    // source) could wait behind events and timeouts for a long time.
    if (mWidget->window) gdk_window_process_updates(mWidget->window, TRUE);
    ++mPulses;
}

void ProgressBarGTK::SetValue(int value)
{
    mValue = value;
    // The value is stored before this return, so SetMaximum can show it later; the return also
    // keeps a maximum of 0 out of the division.
    if (mMaximum < 1) return;
    double fraction = (double)value / (double)mMaximum;
    if (fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(mWidget), fraction);
}

void ProgressBarGTK::SetMaximum(int maximum)
{
    mMaximum = maximum;
    if (maximum > 0) {
        // The task goes before the fraction is set, since a later pulse would put the GTK bar back
        // into its moving mode.
        delete mPulseTask;
        mPulseTask = nullptr;
        SetValue(mValue);
    } else {
        StartPulsing();
    }
}

void ProgressBarGTK::DrawIntoOffscreen(Graphics* g)
{
    const GdkRectangle area = PrepareButtonDrawing(g, this);
    GdkDrawable* drawable = g->GetGdkDrawable();
    if (drawable) {
        GtkStyle* style = mWidget->style;
        gtk_paint_box(style, drawable, GTK_STATE_NORMAL, GTK_SHADOW_IN, nullptr, mWidget, "through", area.x, area.y,
                      area.width, area.height);
        // An indeterminate bar draws its trough only.
        if (mMaximum > 0) {
            // The bar lies 2 pixels inside the trough on each side. With a width of 104, value 50
            // of 200 gives 50 * 100 / 200 = 25 pixels; dividing first would give 0.
            long length = (long)mValue * (area.width - 4) / mMaximum;
            if (length > area.width - 4) length = area.width - 4;
            if (length > 0)
                gtk_paint_box(style, drawable, GTK_STATE_PRELIGHT, GTK_SHADOW_OUT, nullptr, mWidget, "bar",
                              area.x + 2, area.y + 2, (gint)length, area.height - 4);
        }
    }
    SubPane::DrawIntoOffscreen(g);
}
