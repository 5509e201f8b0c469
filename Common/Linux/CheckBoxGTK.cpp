/*
 * Puts a GTK check button behind the portable CheckBox and passes its events to a delegate. The
 * widget itself holds the checked state, while caption and font are also kept here for drawing
 * offscreen. Signals carry the pane as their data, and each call to the delegate is skipped once
 * ForgetDelegate has cleared it.
 */
#include "Common/Linux/CheckBoxGTK.h"

#include "Common/Linux/GTKButtonDrawing.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeMain.h"

CheckBox* newCheckBox(CheckBoxDelegate* delegate, const FontStructure& font, ContainerPane* parent, int id,
                      QZ::Rect bounds, const string& caption, int value)
{
    return new CheckBoxGTK(delegate, font, parent, id, bounds, caption, value);
}

CheckBoxGTK::CheckBoxGTK(CheckBoxDelegate* delegate, const FontStructure& font, SubPane* parent, int id,
                         QZ::Rect bounds, const string& caption, int value)
    : CheckBox(parent, id, bounds), mCheckDelegate(delegate)
{
    // The empty label creates the child widget that setFont and setTitle then fetch from the
    // button.
    SetWidget(gtk_check_button_new_with_label(""));
    GTKHelper::SetupWidget(this, true);
    setFont(font);
    setTitle(caption);
    // Set before "toggled" is connected, so the initial value is not reported to the delegate.
    setValue(value);
    // The signal data is a SubPane pointer, and OnToggled must cast it back to that same type
    // before going down to CheckBoxGTK.
    SubPane* self = this;
    g_signal_connect(mWidget, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack), self);
    g_signal_connect(mWidget, "button-release-event", G_CALLBACK(GTKHelper::GenericButtonReleasedCallBack), self);
    g_signal_connect(mWidget, "toggled", G_CALLBACK(OnToggled), self);
    g_signal_connect(mWidget, "grab-focus", G_CALLBACK(GTKHelper::GenericFocusCallBack), self);
}

CheckBoxGTK::~CheckBoxGTK() = default;

void CheckBoxGTK::OnToggled(GtkToggleButton*, gpointer data)
{
    CheckBoxGTK* pane = static_cast<CheckBoxGTK*>(static_cast<SubPane*>(data));
    if (!pane->mCheckDelegate) return;
    // The delegate's code runs under this protection; the pane must not be used after
    // UnprotectCausesDeath.
    pane->Protect();
    pane->mCheckDelegate->CheckBoxChanged(pane);
    pane->UnprotectCausesDeath();
}

bool CheckBoxGTK::HandleClick(int x, int y, int)
{
    if (!mEnabled || !mCheckDelegate) return false;
    // The delegate gets coordinates relative to the box: x = 130 with a left edge of 100 arrives
    // as 30.
    if (!mCheckDelegate->CheckBoxMouseDown(this, x - mBounds.left, y - mBounds.top)) return false;
    CaptureMouse(this);
    return true;
}

void CheckBoxGTK::HandleMouseUp(int x, int y)
{
    if (mCheckDelegate) mCheckDelegate->CheckBoxMouseUp(this, x - mBounds.left, y - mBounds.top);
}

void CheckBoxGTK::LostFocus()
{
    if (mCheckDelegate && !mClosing) mCheckDelegate->CheckBoxLostFocus(this);
}

void CheckBoxGTK::GainedFocus()
{
    if (mCheckDelegate && !mClosing) mCheckDelegate->CheckBoxGotFocus(this);
}

void CheckBoxGTK::setValue(int value)
{
    // Any nonzero value checks the box, so 5 reads back as 1. GTK emits "toggled" only when the
    // state changes, so a change made from code reaches the delegate too.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(mWidget), value ? TRUE : FALSE);
}

int CheckBoxGTK::getValue()
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(mWidget)) ? 1 : 0;
}

void CheckBoxGTK::setTitle(const string& caption)
{
    GTKHelper::SetCaption(gtk_bin_get_child(GTK_BIN(mWidget)), caption, &mFont);
    mCaption = caption;
}

void CheckBoxGTK::setFont(const FontStructure& font)
{
    mFont = font;
    GTKHelper::SetupFont(gtk_bin_get_child(GTK_BIN(mWidget)), mFont);
}

void CheckBoxGTK::ForgetDelegate()
{
    mCheckDelegate = nullptr;
    mOwner = nullptr;
    mBoundDataControl = nullptr;
}

void CheckBoxGTK::DrawIntoOffscreen(Graphics* g)
{
    const GdkRectangle area = PrepareButtonDrawing(g, this);
    // The shadow type tells GTK whether to paint the mark: in for checked, out for unchecked.
    gtk_paint_check(mWidget->style, g->GetGdkDrawable(), mEnabled ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE,
                    getValue() ? GTK_SHADOW_IN : GTK_SHADOW_OUT, nullptr, mWidget, "checkbox", area.x, area.y, 18,
                    area.height);
    DrawButtonCaption(g, this, mCaption, mFont, 20, false);
    SubPane::DrawIntoOffscreen(g);
}
