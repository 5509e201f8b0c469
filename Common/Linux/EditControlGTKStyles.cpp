// The edit control on GTK: the StyledTextDelegate face (styles by range
// and by style run, on the tags of a styled multi-line field) and the
// style stream of the EditField's TextStyleData. The runs are a cache,
// rebuilt from the tags when a change of text or style made it stale.
#include "Common/Linux/EditControlGTK.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Common/framework/StyleStream.h"
#include "Common/framework/StyledTextObjects.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Universal/FailedAssertion.h"
#include "Universal/ValueStrings.h"

#include <string.h>

namespace {

// Reads and writes the styles of a field by character range, as a list of runs and as a byte
// stream, with the buffer's tags as the one real record. The range methods work on the tags
// directly, and their setters mark the run list stale. The run methods rebuild that list when
// needed, turn an index into a character offset, and make their changes through ReplaceText and
// the range setters. Loading a stream sets the text first and then feeds each decoded range to the
// same setters, while writing one reads the tags character by character. Fields that are not both
// styled and multi-line have no tags, so the setters do nothing there.
const char kEditControlFile[] = "../Common/Linux/EditControlGTK";

long CharacterCount(stringStorage* text)
{
    // Buffer offsets count characters, not bytes, so the text is converted to UTF-8 and its
    // characters counted: "né" takes three bytes but counts as 2.
    const string utf8 = GtkUTF8(string(text));
    return (long)g_utf8_strlen(utf8.CString(), utf8.Length());
}

string PackedColorValue(unsigned long colour)
{
    // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 0xFF becomes
    // 0xFFFF and 0x80 becomes 0x8080. For 0xFF8000 the channels are 0xFFFF, 0x8080 and 0. Bits
    // above the low 24 are dropped.
    const QZ::RGBColor rgb = {(uint16_t)(((colour >> 16) & 0xFF) * 257), (uint16_t)(((colour >> 8) & 0xFF) * 257),
                              (uint16_t)((colour & 0xFF) * 257)};
    return ColorTagValue(rgb);
}

unsigned long Packed(const QZ::RGBColor& colour)
{
    // Undoes the factor of 257 exactly for values made by PackedColorValue: 0x8080 / 257 = 0x80.
    // Other values round down, so 0xFFFE gives 0xFE.
    return ((unsigned long)(colour.red / 257) << 16) | ((unsigned long)(colour.green / 257) << 8) |
           (unsigned long)(colour.blue / 257);
}

// Applies what a style stream says straight to the field's ranges.
class StreamApplier final : public StyleStreamSink {
public:
    explicit StreamApplier(EditControlGTK* pane) : mPane(pane) {}
    // The stream gives an end and the setters take a length, hence end - start. Bold, italic and
    // underline are only ever switched on here; a range the stream does not mention keeps what it
    // had.
    void ApplyBold(long start, long end) override { mPane->SetBoldRange(start, end - start, true); }
    void ApplyItalic(long start, long end) override { mPane->SetItalicRange(start, end - start, true); }
    void ApplyUnderline(long start, long end) override { mPane->SetUnderlineRange(start, end - start, true); }
    void ApplyFont(long start, long end, const string& name) override
    {
        mPane->SetFontRange(start, end - start, name);
    }
    void ApplyColor(long start, long end, uint16_t red, uint16_t green, uint16_t blue) override
    {
        // The colour passes through 8 bits a channel and is widened again by SetColorRange, so
        // 0x1234 is stored as 0x1212.
        mPane->SetColorRange(start, end - start, Packed(QZ::RGBColor{red, green, blue}));
    }
    void ApplySize(long start, long end, long size) override { mPane->SetSizeRange(start, end - start, size); }

private:
    // Not owned; the applier lives on the stack of SetTextAndStyle, within a call on this very
    // pane.
    EditControlGTK* mPane;
};

}  // namespace

// ---------------------------------------------------------------------------
// Ranges

