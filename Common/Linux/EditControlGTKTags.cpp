// The edit control on GTK: the styles of a styled multi-line field are
// text tags of its buffer. Bold, italic and underline have one tag each,
// made with the field; a font, a size or a colour is a tag named by its
// prefix and value ("fontName" + GTK family, "fontSize" + GTK size,
// "foregroundColor" + four upper-case hex digits per 16-bit channel),
// made on first use and shared by every range with that value. A
// character without such a tag has the field's own font, size and black.
#include "Common/Linux/EditControlGTK.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Universal/FailedAssertion.h"
#include "Universal/ValueStrings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

const char kEditControlFile[] = "../Common/Linux/EditControlGTK";
const char kBlack[] = "000000000000";

bool BeginsWith(const char* name, const char* prefix)
{
    return name && strncasecmp(name, prefix, strlen(prefix)) == 0;
}

// Twelve hex digits back into channels; black for anything else.
QZ::RGBColor ColorOfValue(const string& value)
{
    QZ::RGBColor colour = {0, 0, 0};
    if (value.Length() != 12) return colour;
    char part[5] = {0, 0, 0, 0, 0};
    uint16_t* channels[3] = {&colour.red, &colour.green, &colour.blue};
    for (int i = 0; i < 3; ++i) {
        memcpy(part, value.CString() + 4 * i, 4);
        *channels[i] = (uint16_t)strtoul(part, nullptr, 16);
    }
    return colour;
}

}  // namespace

string ColorTagValue(const QZ::RGBColor& colour)
{
    char digits[13];
    snprintf(digits, sizeof digits, "%04X%04X%04X", colour.red, colour.green, colour.blue);
    return string(digits);
}

// ---------------------------------------------------------------------------
// Tags over ranges

void EditControlGTK::GetTextIterFromRange(long start, long end, GtkTextIter* first, GtkTextIter* last)
{
    if (!first) DisplayRuntimeError(4, kEditControlFile, 1941, "startIter", nullptr);
    if (!last) DisplayRuntimeError(4, kEditControlFile, 1942, "endIter", nullptr);
    if (!first || !last || !mBuffer) return;
    gtk_text_buffer_get_iter_at_offset(mBuffer, first, (gint)start);
    gtk_text_buffer_get_iter_at_offset(mBuffer, last, (gint)end);
}

void EditControlGTK::ApplyTag(GtkTextTag* tag, bool on, long start, long end)
{
    if (!tag) return;
    GtkTextIter first, last;
    GetTextIterFromRange(start, end, &first, &last);
    if (on)
        gtk_text_buffer_apply_tag(mBuffer, tag, &first, &last);
    else
        gtk_text_buffer_remove_tag(mBuffer, tag, &first, &last);
}

bool EditControlGTK::TagCovers(GtkTextTag* tag, long start, long end)
{
    if (!tag || !mBuffer || start < 0 || start >= gtk_text_buffer_get_char_count(mBuffer)) return false;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(mBuffer, &at, (gint)start);
    if (!gtk_text_iter_has_tag(&at, tag)) return false;
    gtk_text_iter_forward_to_tag_toggle(&at, tag);
    return gtk_text_iter_get_offset(&at) >= end;
}

void EditControlGTK::RemoveTagsFromBuffer(long start, long end, const SimpleVector<string>& names)
{
    if (!IsMultiline() || !mBuffer) {
        DisplayRuntimeError(4, kEditControlFile, 1111, "IsMultiline()", nullptr);
        return;
    }
    mRunsStale = 1;
    // Every tag of those names goes from the range: where a tag is not,
    // taking it away changes nothing. Removing changes the buffer, which
    // ends the iterators on it: they are taken again each time.
    SimpleVector<GtkTextTag*> tags;
    for (unsigned long i = 0; i < names.count; ++i) TagsNamed(names.items[i].CString(), tags);
    for (unsigned long i = 0; i < tags.count; ++i) {
        GtkTextIter first, last;
        GetTextIterFromRange(start, end, &first, &last);
        gtk_text_buffer_remove_tag(mBuffer, tags.items[i], &first, &last);
    }
}

