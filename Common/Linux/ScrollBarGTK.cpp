/*
 * Drives a GTK scroll bar or slider and tells the delegate when its whole-number value changes.
 * GTK's adjustment holds the live value, range and steps, but a range without room cannot be given
 * to it, so such bounds, and a value set meanwhile, wait in pending fields until a valid range
 * arrives. Getters prefer the pending fields, so callers read back what they asked for. User input
 * and program changes both end in one reporting step that compares with the last value reported.
 * The rest paints the same controls by hand into a drawing context with the widget's style.
 */
#include "Common/Linux/ScrollBarGTK.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeControl.h"
#include "Universal/FailedAssertion.h"

Scroller* NewNativeScroller(bool vertical, ScrollerDelegate* delegate, ContainerPane* parent, int id,
                            QZ::Rect bounds, bool live, bool slider)
{
    return new ScrollerGTK(vertical, delegate, parent, id, bounds, live, slider);
}

ScrollerGTK::ScrollerGTK(bool vertical, ScrollerDelegate* delegate, SubPane* parent, int id, QZ::Rect bounds,
                         bool live, bool slider)
    : Scroller(delegate, parent, id, bounds, live, slider)
{
    GtkWidget* widget;
    if (slider) {
        widget = vertical ? gtk_vscale_new(nullptr) : gtk_hscale_new(nullptr);
        gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
    } else {
        widget = vertical ? gtk_vscrollbar_new(nullptr) : gtk_hscrollbar_new(nullptr);
    }
    SetWidget(widget);
    // When live, the value follows the thumb during a drag; otherwise GTK updates it only when the
    // button is released.
    gtk_range_set_update_policy(GTK_RANGE(widget), live ? GTK_UPDATE_CONTINUOUS : GTK_UPDATE_DISCONTINUOUS);
    GTKHelper::SetupWidget(this, true);
    // Starting range and steps are set before any signal is connected, so they raise no report.
    gtk_range_set_range(GTK_RANGE(widget), 0, 100);
    gtk_range_set_increments(GTK_RANGE(widget), 1, 20);
    SubPane* self = this;
    g_signal_connect(widget, "value-changed", G_CALLBACK(ValueChangedCallBack), self);
    g_signal_connect(widget, "grab-focus", G_CALLBACK(GTKHelper::GenericFocusCallBack), self);
    g_signal_connect(widget, "button-press-event", G_CALLBACK(ButtonPressedCallBack), self);
    g_signal_connect(widget, "button-release-event", G_CALLBACK(GTKHelper::GenericButtonReleasedCallBack), self);
    // The wheel goes the window's way, to the panes under the pointer, so
    // that it moves the value by the wheel step rather than by GTK's own.
    g_signal_connect(widget, "scroll-event", G_CALLBACK(ScrollCallBack), self);
}

ScrollerGTK::~ScrollerGTK() = default;

GtkAdjustment* ScrollerGTK::Adjustment(long line)
{
    GtkAdjustment* adjustment = mWidget ? gtk_range_get_adjustment(GTK_RANGE(mWidget)) : nullptr;
    // The line argument serves only the error report; callers must still check for null.
    if (!adjustment) DisplayRuntimeError(4, "../Common/Linux/ScrollBarGTK", line, "adjustment", nullptr);
    return adjustment;
}

long ScrollerGTK::WidgetValue()
{
    return mWidget ? (long)gtk_range_get_value(GTK_RANGE(mWidget)) : 0;
}

long ScrollerGTK::GetValue()
{
    // While a value waits, the widget still holds the old one, so the waiting value is the answer.
    return mValuePending ? mPendingValue : WidgetValue();
}

void ScrollerGTK::SetValue(long value)
{
    // For example, after SetMaximum(0) on a range starting at 0, SetValue(30) is only remembered;
    // SetMaximum(50) then applies the range and the 30 together.
    if (mMinimumPending || mMaximumPending) {
        // The widget would clamp it into a range that is about to change.
        mValuePending = 1;
        mPendingValue = (int32_t)value;
        return;
    }
    gtk_range_set_value(GTK_RANGE(mWidget), (gdouble)value);
    // GTK does not nest the adjustment's "value-changed": a value set
    // while one is reported is reported after it, when its handler's guard
    // is down. The change is reported here, while the caller's guard holds.
    UpdatePosition();
}

