// The EditField's router: the pane's reports become the field's events.
// TextChange and SelChange fire once per change and not from inside
// themselves (a handler that changes the text or the selection again is
// not told of it); the intrinsic edit menu items "EditCut", "EditCopy",
// "EditClear" and "EditPaste" are enabled and carried out here.
#include "Common/controls/EditFieldControl.h"

#include "Common/builtins/StringFunctions.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/TextEncodingConversion.h"

// EnableItem unlocks what this returns, so an answer that is not null carries a reference the
// caller gives back.
extern "C" RuntimeObject* RuntimeMenuReference(stringStorage* name);

namespace {

// Enables the application's menu item of that name, when there is one.
void EnableItem(const char* name)
{
    string text(name);
    if (RuntimeObject* item = RuntimeMenuReference(text.GetStringStorage())) {
        RuntimeEnableMenu(item);
        RuntimeUnlockObject(item);
    }
}

// A null item, or one without its mImp record, matches no name, so
// EditControlHandleRuntimeMenuCommand can pass on whatever it was given.
bool NameIs(RunMenuItem* item, const char* name)
{
    return item && item->mImp && item->mImp->mName.Compare(string(name)) == 0;
}

// While a handler runs the control is held: the handler may drop every
// other reference to it, and with the last one this router goes.
class HeldControl {
public:
    explicit HeldControl(RuntimeControl* control) : mObject(&control->header) { RuntimeLockObject(mObject); }
    ~HeldControl() { RuntimeUnlockObject(mObject); }
    // A copy would unlock the object a second time for one lock.
    HeldControl(const HeldControl&) = delete;
    HeldControl& operator=(const HeldControl&) = delete;

private:
    RuntimeObject* mObject;
};

}  // namespace

// The order is event, then commit for a bound field with live update, then display formatting. The
// handler and the commit may both replace or close the pane, so WatchedPane is asked again after
// each; `pane` is compared before it is used. `held` is destroyed after the guard is cleared, so
// that last write still lands in a live record.
void RuntimeEditRouter::EditControlTextChange(EditControl* pane)
{
    EditFieldControl* field = Field();
    if (field->textChangeGuard) return;
    HeldControl held(mControl);
    field->textChangeGuard = 1;
    Fire(EditHooks[kEditTextChange]);
    if (WatchedPane() == pane) {
        if (field->binderSource && field->liveUpdate) editCommit(&mControl->header);
        if (WatchedPane() == pane) FormatTextForDisplay(pane);
    }
    field->textChangeGuard = 0;
}

// This guard is separate from the text one, so a text change made inside a SelChange handler is
// still told as TextChange. The menu items are brought up to date after the handler, from the
// selection it left, and are skipped when the pane is no longer the watched one.
void RuntimeEditRouter::EditControlSelChange(EditControl* pane)
{
    EditFieldControl* field = Field();
    if (field->selChangeGuard) return;
    HeldControl held(mControl);
    field->selChangeGuard = 1;
    Fire(EditHooks[kEditSelChange]);
    if (WatchedPane() == pane) EnableIntrinsicMenuOptions(pane);
    field->selChangeGuard = 0;
}

// A field with a format shows formatted text while it lacks the focus, so the raw text goes back
// in before the user edits it. The guard keeps that SetText from firing TextChange. The selection
// is set after the text, since its positions count in the raw text, and GotFocus fires last, so
// its handler sees the field ready for editing.
void RuntimeEditRouter::EditControlGainedFocus(EditControl* pane)
{
    EditFieldControl* field = Field();
    HeldControl held(mControl);
    if (field->format && field->format->length) {
        field->textChangeGuard = 1;
        pane->SetText(string(field->text));
        field->textChangeGuard = 0;
        pane->SetSelection(field->savedSelStart, field->savedSelEnd);
    }
    FireFocus(EditHooks[kEditGotFocus], pane);
}

// The handler runs first, so the commit and the formatting work on the text it left. A bound field
// commits here whether or not liveUpdate is set.
void RuntimeEditRouter::EditControlLostFocus(EditControl* pane)
{
    EditFieldControl* field = Field();
    HeldControl held(mControl);
    FireFocus(EditHooks[kEditLostFocus], pane);
    if (WatchedPane() != pane) return;
    if (field->binderSource) editCommit(&mControl->header);
    if (WatchedPane() == pane) FormatTextForDisplay(pane);
}

