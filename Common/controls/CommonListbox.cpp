/*
 * Lays out a list's columns from width texts, keeps a row of header buttons over them, and handles
 * sorting and border dragging in that row. ReadExpression and Resolve turn texts into pixels,
 * UpdateColumnPositions turns widths into edges, and UpdateHeaders places the buttons from those
 * edges, so the steps must run in that order. A drag goes the other way: CheckNewHeaderWidth
 * limits the new width, SetColWidthActual stores the pixels, and the text is rewritten at once for
 * star columns or marked stale for the getters. mTotalStarShares decides between two behaviours:
 * at zero columns resize alone, otherwise neighbours trade pixels. Header nodes form a linked list
 * with a filler at each end, so walks that count columns skip the fillers.
 */
#include "Common/controls/CommonListbox.h"

#include <stdio.h>

#include "Common/builtins/StringConversions.h"
#include "Common/framework/MouseCursor.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"
#include "Universal/NumberFormatting.h"

namespace {

enum ExpressionKind { kStarShares, kPercent, kPixels, kUnrecognised };

struct Expression {
    ExpressionKind kind;
    double value;
};

// Callers pass the whole text, sign included, and rely on StringVal to read the number in front of
// a trailing '%' or '*'.
double NumberOf(const string& text)
{
    return StringVal(text.GetStringStorage());
}

// What a width text stands for, decided by its last character. An
// unrecognised text raises UnsupportedFormatException.
Expression ReadExpression(const string& text)
{
    // An empty text and "*" are one share, "2*" is two shares, "25%" is 25 percent and "80" is 80
    // pixels. "80px" ends in a letter and raises.
    const long n = text.Length();
    if (n == 0) return {kStarShares, 1};
    const char last = text.CString()[n - 1];
    double value = NumberOf(text);
    // Negative numbers become 0 here, so a caller to whom "-1" means something has to look at the
    // sign itself.
    if (value < 0) value = 0;
    if (last == '*') return {kStarShares, n == 1 ? 1.0 : value};
    if (last == '%') return {kPercent, value};
    if (last >= '0' && last <= '9') return {kPixels, value};
    RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(),
                                string("Unrecognized expression '") + text + string("'"), 0);
    // Reached if the raise returns. The setters test for this kind and leave the column unchanged.
    return {kUnrecognised, 0};
}

// The pixels of one expression; fixed sizes come off `remaining`, shares
// add to `shares`, an unrecognised text takes an equal part of what is left
// among the `columnsLeft` columns.
int32_t Resolve(const Expression& e, int32_t& remaining, int32_t contentWidth, int32_t columnsLeft, double& shares)
{
    // With a content width of 400, "25%" gives 100 and lowers `remaining` to 300, then "80" lowers
    // it to 220. Percentages are of the whole content width, not of what is left. A star returns 0
    // for now, because its pixels depend on the total of all shares.
    int32_t pixels = 0;
    switch (e.kind) {
    case kPixels: pixels = (int32_t)e.value; break;
    case kPercent: pixels = (int32_t)(contentWidth * e.value / 100.0); break;
    case kStarShares: shares += e.value; return 0;
    case kUnrecognised: pixels = remaining > 0 && columnsLeft > 0 ? remaining / columnsLeft : 0; break;
    }
    remaining -= pixels;
    return pixels;
}

bool IsStar(const string& text)
{
    // Must agree with ReadExpression on what a star is. It only looks at the last character and so
    // never raises.
    return text.Length() == 0 || text.CString()[text.Length() - 1] == '*';
}

// A part of the text's bytes in its encoding.
string Bytes(const string& text, long from, long count)
{
    // Offsets and counts are bytes, not characters. A count of zero or less gives an empty string.
    string part;
    if (count > 0) {
        part.ConstructFromBuffer(text.CString() + from, count);
        part.SetEncoding(text.GetEncoding());
    }
    return part;
}

string Decimal(long value)
{
    // A 32-bit value needs at most 12 bytes with its sign and terminator, and snprintf cuts off
    // anything longer.
    char digits[16];
    snprintf(digits, sizeof digits, "%ld", value);
    return string(digits);
}