void ScrollerGTK::ApplyRange(long minimum, long maximum)
{
    // Callers pass both bounds with minimum below maximum, taken from the pending fields where
    // needed, so those can be cleared first.
    mMaximumPending = 0;
    mMinimumPending = 0;
    // Room to scroll again: the thumb takes its own size.
    GtkAdjustment* shown = gtk_range_get_adjustment(GTK_RANGE(mWidget));
    // GTK stops the value at maximum minus page size. Were the page of 1 from ShowNothingToScroll
    // kept, a range of 0 to 50 would end at 49.
    if (shown->page_size != 0) gtk_adjustment_set_page_size(shown, 0);
    if (mValuePending) {
        // The range and the value that waited for it in one change, so
        // that no clamped value in between is reported.
        mValuePending = 0;
        long value = mPendingValue;
        // The value was stored unchecked, so it is fitted to the new range here; a waiting 80
        // becomes 50 in a range of 0 to 50.
        if (value < minimum) value = minimum;
        if (value > maximum) value = maximum;
        GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(mWidget));
        gtk_adjustment_configure(adjustment, (gdouble)value, (gdouble)minimum, (gdouble)maximum,
                                 adjustment->step_increment, adjustment->page_increment, adjustment->page_size);
    } else {
        gtk_range_set_range(GTK_RANGE(mWidget), (gdouble)minimum, (gdouble)maximum);
    }
    // Fitting to the new range may have moved the value; if GTK's signal has already reported
    // that, this call finds no difference.
    UpdatePosition();
    // A pane its control disabled stays disabled.
    if (!mControl || mControl->mEnabled) EnablePane(true, true);
}

void ScrollerGTK::SetMaximum(long maximum)
{
    GtkAdjustment* adjustment = Adjustment(503);
    if (!adjustment) return;
    // The bounds can be changed one at a time through an invalid state. Going from 0..100 to
    // 200..300, SetMinimum(200) is held back because 200 is not below 100; SetMaximum(300) then
    // finds 200 waiting and applies both.
    const long minimum = mMinimumPending ? mPendingMinimum : (long)adjustment->lower;
    if (minimum < maximum) {
        ApplyRange(minimum, maximum);
        return;
    }
    // Equal or reversed bounds leave nothing to scroll, so the pane is disabled until ApplyRange
    // enables it again.
    EnablePane(false, true);
    mMaximumPending = 1;
    mPendingMaximum = (int32_t)maximum;
    ShowNothingToScroll();
}

void ScrollerGTK::SetMinimum(long minimum)
{
    GtkAdjustment* adjustment = Adjustment(527);
    if (!adjustment) return;
    const long maximum = mMaximumPending ? mPendingMaximum : (long)adjustment->upper;
    if (minimum < maximum) {
        ApplyRange(minimum, maximum);
        return;
    }
    EnablePane(false, true);
    mMinimumPending = 1;
    mPendingMinimum = (int32_t)minimum;
    ShowNothingToScroll();
}

void ScrollerGTK::ShowNothingToScroll()
{
    // A slider's knob has a size of its own.
    if (mSlider) return;
    GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(mWidget));
    // The bounds asked for stay what GetMinimum and GetMaximum answer
    // until a range with room comes.
    if (!mMinimumPending) {
        // Both bounds must be saved before the adjustment is overwritten below, as its lower and
        // upper then no longer mean anything to callers. A bound already waiting is newer and is
        // left alone.
        mMinimumPending = 1;
        mPendingMinimum = (int32_t)adjustment->lower;
    }
    if (!mMaximumPending) {
        mMaximumPending = 1;
        mPendingMaximum = (int32_t)adjustment->upper;
    }
    // One page that covers the whole range: the thumb fills the trough. The
    // range is put round the value, which stays as it is, reported or not.
    const gdouble value = adjustment->value;
    // With the value at 30 the range becomes 30 to 31 with a page of 1, so 30 is the only position
    // possible and GTK has no reason to move it.
    gtk_adjustment_configure(adjustment, value, value, value + 1, adjustment->step_increment,
                             adjustment->page_increment, 1);
}