// Saves a selection from 0 to the length of the raw text, which EditControlGainedFocus then
// applies: a field holding "abc" ends with all of it selected. Without a format nothing is saved
// and the answer is false.
bool RuntimeEditRouter::EditControlTabbedInto(EditControl*)
{
    EditFieldControl* field = Field();
    if (!field->format || !field->format->length) return false;
    field->savedSelStart = 0;
    field->savedSelEnd = StringDBCSLen(field->text);
    return true;
}

bool RuntimeEditRouter::EditControlHandleKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                                  short modifiers)
{
    // A byte below 128 is marked ASCII; a higher one, such as 200, gets the unknown encoding
    // because a single byte does not tell which it is in.
    const string key = StringFromBytes(&character, 1, character < 128 ? kEncodingASCII : kEncodingUnknown);
    return EditControlHandleKeyPress(pane, key, keyCode, modifiers);
}

bool RuntimeEditRouter::EditControlHandleKeyPress(EditControl*, string key, unsigned char, short)
{
    void* handler = FindObjectCode(&mControl->header, EditHooks[kEditKeyDown].hook);
    if (!handler) return false;
    HeldControl held(mControl);
    // The answer is a Boolean in the low byte, so the higher bits of the returned register are
    // masked off before the test.
    return (CallEventHandlerFromRuntime<int32_t>(handler, &mControl->header, key.GetStringStorage()) & 0xff) != 0;
}

// The intrinsic items are enabled before the event fires, so the handler's own changes to the menu
// come after them.
void RuntimeEditRouter::EditControlEnableMenuOptions(EditControl* pane)
{
    HeldControl held(mControl);
    EnableIntrinsicMenuOptions(pane);
    Fire(EditHooks[kEditEnableMenuItems]);
}

bool RuntimeEditRouter::EditControlHandleMenuCommand(EditControl*, int)
{
    return false;
}

// Items are enabled here and not disabled. A password field offers neither cut nor copy, which
// would put its text on the clipboard, but it can be cleared: with a selection and no read-only
// mark it gets "EditClear", and "EditPaste" when the clipboard holds text.
void RuntimeEditRouter::EnableIntrinsicMenuOptions(EditControl* pane)
{
    const bool readOnly = pane->IsReadOnly();
    if (pane->HasSelection()) {
        if (!Field()->password) {
            if (!readOnly) EnableItem("EditCut");
            EnableItem("EditCopy");
        }
        if (!readOnly) EnableItem("EditClear");
    }
    if (!readOnly && IsTextOnClipboard()) EnableItem("EditPaste");
}

// The conditions of EnableIntrinsicMenuOptions are tested again, as the field may have changed
// since the menu was enabled. False means the command was not carried out here.
bool RuntimeEditRouter::EditControlHandleRuntimeMenuCommand(EditControl* pane, RunMenuItem* item)
{
    const bool readOnly = pane->IsReadOnly();
    const bool selection = pane->HasSelection();
    const bool password = Field()->password != 0;
    if (NameIs(item, "EditCut") && selection && !readOnly && !password) {
        pane->EditCut();
        return true;
    }
    if (NameIs(item, "EditCopy") && selection && !password) {
        pane->EditCopy();
        return true;
    }
    if (NameIs(item, "EditClear") && selection && !readOnly) {
        pane->EditClear();
        return true;
    }
    if (NameIs(item, "EditPaste") && !readOnly) {
        if (!IsTextOnClipboard()) return false;
        pane->EditPaste();
        return true;
    }
    return false;
}

// Just the events are fired: the text swap, commit and formatting of the two focus methods do not
// take place, and the action is reported as not handled.
bool RuntimeEditRouter::EditControlHandleAction(EditControl* pane, int action)
{
    if (action == 52) FireFocus(EditHooks[kEditGotFocus], pane);
    if (action == 53) FireFocus(EditHooks[kEditLostFocus], pane);
    return false;
}

bool RuntimeEditRouter::EditControlHandleMouseDown(EditControl*, int x, int y)
{
    HeldControl held(mControl);
    return FireMouse(EditHooks[kEditMouseDown], x, y);
}

bool RuntimeEditRouter::EditControlHandleMouseUp(EditControl*, int x, int y)
{
    HeldControl held(mControl);
    return FireMouse(EditHooks[kEditMouseUp], x, y);
}
