/*
 * Keeps styled text as a list of runs, each with its own text, attributes, start and length in
 * characters, laid end to end. Setting an attribute splits the runs at the edges of the range,
 * changes the pieces inside and marks a merge as due. The merge is put off until a query or an
 * indexed operation calls CatRuns, so several changes in a row cost one pass. The list holds one
 * reference to each run object and gives it up when the run is merged away, removed or destroyed
 * with the list.
 */
#include "Common/framework/StyledTextBaseImp.h"

#include "Common/builtins/StringFunctions.h"
#include "Common/framework/StyledTextObjects.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kBaseImpFile[] = "../Common/StyledTextBaseImp";

// The first `count` characters of the text, in its own encoding.
string LeftChars(stringStorage* text, long count)
{
    return OwningString(StringDBCSLeft(text, (int32_t)count));
}

// The text from character `from` (0-based) on.
string CharsFrom(stringStorage* text, long from)
{
    // StringDBCSMid2 counts characters from 1, so a 0-based 3 is passed as 4.
    return OwningString(StringDBCSMid2(text, (int32_t)(from + 1)));
}

// Decides whether two neighbours may be joined. The text plays no part, and neither does
// alignment, which is kept in the list entry rather than in the run object.
bool SameStyle(const StyleRunData* a, const StyleRunData* b)
{
    return a->bold == b->bold && a->italic == b->italic && a->underline == b->underline &&
           a->textColor == b->textColor && a->size == b->size && string(a->font).Compare(string(b->font)) == 0;
}

// Lets SetRange leave a run whole when it already has the value. Switches are reduced to 0 or 1
// before comparing, matching what GiveValue stores, so number 5 equals a stored 1.
bool HasValue(const StyleRunData* run, StyleRunAttr kind, int32_t number, const string& text)
{
    switch (kind) {
    case kStyleBold: return run->bold == (number ? 1 : 0);
    case kStyleItalic: return run->italic == (number ? 1 : 0);
    case kStyleUnderline: return run->underline == (number ? 1 : 0);
    case kStyleColor: return run->textColor == (uint32_t)number;
    case kStyleSize: return run->size == number;
    case kStyleFont: return string(run->font).Compare(text) == 0;
    case kStyleText: break;
    }
    return false;
}

void GiveValue(StyleRunData* run, StyleRunAttr kind, int32_t number, const string& text)
{
    switch (kind) {
    case kStyleBold: run->bold = number ? 1 : 0; break;
    case kStyleItalic: run->italic = number ? 1 : 0; break;
    case kStyleUnderline: run->underline = number ? 1 : 0; break;
    case kStyleColor: run->textColor = (uint32_t)number; break;
    case kStyleSize: run->size = number; break;
    case kStyleFont: SetStyleRunString(run->font, text); break;
    case kStyleText: break;
    }
}

// A new run with the attributes of `model` and the given text.
StyleRunData* PieceOf(const StyleRunData* model, const string& text, const char* condition, long line)
{
    // The copy brings the whole text of the model along, which is replaced below. On failure the
    // error is reported with the caller's condition and line, and the caller gets null before it
    // has altered the model.
    StyleRunData* piece = CopyStyleRun(model);
    if (!piece) {
        DisplayRuntimeError(4, kBaseImpFile, line, condition, nullptr);
        return nullptr;
    }
    SetStyleRunString(piece->text, text);
    return piece;
}

}  // namespace

StyledTextBaseImp::StyledTextBaseImp() : mMergeDue(false)
{
    StyleRunData* run = NewStyleRun();
    if (!run) {
        DisplayRuntimeError(4, kBaseImpFile, 61, "newSrd", nullptr);
        return;
    }
    // The list starts with one empty run, so a style set before there is text has a place to stay.
    // If the run could not be made, the list is empty, and the methods below allow for that.
    mRuns.push_back(InternalStyleRunData{run, 0, 0, 0});
}

StyledTextBaseImp::~StyledTextBaseImp()
{
    for (unsigned long i = mRuns.count; i > 0; --i) RuntimeUnlockObject(&mRuns.items[i - 1].run->header);
}

