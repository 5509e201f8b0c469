// The progress bar on a GtkProgressBar. While the maximum is below 1 a
// background task pulses the bar every 10 ticks, as long as the pane is
// shown; the task exists exactly while the bar is indeterminate.
#pragma once

#include "Common/controls/ProgressBar.h"
#include "Common/kernel/BackgroundTask.h"

class ProgressBarGTK;

class ProgressBackgroundTask : public BackgroundTask {
public:
    explicit ProgressBackgroundTask(ProgressBarGTK* bar) : BackgroundTask(10), mBar(bar) {}
    void PerformTask() override;

private:
    ProgressBarGTK* mBar;  // not owned
};

class ProgressBarGTK : public ProgressBar {
public:
    ProgressBarGTK(SubPane* parent, int id, QZ::Rect bounds, int value, int maximum);
    ~ProgressBarGTK() override;

    void DrawIntoOffscreen(Graphics* g) override;
    void SetValue(int value) override;
    void SetMaximum(int maximum) override;

    // One pulse of the indeterminate bar.
    void Ticker();

    ProgressBackgroundTask* mPulseTask;  // owned; none while determinate
    int32_t mPulses;                     // pulses shown so far

private:
    void StartPulsing();
};