QZ::Rect MakeRect(int left, int top, int right, int bottom)
{
    // Takes left, top, right, bottom, while the rectangle's fields run top, left, bottom, right.
    // The coordinates have to fit in 16 bits.
    return QZ::Rect{(int16_t)top, (int16_t)left, (int16_t)bottom, (int16_t)right};
}

}  // namespace

// The list starts with one column as wide as the pane. The other entries have width 0 until the
// column count and the texts bring them in.
CommonListbox::CommonListbox(SubPane* parent, long tabPanelIndex, QZ::Rect bounds)
    : ContainerPane(parent, (int)tabPanelIndex, bounds),
      mHeaderTracking(0),
      mVScrollerStale(0),
      mHeadersStale(0),
      mHeadersBuilt(0),
      mColumnCount(1),
      mHeaders(nullptr),
      mNominalLastStarWidth(0),
      mHScrollOffset(0),
      mSortColumn(0),
      mInsetTop(1),
      mInsetLeft(1),
      mInsetBottom(2),
      mInsetRight(2),
      mTotalStarShares(0)
{
    for (int i = 0; i < kListMaxColumns; ++i) {
        ListColumn& c = mColumns[i];
        c.widthTextStale = c.minTextStale = c.maxTextStale = c.userResizable = 0;
        // The limit texts match the pixel limits set below, so they start out fresh. A maximum of
        // -1 means no maximum.
        c.minText = string("0");
        c.maxText = string("-1");
        c.width = i == 0 ? mWidth : 0;
        c.minWidth = 0;
        c.maxWidth = -1;
        c.left = c.right = 0;
        sortDirection[i] = 1;
    }
}

CommonListbox::~CommonListbox()
{
    // Close() took the buttons; a list torn down with its tree leaves them
    // to the tree and frees only the nodes.
    while (mHeaders) {
        CommonListboxHeader* next = mHeaders->mNext;
        delete mHeaders;
        mHeaders = next;
    }
}

void CommonListbox::MovePane(const QZ::Rect& bounds, unsigned char redraw)
{
    SubPane::MovePane(bounds, redraw);
}

void CommonListbox::Close()
{
    // The header buttons are children of this pane, so they are closed while it is still whole.
    ClearHeader();
    SubPane::Close();
}

void CommonListbox::GetContentClipRect(QZ::Rect* rect)
{
    *rect = MakeRect(mBounds.left + 1, mBounds.top + 1, mBounds.right - 1, mBounds.bottom - 1);
}

// ---------------------------------------------------------------------------
// Expressions

string CommonListbox::RewrittenText(const string& old, int32_t pixels)
{
    if (IsStar(old)) {
        DisplayRuntimeError(4, "CommonListbox", __LINE__, "!IsStar(old)", "a star width is never stale");
        return old;
    }
    if (old.CString()[old.Length() - 1] == '%') {
        const QZ::Rect content = GetContentRect();
        const int contentWidth = content.right - content.left;
        // The new text keeps the unit of the old one: 100 pixels in a content width of 400 become
        // 25 percent. A content width of 0 gives 0 and avoids the division.
        const double percent = contentWidth > 0 ? pixels * 100.0 / contentWidth : 0;
        return doubleStr(percent, -1, 7) + string("%");
    }
    return Decimal(pixels);
}

string CommonListbox::FreshText(string& text, uint8_t& stale, int32_t pixels)
{
    // The text is rewritten on the first read after a change in pixels and then kept, so a
    // percentage is worked out from the content width at the time of that read.
    if (stale) {
        text = RewrittenText(text, pixels);
        stale = 0;
    }
    return text;
}

string CommonListbox::GetColWidthExpression(long column)
{
    // The index goes into the array unchecked, here and in the other width accessors, so callers
    // must pass 0 to kListMaxColumns - 1.
    ListColumn& c = mColumns[column];
    return FreshText(c.widthText, c.widthTextStale, c.width);
}

string CommonListbox::GetMinColWidthExpression(long column)
{
    ListColumn& c = mColumns[column];
    return FreshText(c.minText, c.minTextStale, c.minWidth);
}

