/*
 * Provides the base behaviour of an edit field: delegate hooks that decline by default, and a pane
 * that keeps no text layout of its own. mOwnerControl links the pane to its language control; it
 * starts null, is the owner passed to the data binding, and is dropped in Close.
 */
#include "Common/controls/EditControl.h"

#include "Common/controls/EditFieldControl.h"
#include "Common/framework/StyledTextObjects.h"
#include "Common/builtins/StringFunctions.h"
#include "Universal/TextEncodingConversion.h"

// ---------------------------------------------------------------------------
// The delegate's defaults.

bool EditControlDelegate::EditControlTextChanging(EditControl*, long, long, long, string, bool)
{
    return false;
}

void EditControlDelegate::EditControlTextChange(EditControl*) {}

void EditControlDelegate::EditControlSelChange(EditControl*) {}

bool EditControlDelegate::EditControlTabbedInto(EditControl*)
{
    return false;
}

void EditControlDelegate::EditControlGainedFocus(EditControl*) {}

void EditControlDelegate::EditControlLostFocus(EditControl*) {}

bool EditControlDelegate::EditControlHandleKeyPress(EditControl*, unsigned char, unsigned char, short)
{
    return false;
}

bool EditControlDelegate::EditControlHandleKeyPress(EditControl* pane, string key, unsigned char keyCode,
                                                    short modifiers)
{
    const string roman = ConvertEncoding(key, kEncodingMacRoman);
    // A Pascal string keeps its length in byte 0, so the first character is at index 1: "A" is
    // stored as 1, 65 and 65 is passed on. An empty key gives 0, and characters after the first
    // are ignored.
    const unsigned char character = roman.IsEmpty() ? 0 : roman.PString()[1];
    // Forwarding lets a delegate that overrides just the single-byte form receive keys sent as
    // strings too.
    return EditControlHandleKeyPress(pane, character, keyCode, modifiers);
}

bool EditControlDelegate::EditControlHandleCmdKeyPress(EditControl*, unsigned char, unsigned char, short)
{
    return false;
}

void EditControlDelegate::EditControlEnableMenuOptions(EditControl*) {}

bool EditControlDelegate::EditControlHandleMenuCommand(EditControl*, int)
{
    return false;
}

bool EditControlDelegate::EditControlHandleRuntimeMenuCommand(EditControl*, RunMenuItem*)
{
    return false;
}

bool EditControlDelegate::EditControlHandleAction(EditControl*, int)
{
    return false;
}

bool EditControlDelegate::EditControlHandleMouseDown(EditControl*, int, int)
{
    return false;
}

bool EditControlDelegate::EditControlHandleMouseUp(EditControl*, int, int)
{
    return false;
}

// ---------------------------------------------------------------------------
// The pane.

EditControl::EditControl(ContainerPane* parent, int tabPage, QZ::Rect bounds)
    : ContainerPane(parent, tabPage, bounds),
      mAlignment(0),
      mUseFocusRing(0),
      mRefusesFocus(0),
      mOwnerControl(nullptr),
      mMultiline(0)
{
    // With an empty name InitializeBinding ends in RemoveBinding, which does nothing while no
    // DataControl is bound.
    mDataControlName = string("");
}

EditControl::~EditControl() = default;

bool EditControl::AcceptFocus()
{
    return !mRefusesFocus && mEnabled && mVisible && mTabVisible;
}

void EditControl::Close()
{
    if (mOwnerControl) {
        EditFieldControl* field = reinterpret_cast<EditFieldControl*>(mOwnerControl);
        if (field->styledText) {
            StyledTextObject* styled = reinterpret_cast<StyledTextObject*>(field->styledText);
            // The styled text may already be served by another pane, so the link is cleared only
            // if it points here. The comparison uses the StyledTextDelegate base, whose address
            // can differ from that of the pane itself.
            if (styled->imp == static_cast<StyledTextDelegate*>(this)) styled->imp = nullptr;
        }
        // From here on the binding calls pass a null owner and have no effect.
        mOwnerControl = nullptr;
    }
    SubPane::Close();
}

long EditControl::GetTextLength()
{
    // The whole text is fetched on each call, so the cost grows with its length.
    const string text = GetText(kEncodingUTF8);
    return StringDBCSLen(text.GetStringStorage());
}

bool EditControl::IsMultiline()
{
    return mMultiline != 0;
}

void EditControl::setMultiline(bool multiline)
{
    mMultiline = multiline ? 1 : 0;
}

// With no layout, scroll and position queries answer 0 and the scroll setters drop their argument;
// a caller cannot tell this 0 from a real first position.
int EditControl::GetScrollRow()
{
    return 0;
}

void EditControl::SetScrollRow(int) {}

int EditControl::GetScrollPosX()
{
    return 0;
}

void EditControl::SetScrollPosX(int) {}

int EditControl::LineNumAtCharPos(int)
{
    return 0;
}

int EditControl::CharPosAtLineNum(int)
{
    return 0;
}

int EditControl::CharPosAtXY(int, int)
{
    return 0;
}

int EditControl::InsertionPosAtXY(int, int)
{
    return 0;
}

// The argument is ignored, so mAlignment keeps its value.
void EditControl::SetAlignment(long) {}

void EditControl::SetSelAlignment(long) {}

long EditControl::GetSelAlignment()
{
    return 0;
}

void EditControl::InitializeBinding()
{
    // The kind must match the one in RemoveBinding, as the DataControl receives it both when
    // adding and when deleting.
    BindOwner(mOwnerControl, kEditFieldBinding);
}

void EditControl::RemoveBinding()
{
    UnbindOwner(mOwnerControl, kEditFieldBinding);
}
