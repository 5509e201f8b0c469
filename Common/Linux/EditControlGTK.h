// The edit control on GTK 2. A single-line field is a GtkEntry; a
// multi-line field is a GtkTextView in a GtkScrolledWindow, whose
// GtkTextBuffer holds the text and, in a styled field, text tags for bold,
// italic, underline, font, size and colour. Text crosses into the widget
// as UTF-8 whatever its encoding, and comes back tagged UTF-8; positions
// are GTK's character offsets.
//
// Construction and settings are in EditControlGTK.cpp, text, selection
// and positions in EditControlGTKText.cpp, events, keys and the clipboard
// in EditControlGTKEvents.cpp, tags and selection styles in
// EditControlGTKTags.cpp, style runs, ranges and the style stream in
// EditControlGTKStyles.cpp.
#pragma once

#include <gtk/gtk.h>

#include "Common/controls/EditControl.h"
#include "Universal/SimpleVector.h"

class LongTextScrollBar;
class TextLayoutSteps;

class EditControlGTK : public EditControl {
public:
    EditControlGTK(EditControlDelegate* delegate, ContainerPane* parent, int tabPage, QZ::Rect bounds, bool border,
                   const FontStructure& font, bool multiline, bool styled, bool vScroll, bool hScroll);
    ~EditControlGTK() override;

    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseUp(int x, int y) override;
    void LostFocus() override;
    void GainedFocus() override;
    bool HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;
    void EnableMenuOptions() override;
    bool HandleRuntimeMenuCommand(RunMenuItem* item) override;
    void DrawIntoOffscreen(Graphics* g) override;

    string GetText(unsigned long encoding) override;
    string GetTextStyle() override;
    void SetText(string text) override;
    void SetTextAndStyle(string text, string style) override;
    void SetSelection(int start, int end) override;
    bool HasSelection() override;
    void EditCut() override;
    void EditCopy() override;
    void EditPaste() override;
    void EditClear() override;
    int GetSelStart() override;
    void SetSelStart(int start) override;
    int GetSelEnd() override;
    int GetSelLength() override;
    void SetSelLength(int length) override;
    string GetSelText(unsigned long encoding) override;
    void SetSelText(string text) override;
    void setDelegate(EditControlDelegate* delegate) override;
    EditControlDelegate* getDelegate() override;
    bool IsReadOnly() override;
    void SetReadOnly(bool readOnly) override;
    void getFont(FontStructure& font) override;
    void setFont(FontStructure font) override;
    void setPasswordMode(bool password) override;
    void setLimitText(int limit) override;
    void setAcceptTabs(bool accept) override;
    void setWrapWidth(int width) override;
    int getWrapWidth() override;
    void setTextColor(QZ::RGBColor* colour) override;
    void setBackgroundColor(QZ::RGBColor* colour) override;
    void setSelectionBold(bool on) override;
    void setSelectionUnderline(bool on) override;
    void setSelectionItalic(bool on) override;
    void setSelectionOutline(bool on) override;
    void setSelectionShadow(bool on) override;
    void setSelectionCondensed(bool on) override;
    void setSelectionExtended(bool on) override;
    void setSelectionPlain(bool on) override;
    void setSelectionTextFont(string name) override;
    void setSelectionTextSize(int size) override;
    void setSelectionTextColor(const QZ::RGBColor& colour) override;
    int GetScrollRow() override;
    void SetScrollRow(int row) override;
    int GetScrollPosX() override;
    void SetScrollPosX(int x) override;
    int LineNumAtCharPos(int position) override;
    int CharPosAtLineNum(int line) override;
    int CharPosAtXY(int x, int y) override;
    int InsertionPosAtXY(int x, int y) override;
    bool getSelectionBold() override;
    bool getSelectionUnderline() override;
    bool getSelectionItalic() override;
    bool getSelectionOutline() override;
    bool getSelectionShadow() override;
    bool getSelectionCondensed() override;
    bool getSelectionExtended() override;
    bool getSelectionPlain() override;
    string getSelectionTextFont() override;
    int getSelectionTextSize() override;
    void getSelectionTextColor(QZ::RGBColor* colour) override;
    void toggleSelectionBold() override;
    void toggleSelectionUnderline() override;
    void toggleSelectionItalic() override;
    void toggleSelectionShadow() override;
    void toggleSelectionOutline() override;
    void toggleSelectionCondensed() override;
    void toggleSelectionExtended() override;
    void SetAlignment(long alignment) override;
    void SetSelAlignment(long alignment) override;
    long GetSelAlignment() override;

    // The StyledTextDelegate face: ranges and runs of a styled multi-line
    // field; elsewhere the defaults.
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