string CommonListbox::GetMaxColWidthExpression(long column)
{
    ListColumn& c = mColumns[column];
    return FreshText(c.maxText, c.maxTextStale, c.maxWidth);
}

void CommonListbox::SetColWidthExpression(long column, const string& text)
{
    const Expression e = ReadExpression(text);
    if (e.kind == kUnrecognised) return;
    ListColumn& c = mColumns[column];
    if (IsStar(c.widthText)) {
        const Expression old = ReadExpression(c.widthText);
        // The old shares leave the total before the new ones join: replacing "2*" by "3*" takes a
        // total of 5 to 6.
        mTotalStarShares -= old.value;
    }
    const QZ::Rect content = GetContentRect();
    const int32_t contentWidth = content.right - content.left;
    if (e.kind == kPixels)
        c.width = (int32_t)e.value;
    else if (e.kind == kPercent)
        c.width = (int32_t)(contentWidth * e.value / 100.0);
    else
        mTotalStarShares += e.value;
    // Stored before the recalculation below, which reads the text again.
    c.widthText = text;
    c.widthTextStale = 0;
    if (mTotalStarShares > 0) ReCalculateColumnWidths();
}

// Shared by the minimum and maximum setters. When it answers false, the stored text, the pixels
// and the stale flag are as they were.
bool CommonListbox::SetLimitExpression(const string& text, bool maximum, string& stored, int32_t& pixels,
                                       uint8_t& stale)
{
    const Expression e = ReadExpression(text);
    if (e.kind == kUnrecognised) return false;
    // An empty text counts as a star and is refused too.
    if (e.kind == kStarShares) {
        RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(),
                                    string(maximum ? "Max" : "Min") +
                                        string("WidthExpression doesn't support the Asterisk ('*') format."),
                                    0);
        return false;
    }
    const QZ::Rect content = GetContentRect();
    int32_t remaining = content.right - content.left;
    double shares = 0;
    // ReadExpression turns negatives into 0, so the sign is read again: any negative maximum is
    // stored as -1, no limit, while a negative minimum becomes 0. `remaining` and `shares` serve
    // only to satisfy Resolve.
    pixels = maximum && NumberOf(text) < 0 ? -1 : Resolve(e, remaining, content.right - content.left, 1, shares);
    stored = text;
    stale = 0;
    return true;
}

void CommonListbox::SetMinColWidthExpression(long column, const string& text)
{
    ListColumn& c = mColumns[column];
    SetLimitExpression(text, false, c.minText, c.minWidth, c.minTextStale);
}

void CommonListbox::SetMaxColWidthExpression(long column, const string& text)
{
    ListColumn& c = mColumns[column];
    SetLimitExpression(text, true, c.maxText, c.maxWidth, c.maxTextStale);
}

void CommonListbox::SetMinColWidthActual(long column, long width)
{
    // Only the pixels change here. The text follows, in its old unit, when
    // GetMinColWidthExpression is next called.
    mColumns[column].minWidth = (int32_t)width;
    mColumns[column].minTextStale = 1;
}

void CommonListbox::SetMaxColWidthActual(long column, long width)
{
    mColumns[column].maxWidth = (int32_t)width;
    mColumns[column].maxTextStale = 1;
}

void CommonListbox::SetUserResizable(bool resizable)
{
    // Covers the whole array and not just the columns in use, so columns added later already have
    // the setting.
    for (ListColumn& c : mColumns) c.userResizable = resizable ? 1 : 0;
}

