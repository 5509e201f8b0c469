// The styled text of a StyledText object that belongs to no edit field: a
// list of style runs in text order, each run a StyleRun object (held by
// the list) with its first character, its length in characters and the
// paragraph alignment its paragraph starts with. Each run starts where the
// one before it ends.
//
// Setting an attribute splits runs at the range's ends and never merges;
// runs of one style are merged once, lazily, before the next count, read,
// run-list or alignment operation.
#pragma once

#include <stdint.h>

#include "Common/framework/StyledTextDelegate.h"
#include "Universal/SimpleVector.h"

struct InternalStyleRunData {
    StyleRunData* run;  // one reference
    int32_t start;
    int32_t length;
    int32_t alignment;  // meaningful on the first run of a paragraph
};

// Attribute selectors of the generic range operations.
enum StyleRunAttr : int32_t {
    kStyleBold = 0,
    kStyleItalic = 1,
    kStyleUnderline = 2,
    kStyleColor = 3,
    kStyleFont = 4,
    kStyleSize = 5,
    kStyleText = 6,
};

class StyledTextBaseImp : public StyledTextDelegate {
public:
    // One empty run: a fresh StyleRun, start 0, length 0, alignment 0.
    StyledTextBaseImp();
    // Releases the runs, the last first.
    ~StyledTextBaseImp() override;
    StyledTextBaseImp(const StyledTextBaseImp&) = delete;
    StyledTextBaseImp& operator=(const StyledTextBaseImp&) = delete;

    void SetBoldRange(long start, long length, bool on) override;
    void SetItalicRange(long start, long length, bool on) override;
    void SetUnderlineRange(long start, long length, bool on) override;
    void SetFontRange(long start, long length, string name) override;
    void SetSizeRange(long start, long length, long size) override;
    void SetColorRange(long start, long length, unsigned long colour) override;
    bool GetBoldRange(long start, long length, bool* mixed) override;
    bool GetItalicRange(long start, long length, bool* mixed) override;
    bool GetUnderlineRange(long start, long length, bool* mixed) override;
    string GetFontRange(long start, long length, bool* mixed) override;
    long GetSizeRange(long start, long length, bool* mixed) override;
    unsigned long GetColorRange(long start, long length, bool* mixed) override;
    long StyleRunCount() override;
    RuntimeObject* GetStyleRun(long index) override;
    void InsertStyleRun(StyleRunData* run, long index) override;
    void AppendStyleRun(StyleRunData* run) override;
    void RemoveStyleRun(long index) override;
    RuntimeObject* MakeTextRangeForStyle(long index) override;
    long GetAlignmentRange(long start, long length) override;
    void SetAlignmentRange(long start, long length, long alignment) override;

    // The generic forms behind the setters and readers. `number` carries
    // booleans, the colour and the size; `text` the font name. A kind the
    // operation does not know is reported (failed assertion) and ignored.
    void SetRange(long start, long length, StyleRunAttr kind, int32_t number, const string& text);
    bool GetBooleanRange(long start, long length, StyleRunAttr kind, bool* mixed);
    uint32_t GetNumberRange(long start, long length, StyleRunAttr kind, bool* mixed);
    string GetStringRange(long start, long length, StyleRunAttr kind, bool* mixed);

    // The first and last run index of a range: a negative start or length
    // gives 0 and -1; a run holds a position p when start <= p <= start +
    // length; no run holding the start gives 0, none holding the end the
    // run count.
    void StyleRunSpanIndexes(long start, long length, long& first, long& last) const;
    // Merges runs of one style and drops empty runs before others.
    void CatRuns();

    // The runs as they are now (tests and the language class read them).
    const SimpleVector<InternalStyleRunData>& Runs() const { return mRuns; }

private:
    // The part of the run that lies inside [start, end).
    static long Overlap(const InternalStyleRunData& run, long start, long end);

    SimpleVector<InternalStyleRunData> mRuns;
    bool mMergeDue;  // runs changed since the last merge
};