    bool loadFromFile(FolderItemImpUnix* item) override;
    bool saveToFile(FolderItemImpUnix* item) override;
    RuntimeObject* getPrintingObject(RuntimeGraphics* g, int width) override;

    // Reports a moved selection (EnableMenuOptions, then SelChange) and
    // remembers it.
    virtual void SelectionChanged();

    // The text of [start, start + length) tagged UTF-8; the empty string
    // tagged ASCII on a field that is not styled and multi-line.
    string GetTextRange(long start, long length);
    // Styled multi-line only: deletes the range and inserts `text` there.
    void ReplaceText(long start, long length, const string& text);
    // Buffer positions of two offsets (ends past the text are its end).
    void GetTextIterFromRange(long start, long end, GtkTextIter* first, GtkTextIter* last);
    // Removes from [start, end) every tag whose name begins with one of
    // the names (without regard to case); multi-line only.
    void RemoveTagsFromBuffer(long start, long end, const SimpleVector<string>& names);
    // The value an attribute (a tag-name prefix) has over [start, end):
    // the rest of the tag's name, `defaultValue` for characters without
    // such a tag, the empty string for a mixed range.
    string GetRangeTextAttribute(const char* prefix, const string& defaultValue, long start, long end);
    // Font, size or colour over [start, end): the tag named prefix + value,
    // made on first use, replaces every tag of that prefix there.
    void ApplyValue(const char* prefix, const string& value, long start, long end);
    // Scrolls the least that shows the insertion point.
    void ScrollToCursor();
    // Multi-line: the start of the text, as much of it as a box of that
    // size can show in lines of that height (all of it, when it is short),
    // so that drawing it lays out no more text than shows.
    string TextThatFits(int width, int height, int lineHeight);

    bool StyledMultiline() const { return mStyled && mMultiline; }

    uint8_t mAcceptTabs;
    GtkTextBuffer* mBuffer;  // multi-line only
    FontStructure mFont;
    uint8_t mHasBorder;
    uint8_t mHasHScrollBar;
    uint8_t mHasVScrollBar;
    int32_t mLastSelLength;
    int32_t mLastSelStart;
    uint8_t mStyled;
    uint8_t mRunsStale;
    GtkTextTag* mBoldTag;
    GtkTextTag* mItalicTag;
    GtkTextTag* mUnderlineTag;
    GtkWidget* mTextView;  // multi-line only
    // Multi-line only: measures the view's lines in small steps, so that no
    // step of GTK's holds the main loop (TextLayoutSteps.h).
    TextLayoutSteps* mLayoutSteps;
    // Multi-line with a vertical scroll bar only: shows the bar before a
    // text of more lines than rows is measured, so that no change of width
    // has the view measure its lines again (LongTextScrollBar.h).
    LongTextScrollBar* mLongTextBar;
    SimpleVector<StyleRunData*> mStyleRuns;  // each holding one reference
    EditControlDelegate* mEditDelegate;      // not owned

private:
    // The widget the text lives in: the text view or the entry.
    GtkWidget* TextWidget() const { return mTextView ? mTextView : mWidget; }
    void ApplyTag(GtkTextTag* tag, bool on, long start, long end);
    // The buffer's tags whose names begin with the prefix (without regard
    // to case), added to `tags`.
    void TagsNamed(const char* prefix, SimpleVector<GtkTextTag*>& tags);
    bool TagCovers(GtkTextTag* tag, long start, long end);
    // The selection, or the character after the insertion point.
    void SelectionOrNextCharacter(long& start, long& end);
    // Font, size and colour over [start, end) as the selection readers
    // report them: the field's own where no tag says otherwise, the empty
    // name, 0 and black for a mixed range; on a single-line field the
    // field's font and size and black.
    string FontOver(long start, long end);
    int SizeOver(long start, long end);
    QZ::RGBColor ColorOver(long start, long end);
    void BuildStyleRuns();
    void ReleaseStyleRuns();
    // The character offset of run `index` (all runs when it is not below
    // the count).
    long OffsetOfRun(long index);
    void InsertRunAt(StyleRunData* run, long offset);

    static void TextChangedCallBack(gpointer widgetOrBuffer, gpointer pane);
    static gboolean ButtonReleasedCallBack(GtkWidget* widget, GdkEventButton* event, gpointer pane);
    static gboolean KeyReleasedCallBack(GtkWidget* widget, GdkEventKey* event, gpointer pane);
};

// The prefixes of the font, size and colour tag names.
extern const char* const kTextFontName;
extern const char* const kTextFontSize;
extern const char* const kTextForegroundColor;

// The value that follows kTextForegroundColor in a colour tag's name:
// four upper-case hex digits per 16-bit channel.
string ColorTagValue(const QZ::RGBColor& colour);
