// The interface through which a language StyledText object reads and
// changes style runs and per-range attributes: StyledTextBaseImp keeps runs
// of its own, an edit field works on its native text. Ranges are a start
// and a length in characters. The range readers' `mixed` flag is optional
// (null: not asked).
//
// The defaults change nothing and answer false, 0, nil or the empty
// string tagged ASCII, as an edit control that is not styled does.
#pragma once

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

struct StyleRunData;

class StyledTextDelegate {
public:
    virtual ~StyledTextDelegate();

    virtual void SetBoldRange(long start, long length, bool on);
    virtual void SetItalicRange(long start, long length, bool on);
    virtual void SetUnderlineRange(long start, long length, bool on);
    virtual void SetFontRange(long start, long length, string name);
    virtual void SetSizeRange(long start, long length, long size);
    // The colour packed 0xRRGGBB.
    virtual void SetColorRange(long start, long length, unsigned long colour);
    virtual bool GetBoldRange(long start, long length, bool* mixed);
    virtual bool GetItalicRange(long start, long length, bool* mixed);
    virtual bool GetUnderlineRange(long start, long length, bool* mixed);
    virtual string GetFontRange(long start, long length, bool* mixed);
    virtual long GetSizeRange(long start, long length, bool* mixed);
    virtual unsigned long GetColorRange(long start, long length, bool* mixed);
    virtual long StyleRunCount();
    // A new StyleRun object with one reference for the caller.
    virtual RuntimeObject* GetStyleRun(long index);
    // The run is copied, never kept.
    virtual void InsertStyleRun(StyleRunData* run, long index);
    virtual void AppendStyleRun(StyleRunData* run);
    virtual void RemoveStyleRun(long index);
    // A new Range object with one reference for the caller.
    virtual RuntimeObject* MakeTextRangeForStyle(long index);
    virtual long GetAlignmentRange(long start, long length);
    virtual void SetAlignmentRange(long start, long length, long alignment);
};
