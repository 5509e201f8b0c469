/*
 * Converts strings to UTF-8 for GTK and tags what comes back; only GtkUTF8 also repairs invalid
 * bytes.
 */
#include "Common/Linux/GTKText.h"

#include <string.h>

string GtkUTF8(const string& text)
{
    const string utf8 = text.GetUTF8String();
    const gchar* bytes = utf8.CString();
    const gssize length = utf8.Length();
    if (g_utf8_validate(bytes, length, nullptr)) {
        if (utf8.GetEncoding() == kEncodingUTF8) return utf8;
        // Only 7-bit text is left untagged by the conversion.
        return StringFromBytes(bytes, length, kEncodingUTF8);
    }
    // The repaired text can be longer than the input, as U+FFFD takes three bytes, so its length
    // is measured anew.
    gchar* valid = g_utf8_make_valid(bytes, length);
    string result = StringFromBytes(valid, (long)strlen(valid), kEncodingUTF8);
    g_free(valid);
    return result;
}

gchar* GtkText(const string& text)
{
    const string utf8 = text.GetUTF8String();
    return g_strndup(utf8.CString(), (gsize)utf8.Length());
}

string FromGtkText(const gchar* text, long length)
{
    // A null pointer or a negative length also gives the empty string.
    if (!text || length <= 0) return string();
    return StringFromBytes(text, length, kEncodingUTF8);
}