void CommonListbox::SetColWidthActual(long column, long width)
{
    ListColumn& c = mColumns[column];
    // Without stars the column alone changes and the ones after it shift. With stars the total
    // stays fixed, so the right neighbour pays for the change.
    if (mTotalStarShares == 0) {
        c.width = (int32_t)width;
        c.widthTextStale = 1;
    } else {
        // The last column has no right neighbour to trade with, so in a star layout the request is
        // ignored.
        if (column >= mColumnCount - 1) return;
        ListColumn& d = mColumns[column + 1];
        // Widening a column from 100 to 130 takes its neighbour from 80 to 50, and the pair still
        // covers 180 pixels.
        const int32_t change = (int32_t)width - c.width;
        c.width = (int32_t)width;
        d.width -= change;
        // The nominal width of the last column differs from its real width by the rounding rest,
        // so it is moved by the same amount and not copied.
        if (column + 1 == mColumnCount - 1) mNominalLastStarWidth -= change;
        const bool cStar = IsStar(c.widthText), dStar = IsStar(d.widthText);
        if (!cStar) c.widthTextStale = 1;
        if (!dStar) d.widthTextStale = 1;
        if (cStar || dStar) {
            // The shares follow the new pixels, in units of the narrowest
            // star column.
            int32_t smallest = 0;
            // Star columns of 50 and 125 pixels become shares 1 and 2.5, a total of 3.5. Collapsed
            // columns are left out of the search for the smallest, as they would make the divisor
            // 0.
            for (long i = 0; i < mColumnCount; ++i) {
                const ListColumn& s = mColumns[i];
                if (IsStar(s.widthText) && s.width > 0 && (smallest == 0 || s.width < smallest)) smallest = s.width;
            }
            // Every star column is collapsed, and 1 keeps the division below defined.
            if (smallest == 0) smallest = 1;
            double total = 0;
            for (long i = 0; i < mColumnCount; ++i) {
                ListColumn& s = mColumns[i];
                if (!IsStar(s.widthText)) continue;
                const double shares = (double)s.width / smallest;
                s.widthText = doubleStr(shares, -1, 7) + string("*");
                // Read back from the text just written, so the total agrees with what a later
                // reading of the texts adds up to.
                total += NumberOf(s.widthText);
            }
            mTotalStarShares = total;
        }
    }
    // The headers take their rectangles from the column edges, so the edges come first.
    UpdateColumnPositions();
    if (mHeadersBuilt) UpdateHeaders();
    InvalidateColumnAndAllAfter(column);
}

// ---------------------------------------------------------------------------
// Layout

void CommonListbox::ReCalculateColumnWidths()
{
    const QZ::Rect content = GetContentRect();
    const int32_t contentWidth = content.right - content.left;
    // Widths, minimums and maximums each draw on their own copy of the content width, so a limit
    // does not use up room meant for the columns.
    int32_t widthLeft = contentWidth, minLeft = contentWidth, maxLeft = contentWidth;
    double widthShares = 0, unused = 0;
    Expression widths[kListMaxColumns];
    const long count = mColumnCount < kListMaxColumns ? mColumnCount : kListMaxColumns;
    for (long i = 0; i < count; ++i) {
        ListColumn& c = mColumns[i];
        // Columns still to be served, this one included.
        const int32_t left = (int32_t)(count - i);
        widths[i] = ReadExpression(c.widthText);
        c.width = Resolve(widths[i], widthLeft, contentWidth, left, widthShares);
        c.minWidth = Resolve(ReadExpression(c.minText), minLeft, contentWidth, left, unused);
        c.maxWidth = NumberOf(c.maxText) < 0 ? -1
                                              : Resolve(ReadExpression(c.maxText), maxLeft, contentWidth, left, unused);
    }
    mTotalStarShares = widthShares;
    if (widthShares != 0) {
        // Fixed before the loop, which lowers widthLeft as it goes. With 400 pixels and the texts
        // "100", "25%", "*" and "3*", 200 remain for 4 shares: 50 pixels each, so 50 and 150.
        const double perShare = widthLeft / widthShares;
        for (long i = 0; i < count; ++i) {
            if (widths[i].kind != kStarShares) continue;
            if (widthLeft < 0) widthLeft = 0;
            const int32_t pixels = (int32_t)(perShare * widths[i].value);
            // The last column, if it is a star, takes whatever is left and so absorbs the
            // rounding: three "*" columns in 100 pixels get 33, 33 and 34, with a nominal width of
            // 33 for the last.
            if (i == count - 1) {
                mNominalLastStarWidth = pixels;
                mColumns[i].width = widthLeft;
            } else {
                mColumns[i].width = pixels;
            }
            widthLeft -= pixels;
        }
    }
    UpdateColumnPositions();
    if (mHeadersBuilt)
        UpdateHeaders();
    else
        mHeadersStale = 1;
}

