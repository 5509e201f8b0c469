#include "Common/Linux/GTKText.h"

gchar* GtkText(const string& text)
{
    const string utf8 = text.GetUTF8String();
    return g_strndup(utf8.CString(), (gsize)utf8.Length());
}