long ScrollerGTK::GetMaximum()
{
    GtkAdjustment* adjustment = Adjustment(437);
    if (!adjustment) return 0;
    // The pending field comes first because the adjustment may hold the one-page range put round
    // the value.
    return mMaximumPending ? mPendingMaximum : (long)adjustment->upper;
}

long ScrollerGTK::GetMinimum()
{
    GtkAdjustment* adjustment = Adjustment(448);
    if (!adjustment) return 0;
    return mMinimumPending ? mPendingMinimum : (long)adjustment->lower;
}

long ScrollerGTK::GetLineStep()
{
    GtkAdjustment* adjustment = Adjustment(427);
    return adjustment ? (long)adjustment->step_increment : 0;
}

long ScrollerGTK::GetPageStep()
{
    GtkAdjustment* adjustment = Adjustment(459);
    return adjustment ? (long)adjustment->page_increment : 0;
}

void ScrollerGTK::SetLineStep(long step)
{
    GtkAdjustment* adjustment = Adjustment(492);
    if (!adjustment) return;
    // GTK sets both steps in one call, so the page step is read back and passed along unchanged
    // apart from dropping any fraction.
    gtk_range_set_increments(GTK_RANGE(mWidget), (gdouble)step, (gdouble)(long)adjustment->page_increment);
}

void ScrollerGTK::SetPageStep(long step)
{
    GtkAdjustment* adjustment = Adjustment(551);
    if (!adjustment) return;
    gtk_range_set_increments(GTK_RANGE(mWidget), (gdouble)(long)adjustment->step_increment, (gdouble)step);
}

void ScrollerGTK::UpdatePosition()
{
    const long value = WidgetValue();
    // Values are compared after truncation: a drag from 3.2 to 3.9 reports nothing, and reaching
    // 4.0 reports 3 to 4.
    if (value == mLastValue) return;
    const long old = mLastValue;
    // Stored before the delegate is called, so that a nested call, such as the delegate setting a
    // value, compares with the current value and does not report the same change twice.
    mLastValue = (int32_t)value;
    if (mDelegate) mDelegate->ScrollerValueChanged(this, old, value);
}

void ScrollerGTK::ValueChangedCallBack(GtkRange*, gpointer data)
{
    ScrollerGTK* pane = static_cast<ScrollerGTK*>(static_cast<SubPane*>(data));
    // The delegate's code runs inside this call, so the pane is protected around it and is not
    // touched after the protection ends.
    pane->Protect();
    pane->UpdatePosition();
    pane->UnprotectCausesDeath();
}

gboolean ScrollerGTK::ButtonPressedCallBack(GtkWidget*, GdkEventButton*, gpointer data)
{
    SubPane* pane = static_cast<SubPane*>(data);
    const QZ::Point where = GTKHelper::GetCursorPos(pane->GetWindow());
    pane->Protect();
    const bool taken = pane->HandleClick(where.h, where.v, 0);
    pane->UnprotectCausesDeath();
    // TRUE stops GTK from handling the press itself; FALSE lets it start its usual drag or step.
    return taken ? TRUE : FALSE;
}

gboolean ScrollerGTK::ScrollCallBack(GtkWidget*, GdkEventScroll* event, gpointer data)
{
    SubPane* pane = static_cast<SubPane*>(data);
    Window* window = pane->GetWindow();
    if (!window || event->type != GDK_SCROLL) return FALSE;
    // Sideways scrolling is left to GTK.
    if (event->direction != GDK_SCROLL_UP && event->direction != GDK_SCROLL_DOWN) return FALSE;
    const QZ::Point where = GTKHelper::GetCursorPos(window);
    window->Protect();
    // One wheel notch counts as three lines, negative for up.
    window->HandleMouseWheel(where.h, where.v, event->direction == GDK_SCROLL_UP ? -3 : 3);
    window->UnprotectCausesDeath();
    // Handled in any case, so GTK does not also move the value by its own step.
    return TRUE;
}

