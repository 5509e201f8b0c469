// Text at the GTK boundary: GTK and Pango take UTF-8 whatever the string's
// own encoding is, and what comes back from them is UTF-8.
#pragma once

#include <glib.h>

#include "Universal/QZString.h"

// The text as GTK wants it (UTF-8, NUL-terminated), in a buffer the caller
// frees with g_free. Bytes no conversion could read stay as they are.
gchar* GtkText(const string& text);
// The text converted to UTF-8 for widgets that refuse anything else (the
// edit control's entry and text buffer): bytes that are no UTF-8 even then
// (text tagged UTF-8 that is not, or that no conversion could read) become
// U+FFFD.
string GtkUTF8(const string& text);
// Bytes from GTK, tagged UTF-8 (empty for none).
string FromGtkText(const gchar* text, long length);