void EditControlGTK::SetBoldRange(long start, long length, bool on)
{
    // The guard has to come before ApplyTag, because mBoldTag is null unless the field is styled
    // and multi-line. A negative start or length is ignored, not clamped.
    if (!StyledMultiline() || start < 0 || length < 0) return;
    mRunsStale = 1;
    ApplyTag(mBoldTag, on, start, start + length);
}

void EditControlGTK::SetItalicRange(long start, long length, bool on)
{
    if (!StyledMultiline() || start < 0 || length < 0) return;
    mRunsStale = 1;
    ApplyTag(mItalicTag, on, start, start + length);
}

void EditControlGTK::SetUnderlineRange(long start, long length, bool on)
{
    if (!StyledMultiline() || start < 0 || length < 0) return;
    mRunsStale = 1;
    ApplyTag(mUnderlineTag, on, start, start + length);
}

void EditControlGTK::SetFontRange(long start, long length, string name)
{
    if (!StyledMultiline() || start < 0 || length < 0) return;
    mRunsStale = 1;
    // The value becomes part of the tag's name, so the font name is translated and turned into
    // UTF-8 first; FontOver later finds the font by that name.
    ApplyValue(kTextFontName, GtkUTF8(GTKHelper::TranslateFontName(name, true)), start, start + length);
}

void EditControlGTK::SetSizeRange(long start, long length, long size)
{
    if (!StyledMultiline() || start < 0 || length < 0) return;
    mRunsStale = 1;
    // The translated size is written in decimal after the prefix: a translated size of 12 uses the
    // tag "fontSize12", which replaces any other size tag in the range.
    ApplyValue(kTextFontSize, ultoa(GTKHelper::TranslateFontSize(size, true)), start, start + length);
}

void EditControlGTK::SetColorRange(long start, long length, unsigned long colour)
{
    if (!StyledMultiline() || start < 0 || length < 0) return;
    mRunsStale = 1;
    ApplyValue(kTextForegroundColor, PackedColorValue(colour), start, start + length);
}

bool EditControlGTK::GetBoldRange(long start, long length, bool* mixed)
{
    // The pointer is optional; BuildStyleRuns passes null for every character it reads.
    if (mixed) *mixed = false;
    return StyledMultiline() && TagCovers(mBoldTag, start, start + length);
}

bool EditControlGTK::GetItalicRange(long start, long length, bool* mixed)
{
    if (mixed) *mixed = false;
    return StyledMultiline() && TagCovers(mItalicTag, start, start + length);
}

bool EditControlGTK::GetUnderlineRange(long start, long length, bool* mixed)
{
    if (mixed) *mixed = false;
    return StyledMultiline() && TagCovers(mUnderlineTag, start, start + length);
}

string EditControlGTK::GetFontRange(long start, long length, bool* mixed)
{
    if (mixed) *mixed = false;
    if (!StyledMultiline()) return string("");
    // A range of more than one font comes back as the empty name, the same answer an unstyled
    // field gives.
    return FontOver(start, start + length);
}

long EditControlGTK::GetSizeRange(long start, long length, bool* mixed)
{
    if (mixed) *mixed = false;
    // 0 stands for both a range of several sizes and a field without styles.
    return StyledMultiline() ? SizeOver(start, start + length) : 0;
}

unsigned long EditControlGTK::GetColorRange(long start, long length, bool* mixed)
{
    if (mixed) *mixed = false;
    // Black packs to 0, so black text, a range of several colours and a field without styles all
    // return the same value.
    return StyledMultiline() ? Packed(ColorOver(start, start + length)) : 0;
}

long EditControlGTK::GetAlignmentRange(long, long)
{
    return 0;
}

// Alignment belongs to the whole field, through SetAlignment, so a range neither stores nor
// reports one.
void EditControlGTK::SetAlignmentRange(long, long, long) {}

