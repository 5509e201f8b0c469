#include "Common/framework/ClipboardText.h"

#include <gtk/gtk.h>

#include "Common/Linux/GTKHelper.h"

bool IsTextOnClipboard()
{
    // Asks the owner of the CLIPBOARD selection, waiting in a nested loop
    // for its answer as the Clipboard class does.
    return gtk_clipboard_wait_is_text_available(GTKHelper::GetClipboard()) != FALSE;
}