// Counts the characters a run shares with [start, end), 0 when they are apart. A run over [5, 10)
// and a range over [8, 20) share 2.
long StyledTextBaseImp::Overlap(const InternalStyleRunData& run, long start, long end)
{
    const long from = run.start > start ? run.start : start;
    const long runEnd = (long)run.start + run.length;
    const long to = runEnd < end ? runEnd : end;
    return to > from ? to - from : 0;
}

// Finds the runs holding the two ends of a range. A negative start or length yields first 0 and
// last -1, so the callers' loops do nothing. An end beyond the text yields last equal to the run
// count, which SetRange takes as a request for an extra run and the getters cut back to the last
// real one.
void StyledTextBaseImp::StyleRunSpanIndexes(long start, long length, long& first, long& last) const
{
    first = 0;
    last = -1;
    if (start < 0 || length < 0) return;
    const long end = start + length;
    bool firstKnown = false, lastKnown = false;
    for (unsigned long i = 0; i < mRuns.count && !(firstKnown && lastKnown); ++i) {
        const long runStart = mRuns.items[i].start;
        const long runEnd = runStart + mRuns.items[i].length;
        // Both edges count as inside, and first may move on while last is unknown. With runs [0,
        // 5) and [5, 10), start 5 and length 3 select the second run, but start 5 and length 0
        // stop at the first, so an insertion point belongs to the run on its left.
        if (runStart <= start && start <= runEnd) {
            first = (long)i;
            firstKnown = true;
        }
        if (runStart <= end && end <= runEnd) {
            last = (long)i;
            lastKnown = true;
        }
    }
    if (!firstKnown) first = 0;
    if (!lastKnown) last = (long)mRuns.count;
}

// Joins equal neighbours and drops empty runs that have a follower; an empty run at the very end
// stays. Indexes into the list may mean different runs afterwards, which is why the methods taking
// an index call this first.
void StyledTextBaseImp::CatRuns()
{
    if (!mMergeDue) return;
    mMergeDue = false;
    // One pass that keeps runs at the front: a kept run of length 0 goes
    // when a run follows it, and a run of the kept run's style joins it.
    unsigned long kept = 0;
    for (unsigned long i = 0; i < mRuns.count; ++i) {
        // Copied by value because slots at the front are rewritten during the pass. kept never
        // exceeds i, so no unread entry is lost.
        InternalStyleRunData current = mRuns.items[i];
        for (;;) {
            if (kept == 0) {
                mRuns.items[kept++] = current;
                break;
            }
            InternalStyleRunData& previous = mRuns.items[kept - 1];
            if (previous.length == 0) {
                RuntimeUnlockObject(&previous.run->header);
                --kept;
                // Tries the same run again against the one before. For bold "ab", an empty plain
                // run and bold "cd", the empty run is dropped here and "cd" then joins "ab" as
                // "abcd" with length 4. No start needs changing, as the dropped run took up no
                // characters.
                continue;
            }
            if (SameStyle(previous.run, current.run)) {
                SetStyleRunString(previous.run->text, string(previous.run->text) + string(current.run->text));
                previous.length += current.length;
                RuntimeUnlockObject(&current.run->header);
                break;
            }
            mRuns.items[kept++] = current;
            break;
        }
    }
    // Entries past this point were either moved forward or had their reference given up, so
    // cutting the count releases nothing twice.
    mRuns.count = kept;
}

