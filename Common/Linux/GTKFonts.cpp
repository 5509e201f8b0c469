// GTKHelper's fonts and captions: the portable font record as Pango sees
// it, the font list, and captions with "&" mnemonics as GTK labels.
#include "Common/Linux/GTKHelper.h"

#include "Common/Linux/GTKText.h"

#include <string.h>
#include "Universal/FailedAssertion.h"
#include "Universal/ValueStrings.h"

namespace {

// The Pango families, listed on the first request for the font count.
PangoFontFamily** sFontFamilies;
int sFontFamilyCount;
bool sFontFamiliesListed;

// The caller owns the returned description. Name and size go to Pango as one string, such as "Sans
// 9".
PangoFontDescription* ParseFont(const string& name, long size)
{
    const string text = name + string(" ") + ultoa(size);
    return pango_font_description_from_string(text.CString());
}

}  // namespace

// Not a true round trip: an empty name becomes "Sans", which comes back as "System".
string GTKHelper::TranslateFontName(const string& name, bool toGTK)
{
    if (toGTK) return name.IsEmpty() || name.Compare(string("System")) == 0 ? string("Sans") : name;
    return name.Compare(string("Sans")) == 0 ? string("System") : name;
}

// The two scales differ by 3: 12 becomes 9 for GTK, and 9 comes back as 12. Zero or less selects
// 9, the size of the default font that Init sets.
long GTKHelper::TranslateFontSize(long size, bool toGTK)
{
    if (!toGTK) return size + 3;
    return size <= 0 ? 9 : size - 3;
}

// The caller must free the result with pango_font_description_free.
PangoFontDescription* GTKHelper::GetPangoFontDescription(const FontStructure& font)
{
    const long size = TranslateFontSize(font.size, true);
    PangoFontDescription* description = ParseFont(TranslateFontName(font.name, true), size);
    if (!description) {
        DisplayRuntimeError(4, "../Common/Linux/GTKHelper", 554, "fontDesc", nullptr);
        description = ParseFont(string("Sans"), size);
    }
    // Parsing accepts names that no font has, so loading is the real test; the loaded font itself
    // is not needed.
    PangoFont* loaded = pango_context_load_font(ScreenPangoContext(), description);
    if (loaded) {
        g_object_unref(loaded);
    } else {
        pango_font_description_free(description);
        description = ParseFont(string("Sans"), size);
    }
    // Set after the fallback, so that a replacement "Sans" also gets the requested italic and
    // bold.
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return description;
}

void GTKHelper::SetupFont(GtkWidget* widget, const FontStructure& font)
{
    PangoFontDescription* description = GetPangoFontDescription(font);
    gtk_widget_modify_font(widget, description);
    pango_font_description_free(description);
    // A Pango description holds no underline, so it is drawn through the label's pattern.
    if (font.underline) UnderlineLabel(widget);
}

void GTKHelper::UnderlineLabel(GtkWidget* widget)
{
    if (!GTK_IS_LABEL(widget)) return;
    // The pattern needs one "_" per character; the byte count is never smaller in UTF-8, so the
    // whole text is covered.
    const size_t length = strlen(gtk_label_get_text(GTK_LABEL(widget)));
    gchar* pattern = static_cast<gchar*>(g_malloc(length + 1));
    memset(pattern, '_', length);
    pattern[length] = 0;
    gtk_label_set_pattern(GTK_LABEL(widget), pattern);
    g_free(pattern);
}

string GTKHelper::TranslateMnemonics(const string& caption)
{
    const char* text = caption.CString();
    const long length = caption.Length();
    // Each input byte yields at most two, the worst case being a caption of underscores only.
    char* out = new char[2 * length + 1];
    long n = 0;
    for (long i = 0; i < length; ++i) {
        // "A && B_&C" becomes "A & B___C": a doubled "&" is literal, a single one marks the
        // mnemonic, and a literal "_" is doubled.
        if (text[i] == '&') {
            if (i + 1 < length && text[i + 1] == '&') {
                out[n++] = '&';
                ++i;
            } else {
                out[n++] = '_';
            }
        } else if (text[i] == '_') {
            out[n++] = '_';
            out[n++] = '_';
        } else {
            out[n++] = text[i];
        }
    }
    string result = StringFromBytes(out, n, caption.GetEncoding());
    delete[] out;
    return result;
}

void GTKHelper::SetCaption(GtkWidget* label, const string& caption, const FontStructure* font)
{
    gchar* text = GtkText(TranslateMnemonics(caption));
    gtk_label_set_text_with_mnemonic(GTK_LABEL(label), text);
    g_free(text);
    // Must follow the text call, which sets the label's pattern for the mnemonic.
    if (font && font->underline) UnderlineLabel(label);
}

long GTKHelper::GetFontCount()
{
    if (!sFontFamiliesListed) {
        pango_context_list_families(ScreenPangoContext(), &sFontFamilies, &sFontFamilyCount);
        sFontFamiliesListed = true;
    }
    // One more than Pango's families, for "System" at index 0.
    return sFontFamilyCount + 1;
}

string GTKHelper::GetFontName(long index)
{
    // This call also fills sFontFamilies. With 3 families the count is 4: index 3 reads entry 2,
    // and index 4 gives an empty string.
    const long count = GetFontCount();
    if (index == 0) return string("System");
    if (index < 1 || index >= count) return string();
    return string(pango_font_family_get_name(sFontFamilies[index - 1]));
}
