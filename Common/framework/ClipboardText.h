// Whether the clipboard holds text: the edit fields ask before they enable
// and carry out Paste.
#pragma once

bool IsTextOnClipboard();
