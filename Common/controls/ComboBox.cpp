// The ComboBox interface's own operations (the control's events and data
// binding) and the portable part of the PopupMenu pane.
#include "Common/controls/ComboBox.h"

#include "Common/controls/ComboBoxControl.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"

namespace {

// Answers null both for a missing control and for an event without a handler, so callers need one
// test before they touch the control.
void* Handler(ComboBoxControl* control, const ObjectHookTemplate& event)
{
    return control ? FindObjectCode(&control->control.header, event.hook) : nullptr;
}

// GotFocus, LostFocus, TextChanged: the control's pane locked around the
// handler.
void FireLocked(ComboBoxControl* control, const ObjectHookTemplate& event)
{
    void* handler = Handler(control, event);
    if (!handler) return;
    // The pane is read once, so Unlock reaches the same pane as Lock even if the handler changes
    // the control's mPane.
    SubPane* pane = control->control.mPane;
    if (pane) pane->Lock();
    CallEventHandlerFromRuntime<void>(handler, &control->control.header);
    if (pane) pane->Unlock();
}

bool FireMouse(ComboBoxControl* control, const ObjectHookTemplate& event, long x, long y)
{
    void* handler = Handler(control, event);
    if (!handler) return false;
    // Only the low byte of the handler's answer counts: 0x1201 is true, while 0x1200 is false
    // although the whole integer is not zero.
    return (CallEventHandlerFromRuntime<int32_t>(handler, &control->control.header, (int32_t)x, (int32_t)y) &
            0xff) != 0;
}

}  // namespace

ComboBox::~ComboBox()
{
    // The control may already point to another pane, so its pointer is cleared only when it still
    // names this one.
    if (mControl && mControl->pane == this) mControl->pane = nullptr;
}

// ---------------------------------------------------------------------------
// ComboBox

void ComboBox::InitializeBinding()
{
    BindOwner(mControl ? &mControl->control.header : nullptr, kPopupMenuBinding);
}

void ComboBox::RemoveBinding()
{
    UnbindOwner(mControl ? &mControl->control.header : nullptr, kPopupMenuBinding);
}

bool ComboBox::CanLoseFocusOnArrowKeyPress()
{
    return false;
}

void ComboBox::Change()
{
    ComboBoxControl* control = mControl;
    // A change made by the handler or by a data receiver comes back here and is dropped without a
    // report.
    if (!control || control->changeGuard) return;
    RuntimeObject* object = &control->control.header;
    // The handler may drop every other reference to the control.
    RuntimeLockObject(object);
    // The guard goes up after the lock and comes down before the unlock, because the unlock may
    // free the record that holds it.
    control->changeGuard = 1;
    if (void* handler = Handler(control, PopupMenuHooks[kPopupChange]))
        CallEventHandlerFromRuntime<void>(handler, object);
    // Receivers are told even when the control has no Change handler, and after it when there is
    // one.
    control->dataReceivers.DataChanged();
    control->changeGuard = 0;
    RuntimeUnlockObject(object);
}

void ComboBox::PopupMenuGotFocus()
{
    FireLocked(mControl, PopupMenuHooks[kPopupGotFocus]);
}

void ComboBox::PopupMenuLostFocus()
{
    FireLocked(mControl, PopupMenuHooks[kPopupLostFocus]);
}

void ComboBox::TextChanged()
{
    FireLocked(mControl, ComboBoxHooks[0]);
}

bool ComboBox::CBMouseDown(long x, long y)
{
    return FireMouse(mControl, PopupMenuHooks[kPopupMouseDown], x, y);
}

bool ComboBox::CBMouseUp(long x, long y)
{
    return FireMouse(mControl, PopupMenuHooks[kPopupMouseUp], x, y);
}

// ---------------------------------------------------------------------------
// PopupMenu

PopupMenu::PopupMenu(ComboBoxControl* control, PopupMenuDelegate* delegate, const FontStructure& font,
                     SubPane* parent, int id, QZ::Rect bounds, bool editable)
    : ComboBox(control),
      SubPane(parent, id, bounds, 0),
      mFont(font),
      mPopupDelegate(delegate),
      mItemDataMode(1),
      mLastSelection(-1),
      mEditable(editable ? 1 : 0),
      mClosingRows(0)
{
}