void CommonListbox::UpdateColumnPositions()
{
    if (mColumnCount == 0) return;
    // Scrolling moves the columns left. With content.left 1, an offset of 20 and widths 100 and
    // 60, the edges run -19 to 81 and 81 to 141.
    int32_t x = GetContentRect().left - mHScrollOffset;
    for (ListColumn& c : mColumns) {
        c.left = x;
        c.right = (int16_t)(x + c.width);
        x = c.right;
    }
}

void CommonListbox::UpdateHeaders()
{
    if (mColumnCount == 0) {
        mHeadersBuilt = 0;
        mHeadersStale = 1;
        return;
    }
    mHeadersBuilt = 1;
    const QZ::Rect content = GetContentRect();
    const int top = content.top - kListHeadingHeight + 1;
    // With the constructor's mInsetBottom of 2 this works out to content.top, so the header row
    // ends where the content begins.
    const int bottom = top + kListHeadingHeight + 1 - mInsetBottom;
    const long count = mColumnCount < kListMaxColumns ? mColumnCount : kListMaxColumns;
    CommonListboxHeader* previous = nullptr;
    CommonListboxHeader* node = mHeaders;
    // Runs from the left filler at -1 to the right filler at `count`, so three columns use five
    // buttons. Existing nodes are reused in order, and new ones are made only when the list runs
    // out.
    for (long i = -1; i <= count; ++i) {
        int left, right;
        string title;
        const bool filler = i == -1 || i == count;
        if (i == -1) {
            left = content.left;
            right = mColumns[0].left - 1;
        } else if (i < count) {
            left = mColumns[i].left - 1;
            right = mColumns[i].right - 1;
            title = mHeadings[i];
        } else {
            left = mColumns[count - 1].right - 1;
            right = content.right;
        }
        // A column scrolled out of view gets an empty rectangle instead of losing its node, so the
        // order of nodes still matches the order of columns.
        if (left < content.left) left = content.left;
        if (left > content.right) left = content.right;
        if (right < content.left) right = content.left;
        if (right > content.right) right = content.right;
        const QZ::Rect r = MakeRect(left, top, right, bottom);
        if (node) {
            // Rewritten on reuse, because the old right filler becomes a column when columns are
            // added.
            node->mFiller = filler ? 1 : 0;
            if (!(node->mButton->mTitle == title)) node->mButton->setTitle(title);
            node->mButton->MovePane(r, true);
        } else {
            node = new CommonListboxHeader(this, filler);
            FontStructure font(mFontName.CString(), (int16_t)mFontSize);
            font.name = mFontName;
            node->mButton = new BevelButton(node, font, this, mTabPanelIndex, r, title, kBevelButtonHeader);
            node->mButton->EnablePane(mEnabled, false);
            node->mButton->mActive = mActive;
            if (previous)
                previous->mNext = node;
            else
                mHeaders = node;
        }
        previous = node;
        node = node->mNext;
    }
    // Cuts the list behind the last node in use, then closes and frees the surplus left over from
    // a larger column count.
    previous->mNext = nullptr;
    while (node) {
        CommonListboxHeader* next = node->mNext;
        node->mButton->Close();
        delete node;
        node = next;
    }
    mHeadersStale = 1;
}

void CommonListbox::ClearHeader()
{
    while (mHeaders) {
        CommonListboxHeader* next = mHeaders->mNext;
        if (mHeaders->mButton) mHeaders->mButton->Close();
        delete mHeaders;
        mHeaders = next;
    }
    // With the flag down, recalculations and new headings no longer touch the header row until
    // UpdateHeaders is run again.
    mHeadersBuilt = 0;
}

CommonListboxHeader* CommonListbox::HeaderOfColumn(long column)
{
    // `i` counts column headers only. An index outside the columns, or an empty list, gives null.
    long i = 0;
    for (CommonListboxHeader* node = mHeaders; node; node = node->mNext) {
        if (node->mFiller) continue;
        if (i++ == column) return node;
    }
    return nullptr;
}

