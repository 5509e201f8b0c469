/*
 * Keeps radio panes mutually exclusive by putting their GTK buttons into one GTK group per parent
 * pane and tab page. The groups sit in a shared static list: a pane enters one when it is built or
 * gets another parent, leaves it when destroyed, and the last pane to go frees the group. A button
 * turned on reaches the delegate through GTK's toggle signal, while mouse and focus events are
 * passed on to it directly. GTK's member list changes its head as buttons come and go, so it is
 * read again after each join or leave.
 */
#include "Common/Linux/RadioButtonGTK.h"

#include "Common/Linux/GTKButtonDrawing.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeMain.h"

SimpleVector<RadioGroup*> RadioButtonGTK::sGroups;

namespace {

// Both keys must match, so pages 0 and 1 of one parent give two separate groups. The index is
// signed so that -1 can mean no group.
long FindGroup(SubPane* parent, int32_t tabPanelIndex)
{
    for (unsigned long i = 0; i < RadioButtonGTK::sGroups.count; ++i) {
        RadioGroup* group = RadioButtonGTK::sGroups.items[i];
        if (group->parentPane == parent && group->tabPanelIndex == tabPanelIndex) return (long)i;
    }
    return -1;
}

}  // namespace

RadioButton* newRadioButton(RadioButtonDelegate* delegate, const FontStructure& font, ContainerPane* parent, int id,
                            QZ::Rect bounds, const string& caption, int value)
{
    return new RadioButtonGTK(delegate, font, parent, bounds, id, caption, value);
}

RadioButtonGTK::RadioButtonGTK(RadioButtonDelegate* delegate, const FontStructure& font, SubPane* parent,
                               QZ::Rect bounds, int id, const string& caption, int value)
    : RadioButton(parent, bounds, id), mRadioDelegate(delegate), mGroupParent(nullptr)
{
    // Made in its group, whose hidden member is the active one: a new
    // button starts off.
    RadioGroup* group = AddToGroup(GetParent());
    SetWidget(gtk_radio_button_new_with_label(group->gtkGroup, ""));
    // GTK puts a new member at the head of the list, so the head stored before no longer covers
    // the whole group.
    group->gtkGroup = gtk_radio_button_get_group(GTK_RADIO_BUTTON(mWidget));
    GTKHelper::SetupWidget(this, true);
    setFont(font);
    setTitle(caption);
    // Set before the signals are connected, so this button's starting value is not reported.
    setValue(value);
    // Signal data is an untyped pointer; it must be stored as the same type that OnToggled first
    // casts it back to.
    SubPane* self = this;
    g_signal_connect(mWidget, "toggled", G_CALLBACK(OnToggled), self);
    g_signal_connect(mWidget, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack), self);
    g_signal_connect(mWidget, "button-release-event", G_CALLBACK(GTKHelper::GenericButtonReleasedCallBack), self);
    g_signal_connect(mWidget, "grab-focus", G_CALLBACK(GTKHelper::GenericFocusCallBack), self);
}

RadioButtonGTK::~RadioButtonGTK()
{
    // GTK turns a button that leaves its group on: no report of that.
    mRadioDelegate = nullptr;
    LeaveGroup();
}

void RadioButtonGTK::LeaveGroup()
{
    // The lookup goes by the remembered parent, since ReassignParent has already changed the
    // pane's own parent when it gets here.
    if (!mGroupParent) return;
    const long index = FindGroup(mGroupParent, mTabPanelIndex);
    mGroupParent = nullptr;
    if (index < 0) return;
    RadioGroup* group = sGroups.items[index];
    if (mWidget) {
        // Out of the GTK group now, so the group's list stays valid.
        gtk_radio_button_set_group(GTK_RADIO_BUTTON(mWidget), nullptr);
        group->gtkGroup = gtk_radio_button_get_group(GTK_RADIO_BUTTON(group->hiddenButton));
    }
    // The hidden button is not counted. With two panes the first to leave takes the count from 2
    // to 1 and the group stays; the second takes it to 0 and everything below is freed.
    if (--group->memberCount > 0) return;
    gtk_widget_destroy(group->hiddenButton);
    g_object_unref(group->hiddenButton);
    sGroups.deleteIdx((unsigned long)index);
    delete group;
}