void PopupMenu::Change()
{
    if (mPopupDelegate) {
        mPopupDelegate->PopupMenuChanged(this);
        return;
    }
    // The handler may close this pane. Protect keeps the object alive through the call, and when
    // UnprotectCausesDeath answers true no member may be touched afterwards.
    Protect();
    ComboBox::Change();
    const bool gone = UnprotectCausesDeath();
    // Remembering the row here keeps a later action 2000 on the same row from firing Change again.
    if (!gone && mControl) mLastSelection = (int32_t)Selection();
}

long PopupMenu::FindRowByData(void* data)
{
    for (long row = 0; row < GetCount(); ++row) {
        // Compares pointers and not contents. Where several rows share the data, the lowest row
        // wins.
        if (GetItemData(row) == data) return row;
    }
    return -1;
}

bool PopupMenu::CanLoseFocusOnArrowKeyPress()
{
    return false;
}

void PopupMenu::FontChanged()
{
    ApplyFont();
    InvalidatePane(true);
}

string PopupMenu::GetText()
{
    if (mEditable) return GetEditText();
    // With no row selected, a pane that is not editable gives an empty string.
    const long row = Selection();
    return row >= 0 ? GetPopupItem(row) : string();
}

void PopupMenu::SetText(const string& text)
{
    if (mEditable) SetEditText(text);
}

void PopupMenu::DisposeItemData(long row)
{
    // The row keeps its pointer after the release, so this must run once per row, just before the
    // row or its data goes. In other modes the data are left alone.
    if (mItemDataMode == 1) RuntimeUnlockObject(static_cast<RuntimeObject*>(GetItemData(row)));
}

bool ComboBoxBaseline(SubPane* pane, const FontStructure& font, int& baseline)
{
    Graphics* g = pane->getGraphics();
    if (!g) {
        // Without graphics there is nothing to measure with, and the answer is still true, with a
        // baseline of 0.
        baseline = 0;
        return true;
    }
    g->TextFont(font);
    // With height 22, font height 14, leading 1 and ascent 11, the space above is (22 - 14 - 1 -
    // 1) / 2 = 3 and the baseline 14.
    baseline = g->FontAscent() + (pane->mHeight - g->FontHeight() - g->FontLeading() - 1) / 2;
    g->Release();
    return true;
}

bool PopupMenu::GetBaseline(int& baseline)
{
    return ComboBoxBaseline(this, mFont, baseline);
}

void PopupMenu::Close()
{
    // Raised before ResetContent, so the flag already stands while the rows are let go.
    mClosingRows = 1;
    ResetContent();
    SubPane::Close();
}

bool PopupMenu::MouseDown(int x, int y)
{
    // The handler gets pane coordinates: x 55 in a pane whose left is 40 arrives as 15.
    return CBMouseDown(x - mBounds.left, y - mBounds.top);
}

bool PopupMenu::MouseUp(int x, int y)
{
    return CBMouseUp(x - mBounds.left, y - mBounds.top);
}

bool PopupMenu::HandleClick(int x, int y, int)
{
    if (!mEnabled) return false;
    Protect();
    const bool taken = MouseDown(x, y);
    // A pane that died in its handler counts the press as taken and must not capture the mouse.
    if (UnprotectCausesDeath()) return true;
    if (!taken) return false;
    CaptureMouse(this);
    return true;
}

void PopupMenu::HandleMouseUp(int x, int y)
{
    MouseUp(x, y);
}

bool PopupMenu::UpdateBounds(QZ::Rect*)
{
    return false;
}

bool PopupMenu::AcceptFocus()
{
    return mEnabled && mVisible && mTabVisible;
}

void PopupMenu::HandleAction(int action)
{
    if (action == 2000) {
        // Picking the remembered row again is silent. The memory starts at -1, so the first row
        // picked is reported.
        if (Selection() != mLastSelection) Change();
        return;
    }
    SubPane::HandleAction(action);
}
