// The own-drawn combo box: construction from its three panes, the ComboBox
// operations on the drop-down list, the keys, the mouse and the focus that
// move between the edit field, the button and the list, and the list's
// window placed below (or above) the control.
#include "Common/controls/CustomComboBox.h"

#include <algorithm>

#include "Common/controls/ComboBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/controls/ListboxCells.h"
#include "Common/controls/ListboxControl.h"
#include "Common/framework/Screen.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"
#include "Universal/TextEncodings.h"

namespace {

// These are compared with the character of a key press, not with its key code.
enum : unsigned char { kTabKey = 9, kReturnKey = 13, kEscapeKey = 27, kUpArrow = 30, kDownArrow = 31 };

// Room kept round the bounds for the focus ring.
constexpr int kFocusRingRoom = 4;

// Works on a copy, so the caller's rectangle stays as it was. {0, 0, 100, 100} grown by 1 becomes
// {-1, -1, 101, 101}.
QZ::Rect Grown(QZ::Rect r, int by)
{
    r.top -= by;
    r.left -= by;
    r.bottom += by;
    r.right += by;
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// The drop-down list

ComboBoxList::ComboBoxList(ListboxControl* owner, SubPane* parent, QZ::Rect bounds, CustomComboBox* combo)
    : RuntimeListbox(owner, parent, 0, bounds), mCombo(combo)
{
}

// The base class handles the change first, then the combo box reads the new selection. mCombo
// becomes null when the combo box closes, so a late report from the list stops here.
void ComboBoxList::ListboxSelChange(NuListbox* list)
{
    RuntimeListbox::ListboxSelChange(list);
    if (mCombo) mCombo->ComboBoxSelChanged();
}

void ComboBoxList::LostFocus()
{
    RuntimeListbox::LostFocus();
    if (mCombo) mCombo->ComboBoxListLostFocus();
}

// The combo box sees the key before the list does. Return, Tab and Escape end here, while the
// arrows come back as false and go on to the base class, which moves the selection.
bool ComboBoxList::HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers)
{
    if (mCombo && mCombo->ComboBoxListKeyDown(key)) return true;
    return RuntimeListbox::HandleKeyPress(key, keyCode, modifiers);
}

// ---------------------------------------------------------------------------
// Construction

CustomComboBox::CustomComboBox(ComboBoxControl* control, const FontStructure& font, SubPane* parent, int id,
                               QZ::Rect bounds)
    : ComboBox(control),
      ContainerPane(parent, id, bounds),
      mFont(font),
      mButtonWidth(22),
      mButtonHeight(22),
      mEditInset(18),
      mListWindow(nullptr),
      mList(nullptr),
      mListObject(nullptr),
      mEdit(nullptr),
      mButton(nullptr),
      mLastSelection(-1),
      mOpeningOrClosing(0),
      mMovingFocusToEdit(0),
      mTracking(0),
      mForwardingClick(0)
{
    mEdit = newEditControl(this, this, -1, EditBounds(mBounds), true, mFont);
    // Held until Close: the window may tear its panes down first.
    mEdit->Lock();
    mEdit->mUseFocusRing = 0;
    mEdit->setAcceptTabs(false);
    mEdit->addDelegate(this);
    AttachHiddenField(mEdit);

    mButton = new BevelButton(this, mFont, this, -1, ButtonBounds(mBounds), string(""),
                              static_cast<BevelButtonType>(2));

    mListWindow = new Window(string(""), QZ::Rect{0, 0, 100, 100}, Window::kFloatingWindow, false);
    // A new window is meant to be shown; the list waits for OpenList.
    mListWindow->HideWindow();
    if (mListWindow->mGtkWindow) gtk_window_set_decorated(mListWindow->mGtkWindow, FALSE);
    // The list pane needs a list box object behind it, so one is created here without any control
    // of the program. The combo box holds it until Close unlocks it. If creation fails, mList
    // stays null, which the item operations check for.
    mListObject = CreateInstance(ListboxClass());
    if (mListObject) {
        auto* record = reinterpret_cast<ListboxControl*>(mListObject);
        record->columnCount = 1;
        record->defaultRowHeight = -1;
        record->selectionType = 0;
        // The list's content is its bounds inset by 1, so growing the bounds by 1 makes the
        // content fill the window exactly: -1 to 101 inset by 1 is 0 to 100. OpenList does the
        // same with the real size.
        mList = new ComboBoxList(record, mListWindow, Grown(QZ::Rect{0, 0, 100, 100}, 1), this);
        mList->mColumnCount = 1;
        mList->mVScrollerWanted = 1;
        mList->mHScrollerWanted = 0;
        mList->AddVScroller();
    }
    // Runs last because it passes mFont on to the list, the edit field and the button, which must
    // exist by then.
    FontChanged();
}

CustomComboBox* newCustomComboBox(ComboBoxControl* control, const FontStructure& font, SubPane* parent, int id,
                                  QZ::Rect bounds)
{
    return new CustomComboBox(control, font, parent, id, bounds);
}

// The height follows the font but is at least 22: size 12 gives max(22, 21) = 22, size 16 gives
// 25. The right edge leaves mEditInset for the button. With a control from 0 to 200 the field ends
// at 182 and the button starts at 178, and HandleClick gives the shared strip to the field.
QZ::Rect CustomComboBox::EditBounds(const QZ::Rect& b) const
{
    const int height = std::max(22, mFont.size + 9);
    return QZ::Rect{b.top, b.left, (int16_t)(b.top + height), (int16_t)(b.right - mEditInset)};
}

QZ::Rect CustomComboBox::ButtonBounds(const QZ::Rect& b) const
{
    return QZ::Rect{b.top, (int16_t)(b.right - mButtonWidth), (int16_t)(b.top + mButtonHeight), b.right};
}

// ---------------------------------------------------------------------------
// ComboBox operations

void CustomComboBox::AddItem(const string& text, void* data)
{
    if (!mList) return;
    auto* cell = new CellEntry(0);
    cell->text = text;
    cell->SetTag(static_cast<RuntimeObject*>(data));
    mList->AddItem(cell, 0, -1);
}

void CustomComboBox::InsertItem(long row, const string& text, void* data)
{
    if (!mList) return;
    auto* cell = new CellEntry(0);
    cell->text = text;
    cell->SetTag(static_cast<RuntimeObject*>(data));
    // A row outside the list is brought to its nearest end. With 3 items, row -1 inserts at 0 and
    // row 10 inserts at 3, after the last item.
    mList->InsertItem(std::max(0L, std::min(row, mList->GetCount())), cell, 0, -1);
}

long CustomComboBox::Selection()
{
    return mList ? mList->Selection() : -1;
}

// Without notify, mTracking is set around the call. A selection report that arrives meanwhile
// reaches Change, which then updates the text and returns before it closes the list or raises the
// event.
void CustomComboBox::SetSelection(long row, unsigned char notify)
{
    if (!mList) return;
    if (!notify) mTracking = 1;
    mList->SetSelection(row, true);
    if (!notify) mTracking = 0;
}

void* CustomComboBox::GetItemData(long row)
{
    // A missing list and a row outside 0 to count - 1 both give a null cell, so the caller
    // receives null instead of an invalid access.
    CellEntry* cell = mList && row >= 0 && row < mList->GetCount() ? mList->GetItemData(row) : nullptr;
    return cell ? cell->tag : nullptr;
}

void CustomComboBox::SetItemData(long row, void* data)
{
    CellEntry* cell = mList && row >= 0 && row < mList->GetCount() ? mList->GetItemData(row) : nullptr;
    if (cell) cell->SetTag(static_cast<RuntimeObject*>(data));
}

string CustomComboBox::GetPopupItem(long row)
{
    CellEntry* cell = mList && row >= 0 && row < mList->GetCount() ? mList->GetItemData(row) : nullptr;
    return cell ? cell->text : string();
}

void CustomComboBox::AddSeparator()
{
    AddItem(string("-"), nullptr);
}

void CustomComboBox::ChangeItem(long row, const string& text)
{
    CellEntry* cell = mList && row >= 0 && row < mList->GetCount() ? mList->GetItemData(row) : nullptr;
    if (!cell) return;
    cell->text = text;
    mList->InvalidateRow(row);
}

void CustomComboBox::ResetContent()
{
    if (mList) mList->ResetContent();
    mLastSelection = -1;
}

void CustomComboBox::RemoveItem(long row)
{
    if (!mList || row < 0 || row >= mList->GetCount()) return;
    mList->RemoveItem(row);
    // mLastSelection is a row number, so it must follow the rows. With 5 remembered, removing row
    // 2 makes it 4, removing row 5 makes it -1, and removing row 7 leaves it alone.
    if (mLastSelection == row)
        mLastSelection = -1;
    else if (mLastSelection > row)
        --mLastSelection;
}

long CustomComboBox::GetCount()
{
    return mList ? mList->GetCount() : -1;
}

// Returns the first match, so duplicates further down are not found, and null finds the first row
// whose tag is null. Without a list GetCount is -1 and the loop does not run.
long CustomComboBox::FindRowByData(void* data)
{
    for (long row = 0; row < GetCount(); ++row) {
        if (GetItemData(row) == data) return row;
    }
    return -1;
}

string CustomComboBox::GetText()
{
    return mEdit ? mEdit->GetText(kEncodingUTF8) : string();
}

void CustomComboBox::SetText(const string& text)
{
    if (mEdit) mEdit->SetText(text);
}

// The text is updated first, in either mode. While mTracking is set that is all that happens, so
// moving through an open list shows each row without raising the event. Otherwise the list closes
// and the event is raised if the row differs from mLastSelection.
void CustomComboBox::Change()
{
    const long row = Selection();
    SetText(row >= 0 ? GetPopupItem(row) : string());
    if (mTracking) {
        InvalidatePane(false);
        return;
    }
    CloseList();
    // One Change per new selection: closing the list with the row already
    // reported (Return, a click on the same row) says nothing new.
    if (row == mLastSelection) return;
    // The event's handler may close this control. Protect keeps the object alive during the call,
    // and when UnprotectCausesDeath returns true no member may be touched any more.
    Protect();
    ComboBox::Change();
    if (UnprotectCausesDeath()) return;
    // Reads the selection again instead of storing row, because the handler may have selected
    // another one.
    mLastSelection = (int32_t)Selection();
}

void CustomComboBox::FontChanged()
{
    if (mList) {
        mList->mFontName = mFont.name;
        mList->SetFontSize(mFont.size);
        uint32_t style = mList->mTextStyle;
        // Only bits 1, 2 and 4 (bold, italic, underline) are replaced; other style bits are kept.
        // A style of 5 with a font that is only italic goes 5, 4, 6, 2.
        style = mFont.bold ? (style | 1u) : (style & ~1u);
        style = mFont.italic ? (style | 2u) : (style & ~2u);
        style = mFont.underline ? (style | 4u) : (style & ~4u);
        mList->mTextStyle = style;
        mList->InvalidateRowHeight();
    }
    if (mEdit) mEdit->setFont(mFont);
    if (mButton) mButton->setFont(mFont);
    InvalidatePane(true);
}

// ---------------------------------------------------------------------------
// The list's reports and keys

void CustomComboBox::ComboBoxSelChanged()
{
    Protect();
    Change();
    if (UnprotectCausesDeath()) return;
    mTracking = 0;
}

void CustomComboBox::ComboBoxListLostFocus()
{
    // The focus went elsewhere (another control, another window): the list
    // goes away without taking the focus back.
    if (mListWindow && mListWindow->IsVisible() && !mOpeningOrClosing) mListWindow->HideWindow();
}

bool CustomComboBox::ComboBoxListKeyDown(unsigned char key)
{
    switch (key) {
    case kUpArrow:
    case kDownArrow:
        // Set before the list handles the arrow: the selection change that follows should only
        // preview the row's text and leave the list open.
        mTracking = 1;
        return false;
    case kEscapeKey:
        CloseList();
        return true;
    case kReturnKey:
    case kTabKey:
        Protect();
        // Change normally closes the list itself, and the CloseList below then returns at once.
        // That second call matters when mTracking is still set, because Change then returns with
        // the list open.
        Change();
        if (UnprotectCausesDeath()) return true;
        CloseList();
        return true;
    default:
        return false;
    }
}

bool CustomComboBox::ListIsOpen()
{
    return mListWindow && mListWindow->IsVisible();
}

void CustomComboBox::OpenList()
{
    if (!mListWindow || !mList) {
        DisplayRuntimeError(4, "Common/runpopup", 2184, "0", "There should be a window here");
        return;
    }
    Window* window = GetWindow();
    if (!window) return;
    // Moving the focus and activating windows call back into this object. While the flag is set,
    // CloseList returns at once and the focus methods report nothing to the control, so opening
    // the list does not close it again or look like losing the focus.
    mOpeningOrClosing = 1;
    const long rowHeight = mList->GetRowHeight(-1);
    // The 2 is one pixel at the top and one at the bottom: 10 rows of 16 give 162. The limit of
    // 32767 keeps the result within the 16-bit fields of a rectangle.
    const long height = std::min(rowHeight * mList->GetCount() + 2, 32767L);

    QZ::Rect content;
    window->GetWindowBounds(content);
    QZ::Rect screen, available;
    // When the screen's rectangle can't be read, a very large area stands in for it and the
    // placement still works.
    if (!GetScreenRects(0, &screen, &available)) available = QZ::Rect{0, 0, 32767, 32767};
    const long controlTop = content.top + mBounds.top;
    const long controlBottom = content.top + mBounds.bottom;
    long top = controlBottom;
    const long roomBelow = available.bottom - controlBottom;
    const long roomAbove = controlTop - available.top;
    // The list goes above only when fewer than four rows fit below and there is more room above.
    // With rows of 16, 40 pixels below is less than 66, so a control whose top is at 678 and a
    // list 162 high give a top of 516.
    if (roomBelow < rowHeight * 4 + 2 && roomAbove > roomBelow) top = std::max<long>(available.top, controlTop - height);
    const long bottom = std::min(top + height, 32767L);

    mListWindow->MoveWindow(content.left + mBounds.left, (int)top, false);
    mListWindow->SizeWindow(mWidth, (int)(bottom - top), false);
    mList->MovePane(Grown(QZ::Rect{0, 0, (int16_t)(bottom - top), (int16_t)mWidth}, 1), true);
    // Comes after MovePane so that the row is scrolled into view for the list's new height, not
    // its previous one.
    if (Selection() >= 0) mList->MakeSureRowVisible(Selection());
    mListWindow->ShowWindow();
    mListWindow->SelectWindow();
    // The list's window was deactivated if the X server gave it the focus
    // and took it back (the pointer rested where the list opened, a window
    // manager focused it), and the server need not give it the focus again:
    // opened from its control, it is part of the control, and the list
    // takes the keys.
    mListWindow->Activate();
    SetFocusPane(mList);
    mOpeningOrClosing = 0;
}

void CustomComboBox::CloseList()
{
    // A closed list makes this a no-op, so Activate, Deactivate and MovePane can call it without
    // checking. The flag also stops a second call made while the windows change.
    if (!ListIsOpen() || mOpeningOrClosing) return;
        mOpeningOrClosing = 1;
    mListWindow->HideWindow();
    if (Window* window = GetWindow()) window->ShowWindow();
    if (mEdit) mEdit->TabbedInto();
    // The focus goes to this pane, whose GainedFocus passes it on to the edit field. The flag is
    // still set, so the control receives no focus event for it.
    SetFocusPane(this);
    mOpeningOrClosing = 0;
    InvalidatePane(false);
}

// ---------------------------------------------------------------------------
// Mouse and focus

bool CustomComboBox::HandleClick(int x, int y, int modifiers)
{
    if (!mEnabled) return false;
    Protect();
    // The mouse methods receive coordinates relative to the control's top left corner, while the
    // child panes below get them unchanged. A true result means the click was taken: the mouse is
    // captured and neither child sees it.
    const bool taken = CBMouseDown(x - mBounds.left, y - mBounds.top);
    if (UnprotectCausesDeath()) return true;
    if (taken) {
        CaptureMouse(this);
        return true;
    }
    if (mEdit && x < mEdit->mBounds.right) {
        // Tells GainedFocus that the focus comes from a click, so it does not select the whole
        // text and the click can set the caret.
        mForwardingClick = 1;
        if (!HasControlFocus()) SetFocusPane(this);
        const bool handled = mEdit->HandleClick(x, y, modifiers);
        mForwardingClick = 0;
        return handled;
    }
    if (mButton && PaneHit(mButton, x, y)) return mButton->HandleClick(x, y, modifiers);
    return false;
}

void CustomComboBox::HandleMouseUp(int x, int y)
{
    CBMouseUp(x - mBounds.left, y - mBounds.top);
}

void CustomComboBox::BevelButtonDown(BevelButton*)
{
    // The button works as a toggle: pressed while the list is open, it closes the list and goes no
    // further.
    if (ListIsOpen()) {
        CloseList();
        return;
    }
    if (!mListWindow) {
        DisplayRuntimeError(4, "Common/runpopup", 2184, "0", "There should be a window here");
        return;
    }
    if (!HasControlFocus()) SetFocusPane(this);
    OpenList();
}

void CustomComboBox::BevelMouseDrag(BevelButton*, int x, int y)
{
    // The drag goes on into the open list: a click at the same screen point.
    if (!ListIsOpen() || !mList) return;
    Window* window = GetWindow();
    if (!window) return;
    QZ::Rect here, there;
    window->GetWindowBounds(here);
    mListWindow->GetWindowBounds(there);
    // Both windows' positions are screen coordinates, so their difference turns a point of this
    // window into one of the list's. With this window at left 100 and the list's at 150, x = 70
    // becomes 20.
    mList->HandleClick(x + here.left - there.left, y + here.top - there.top, 0);
}

// The pane, its edit field and its list count as one control for the focus, although the list sits
// in another window.
bool CustomComboBox::HasControlFocus()
{
    SubPane* focus = GetFocusPane();
    return focus && (focus == this || focus == mEdit || focus == mList);
}

void CustomComboBox::GainedFocus()
{
    // This pane does not keep the focus but hands it to the edit field. Doing so makes the pane
    // lose it again, and mMovingFocusToEdit keeps LostFocus from reporting that to the control.
    if (mMovingFocusToEdit) return;
    if (mEdit) {
        mMovingFocusToEdit = 1;
        SetFocusPane(mEdit);
        mMovingFocusToEdit = 0;
        if (!mForwardingClick) mEdit->SetSelection(0, (int)mEdit->GetTextLength());
    }
    InvalidatePane(false);
    if (!mOpeningOrClosing) PopupMenuGotFocus();
}

void CustomComboBox::LostFocus()
{
    InvalidatePane(false);
    if (!mOpeningOrClosing && !mMovingFocusToEdit) PopupMenuLostFocus();
}

void CustomComboBox::EditControlLostFocus(EditControl*)
{
    InvalidatePane(false);
    // The focus leaving the edit field for the list or back to this pane
    // stays inside the control.
    if (mOpeningOrClosing || mMovingFocusToEdit) return;
    // Depends on GetFocusPane already naming the pane that receives the focus. A pane other than
    // this one or the list means that the control as a whole has lost it.
    SubPane* focus = GetFocusPane();
    if (focus == this || focus == mList) return;
    PopupMenuLostFocus();
}

void CustomComboBox::Activate()
{
    ContainerPane::Activate();
    CloseList();
}

void CustomComboBox::Deactivate()
{
    ContainerPane::Deactivate();
    CloseList();
}

// ---------------------------------------------------------------------------
// The edit field's keys and reports

bool CustomComboBox::EditControlHandleKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                               short modifiers)
{
    if (character == kTabKey) {
        SetFocusPane(this);
        return false;
    }
    // The key is still offered to mEditRouter after the list has opened. Without a router the
    // result is false.
    if (character == kDownArrow) OpenList();
    return mEditRouter && mEditRouter->EditControlHandleKeyPress(pane, character, keyCode, modifiers);
}

