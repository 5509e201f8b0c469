// The scroller on GTK: a GtkHScrollbar or GtkVScrollbar, or a GtkHScale or
// GtkVScale without value text for a slider. The widget's GtkAdjustment
// keeps the value, the range and the steps; its page size stays 0, so the
// value reaches the maximum. Value changes are reported once per integer
// step.
#pragma once

#include "Common/controls/Scroller.h"

class Graphics;

class ScrollerGTK : public Scroller {
public:
    ScrollerGTK(bool vertical, ScrollerDelegate* delegate, SubPane* parent, int id, QZ::Rect bounds, bool live,
                bool slider);
    ~ScrollerGTK() override;

    void LostFocus() override;
    void GainedFocus() override;
    void DrawIntoOffscreen(Graphics* g) override;

    long GetValue() override;
    void SetValue(long value) override;
    void SetMinimum(long minimum) override;
    void SetMaximum(long maximum) override;
    long GetMinimum() override;
    long GetMaximum() override;
    long GetLineStep() override;
    long GetPageStep() override;
    void SetLineStep(long step) override;
    void SetPageStep(long step) override;

    // Reports the widget's value to the delegate when it differs from the
    // last one reported.
    void UpdatePosition();

private:
    GtkAdjustment* Adjustment(long line);
    // The widget's own value, truncated.
    long WidgetValue();
    // Gives the widget a valid range, enables the pane, clears the pending
    // bounds and applies a value that waited for them.
    void ApplyRange(long minimum, long maximum);
    // A scroll bar whose range has no room shows a thumb that fills its
    // trough (as one that cannot scroll), keeping its value.
    void ShowNothingToScroll();
    static void ValueChangedCallBack(GtkRange* range, gpointer pane);
    static gboolean ButtonPressedCallBack(GtkWidget* widget, GdkEventButton* event, gpointer pane);
    static gboolean ScrollCallBack(GtkWidget* widget, GdkEventScroll* event, gpointer pane);
};

// Paints a scroll bar into a drawing context with the widget's style
// (bounds in window coordinates): the trough, the two arrow buttons and a
// 7-pixel thumb placed by value / maximum.
void DrawScrollBar(GtkWidget* widget, Graphics* g, const QZ::Rect& bounds, bool vertical, bool enabled, long value,
                   long maximum);