string EditControlGTK::GetTextRange(long start, long length)
{
    if (!StyledMultiline()) return string("");
    GtkTextIter first, last;
    GetTextIterFromRange(start, start + length, &first, &last);
    gchar* text = gtk_text_buffer_get_text(mBuffer, &first, &last, FALSE);
    string result = FromGtkText(text, text ? (long)strlen(text) : 0);
    g_free(text);
    return result;
}

void EditControlGTK::ReplaceText(long start, long length, const string& text)
{
    if (!StyledMultiline()) return;
    mRunsStale = 1;
    GtkTextIter first, last;
    GetTextIterFromRange(start, start + length, &first, &last);
    // Deleting sets both iterators to the place where the text was, so `first` stays valid and
    // marks where the new text goes. Other iterators into the buffer become invalid.
    gtk_text_buffer_delete(mBuffer, &first, &last);
    const string utf8 = GtkUTF8(text);
    // GTK takes the length in bytes here, unlike the character offsets used to find the range.
    gtk_text_buffer_insert(mBuffer, &first, utf8.CString(), (gint)utf8.Length());
}

// ---------------------------------------------------------------------------
// Style runs

void EditControlGTK::BuildStyleRuns()
{
    // Every path that uses the list comes through here first, so a fresh list costs nothing and a
    // stale one is rebuilt whole. The rebuild reads the tags one character at a time, so its cost
    // grows with the length of the text.
    if (!mRunsStale) return;
    ReleaseStyleRuns();
    const long n = GetTextLength();
    StyleRunData* current = NewStyleRun();
    // The old runs are already released and the flag is still set, so after a failure the list is
    // empty and the next call tries again.
    if (!current) return;
    for (long k = 0; k < n; ++k) {
        const bool bold = GetBoldRange(k, 1, nullptr);
        const bool italic = GetItalicRange(k, 1, nullptr);
        const bool underline = GetUnderlineRange(k, 1, nullptr);
        const string font = GetFontRange(k, 1, nullptr);
        const long size = GetSizeRange(k, 1, nullptr);
        const unsigned long colour = GetColorRange(k, 1, nullptr);
        const string character = GetTextRange(k, 1);
        // A character joins the current run only when all six attributes match: "ab" plain
        // followed by "c" bold gives the runs "ab" and "c". The test on k keeps the first
        // character from being compared with a run not yet filled in.
        if (k > 0 && current->bold == bold && current->italic == italic && current->underline == underline &&
            current->size == size && string(current->font).Compare(font) == 0 && current->textColor == colour) {
            SetStyleRunString(current->text, string(current->text) + character);
            continue;
        }
        if (k > 0) {
            // The list takes over the reference that came with the new run, and ReleaseStyleRuns
            // gives it up.
            mStyleRuns.push_back(current);
            current = NewStyleRun();
            if (!current) return;
        }
        current->bold = bold;
        current->italic = italic;
        current->underline = underline;
        current->size = (int32_t)size;
        current->textColor = (uint32_t)colour;
        SetStyleRunString(current->font, font);
        SetStyleRunString(current->text, character);
    }
    // The last run has no following change to push it, so it is added here. For an empty text that
    // is the untouched new run, which makes the count 1, not 0.
    mStyleRuns.push_back(current);
    mRunsStale = 0;
}

long EditControlGTK::OffsetOfRun(long index)
{
    long offset = 0;
    // With runs "ab", "c" and "def", index 2 gives 2 + 1 = 3, and any index of 3 or more gives 6,
    // the end of the text. The list must be fresh already; this does not rebuild it.
    for (long i = 0; i < index && i < (long)mStyleRuns.count; ++i) offset += CharacterCount(mStyleRuns.items[i]->text);
    return offset;
}

long EditControlGTK::StyleRunCount()
{
    BuildStyleRuns();
    return (long)mStyleRuns.count;
}

RuntimeObject* EditControlGTK::GetStyleRun(long index)
{
    BuildStyleRuns();
    if (index < 0 || index >= (long)mStyleRuns.count) return nullptr;
    RuntimeObject* run = &mStyleRuns.items[index]->header;
    // The caller gets a reference of its own, so the run survives when the cache is next rebuilt.
    RuntimeLockObject(run);
    return run;
}