long CommonListbox::HeaderButtonCount()
{
    long n = 0;
    // Fillers count here, so the result is two more than the number of columns once the row is
    // built.
    for (CommonListboxHeader* node = mHeaders; node; node = node->mNext) ++n;
    return n;
}

// Corrects `width` in place and returns 0 when it is free, 1 when it is at its lower limit and 2
// at its upper one.
int CommonListbox::CheckNewHeaderWidth(long column, int32_t& width, int mouseX)
{
    const ListColumn& c = mColumns[column];
    int result = 0;
    int32_t lower = 0, upper = 0;
    // Equality counts as being at the limit, so a column already resting at its minimum reports 1
    // and ChangeCursor can show it.
    if (width <= c.minWidth) {
        result = 1;
        lower = c.minWidth;
    }
    if (c.maxWidth != -1 && width >= c.maxWidth) {
        result = 2;
        upper = c.maxWidth;
    }
    // In a star layout the neighbour's limits bind as well, since it gives or takes the
    // difference.
    if (mTotalStarShares != 0 && column < mColumnCount - 1) {
        const ListColumn& d = mColumns[column + 1];
        const bool dLast = column + 1 == mColumnCount - 1;
        const int32_t dWidth = dLast ? mNominalLastStarWidth : d.width;
        const int32_t dNew = dWidth + (c.width - width);
        if (dNew <= 0 || dNew <= d.minWidth) {
            // With this column at 100 and a neighbour at 80 with minimum 30, asking for 160 would
            // leave the neighbour 20, so the limit is 100 + 80 - 30 = 150. Beside the last column
            // one pixel more is allowed.
            const int32_t limit = c.width + dWidth - d.minWidth + (dLast ? 1 : 0);
            if (result != 2 || limit < upper) upper = limit;
            result = 2;
        } else if (d.maxWidth != -1 && dNew >= d.maxWidth) {
            // The reverse case: with the same widths and a neighbour's maximum of 120, asking for
            // 50 would give it 130, so this column stops at 60.
            const int32_t limit = c.width + dWidth - d.maxWidth;
            if (result != 1 || limit > lower) lower = limit;
            result = 1;
        }
        const QZ::Rect content = GetContentRect();
        // Outside the content the width is taken back as if the pointer had stopped near the edge:
        // 5 pixels too far left adds 5 again.
        if (mouseX <= content.left) {
            width += content.left - mouseX;
            result = 1;
            if (width > lower) lower = width;
        } else if (mouseX > content.right) {
            width += content.right - mouseX + 1;
            if (result != 2 || width < upper) upper = width;
            result = 2;
        }
    }
    if (result == 1 && width < lower) width = lower;
    if (result == 2 && width > upper) width = upper;
    return result;
}

// ---------------------------------------------------------------------------
// Headings and sorting

void CommonListbox::SetHeadingNames(long column, const string& text)
{
    if (column < -1 || column > kListMaxColumns - 1) return;
    // Column -1 sets all headings from the first line of the text, split at tabs.
    if (column == -1) {
        const char* bytes = text.CString();
        long end = 0;
        while (end < text.Length() && bytes[end] != '\r') ++end;
        long start = 0;
        const long count = mColumnCount < kListMaxColumns ? mColumnCount : kListMaxColumns;
        for (long k = 0; k < count; ++k) {
            long stop = start;
            while (stop < end && bytes[stop] != '\t') ++stop;
            const string field = start <= end ? Bytes(text, start, stop - start) : string();
            // An empty or missing field shows its zero-based column number: "Name", tab, tab,
            // "Size" over four columns gives Name, 1, Size and 3.
            mHeadings[k] = field.IsEmpty() ? Decimal(k) : field;
            start = stop + 1;
        }
    } else {
        mHeadings[column] = text.IsEmpty() ? Decimal(column) : text;
    }
    if (mHeadersBuilt) {
        UpdateColumnPositions();
        UpdateHeaders();
    }
}

