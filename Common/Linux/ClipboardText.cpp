// Whether the clipboard offers text, as the edit fields' Paste item asks:
// the Clipboard class's own answer.
#include "Common/Linux/GTKClipboard.h"
#include "Common/controls/EditControl.h"

bool IsTextOnClipboard()
{
    return clipboardTextAvailable(nullptr) != 0;
}