bool CustomComboBox::EditControlHandleCmdKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                                  short modifiers)
{
    return mEditRouter && mEditRouter->EditControlHandleCmdKeyPress(pane, character, keyCode, modifiers);
}

void CustomComboBox::EditControlTextChange(EditControl*)
{
    // Text that Change writes while the arrows move through the list, or during a silent
    // SetSelection, is not reported as typing.
    if (!mTracking) TextChanged();
}

// ---------------------------------------------------------------------------
// Drawing and geometry

bool CustomComboBox::GetBaseline(int& baseline)
{
    return ComboBoxBaseline(this, mFont, baseline);
}

bool CustomComboBox::UpdateBounds(QZ::Rect* bounds)
{
    *bounds = Grown(*bounds, kFocusRingRoom);
    return true;
}

void CustomComboBox::Redraw(Graphics* g)
{
    // The children are drawn before the ring, which then lies on top. The pen goes back to 1 by 1
    // afterwards so that later drawing with the same Graphics is not thickened.
    if (mEdit) mEdit->Redraw(g);
    if (mButton) mButton->Redraw(g);
    if (HasControlFocus() && mEnabled && mActive) {
        // The ring in the room UpdateBounds keeps round the control.
        g->PenSize(2, 2);
        g->RGBForeColor(QZ::RGBColor{0x3333, 0x6666, 0xCCCC});
        g->FrameRect(Grown(mBounds, 2));
        g->PenSize(1, 1);
    }
}

