// The EditField's display Format: while the field does not have the focus
// it shows Format applied to the number its text reads as, keeping the
// unformatted text (and the selection) aside; with the focus the
// unformatted text comes back.
#include "Common/builtins/StringConversions.h"
#include "Common/builtins/StringFunctions.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RuntimeMain.h"

void RuntimeEditRouter::FormatTextForDisplay(EditControl* pane)
{
    EditFieldControl* field = Field();
    if (!field->format || !field->format->length) return;
    field->textChangeGuard = 1;
    if (pane == GetFocusPane()) {
        field->textChangeGuard = 0;
        return;
    }
    // The selection as start and end of what it covers: a caret is kept
    // as a caret, where the single-line widget would answer end 0.
    field->savedSelStart = pane->GetSelStart();
    field->savedSelEnd = field->savedSelStart + pane->GetSelLength();
    const string text = pane->GetText(kEncodingUTF8);
    stringStorage* formatted = StringFormat(StringVal(text.GetStringStorage()), field->format);
    stringStorage::RemoveReference(field->formattedText);
    field->formattedText = formatted;
    pane->SetText(string(formatted));
    stringSetter(&field->control.header, offsetof(EditFieldControl, text), text.GetStringStorage());
    field->textChangeGuard = 0;
}