RadioGroup* RadioButtonGTK::AddToGroup(SubPane* parent)
{
    // Leaving must come before the lookup: it can remove a group from the list, and an index found
    // earlier could then be wrong.
    LeaveGroup();
    RadioGroup* group = nullptr;
    const long index = FindGroup(parent, mTabPanelIndex);
    if (index >= 0) {
        group = sGroups.items[index];
        ++group->memberCount;
    } else {
        group = new RadioGroup;
        group->hiddenButton = gtk_radio_button_new(nullptr);
        // No container ever owns the hidden button, so the group takes over its floating
        // reference; LeaveGroup drops it.
        g_object_ref_sink(group->hiddenButton);
        group->gtkGroup = gtk_radio_button_get_group(GTK_RADIO_BUTTON(group->hiddenButton));
        group->parentPane = parent;
        group->tabPanelIndex = mTabPanelIndex;
        group->memberCount = 1;
        sGroups.push_back(group);
    }
    // A pane that already has its widget moves it over here; the constructor makes its widget from
    // the returned group instead.
    if (mWidget) {
        gtk_radio_button_set_group(GTK_RADIO_BUTTON(mWidget), group->gtkGroup);
        group->gtkGroup = gtk_radio_button_get_group(GTK_RADIO_BUTTON(mWidget));
    }
    mGroupParent = parent;
    return group;
}

void RadioButtonGTK::ReassignParent(SubPane* newParent)
{
    SubPane::ReassignParent(newParent);
    // With a null parent the pane stays in its old group until it gets a new parent or is
    // destroyed.
    if (newParent && newParent != mGroupParent) AddToGroup(newParent);
}

void RadioButtonGTK::OnToggled(GtkToggleButton* widget, gpointer data)
{
    RadioButtonGTK* pane = static_cast<RadioButtonGTK*>(static_cast<SubPane*>(data));
    // Both the button turned off and the one turned on hear it; only the
    // one now on reports.
    if (!gtk_toggle_button_get_active(widget) || !pane->mRadioDelegate) return;
    pane->Protect();
    pane->mRadioDelegate->RadioButtonSet(pane);
    pane->UnprotectCausesDeath();
}

bool RadioButtonGTK::HandleClick(int x, int y, int)
{
    if (!mEnabled || !mRadioDelegate) return false;
    // The delegate gets coordinates relative to the pane: a click at x 130 on a pane whose left is
    // 120 arrives as 10. The mouse is captured only if the delegate accepts the press.
    if (!mRadioDelegate->RadioButtonMouseDown(this, x - mBounds.left, y - mBounds.top)) return false;
    CaptureMouse(this);
    return true;
}

void RadioButtonGTK::HandleMouseUp(int x, int y)
{
    if (mRadioDelegate) mRadioDelegate->RadioButtonMouseUp(this, x - mBounds.left, y - mBounds.top);
}

void RadioButtonGTK::LostFocus()
{
    if (mRadioDelegate && !mClosing) mRadioDelegate->RadioButtonLostFocus(this);
}

void RadioButtonGTK::GainedFocus()
{
    if (mRadioDelegate && !mClosing) mRadioDelegate->RadioButtonGotFocus(this);
}

bool RadioButtonGTK::AcceptFocus()
{
    return mEnabled && mVisible && mTabVisible && getValue();
}

void RadioButtonGTK::setValue(int value)
{
    GtkToggleButton* toggle = GTK_TOGGLE_BUTTON(mWidget);
    if (value) {
        gtk_toggle_button_set_active(toggle, TRUE);
        return;
    }
    // GTK does not let the active member of a group simply be switched off; another member has to
    // be switched on. An inactive button needs nothing.
    if (!gtk_toggle_button_get_active(toggle)) return;
    // Off: the group's hidden member becomes the active one.
    const long index = FindGroup(GetParent(), mTabPanelIndex);
    // No handler is connected to the hidden button, and OnToggled ignores the one turned off, so
    // clearing a group reports nothing.
    if (index >= 0) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(sGroups.items[index]->hiddenButton), TRUE);
}

int RadioButtonGTK::getValue()
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(mWidget)) ? 1 : 0;
}

void RadioButtonGTK::setTitle(const string& caption)
{
    // The caption is set with the stored font, which is why the constructor calls setFont first.
    GTKHelper::SetCaption(gtk_bin_get_child(GTK_BIN(mWidget)), caption, &mFont);
    mCaption = caption;
}

void RadioButtonGTK::setFont(const FontStructure& font)
{
    mFont = font;
    GTKHelper::SetupFont(gtk_bin_get_child(GTK_BIN(mWidget)), mFont);
}

void RadioButtonGTK::ForgetDelegate()
{
    mRadioDelegate = nullptr;
}

void RadioButtonGTK::DrawIntoOffscreen(Graphics* g)
{
    const GdkRectangle area = PrepareButtonDrawing(g, this);
    gtk_paint_option(mWidget->style, g->GetGdkDrawable(), mEnabled ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE,
                     getValue() ? GTK_SHADOW_IN : GTK_SHADOW_OUT, nullptr, mWidget, "checkbox", area.x, area.y, 18,
                     area.height);
    DrawButtonCaption(g, this, mCaption, mFont, 20, false);
    SubPane::DrawIntoOffscreen(g);
}