void CustomComboBox::MovePane(const QZ::Rect& bounds, unsigned char redraw)
{
    // An open list was placed from the old bounds, so it is closed before they change. The
    // children are placed after the base class call because they are computed from the new
    // mBounds.
    CloseList();
    ContainerPane::MovePane(bounds, redraw);
    if (mEdit) mEdit->MovePane(EditBounds(mBounds), redraw);
    if (mButton) mButton->MovePane(ButtonBounds(mBounds), redraw);
}

bool CustomComboBox::AcceptFocus()
{
    return mVisible && mEnabled && mTabVisible;
}

void CustomComboBox::Close()
{
    // Cuts the link first, so that focus or selection reports made while the list is torn down no
    // longer reach this object.
    if (mList) mList->mCombo = nullptr;
    if (mListWindow) {
        Window* window = mListWindow;
        ComboBoxList* list = mList;
        // The members are cleared before the calls to Close. Code that runs during them finds null
        // and takes the path for a missing list or window.
        mListWindow = nullptr;
        mList = nullptr;
        // The list before its window: its scrollers must outlive it.
        if (list) list->Close();
        window->Close();
    }
    // Unlocked only after the list pane has closed, since the pane was built on this object.
    if (mListObject) {
        RuntimeObject* object = mListObject;
        mListObject = nullptr;
        RuntimeUnlockObject(object);
    }
    ReleaseHiddenField(mEdit);
    if (mButton) {
        BevelButton* button = mButton;
        mButton = nullptr;
        button->Close();
    }
    ContainerPane::Close();
}
