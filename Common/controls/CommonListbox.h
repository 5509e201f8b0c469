// The column layer of every list box pane: up to 64 columns whose widths,
// minimums and maximums are text expressions ("" or "*" one share, "2.5*"
// shares, "25%" of the content width, "40" pixels) resolved into pixels,
// their headings and sort directions, and the row of bevel buttons that
// heads them (a filler at each end) with its hover, clicks and border
// drags. The layers above supply the content rectangle, the rows and the
// drawing.
#pragma once

#include <stdint.h>

#include "Common/controls/BevelButton.h"
#include "Common/framework/SubPane.h"

class CommonListbox;

enum : int32_t { kListMaxColumns = 64, kListHeadingHeight = 20 };

struct ListColumn {
    // The pixels were set directly (a border drag, an actual width): the
    // text is rewritten from them before it is next read.
    uint8_t widthTextStale;
    uint8_t minTextStale;
    uint8_t maxTextStale;
    uint8_t userResizable;
    string widthText;
    string minText;
    string maxText;
    int32_t width;
    int32_t minWidth;
    int32_t maxWidth;  // -1: none
    int32_t left;
    int32_t right;
};

// One button of the header row; the first node also answers the list's
// mouse events in the header area.
class CommonListboxHeader : public BevelButtonDelegate {
public:
    CommonListboxHeader(CommonListbox* list, bool filler)
        : mTracked(nullptr), mButton(nullptr), mNext(nullptr), mList(list), mFiller(filler ? 1 : 0)
    {
    }

    void BevelChangeCursor(BevelButton*, int x, int y) override { ChangeCursor(x, y); }
    void BevelButtonClicked(BevelButton* button) override;
    void BevelMouseOver(BevelButton* button, int x, int y) override;

    // Window coordinates, like the list's bounds.
    bool HandleClick(int x, int y, int modifiers);
    void HandleMouseDrag(int x, int y);
    void HandleMouseMove(int x, int y);
    void HandleMouseExit();
    void ChangeCursor(int x, int y);
    // The column under the point (or -1) and its node; `nearBorder` when the
    // point is on a resizable column's right border.
    int FindHeader(int x, int y, CommonListboxHeader** node, bool* nearBorder);

    CommonListboxHeader* mTracked;  // the border being dragged (first node)
    BevelButton* mButton;           // owned
    CommonListboxHeader* mNext;
    CommonListbox* mList;
    uint8_t mFiller;  // stands for no column
};

class CommonListbox : public ContainerPane {
public:
    CommonListbox(SubPane* parent, long tabPanelIndex, QZ::Rect bounds);
    ~CommonListbox() override;

    void MovePane(const QZ::Rect& bounds, unsigned char redraw) override;
    void Close() override;
    // The bounds inset by 1.
    void GetContentClipRect(QZ::Rect* rect) override;

    virtual QZ::Rect GetContentRect() = 0;
    virtual QZ::Rect GetHeaderRect() = 0;
    virtual void AdjustHScroller() = 0;
    // -1 stands for every row or every column.
    virtual void InvalidateCell(long row, long column) = 0;
    virtual void InvalidateRow(long row) = 0;
    virtual void InvalidateColumn(long column) = 0;
    virtual void InvalidateRowAndAllAfter(long row) = 0;
    virtual void InvalidateColumnAndAllAfter(long column) = 0;
    virtual void ListboxResort(long) {}
    virtual void ListboxHeaderPress(long) {}

    // Expressions; a stale text is rewritten from its pixels first.
    string GetColWidthExpression(long column);
    string GetMinColWidthExpression(long column);
    string GetMaxColWidthExpression(long column);
    // Unrecognised texts raise UnsupportedFormatException and change
    // nothing.
    void SetColWidthExpression(long column, const string& text);
    void SetMinColWidthExpression(long column, const string& text);
    void SetMaxColWidthExpression(long column, const string& text);

    int32_t GetColWidthActual(long column) { return mColumns[column].width; }
    int32_t GetMinColWidthActual(long column) { return mColumns[column].minWidth; }
    int32_t GetMaxColWidthActual(long column) { return mColumns[column].maxWidth; }
    int32_t GetColLeft(long column) { return mColumns[column].left; }
    int32_t GetColRight(long column) { return mColumns[column].right; }
    // A border drag's width: with star columns the next column gives or
    // takes the difference.
    void SetColWidthActual(long column, long width);
    void SetMinColWidthActual(long column, long width);
    void SetMaxColWidthActual(long column, long width);
    void SetUserResizable(bool resizable);

    void ReCalculateColumnWidths();
    void UpdateColumnPositions();
    // Builds, places and retitles the header buttons.
    void UpdateHeaders();
    // Closes and frees every header button and node.
    void ClearHeader();
    // 0 free, 1 held at a lower limit, 2 held at an upper limit; `width`
    // is brought within the limits.
    int CheckNewHeaderWidth(long column, int32_t& width, int mouseX);

    // Column -1: the text up to its first CR, split at tabs.
    void SetHeadingNames(long column, const string& text);
    void SetSortColumn(long column);
    void SetSortColumnDirection(long column, long direction, bool force);
    int HeadingHeight() { return kListHeadingHeight; }

    // The header node of a column, or none.
    CommonListboxHeader* HeaderOfColumn(long column);
    long HeaderButtonCount();

    ListColumn mColumns[kListMaxColumns];
    uint8_t mHeaderTracking;  // a border drag is in progress
    uint8_t mVScrollerStale;
    uint8_t mHeadersStale;
    uint8_t mHeadersBuilt;
    int32_t mColumnCount;
    CommonListboxHeader* mHeaders;
    string mHeadings[kListMaxColumns];
    int32_t sortDirection[kListMaxColumns];
    int32_t mNominalLastStarWidth;
    int32_t mHScrollOffset;
    int32_t mSortColumn;
    int32_t mInsetTop, mInsetLeft, mInsetBottom, mInsetRight;
    double mTotalStarShares;

private:
    string RewrittenText(const string& old, int32_t pixels);
    // The text, first rewritten from the pixels when stale.
    string FreshText(string& text, uint8_t& stale, int32_t pixels);
    // A minimum or maximum text resolved into its pixels; false when
    // refused.
    bool SetLimitExpression(const string& text, bool maximum, string& stored, int32_t& pixels, uint8_t& stale);
};
