/*
 * Shows message boxes through a modal MessageDialog, either plain or set up from a combined button
 * number. Both entry points first split the text into message and explanation. The second also
 * looks up captions, result codes and the default button in a table, chooses an icon, and turns
 * the button pressed into the code for that set.
 */
#include "Common/builtins/MsgBox.h"

#include "Common/builtins/EndOfLine.h"
#include "Common/builtins/StringSearch.h"
#include "Common/framework/MessageDialog.h"

namespace {

// Message and explanation: the text before and after the first two
// platform line endings, unless they start the text.
void SplitMessage(MessageDialog& dialog, const string& message)
{
    const string lineEnd = OwningString(RuntimeEndOfLine(nullptr));
    const string separator = lineEnd + lineEnd;
    const long n = separator.Length();
    // The first separator decides; later ones stay in the explanation.
    const int32_t at = InStrB(0, message, separator);
    // A position of 0 means the text starts with the separator and would leave an empty message,
    // so it is shown whole.
    if (at >= 1) {
        dialog.message = left(message, at);
        // With a two-byte separator found at 5, the message is the first 5 bytes and the
        // explanation starts at 7.
        dialog.explanation = mid(message, at + n);
    } else {
        dialog.message = message;
    }
}

string Caption(const char* text)
{
    string caption(text);
    caption.SetEncoding(kEncodingASCII);
    return caption;
}

// One row of kButtonSets: captions, visibility and result codes of the three dialog buttons.
struct ButtonSet {
    const char* action;  // null: the dialog's own caption
    int32_t actionCode;
    bool cancelShown;
    const char* cancel;
    int32_t cancelCode;
    bool alternateShown;
    const char* alternate;
    int32_t alternateCode;
    // Index 0 is the cancel button, 1 the action button and 2 the alternate one; -1 stands where
    // the set has no such button.
    int32_t defaults[4];  // default index for 0x000, 0x100, 0x200, 0x300
};

// Indexed by the low four bits of the button number, so the order of the rows is fixed.
const ButtonSet kButtonSets[6] = {
    {nullptr, 1, false, nullptr, 2, false, nullptr, 5, {1, -1, -1, -1}},
    {nullptr, 1, true, nullptr, 2, false, nullptr, 5, {1, 0, -1, -1}},
    {"Retry", 4, true, "Abort", 3, true, "Ignore", 5, {0, 1, 2, -1}},
    {"Yes", 6, true, "Cancel", 2, true, "No", 7, {1, 2, 0, -1}},
    {"Yes", 6, false, nullptr, 2, true, "No", 7, {1, 2, -1, -1}},
    {"Retry", 4, true, "Cancel", 2, false, nullptr, 5, {1, 0, -1, -1}},
};

int32_t IconFor(int32_t bits, int32_t initial)
{
    switch (bits) {
    case 0x00: return MessageDialog::kIconNone;
    case 0x10: return MessageDialog::kIconStop;
    case 0x20: return MessageDialog::kIconQuestion;
    case 0x30: return MessageDialog::kIconCaution;
    case 0x40: return MessageDialog::kIconNote;
    // 0x50, 0x60 and 0x70 keep the icon the dialog already had.
    default: return initial;
    }
}

}  // namespace

extern "C" void RuntimeMsgBox(stringStorage* message)
{
    MessageDialog dialog;
    SplitMessage(dialog, string(message));
    dialog.ShowModal();
}

void MessageBox(const string& message)
{
    RuntimeMsgBox(message.GetStringStorage());
}

extern "C" int32_t VB_RuntimeMsgBox(stringStorage* message, int32_t buttons, stringStorage* title)
{
    MessageDialog dialog;
    SplitMessage(dialog, string(message));
    dialog.title = string(title);

    // These codes stand when the set number is 6 to 15, and the dialog then keeps its own buttons.
    int32_t actionCode = 1, cancelCode = 2, alternateCode = 5;
    const int32_t set = buttons & 0x0F;
    if (set <= 5) {
        const ButtonSet& b = kButtonSets[set];
        if (b.action) dialog.actionCaption = Caption(b.action);
        if (b.cancel) dialog.cancelCaption = Caption(b.cancel);
        if (b.alternate) dialog.alternateCaption = Caption(b.alternate);
        dialog.cancelButtonVisible = b.cancelShown;
        dialog.alternateActionButtonVisible = b.alternateShown;
        actionCode = b.actionCode;
        cancelCode = b.cancelCode;
        alternateCode = b.alternateCode;
        // For buttons 0x123, set 3 shows Yes, Cancel and No, 0x100 selects defaults[1], which is 2
        // for No, and 0x20 gives the question icon.
        dialog.defaultButtonIndex = b.defaults[(buttons & 0x300) >> 8];
    }
    dialog.icon = IconFor(buttons & 0x70, dialog.icon);

    switch (dialog.ShowModal()) {
    case MessageDialog::kCancelButton: return cancelCode;
    case MessageDialog::kAlternateButton: return alternateCode;
    // Results other than cancel and alternate count as the action button.
    default: return actionCode;
    }
}
