/*
 * Turns mouse, keyboard and focus events on a GTK button into calls on one delegate. HandleClick
 * records whether the delegate took the press, and HandleMouseUp uses that record to choose what
 * the release means. Activation that does not come from the mouse goes through Clicked instead.
 * The delegate can be absent, so each of these paths tests it first.
 */
#include "Common/Linux/PushButtonGTK.h"

#include "Common/Linux/GTKButtonDrawing.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeMain.h"

PushButton* newPushButton(PushButtonDelegate* delegate, const FontStructure& font, ContainerPane* parent, int id,
                          QZ::Rect bounds, const string& caption)
{
    return new PushButtonGTK(delegate, font, parent, id, bounds, caption);
}

PushButtonGTK::PushButtonGTK(PushButtonDelegate* delegate, const FontStructure& font, SubPane* parent, int id,
                             QZ::Rect bounds, const string& caption)
    : PushButton(parent, id, bounds), mCancel(0), mDefault(0), mButtonDelegate(delegate), mMouseDownHandled(0)
{
    // The empty label gives the button its child widget, which setFont and setTitle fetch and
    // change.
    SetWidget(gtk_button_new_with_label(""));
    GTKHelper::SetupWidget(this, true);
    // The font comes first because setTitle hands mFont on with the caption.
    setFont(font);
    setTitle(caption);
    // GTK carries this as an untyped pointer and OnActivate casts it back through SubPane, so it
    // must be handed over as exactly that type.
    SubPane* self = this;
    g_signal_connect(mWidget, "activate", G_CALLBACK(OnActivate), self);
    g_signal_connect(mWidget, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack), self);
    g_signal_connect(mWidget, "button-release-event", G_CALLBACK(GTKHelper::GenericButtonReleasedCallBack), self);
    g_signal_connect(mWidget, "grab-focus", G_CALLBACK(GTKHelper::GenericFocusCallBack), self);
}

PushButtonGTK::~PushButtonGTK() = default;

void PushButtonGTK::Clicked()
{
    if (mButtonDelegate) mButtonDelegate->PushButtonClicked(this);
}

void PushButtonGTK::OnActivate(GtkWidget*, gpointer data)
{
    PushButtonGTK* pane = static_cast<PushButtonGTK*>(static_cast<SubPane*>(data));
    // The handlers may close the window: the pane stays until they are done.
    pane->Protect();
    // The pane is not touched after the protection ends, as it may be gone by then.
    pane->Clicked();
    pane->UnprotectCausesDeath();
}

bool PushButtonGTK::HandleClick(int x, int y, int)
{
    if (!mEnabled || !mButtonDelegate) return false;
    // Cleared first, so that the previous press's answer does not stand while the delegate is
    // being asked.
    mMouseDownHandled = 0;
    // The delegate gets positions relative to the button: x = 55 with a left edge of 40 becomes
    // 15.
    mMouseDownHandled = mButtonDelegate->PushButtonMouseDown(this, x - mBounds.left, y - mBounds.top) ? 1 : 0;
    // Held in every case: the release decides between a click and nothing.
    // Returning false lets GTK draw the button pressed.
    CaptureMouse(this);
    return mMouseDownHandled != 0;
}

void PushButtonGTK::HandleMouseUp(int x, int y)
{
    // The answer is copied and cleared before the delegate is called, so no member has to be
    // written after a call that may close the window.
    const bool handled = mMouseDownHandled != 0;
    mMouseDownHandled = 0;
    if (!mButtonDelegate) return;
    // A press the delegate took gets its mouse-up wherever the release falls, so the relative
    // position can be negative. For a click the right and bottom edges lie outside: with bounds
    // from 40 to 100, x = 99 clicks and x = 100 does not.
    if (handled)
        mButtonDelegate->PushButtonMouseUp(this, x - mBounds.left, y - mBounds.top);
    else if (x >= mBounds.left && x < mBounds.right && y >= mBounds.top && y < mBounds.bottom)
        mButtonDelegate->PushButtonClicked(this);
}

void PushButtonGTK::LostFocus()
{
    if (mButtonDelegate && !mClosing) mButtonDelegate->PushButtonLostFocus(this);
}

void PushButtonGTK::GainedFocus()
{
    if (mButtonDelegate && !mClosing) mButtonDelegate->PushButtonGotFocus(this);
}

SubPane* PushButtonGTK::getDefaultPane()
{
    // The conditions are tested at each call and the flag is left alone, so a disabled default
    // button serves again once it is enabled.
    return mDefault && mEnabled && mVisible && mTabVisible ? this : nullptr;
}

SubPane* PushButtonGTK::getCancelPane()
{
    return mCancel && mEnabled && mVisible && mTabVisible ? this : nullptr;
}

void PushButtonGTK::triggerPane()
{
    Clicked();
}

void PushButtonGTK::PressButton()
{
    Clicked();
}

void PushButtonGTK::setDefault(bool isDefault)
{
    // GTK accepts a widget as the default only when it can be one, so this must precede the grab.
    gtk_widget_set_can_default(mWidget, isDefault ? TRUE : FALSE);
    if (isDefault) gtk_widget_grab_default(mWidget);
    mDefault = isDefault ? 1 : 0;
}

void PushButtonGTK::setCancel(bool isCancel)
{
    mCancel = isCancel ? 1 : 0;
}

void PushButtonGTK::setTitle(const string& caption)
{
    GTKHelper::SetCaption(gtk_bin_get_child(GTK_BIN(mWidget)), caption, &mFont);
    // Kept for DrawIntoOffscreen, which draws the caption itself.
    mCaption = caption;
}

void PushButtonGTK::setFont(const FontStructure& font)
{
    mFont = font;
    GTKHelper::SetupFont(gtk_bin_get_child(GTK_BIN(mWidget)), mFont);
}

void PushButtonGTK::ForgetDelegate()
{
    // From here on presses are not captured, and clicks and focus changes do nothing.
    mButtonDelegate = nullptr;
}

void PushButtonGTK::DrawIntoOffscreen(Graphics* g)
{
    const GdkRectangle area = PrepareButtonDrawing(g, this);
    // The box takes the widget's current state, and is painted before the caption so as not to
    // cover it.
    gtk_paint_box(mWidget->style, g->GetGdkDrawable(), (GtkStateType)GTK_WIDGET_STATE(mWidget), GTK_SHADOW_OUT, nullptr,
                  mWidget, nullptr, area.x, area.y, area.width, area.height);
    DrawButtonCaption(g, this, mCaption, mFont, 0, true);
    SubPane::DrawIntoOffscreen(g);
}