void EditControlGTK::TagsNamed(const char* prefix, SimpleVector<GtkTextTag*>& tags)
{
    struct Search {
        const char* prefix;
        SimpleVector<GtkTextTag*>* tags;
    } search = {prefix, &tags};
    gtk_text_tag_table_foreach(
        gtk_text_buffer_get_tag_table(mBuffer),
        [](GtkTextTag* tag, gpointer data) {
            Search* s = static_cast<Search*>(data);
            if (BeginsWith(tag->name, s->prefix)) s->tags->push_back(tag);
        },
        &search);
}

string EditControlGTK::GetRangeTextAttribute(const char* prefix, const string& defaultValue, long start, long end)
{
    if (!IsMultiline() || !mBuffer) return defaultValue;
    const long characters = gtk_text_buffer_get_char_count(mBuffer);
    if (end > characters) end = characters;
    const size_t prefixLength = strlen(prefix);
    SimpleVector<GtkTextTag*> tags;
    TagsNamed(prefix, tags);
    bool met = false;
    string first;
    string result = defaultValue;
    // The value changes only where a tag of the prefix toggles: one look
    // per stretch between such toggles.
    for (long offset = start; offset < end;) {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_offset(mBuffer, &at, (gint)offset);
        string value = defaultValue;
        long next = end;
        for (unsigned long i = 0; i < tags.count; ++i) {
            GtkTextTag* tag = tags.items[i];
            if (gtk_text_iter_has_tag(&at, tag)) value = FromGtkText(tag->name + prefixLength, (long)strlen(tag->name + prefixLength));
            GtkTextIter toggle = at;
            if (gtk_text_iter_forward_to_tag_toggle(&toggle, tag)) {
                const long t = gtk_text_iter_get_offset(&toggle);
                if (t < next) next = t;
            }
        }
        if (!met) {
            met = true;
            first = value;
            result = value;
        } else if (value.Compare(first) != 0) {
            return string("");
        }
        offset = next > offset ? next : offset + 1;
    }
    return result;
}

void EditControlGTK::ApplyValue(const char* prefix, const string& value, long start, long end)
{
    if (!mBuffer) return;
    const string name = string(prefix) + value;
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(mBuffer);
    GtkTextTag* tag = gtk_text_tag_table_lookup(table, name.CString());
    SimpleVector<string> names;
    names.push_back(string(prefix));
    RemoveTagsFromBuffer(start, end, names);
    if (!tag) {
        if (strcmp(prefix, kTextFontName) == 0) {
            tag = gtk_text_buffer_create_tag(mBuffer, name.CString(), "family", value.CString(), nullptr);
        } else if (strcmp(prefix, kTextFontSize) == 0) {
            tag = gtk_text_buffer_create_tag(mBuffer, name.CString(), "size", (gint)(atol(value.CString()) * PANGO_SCALE),
                                             nullptr);
        } else {
            const QZ::RGBColor rgb = ColorOfValue(value);
            GdkColor colour = {0, rgb.red, rgb.green, rgb.blue};
            tag = gtk_text_buffer_create_tag(mBuffer, name.CString(), "foreground-gdk", &colour, nullptr);
        }
    }
    ApplyTag(tag, true, start, end);
}

// ---------------------------------------------------------------------------
// Styles of the selection

void EditControlGTK::SelectionOrNextCharacter(long& start, long& end)
{
    start = GetSelStart();
    end = GetSelEnd();
    if (end <= start) end = start + 1;
}

void EditControlGTK::setSelectionBold(bool on)
{
    if (!StyledMultiline()) return;
    mRunsStale = 1;
    if (HasSelection()) ApplyTag(mBoldTag, on, GetSelStart(), GetSelEnd());
}

void EditControlGTK::setSelectionItalic(bool on)
{
    if (!StyledMultiline()) return;
    mRunsStale = 1;
    if (HasSelection()) ApplyTag(mItalicTag, on, GetSelStart(), GetSelEnd());
}

void EditControlGTK::setSelectionUnderline(bool on)
{
    if (!StyledMultiline()) return;
    mRunsStale = 1;
    if (HasSelection()) ApplyTag(mUnderlineTag, on, GetSelStart(), GetSelEnd());
}

bool EditControlGTK::getSelectionBold()
{
    if (!StyledMultiline()) return false;
    long start, end;
    SelectionOrNextCharacter(start, end);
    return TagCovers(mBoldTag, start, end);
}

bool EditControlGTK::getSelectionItalic()
{
    if (!StyledMultiline()) return false;
    long start, end;
    SelectionOrNextCharacter(start, end);
    return TagCovers(mItalicTag, start, end);
}