void CommonListbox::SetSortColumn(long column)
{
    if (column != mSortColumn && mHeaders) {
        long i = 0;
        for (CommonListboxHeader* node = mHeaders; node; node = node->mNext) {
            if (node->mFiller) continue;
            if (i == column) {
                node->mButton->setValue(1);
                // The button may have changed its direction when its value was set, so the list
                // copies the direction afterwards.
                sortDirection[column] = node->mButton->mSortDirection;
            } else if (node->mButton->getValue() != 0) {
                node->mButton->setValue(0);
            }
            ++i;
        }
    }
    // Runs even when the column was already the sort column or no headers exist. A column of -1
    // only releases the pressed button.
    if (column >= 0 && column < mColumnCount) ListboxHeaderPress(column);
}

void CommonListbox::SetSortColumnDirection(long column, long direction, bool force)
{
    // Checked against the array size and not the column count, so a direction can be set for a
    // column not yet shown.
    if (column < 0 || column >= kListMaxColumns) return;
    if (!force && sortDirection[column] == direction) return;
    sortDirection[column] = (int32_t)direction;
    CommonListboxHeader* node = HeaderOfColumn(column);
    if (!node) return;
    node->mButton->mSortDirection = (int32_t)direction;
    // A header that is not pressed changes only its stored direction, so no repaint is asked for.
    if (node->mButton->getValue() != 0) {
        InvalidatePane(false);
        TriggerRefresh();
    }
}

// ---------------------------------------------------------------------------
// The header row's mouse

void CommonListboxHeader::BevelButtonClicked(BevelButton* button)
{
    if (mFiller) return;
    long column = -1, i = 0;
    for (CommonListboxHeader* node = mList->mHeaders; node; node = node->mNext) {
        if (node->mFiller) continue;
        // One walk finds the clicked column and releases any other pressed header, which leaves a
        // single sort column.
        if (node->mButton == button)
            column = i;
        else if (node->mButton->getValue() != 0) {
            node->mButton->setValue(0);
            node->mButton->Update();
        }
        ++i;
    }
    if (column < 0) return;
    button->setValue(1);
    // Stored before ListboxHeaderPress, so that the press already finds the new direction.
    mList->sortDirection[column] = button->mSortDirection;
    button->Update();
    mList->ListboxHeaderPress(column);
}

void CommonListboxHeader::BevelMouseOver(BevelButton* button, int, int)
{
    if (!button->mHovered) button->HandleMouseEnter();
    for (CommonListboxHeader* node = mList->mHeaders; node; node = node->mNext) {
        if (node->mFiller || node->mButton == button) continue;
        if (node->mButton->mHovered) node->mButton->HandleMouseExit();
    }
}

// Returns the column under the point, or -1 with a null `found` over a filler or outside the row.
// `nearBorder` is set only if the column may be resized; otherwise a hit at the border acts as a
// hit on the header itself.
int CommonListboxHeader::FindHeader(int x, int y, CommonListboxHeader** found, bool* nearBorder)
{
    *found = nullptr;
    *nearBorder = false;
    CommonListbox* list = mList;
    long column = 0;
    for (CommonListboxHeader* node = list->mHeaders; node; node = node->mNext) {
        if (node->mFiller) continue;
        CommonListboxHeader* next = node->mNext;
        const QZ::Rect& b = node->mButton->mBounds;
        // The border zone reaches 3 pixels to each side: where two headers meet at 100, x from 97
        // to 102 belongs to the left one. The right filler gives the last column a border too.
        if (next && b.right - 3 <= x && x < next->mButton->mBounds.left + 3) {
            CommonListboxHeader* hit = node;
            long hitColumn = column;
            // Walks over the collapsed columns behind the border and keeps the last resizable one.
            // The walk ends at the first column with a width or at the filler.
            if (!IsStar(list->mColumns[column].widthText)) {
                // A collapsed column behind the border can be pulled open.
                long c = column + 1;
                for (CommonListboxHeader* n = next; n && !n->mFiller && list->mColumns[c].width <= 0;
                     n = n->mNext, ++c) {
                    if (list->mColumns[c].userResizable) {
                        hit = n;
                        hitColumn = c;
                    }
                }
            }
            *found = hit;
            *nearBorder = list->mColumns[hitColumn].userResizable != 0;
            return (int)hitColumn;
        }
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) {
            *found = node;
            return (int)column;
        }
        ++column;
    }
    return -1;
}