// Gives one attribute to a range. With a single run [0, 10), start 3 and length 4, the list
// becomes [0, 3), [3, 7) and [7, 10), and just the middle run changes. It works on the list as it
// stands, without merging first.
void StyledTextBaseImp::SetRange(long start, long length, StyleRunAttr kind, int32_t number, const string& text)
{
    if (kind < kStyleBold || kind > kStyleSize) {
        DisplayRuntimeError(4, kBaseImpFile, 214, "0", "Trying to set a range with an unknown attribute.");
        return;
    }
    long first = 0, last = -1;
    StyleRunSpanIndexes(start, length, first, last);
    const long end = start + length;
    // Counts the characters of the range met so far, whether changed or already right. What is
    // missing at the end of the list becomes the length of the added run: with 10 characters of
    // text, start 8 and length 5, 2 are covered and 3 remain.
    long covered = 0;
    for (long i = first; i <= last; ++i) {
        if (i >= (long)mRuns.count) {
            // The range reaches past the last run: a run without text.
            const long remaining = length - covered;
            if (remaining <= 0) return;
            const InternalStyleRunData* tail = mRuns.count ? &mRuns.items[mRuns.count - 1] : nullptr;
            StyleRunData* added = NewStyleRun();
            if (!added) {
                DisplayRuntimeError(4, kBaseImpFile, 236, "newSrd", nullptr);
                return;
            }
            GiveValue(added, kind, number, text);
            const int32_t at = tail ? tail->start + tail->length : 0;
            mRuns.push_back(InternalStyleRunData{added, at, (int32_t)remaining, 0});
            mMergeDue = true;
            return;
        }
        InternalStyleRunData* run = &mRuns.items[i];
        const long runEnd = (long)run->start + run->length;
        // A run the range does not reach (a start past the text) stays.
        if (runEnd < start || run->start > end) continue;
        if (HasValue(run->run, kind, number, text)) {
            covered += Overlap(*run, start, end);
            continue;
        }
        if (run->start < start) {
            const long before = start - run->start;
            StyleRunData* piece = PieceOf(run->run, LeftChars(run->run->text, before), "leftSrd", 262);
            if (!piece) return;
            // The text is cut only after the piece exists, so a failed copy leaves this run as it
            // was.
            SetStyleRunString(run->run->text, CharsFrom(run->run->text, before));
            // Takes the old start, so it must be built before the next line moves the run.
            InternalStyleRunData head = {piece, run->start, (int32_t)before, 0};
            run->start = (int32_t)start;
            run->length -= (int32_t)before;
            mRuns.insert(head, (unsigned long)i);
            // The new head now sits at i and the run being changed one place later, so both the
            // index and the end of the loop move by one.
            ++i;
            ++last;
            run = &mRuns.items[i];
        }
        if ((long)run->start + run->length > end) {
            const long inside = end - run->start;
            StyleRunData* piece = PieceOf(run->run, CharsFrom(run->run->text, inside), "rightSrd", 281);
            if (!piece) return;
            SetStyleRunString(run->run->text, LeftChars(run->run->text, inside));
            // The tail's length is worked out from the run's old length, before that is reduced.
            // In the example above the run has 7 characters from position 3, 4 are inside, and the
            // tail gets 3 from position 7.
            InternalStyleRunData tail = {piece, (int32_t)end, run->length - (int32_t)inside, 0};
            run->length = (int32_t)inside;
            mRuns.insert(tail, (unsigned long)i + 1);
            // The insert may have moved the storage, so the pointer is fetched again. last stays
            // as it is, because the tail lies outside the range and must not be visited.
            run = &mRuns.items[i];
        }
        GiveValue(run->run, kind, number, text);
        covered += run->length;
        mMergeDue = true;
    }
}

void StyledTextBaseImp::SetBoldRange(long start, long length, bool on)
{
    SetRange(start, length, kStyleBold, on ? 1 : 0, string());
}

void StyledTextBaseImp::SetItalicRange(long start, long length, bool on)
{
    SetRange(start, length, kStyleItalic, on ? 1 : 0, string());
}

void StyledTextBaseImp::SetUnderlineRange(long start, long length, bool on)
{
    SetRange(start, length, kStyleUnderline, on ? 1 : 0, string());
}

void StyledTextBaseImp::SetFontRange(long start, long length, string name)
{
    SetRange(start, length, kStyleFont, 0, name);
}

void StyledTextBaseImp::SetSizeRange(long start, long length, long size)
{
    SetRange(start, length, kStyleSize, (int32_t)size, string());
}

void StyledTextBaseImp::SetColorRange(long start, long length, unsigned long colour)
{
    SetRange(start, length, kStyleColor, (int32_t)colour, string());
}

// Answers from the first run and compares the others with it. When they differ the result is true
// and mixed is set, so a caller that needs to tell "on" from "partly on" has to pass mixed. A
// range with no runs gives false.
bool StyledTextBaseImp::GetBooleanRange(long start, long length, StyleRunAttr kind, bool* mixed)
{
    if (kind != kStyleBold && kind != kStyleItalic && kind != kStyleUnderline) {
        DisplayRuntimeError(4, kBaseImpFile, 330, "0", "Trying to get a boolean range on a non-boolean attribute");
        return false;
    }
    CatRuns();
    if (mixed) *mixed = false;
    long first = 0, last = -1;
    StyleRunSpanIndexes(start, length, first, last);
    // The part of a range beyond the text has no run to ask, so it does not affect the answer.
    if (last >= (long)mRuns.count) last = (long)mRuns.count - 1;
    bool result = false;
    for (long i = first; i <= last; ++i) {
        const StyleRunData* run = mRuns.items[i].run;
        const bool value = (kind == kStyleBold ? run->bold : kind == kStyleItalic ? run->italic : run->underline) != 0;
        if (i == first) {
            result = value;
        } else if (value != result) {
            if (mixed) *mixed = true;
            return true;
        }
    }
    return result;
}

