// Text at the GTK boundary: GTK and Pango take UTF-8 whatever the string's
// own encoding is.
#pragma once

#include <glib.h>

#include "Universal/QZString.h"

// The text as GTK wants it (UTF-8, NUL-terminated), in a buffer the caller
// frees with g_free.
gchar* GtkText(const string& text);