void EditControlGTK::InsertRunAt(StyleRunData* run, long offset)
{
    mRunsStale = 1;
    ReplaceText(offset, 0, string(run->text));
    // Counted after the same UTF-8 conversion that ReplaceText applies, so the range covers the
    // inserted characters and no more.
    const long length = CharacterCount(run->text);
    // Attributes are set off as well as on, because text inserted inside a tagged stretch takes on
    // its tags: a plain run placed between two bold ones would otherwise turn bold.
    SetBoldRange(offset, length, run->bold);
    SetItalicRange(offset, length, run->italic);
    SetUnderlineRange(offset, length, run->underline);
    SetFontRange(offset, length, string(run->font));
    SetSizeRange(offset, length, run->size);
    SetColorRange(offset, length, run->textColor);
}

void EditControlGTK::InsertStyleRun(StyleRunData* run, long index)
{
    if (!run) {
        RaiseNilObjectException();
        return;
    }
    BuildStyleRuns();
    if (index < 0) return;
    // An index at or past the count resolves to the end of the text, so the run is appended; a
    // negative one was turned away above.
    InsertRunAt(run, OffsetOfRun(index));
}

void EditControlGTK::AppendStyleRun(StyleRunData* run)
{
    if (!run) {
        RaiseNilObjectException();
        return;
    }
    mRunsStale = 1;
    // The end of the text is the offset, so no run list has to be built first.
    InsertRunAt(run, GetTextLength());
}

void EditControlGTK::RemoveStyleRun(long index)
{
    BuildStyleRuns();
    if (index < 0 || index >= (long)mStyleRuns.count) return;
    // Marking the list stale releases nothing, so the offset and length can still be read from it
    // on the next line.
    mRunsStale = 1;
    ReplaceText(OffsetOfRun(index), CharacterCount(mStyleRuns.items[index]->text), string(""));
}

RuntimeObject* EditControlGTK::MakeTextRangeForStyle(long index)
{
    BuildStyleRuns();
    if (index < 0 || index >= (long)mStyleRuns.count) return nullptr;
    RangeObject* range = NewRange(OffsetOfRun(index), CharacterCount(mStyleRuns.items[index]->text));
    // Failing to make the range is reported as a runtime error, whereas an index out of range
    // quietly returns null.
    if (!range) {
        DisplayRuntimeError(4, kEditControlFile, 2483, "td", nullptr);
        return nullptr;
    }
    return &range->header;
}

// ---------------------------------------------------------------------------
// The style stream

string EditControlGTK::GetTextStyle()
{
    // Read range by range: the same answers as the selection readers over
    // each character, without moving the selection the user sees.
    StyleStreamWriter writer;
    const long n = GetTextLength();
    const bool styled = StyledMultiline();
    for (long k = 0; k < n; ++k) {
        const QZ::RGBColor colour = ColorOver(k, k + 1);
        // Testing `styled` first keeps the null tags of other fields away from TagCovers. Font,
        // size and colour need no such test, since their readers fall back to the field's own
        // values.
        writer.Add(styled && TagCovers(mBoldTag, k, k + 1), styled && TagCovers(mItalicTag, k, k + 1),
                   styled && TagCovers(mUnderlineTag, k, k + 1), FontOver(k, k + 1), colour.red, colour.green,
                   colour.blue, SizeOver(k, k + 1));
    }
    return writer.Bytes();
}

void EditControlGTK::SetTextAndStyle(string text, string style)
{
    // Set here because the range setters return before touching the flag on a field without
    // styles.
    mRunsStale = 1;
    // The text goes in before the stream is read: the stream's ranges are offsets into the new
    // text, and its length is passed along to the reader.
    SetText(text);
    StreamApplier applier(this);
    const long m = ReadStyleStream(style, GetTextLength(), applier);
    SetSelection((int)(m + 1), (int)(m + 1));
}