uint32_t StyledTextBaseImp::GetNumberRange(long start, long length, StyleRunAttr kind, bool* mixed)
{
    if (kind != kStyleColor && kind != kStyleSize) {
        DisplayRuntimeError(4, kBaseImpFile, 356, "0", "Trying to get a UInt32 range on a non-UInt32 attribute");
        return 0;
    }
    CatRuns();
    if (mixed) *mixed = false;
    long first = 0, last = -1;
    StyleRunSpanIndexes(start, length, first, last);
    if (last >= (long)mRuns.count) last = (long)mRuns.count - 1;
    uint32_t result = 0;
    for (long i = first; i <= last; ++i) {
        const StyleRunData* run = mRuns.items[i].run;
        const uint32_t value = kind == kStyleColor ? run->textColor : (uint32_t)run->size;
        if (i == first) {
            result = value;
        } else if (value != result) {
            if (mixed) *mixed = true;
            // Differing values give 0xFFFFFFFF, and mixed is what separates that from a stored
            // value with the same bits.
            return (uint32_t)-1;
        }
    }
    return result;
}

// Works like the other range getters, with an empty string as the answer for differing fonts. When
// names count as equal, the spelling in the first run is returned.
string StyledTextBaseImp::GetStringRange(long start, long length, StyleRunAttr kind, bool* mixed)
{
    if (kind != kStyleFont) {
        DisplayRuntimeError(4, kBaseImpFile, 382, "0", "Trying to get a string range on a non-string attribute");
        return string("");
    }
    CatRuns();
    if (mixed) *mixed = false;
    long first = 0, last = -1;
    StyleRunSpanIndexes(start, length, first, last);
    if (last >= (long)mRuns.count) last = (long)mRuns.count - 1;
    string result("");
    for (long i = first; i <= last; ++i) {
        const string value(mRuns.items[i].run->font);
        if (i == first) {
            result = value;
        } else if (value.Compare(result) != 0) {
            if (mixed) *mixed = true;
            return string("");
        }
    }
    return result;
}

bool StyledTextBaseImp::GetBoldRange(long start, long length, bool* mixed)
{
    return GetBooleanRange(start, length, kStyleBold, mixed);
}

bool StyledTextBaseImp::GetItalicRange(long start, long length, bool* mixed)
{
    return GetBooleanRange(start, length, kStyleItalic, mixed);
}

bool StyledTextBaseImp::GetUnderlineRange(long start, long length, bool* mixed)
{
    return GetBooleanRange(start, length, kStyleUnderline, mixed);
}

string StyledTextBaseImp::GetFontRange(long start, long length, bool* mixed)
{
    return GetStringRange(start, length, kStyleFont, mixed);
}

long StyledTextBaseImp::GetSizeRange(long start, long length, bool* mixed)
{
    // Passing through int32_t turns the 0xFFFFFFFF of a mixed range into -1, also where long has
    // 64 bits.
    return (long)(int32_t)GetNumberRange(start, length, kStyleSize, mixed);
}

unsigned long StyledTextBaseImp::GetColorRange(long start, long length, bool* mixed)
{
    return GetNumberRange(start, length, kStyleColor, mixed);
}

long StyledTextBaseImp::StyleRunCount()
{
    CatRuns();
    return (long)mRuns.count;
}

RuntimeObject* StyledTextBaseImp::GetStyleRun(long index)
{
    CatRuns();
    if (index < 0 || index >= (long)mRuns.count) return nullptr;
    // The caller gets a copy, so changing it does not alter the text held here.
    StyleRunData* copy = CopyStyleRun(mRuns.items[index].run);
    if (!copy) DisplayRuntimeError(4, kBaseImpFile, 452, "newSrd", nullptr);
    return copy ? &copy->header : nullptr;
}