bool EditControlGTK::getSelectionUnderline()
{
    if (!StyledMultiline()) return false;
    long start, end;
    SelectionOrNextCharacter(start, end);
    return TagCovers(mUnderlineTag, start, end);
}

void EditControlGTK::toggleSelectionBold()
{
    setSelectionBold(!getSelectionBold());
}

void EditControlGTK::toggleSelectionItalic()
{
    setSelectionItalic(!getSelectionItalic());
}

void EditControlGTK::toggleSelectionUnderline()
{
    setSelectionUnderline(!getSelectionUnderline());
}

void EditControlGTK::setSelectionPlain(bool)
{
    if (!IsMultiline()) return;
    mRunsStale = 1;
    if (!HasSelection()) return;
    SimpleVector<string> names;
    names.push_back(string("bold"));
    names.push_back(string("italic"));
    names.push_back(string("underline"));
    RemoveTagsFromBuffer(GetSelStart(), GetSelEnd(), names);
}

void EditControlGTK::setSelectionTextFont(string name)
{
    if (!StyledMultiline()) return;
    mRunsStale = 1;
    if (HasSelection())
        ApplyValue(kTextFontName, GTKHelper::TranslateFontName(name, true).GetUTF8String(), GetSelStart(),
                   GetSelEnd());
}

void EditControlGTK::setSelectionTextSize(int size)
{
    if (!StyledMultiline()) return;
    mRunsStale = 1;
    if (HasSelection())
        ApplyValue(kTextFontSize, ultoa(GTKHelper::TranslateFontSize(size, true)), GetSelStart(), GetSelEnd());
}

void EditControlGTK::setSelectionTextColor(const QZ::RGBColor& colour)
{
    if (!StyledMultiline()) return;
    mRunsStale = 1;
    if (HasSelection()) ApplyValue(kTextForegroundColor, ColorTagValue(colour), GetSelStart(), GetSelEnd());
}

string EditControlGTK::FontOver(long start, long end)
{
    if (!IsMultiline()) return mFont.name;
    const string value = GetRangeTextAttribute(kTextFontName, GTKHelper::TranslateFontName(mFont.name, true),
                                               start, end);
    return value.IsEmpty() ? value : GTKHelper::TranslateFontName(value, false);
}

int EditControlGTK::SizeOver(long start, long end)
{
    if (!IsMultiline()) return mFont.size;
    const string value =
        GetRangeTextAttribute(kTextFontSize, ultoa(GTKHelper::TranslateFontSize(mFont.size, true)), start, end);
    if (value.IsEmpty()) return 0;
    return (int)GTKHelper::TranslateFontSize(atol(value.CString()), false);
}

QZ::RGBColor EditControlGTK::ColorOver(long start, long end)
{
    if (!IsMultiline()) return QZ::RGBColor{0, 0, 0};
    const string value = GetRangeTextAttribute(kTextForegroundColor, string(kBlack), start, end);
    return value.IsEmpty() ? QZ::RGBColor{0, 0, 0} : ColorOfValue(value);
}

string EditControlGTK::getSelectionTextFont()
{
    long start, end;
    SelectionOrNextCharacter(start, end);
    return FontOver(start, end);
}

int EditControlGTK::getSelectionTextSize()
{
    long start, end;
    SelectionOrNextCharacter(start, end);
    return SizeOver(start, end);
}

void EditControlGTK::getSelectionTextColor(QZ::RGBColor* colour)
{
    if (!colour) return;
    long start, end;
    SelectionOrNextCharacter(start, end);
    *colour = ColorOver(start, end);
}

// Outline, shadow, condensed and extended do not exist on this platform.
void EditControlGTK::setSelectionOutline(bool) {}
void EditControlGTK::setSelectionShadow(bool) {}
void EditControlGTK::setSelectionCondensed(bool) {}
void EditControlGTK::setSelectionExtended(bool) {}
bool EditControlGTK::getSelectionOutline() { return false; }
bool EditControlGTK::getSelectionShadow() { return false; }
bool EditControlGTK::getSelectionCondensed() { return false; }
bool EditControlGTK::getSelectionExtended() { return false; }
bool EditControlGTK::getSelectionPlain() { return false; }
void EditControlGTK::toggleSelectionShadow() {}
void EditControlGTK::toggleSelectionOutline() {}
void EditControlGTK::toggleSelectionCondensed() {}
void EditControlGTK::toggleSelectionExtended() {}