void ScrollerGTK::GainedFocus()
{
    if (mDelegate && !mClosing) mDelegate->ScrollerGotFocus(this);
}

void ScrollerGTK::LostFocus()
{
    if (mDelegate && !mClosing) mDelegate->ScrollerLostFocus(this);
}

// ---------------------------------------------------------------------------
// Drawing into a context

namespace {

struct Box {
    int x, y, width, height;
};

// The bounds in the context's drawable, with the widget realized.
Box Prepare(GtkWidget* widget, Graphics* g, const QZ::Rect& bounds)
{
    // In GTK 2 a style can only paint once it is attached to a window, which realizing the widget
    // brings about.
    if (widget && !GTK_WIDGET_REALIZED(widget)) gtk_widget_realize(widget);
    const QZ::Rect r = GTKHelper::TranslateRect(g, bounds, false);
    return Box{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

int Min(int a, int b)
{
    return a < b ? a : b;
}

}  // namespace

void DrawScrollBar(GtkWidget* widget, Graphics* g, const QZ::Rect& bounds, bool vertical, bool enabled, long value,
                   long maximum)
{
    const Box box = Prepare(widget, g, bounds);
    GtkStyle* style = widget->style;
    GdkDrawable* drawable = g->GetGdkDrawable();
    if (!drawable) return;
    const GtkStateType trough = enabled ? GTK_STATE_ACTIVE : GTK_STATE_INSENSITIVE;
    const GtkStateType state = enabled ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE;
    const char* detail = vertical ? "vscrollbar" : "hscrollbar";
    // Along: the axis the thumb moves on; across: the thickness.
    const int length = vertical ? box.height : box.width;
    // The bar is at most 16 pixels thick and is centred in wider bounds.
    const int t = Min(vertical ? box.width : box.height, 16);
    // Arrow buttons are 14 pixels long, or half the length on a short bar, so that the two
    // together never exceed it.
    const int b = Min(length / 2, 14);
    const int along = vertical ? box.y : box.x;
    const int across = vertical ? box.x + (box.width - t) / 2 : box.y + (box.height - t) / 2;
    // Takes positions along and across the bar and swaps them into x and y, so the layout is
    // written once for both directions.
    auto paintBox = [&](GtkStateType s, GtkShadowType shadow, const char* d, int a, int c, int len, int thick) {
        if (vertical)
            gtk_paint_box(style, drawable, s, shadow, nullptr, widget, d, c, a, thick, len);
        else
            gtk_paint_box(style, drawable, s, shadow, nullptr, widget, d, a, c, len, thick);
    };

    paintBox(trough, GTK_SHADOW_IN, "through", along, across, length, t);
    // On a vertical bar 100 high at y 0, the buttons start at 1 and 85, which leaves a track of 70
    // pixels from 15 to 84.
    const int first = along + 1;
    const int second = along + length - b - 1;
    paintBox(state, GTK_SHADOW_OUT, detail, first, across + 1, b, t - 2);
    paintBox(state, GTK_SHADOW_OUT, detail, second, across + 1, b, t - 2);
    if (vertical) {
        gtk_paint_arrow(style, drawable, state, GTK_SHADOW_OUT, nullptr, widget, nullptr, GTK_ARROW_UP, TRUE,
                        across + 1 + 2, first + 4, t - 6, b - 10);
        gtk_paint_arrow(style, drawable, state, GTK_SHADOW_OUT, nullptr, widget, nullptr, GTK_ARROW_DOWN, TRUE,
                        across + 1 + 2, second + 5, t - 6, b - 10);
    } else {
        gtk_paint_arrow(style, drawable, state, GTK_SHADOW_OUT, nullptr, widget, nullptr, GTK_ARROW_LEFT, TRUE,
                        first, across + 1 + 3, b, t - 8);
        gtk_paint_arrow(style, drawable, state, GTK_SHADOW_OUT, nullptr, widget, nullptr, GTK_ARROW_RIGHT, TRUE,
                        second, across + 1 + 3, b, t - 8);
    }

    // The thumb's track lies between the buttons.
    const int s = first + b;
    const int n = second - s;
    // Too little track for even a one-pixel thumb: only the trough and the buttons are shown.
    if (n < 2) return;
    int start = s;
    int thumb = 7;
    // A track of 2 to 7 pixels gets a shortened thumb at its start, whatever the value.
    if (n < 8) {
        thumb = n - 1;
    } else if (maximum != 0) {
        const double f = (double)value / (double)maximum;
        // From the middle on, the thumb is pulled back 3 pixels, about half its size. With the
        // track above, 50 of 100 gives 15 + 34.5 - 3, cut to 46.
        start = (int)(s + f * (n - 1) - (f >= 0.5 ? 3 : 0));
        if (start < s) start = s;
        // Keeps the 7-pixel thumb inside the track: 100 of 100 gives 81 at first, which is moved
        // back to 77.
        if (start + 7 > s + n - 1) start = s + n - 8;
    }
    paintBox(state, GTK_SHADOW_OUT, detail, start, across + 1, thumb, t - 2);
}

namespace {

void DrawSlider(GtkWidget* widget, Graphics* g, const QZ::Rect& bounds, bool vertical, bool enabled, long value,
                long minimum, long maximum)
{
    const Box box = Prepare(widget, g, bounds);
    GdkDrawable* drawable = g->GetGdkDrawable();
    if (!drawable) return;
    GtkStyle* style = widget->style;
    const GtkStateType trough = enabled ? GTK_STATE_ACTIVE : GTK_STATE_INSENSITIVE;
    const GtkStateType state = enabled ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE;
    const int thick = Min((vertical ? box.width : box.height) - 4, 16);
    const int across = vertical ? box.x + 2 + (box.width - thick) / 2 : box.y + 2 + (box.height - thick) / 2;
    const int along = (vertical ? box.y : box.x) + 2;
    const int length = (vertical ? box.height : box.width) - 4;
    if (vertical)
        gtk_paint_box(style, drawable, trough, GTK_SHADOW_IN, nullptr, widget, "through", across, along, thick,
                      length);
    else
        gtk_paint_box(style, drawable, trough, GTK_SHADOW_IN, nullptr, widget, "through", along, across, length,
                      thick);
    const int track = (vertical ? box.height : box.width) - 6;
    // The knob's track lies one pixel inside the trough at either end, hence 6 less than the
    // bounds rather than 4.
    int start = along + 1;
    int knob = track;
    // A track of 30 pixels or less is filled by the knob, which then shows no position. Otherwise
    // the 31-pixel knob travels over the rest: bounds 100 long give a track of 94 and a travel of
    // 63, so a value halfway moves it by 31.
    if (track > 30) {
        knob = 31;
        // With equal bounds the division would be by zero; the knob stays at the start.
        if (maximum != minimum)
            start += (int)((double)(value - minimum) / (double)(maximum - minimum) * (track - 31));
    }
    if (vertical)
        gtk_paint_slider(style, drawable, state, GTK_SHADOW_OUT, nullptr, widget, "slider", across + 1, start,
                         thick - 2, knob, GTK_ORIENTATION_VERTICAL);
    else
        gtk_paint_slider(style, drawable, state, GTK_SHADOW_OUT, nullptr, widget, "slider", start, across + 1,
                         knob, thick - 2, GTK_ORIENTATION_HORIZONTAL);
}

}  // namespace

void ScrollerGTK::DrawIntoOffscreen(Graphics* g)
{
    // The getters are used rather than the adjustment, so bounds and values still waiting are
    // drawn as the caller set them.
    if (mSlider)
        DrawSlider(mWidget, g, mBounds, mVertical != 0, mEnabled != 0, GetValue(), GetMinimum(), GetMaximum());
    else
        DrawScrollBar(mWidget, g, mBounds, mVertical != 0, mEnabled != 0, GetValue(), GetMaximum());
    Scroller::DrawIntoOffscreen(g);
}