bool CommonListboxHeader::HandleClick(int x, int y, int modifiers)
{
    // Forgets the column of an earlier drag, so that a click elsewhere cannot go on resizing it.
    mTracked = nullptr;
    CommonListboxHeader* node;
    bool nearBorder;
    FindHeader(x, y, &node, &nearBorder);
    if (!node) return false;
    if (nearBorder) {
        CaptureMouse(mList);
        mTracked = node;
        return true;
    }
    return node->mButton->HandleClick(x, y, modifiers);
}

namespace {

long ColumnOf(CommonListbox* list, CommonListboxHeader* wanted)
{
    long i = 0;
    for (CommonListboxHeader* node = list->mHeaders; node; node = node->mNext) {
        if (node->mFiller) continue;
        // Compares pointers only, so it can be asked about a node that has since left the list,
        // and then answers -1.
        if (node == wanted) return i;
        ++i;
    }
    return -1;
}

}  // namespace

void CommonListboxHeader::HandleMouseDrag(int x, int y)
{
    if (!mTracked) return;
    const long c = ColumnOf(mList, mTracked);
    if (c < 0) return;
    // The distance from the button's right edge to the pointer is added to the width: width 100,
    // edge 180 and x 195 give 115. The node is used only after ColumnOf has found it in the list.
    int32_t width = mList->mColumns[c].width - (mTracked->mButton->mBounds.right - x);
    mList->CheckNewHeaderWidth(c, width, x);
    if (width != mList->mColumns[c].width) {
        // This also moves the header buttons, so the next drag step measures from the new edge.
        mList->SetColWidthActual(c, width);
        ChangeCursor(x, y);
    }
}

void CommonListboxHeader::HandleMouseMove(int x, int y)
{
    if (mList->mHeaderTracking) return;
    CommonListboxHeader* found;
    bool nearBorder;
    FindHeader(x, y, &found, &nearBorder);
    for (CommonListboxHeader* node = mList->mHeaders; node; node = node->mNext) {
        // Near a resizable border no header stays hovered, since a press there would drag and not
        // sort.
        if (node->mButton->mHovered && (!found || nearBorder || node != found)) node->mButton->HandleMouseExit();
    }
    if (found && !nearBorder) {
        BevelButton* b = found->mButton;
        b->HandleMouseMove(x - b->mBounds.left, y - b->mBounds.top);
    }
    ChangeCursor(x, y);
}

void CommonListboxHeader::HandleMouseExit()
{
    for (CommonListboxHeader* node = mList->mHeaders; node; node = node->mNext)
        if (node->mButton->mHovered) node->mButton->HandleMouseExit();
    // No header rectangle reaches this far left, so the search finds nothing and the standard
    // cursor returns, unless a drag is still being tracked.
    ChangeCursor(-32768, -32768);
}

void CommonListboxHeader::ChangeCursor(int x, int y)
{
    CommonListbox* list = mList;
    long column = -1;
    bool nearBorder = false;
    // During a drag the column stays the tracked one, even when the pointer wanders over other
    // headers.
    if (list->mHeaderTracking && mTracked) {
        column = ColumnOf(list, mTracked);
        nearBorder = column >= 0;
    } else {
        mTracked = nullptr;
        CommonListboxHeader* node;
        column = FindHeader(x, y, &node, &nearBorder);
    }
    MouseCursor* cursor;
    if (column >= 0 && nearBorder && (list->mTotalStarShares == 0 || column != list->mColumnCount - 1)) {
        // A copy, because CheckNewHeaderWidth writes to its argument and asking for a cursor must
        // not resize the column.
        int32_t width = list->mColumns[column].width;
        static const int ids[3] = {6601, 6603, 6602};
        // The result picks the entry: 0 for free movement, 1 at the lower limit, 2 at the upper.
        cursor = GetCustomCursor(ids[list->CheckNewHeaderWidth(column, width, x)]);
    } else {
        cursor = GetStandardCursor(0);
    }
    EstablishCursor(cursor);
    DisposeMouseCursor(cursor);
}