void StyledTextBaseImp::InsertStyleRun(StyleRunData* run, long index)
{
    if (!run) {
        DisplayRuntimeError(4, kBaseImpFile, 459, "sr", nullptr);
        return;
    }
    CatRuns();
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > (long)mRuns.count) return;
    StyleRunData* copy = CopyStyleRun(run);
    if (!copy) {
        DisplayRuntimeError(4, kBaseImpFile, 466, "newSrd", nullptr);
        return;
    }
    // The new run takes over the start of the run it pushes back, or the end of the text when it
    // goes last. With lengths 3 and 4, a run of 2 inserted at index 1 starts at 3, and the loop
    // below moves the old second run to 5.
    int32_t at = 0;
    if (index < (long)mRuns.count)
        at = mRuns.items[index].start;
    else if (mRuns.count)
        at = mRuns.items[mRuns.count - 1].start + mRuns.items[mRuns.count - 1].length;
    mRuns.insert(InternalStyleRunData{copy, at, StringDBCSLen(copy->text), 0}, (unsigned long)index);
    for (unsigned long i = (unsigned long)index + 1; i < mRuns.count; ++i)
        mRuns.items[i].start = mRuns.items[i - 1].start + mRuns.items[i - 1].length;
    mMergeDue = true;
}

void StyledTextBaseImp::AppendStyleRun(StyleRunData* run)
{
    if (!run) {
        DisplayRuntimeError(4, kBaseImpFile, 484, "sr", nullptr);
        return;
    }
    StyleRunData* copy = CopyStyleRun(run);
    if (!copy) {
        DisplayRuntimeError(4, kBaseImpFile, 489, "newSrd", nullptr);
        return;
    }
    // The end of the text is the same before and after a merge, so appending needs no CatRuns
    // first.
    const int32_t at =
        mRuns.count ? mRuns.items[mRuns.count - 1].start + mRuns.items[mRuns.count - 1].length : 0;
    mRuns.push_back(InternalStyleRunData{copy, at, StringDBCSLen(copy->text), 0});
    mMergeDue = true;
}

void StyledTextBaseImp::RemoveStyleRun(long index)
{
    CatRuns();
    if (index < 0 || index >= (long)mRuns.count) return;
    // Saved before the entry goes, since the follower takes over this position. With lengths 3, 4
    // and 2, removing index 1 moves the last run from 7 to 3.
    const int32_t at = mRuns.items[index].start;
    RuntimeUnlockObject(&mRuns.items[index].run->header);
    mRuns.deleteIdx((unsigned long)index);
    for (unsigned long i = (unsigned long)index; i < mRuns.count; ++i) {
        mRuns.items[i].start = i == (unsigned long)index ? at : mRuns.items[i - 1].start + mRuns.items[i - 1].length;
    }
    // The runs on either side of the gap are neighbours now and may have the same style.
    mMergeDue = true;
}

RuntimeObject* StyledTextBaseImp::MakeTextRangeForStyle(long index)
{
    CatRuns();
    if (index < 0 || index >= (long)mRuns.count) return nullptr;
    // The range is a copy of the position and length at this moment; later edits do not move it.
    RangeObject* range = NewRange(mRuns.items[index].start, mRuns.items[index].length);
    if (!range) DisplayRuntimeError(4, kBaseImpFile, 518, "td", nullptr);
    return range ? &range->header : nullptr;
}

long StyledTextBaseImp::GetAlignmentRange(long start, long length)
{
    CatRuns();
    long first = 0, last = -1;
    StyleRunSpanIndexes(start, length, first, last);
    // Covers a negative start or length, where last is -1, and an empty list, where first is 0 and
    // so is the count.
    if (first > last || first >= (long)mRuns.count) return 0;
    return mRuns.items[first].alignment;
}

void StyledTextBaseImp::SetAlignmentRange(long start, long length, long alignment)
{
    CatRuns();
    long first = 0, last = -1;
    StyleRunSpanIndexes(start, length, first, last);
    if (first > last || first >= (long)mRuns.count) return;
    // Alignment goes to the first run of the range, the one GetAlignmentRange reads. No merge is
    // marked as due, because alignment does not decide whether runs join.
    mRuns.items[first].alignment = (int32_t)alignment;
}
