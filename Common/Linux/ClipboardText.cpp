// Whether the clipboard offers text: asked of the CLIPBOARD selection,
// which waits for the owner's answer.
#include "Common/Linux/GTKHelper.h"
#include "Common/controls/EditControl.h"

bool IsTextOnClipboard()
{
    GtkClipboard* clipboard = GTKHelper::GetClipboard();
    return clipboard && gtk_clipboard_wait_is_text_available(clipboard);
}
