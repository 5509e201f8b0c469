// How the list box pane draws itself: every visible row, each cell's
// highlight, check box, picture and text, and the list's frame.
#include "Common/Linux/GTKHelper.h"
#include "Common/controls/ListboxControl.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/PictureObject.h"
#include "Common/database/DataBindClasses.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Universal/NumberFormatting.h"

#include <string.h>

namespace {

// Colour channels run from 0 to 0xFFFF here, so full white is 0xFFFF in each, not 0xFF.
const QZ::RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
const QZ::RGBColor kBlack = {0, 0, 0};

// GdkColor channels are 16 bits wide as well, so they are copied without scaling. The pixel value
// of the GdkColor is not used.
QZ::RGBColor FromGdk(const GdkColor& c)
{
    return QZ::RGBColor{c.red, c.green, c.blue};
}

// Takes left, top, right, bottom, while the Rect's own initialiser order is top, left, bottom,
// right. The long values are narrowed to 16 bits, so callers must pass coordinates that fit.
QZ::Rect MakeRect(long left, long top, long right, long bottom)
{
    return QZ::Rect{(int16_t)top, (int16_t)left, (int16_t)bottom, (int16_t)right};
}

// The text up to its first CR, then up to its first LF.
string FirstLine(const string& text)
{
    const char* bytes = text.CString();
    long n = 0;
    while (n < text.Length() && bytes[n] != '\r') ++n;
    long m = 0;
    while (m < n && bytes[m] != '\n') ++m;
    // Equality means no break was found, so the text goes back whole. With "ab\ncd\ref", n stops
    // at 5 and m at 2, and the result is "ab".
    if (m == text.Length()) return text;
    string line;
    // A text that begins with a break leaves m at 0 and yields the empty string.
    if (m > 0) {
        line.ConstructFromBuffer(bytes, m);
        line.SetEncoding(text.GetEncoding());
    }
    return line;
}

// The count is in bytes, not characters. Zero or a negative count gives an empty string, which
// CalculateCellTextXOffset relies on: with the separator at position 0 it asks for a prefix of -1
// bytes.
string Prefix(const string& text, long bytes)
{
    string part;
    if (bytes > 0) {
        part.ConstructFromBuffer(text.CString(), bytes);
        part.SetEncoding(text.GetEncoding());
    }
    return part;
}

}  // namespace

// Fills with white and puts the fore colour back. Redraw uses it on the whole content first, so
// the space below the last row is cleared even though no row paints there.
void RuntimeListbox::HandleDrawEnvironment(Graphics* g, const QZ::Rect& rect)
{
    const QZ::RGBColor kept = g->mForeColor;
    g->RGBForeColor(kWhite);
    g->FillRect(rect);
    g->RGBForeColor(kept);
}

void RuntimeListbox::Redraw(Graphics* g)
{
    if (!IsShown()) return;
    g->TextFont(mFontName);
    g->TextSize(mFontSize);
    g->TextFace((unsigned char)mTextStyle);
    // A list grown taller than its rows from where it stands scrolls back
    // before its rows are drawn.
    if (mVScrollerStale) ScrollBackToRows();
    const QZ::Rect content = GetContentRect();
    HandleDrawEnvironment(g, content);
    // One height serves all rows. GetCellBounds uses the same call, which keeps the editor and the
    // drawn cells aligned.
    const long height = GetRowHeight(-1);
    long top = content.top;
    // Drawing stops at the first row whose top reaches the bottom of the content. With content
    // from 0 to 50 and rows of 20, rows start at 0, 20 and 40, and the next top of 60 ends the
    // loop; the third row is cut by its clip.
    for (long row = mFirstVisibleRow; row < mRowCount && top < content.bottom; ++row) {
        const QZ::Rect rowRect = MakeRect(content.left, top, content.right, top + height);
        QZ::Rect clip;
        // Each row draws within the part of it that lies inside the content, so a partly visible
        // last row cannot paint over what is below the list.
        if (QZ::SectRect(&rowRect, &content, &clip)) {
            GraphicsClipSaver saver(g);
            g->ClipRect(clip);
            HandleDrawRow(g, row, rowRect, getSelected(row));
        }
        if (height <= 0) break;  // rows of no height draw nothing more
        top += height;
    }
    // This comes after the rows because each cell fills its background and would wipe the focus
    // mark out.
    DrawFocusRow(g);
    ValidatePane();
    if (mEditRow >= 0 && mEditColumn >= 0 && mEditor) {
        // The editor sits over the edited cell, kept inside the content.
        QZ::Rect inset = content;
        inset.top += 2;
        inset.left += 2;
        inset.bottom -= 2;
        inset.right -= 2;
        QZ::Rect cell = GetCellBounds(mEditRow, mEditColumn);
        if (cell.top < inset.top) cell.top = inset.top;
        if (cell.left < inset.left) cell.left = inset.left;
        if (cell.bottom > inset.bottom) cell.bottom = inset.bottom;
        if (cell.right > inset.right) cell.right = inset.right;
        if (!mEditor->mVisible) mEditor->ShowPane(true);
        mEditor->MovePane(cell, false);
    }
    {
        // The reorder mark is clipped to the pane's whole bounds rather than to the content the
        // rows are held to.
        GraphicsClipSaver saver(g);
        g->ClipRect(mBounds);
        DrawDragReorderWidget(g);
    }
    DrawListBorder(g);
    if (mVScrollerStale) AdjustVScroller();
    if (mHeadersStale) AdjustHScroller();
    // The flags are cleared only after everything has been drawn. The early return for a hidden
    // list leaves them set, so the pending work is not lost.
    mContentInvalid = 0;
    mWholeRedrawDue = 0;
}

// Fills a cell's background in the theme's selection colour or in white. A hierarchical list gets
// white even for a selected row, because there DrawCellText marks the selection behind the text of
// column 0 alone. The fore colour is restored.
void RuntimeListbox::DrawHighlight(Graphics* g, const QZ::Rect& rect, bool selected)
{
    const QZ::RGBColor kept = g->mForeColor;
    if (mEnabled && selected && !mHierarchical && mWidget)
        g->RGBForeColor(FromGdk(mWidget->style->bg[GTK_STATE_SELECTED]));
    else
        g->RGBForeColor(kWhite);
    g->FillRect(rect);
    g->RGBForeColor(kept);
}

void RuntimeListbox::HandleDrawRow(Graphics* g, long row, const QZ::Rect& rowRect, bool selected)
{
    // The count is capped at kListMaxColumns, the limit the other column loops use too. The test
    // for zero must precede the lookup of the last column, which would otherwise index -1.
    const long count = mColumnCount < kListMaxColumns ? mColumnCount : kListMaxColumns;
    if (count <= 0) return;
    const QZ::Rect content = GetContentRect();
    const long lastRight = mColumns[count - 1].right;
    // When the columns end short of the row's right edge, the remaining strip is filled too, so a
    // selection runs across the full width.
    if (lastRight < rowRect.right)
        DrawHighlight(g, MakeRect(lastRight, rowRect.top, rowRect.right, rowRect.bottom), selected);
    RowEntry* entry = GetItemRow(row);
    RuntimeObject* tuple = nullptr;
    void* getIndString = nullptr;
    long fieldCount = 0;
    if (IsBound()) {
        // The provider counts rows from 1.
        typedef RuntimeObject* (*GetRowMethod)(RuntimeObject*, int32_t);
        typedef int32_t (*FieldCountMethod)(RuntimeObject*);
        auto getRow = reinterpret_cast<GetRowMethod>(
            interfaceMethodProc(mOwner->boundList, ListDataProviderClass(), string("GetRow")));
        tuple = getRow ? getRow(mOwner->boundList, (int32_t)(row + 1)) : nullptr;
        if (tuple) {
            // The tuple's methods are looked up once per row and handed to GetCellData for each
            // column, so the lookup by name is not repeated per cell. A missing FieldCount method
            // counts as no fields.
            auto fields = reinterpret_cast<FieldCountMethod>(
                interfaceMethodProc(tuple, TupleInterfaceClass(), string("FieldCount")));
            getIndString = interfaceMethodProc(tuple, TupleInterfaceClass(), string("getIndString"));
            fieldCount = fields ? fields(tuple) : 0;
        }
    }
    // Scrolling right moves the first column left of the content. With an offset of 30 and a first
    // column 50 wide, that column spans from -30 to 20 relative to the content's left edge.
    long x = content.left - mHScrollOffset;
    for (long column = 0; column < count; ++column) {
        const long width = mColumns[column].width;
        const QZ::Rect cellRect = MakeRect(x, rowRect.top, x + width, rowRect.bottom);
        x += width;
        // The skip comes after x has been advanced, so columns that are hidden or out of view
        // still push the later ones to their proper place.
        if (width == 0 || cellRect.right <= content.left || cellRect.left >= content.right) continue;
        CellEntry* cell = GetCellData(entry, tuple, getIndString, fieldCount, column);
        DrawCell(g, cellRect, entry, cell, row, column, selected);
        // With no row entry, the cell from GetCellData belongs to this loop and is deleted here.
        // With an entry, it stays with the row and must not be freed.
        if (!entry) delete cell;
    }
    // The row object obtained from the provider is released once all its cells have been drawn, as
    // GetCellData needs it for each of them.
    if (tuple) RuntimeUnlockObject(tuple);
}

// Layers a cell from back to front: background, the handler's painting, triangle or indent, check
// box, picture, text and finally the borders. The area shrinks as each part takes its space, while
// the borders use the untouched cellRect.
void RuntimeListbox::DrawCell(Graphics* g, const QZ::Rect& cellRect, RowEntry* entry, CellEntry* cell, long row,
                              long column, bool selected)
{
    DrawHighlight(g, cellRect, selected);
    g->RGBForeColor(kBlack);
    // The event is fired before the selection is tested, so unselected cells get it as well. If
    // the handler returns false on a selected row, the highlight is filled again over what it
    // painted; if it returns true, its painting stays.
    if (mHandlers[kListCellBackgroundPaint] &&
        !FirePaintEvent(kListCellBackgroundPaint, g, cellRect, row, column, 0, 0) && selected && !mHierarchical)
        DrawHighlight(g, cellRect, selected);
    // Half of a border's thickness, rounded up, is kept free on each side: 1 gives 1, 2 gives 1
    // and 3 gives 2.
    auto half = [](int t) { return (t + 1) / 2; };
    QZ::Rect area = cellRect;
    area.top += half(GetCellBorderThickness(kBorderTop, row, column));
    area.left += half(GetCellBorderThickness(kBorderLeft, row, column));
    area.bottom -= half(GetCellBorderThickness(kBorderBottom, row, column));
    area.right -= half(GetCellBorderThickness(kBorderRight, row, column));
    if (column == 0) {
        if (mHierarchical) {
            // A state of zero or more marks a folder; rows with a negative state get no triangle
            // but are indented all the same.
            if (entry && entry->state >= 0) DrawDisclosureTriangle(g, area, entry->state);
            // The triangle takes 20 pixels and each level adds 12, so a row of indent 2 starts its
            // content 44 pixels in. HandleCheckboxCellClick uses the same sum to find the check
            // box, so both must change together.
            area.left += (int16_t)(20 + 12 * (entry ? entry->indent : 0));
        } else {
            area.left += 4;
        }
    }
    // Counts the width taken by the check box and the picture, 20 pixels each. A cell with both
    // starts its text 40 pixels in.
    long reserved = 0;
    if (GetCellType(row, column) == kCellTypeCheckbox) {
        // The box is drawn even when there is no cell, and then it is unchecked.
        DrawCheckBox(g, area, cell && cell->check);
        reserved += 20;
    }
    if (cell) {
        if (cell->picture && cell->picture->drawable) {
            Drawable* image = cell->picture->drawable;
            int w = 0, h = 0;
            image->getSize(w, h);
            // The picture is centred on a point 8 pixels into its slot. One 16 wide starts exactly
            // at the slot's left edge, a narrower one further right. The picture keeps its own
            // size.
            const long left = area.left + reserved + 8 - w / 2;
            const long top = area.top + (area.bottom - area.top - h + 1) / 2;
            const QZ::Rect dst = MakeRect(left, top, left + w, top + h);
            image->Draw(g, &dst, cell->picture->transparent != 0);
            reserved += 20;
        }
        area.left += (int16_t)reserved;
        // The text of the cell being edited is left out, since Redraw places the editor over it.
        if (!(row == mEditRow && column == mEditColumn)) DrawCellText(g, area, cell, row, column, selected);
    }
    DrawCellBorder(g, cellRect, row, column);
}

void RuntimeListbox::DrawDisclosureTriangle(Graphics* g, const QZ::Rect& area, int state)
{
    GdkDrawable* drawable = g->GetGdkDrawable();
    GdkGC* gc = drawable ? g->GetGC() : nullptr;
    if (!gc) return;
    // The box is 12 pixels square, 4 in from the left and centred vertically: in an area 20 high
    // it begins 4 down. HandleHierarchicalRowClick tests clicks against a box of the same size and
    // inset, so a change here is needed there too.
    const QZ::Rect box = MakeRect(area.left + 4, area.top + (area.bottom - area.top - 12) / 2, area.left + 16,
                                  area.top + (area.bottom - area.top - 12) / 2 + 12);
    // GDK draws straight to the drawable, so the box is first turned into the drawable's
    // coordinates.
    const QZ::Rect m = GTKHelper::TranslateRect(g, box, false);
    const int L = m.left, T = m.top;
    GdkPoint points[3];
    // An open folder points down, with its flat side on top; any other state points right.
    if (state == RowEntry::kExpandedFolder) {
        points[0] = {L, T + 3};
        points[1] = {L + 10, T + 3};
        points[2] = {L + 5, T + 8};
    } else {
        points[0] = {L + 1, T};
        points[1] = {L + 6, T + 5};
        points[2] = {L + 1, T + 10};
    }
    gdk_draw_polygon(drawable, gc, TRUE, points, 3);
}

void RuntimeListbox::DrawCheckBox(Graphics* g, const QZ::Rect& area, bool checked)
{
    GdkDrawable* drawable = g->GetGdkDrawable();
    if (!drawable || !mWidget) return;
    // Centres the box on the area: from 0 to 20 the middle is 10, so the box runs from 4 to 17.
    const long top = (area.top + area.bottom) / 2 - 6;
    QZ::Rect box = MakeRect(area.left, top, area.left + 13, top + 13);
    const QZ::Rect content = GetContentRect();
    // The cut at the content's bottom becomes the clip passed to GTK, so the box of a partly
    // visible last row ends there. A box wholly below the content is not drawn.
    if (box.bottom > content.bottom) box.bottom = content.bottom;
    if (box.bottom <= box.top) return;
    const QZ::Rect m = GTKHelper::TranslateRect(g, box, false);
    GdkRectangle clip = {m.left, m.top, m.right - m.left, m.bottom - m.top};
    gtk_paint_check(mWidget->style, drawable, GTK_STATE_NORMAL, checked ? GTK_SHADOW_IN : GTK_SHADOW_OUT, &clip,
                    mWidget, "cellcheck", m.left, m.top, 12, 12);
}

// Returns the text's start relative to the left of the area. The ellipsis is both input and
// output: it is emptied when a decimal-aligned text should be cut without one.
long RuntimeListbox::CalculateCellTextXOffset(Graphics* g, const QZ::Rect& area, const string& text, long row,
                                              long column, string& ellipsis)
{
    const long offset = GetCellAlignmentOffset(row, column);
    // Four pixels stay free on the right. In an area 100 wide with no offset, a text 40 wide
    // starts at (96 - 40) / 2 = 28 when centred and at 96 - 40 = 56 when right-aligned.
    const long available = area.right - area.left - 4;
    const long width = g->StringWidth(text);
    long x = offset;
    switch (GetCellAlignment(row, column)) {
    case kCellAlignCenter: x = offset + (available - width) / 2; break;
    case kCellAlignRight: x = available + offset - width; break;
    case kCellAlignDecimal: {
        string decimal;
        GetDigitSeparators(nullptr, &decimal, nullptr, nullptr);
        const char* found = decimal.Length() ? strstr(text.CString(), decimal.CString()) : nullptr;
        // A text without the separator ends where the separator would stand, so whole numbers line
        // up with the integer parts of the others.
        if (!found) {
            x = available + offset - width;
            break;
        }
        const long p = found - text.CString();
        // The part before the separator ends at available + offset, and the fraction runs on to
        // the right of it. A negative offset makes room for the fraction: with 96 available, an
        // offset of -20 and an integer part 14 wide, x is 62.
        x = available + offset - g->StringWidth(Prefix(text, p));
        if (x < (offset > 0 ? offset : 0)) x = offset > 0 ? offset : 0;
        // A cut fraction shows no ellipsis.
        if (x + g->StringWidth(Prefix(text, p - 1)) <= area.right) ellipsis = string();
        break;
    }
    default: break;
    }
    // A text too wide for its cell starts at the left limit and loses its end instead of its
    // beginning. A width of 120 in 96 gives -24 when right-aligned, which becomes 0.
    if (x < (offset > 0 ? offset : 0)) x = offset > 0 ? offset : 0;
    return x;
}

void RuntimeListbox::DrawCellText(Graphics* g, const QZ::Rect& area, CellEntry* cell, long row, long column,
                                  bool selected)
{
    g->TextFont(mFontName);
    g->TextSize(GetCellFontSize(row, column));
    g->TextFace((unsigned char)(cell->style | mTextStyle));
    const bool editing = row == mEditRow && column == mEditColumn;
    // White is meant for text on the selection colour, which in a hierarchical list lies only
    // behind column 0.
    g->RGBForeColor(selected && !editing && (column == 0 || !mHierarchical) ? kWhite : kBlack);
    const string text = FirstLine(cell->text);
    // An empty cell still goes on when there is a text paint handler, since the handler may draw
    // something of its own there.
    if (text.IsEmpty() && !mHandlers[kListCellTextPaint]) return;
    string ellipsis("...");
    // Centres the line's height and adds the ascent to reach the baseline. In an area 20 high, a
    // font of height 14 and ascent 11 gives 11 + 3 = 14.
    long y = g->FontAscent() + (area.bottom - area.top - g->FontHeight()) / 2;
    long x = CalculateCellTextXOffset(g, area, cell->text, row, column, ellipsis);
    if (mHandlers[kListCellTextPaint]) {
        // A true result means the handler has dealt with the text, so nothing more is drawn in
        // this cell.
        if (FirePaintEvent(kListCellTextPaint, g, area, row, column, x, y)) return;
        // What the handler set on g (font, size, colour) applies to the text.
        y = g->FontAscent() + (area.bottom - area.top - g->FontHeight()) / 2;
        // The first measurement may have emptied the ellipsis, so it starts afresh before
        // measuring again.
        ellipsis = string("...");
        x = CalculateCellTextXOffset(g, area, cell->text, row, column, ellipsis);
    }
    if (column == 0 && mHierarchical && selected && mWidget) {
        const QZ::RGBColor kept = g->mForeColor;
        g->RGBForeColor(FromGdk(mWidget->style->bg[GTK_STATE_SELECTED]));
        g->FillRect(MakeRect(area.left + x - 3, area.top, area.left + x + g->StringWidth(cell->text) + 3, area.bottom));
        g->RGBForeColor(kept);
        g->RGBForeColor(kWhite);
    }
    if (text.IsEmpty()) return;
    g->DrawConstrainedString(text, (int)(area.left + x), (int)(area.top + y), (int)(area.right - area.left - x),
                             ellipsis, nullptr);
    g->TextFace((unsigned char)mTextStyle);
}

void RuntimeListbox::DrawCellBorder(Graphics* g, const QZ::Rect& cellRect, long row, long column)
{
    // The array is indexed by the border constants, so its order of top, left, bottom, right has
    // to match their values.
    const int32_t styles[4] = {GetCellBorderStyle(kBorderTop, row, column, true),
                               GetCellBorderStyle(kBorderLeft, row, column, true),
                               GetCellBorderStyle(kBorderBottom, row, column, true),
                               GetCellBorderStyle(kBorderRight, row, column, true)};
    auto shift = [](int32_t style) {
        const int half = (ListBorderThickness(style) + 1) / 2;
        return half > 1 ? half : 1;
    };
    const long top = cellRect.top - shift(styles[kBorderTop]) + 1;
    const long left = cellRect.left - shift(styles[kBorderLeft]) + 1;
    const long bottom = cellRect.bottom - shift(styles[kBorderBottom]);
    const long right = cellRect.right - shift(styles[kBorderRight]);
    const QZ::RGBColor kept = g->mForeColor;
    GraphicsClipSaver saver(g);
    g->ClipRect(GetContentRect());
    g->RGBForeColor(kBlack);
    auto line = [&](int32_t style, bool vertical, long x1, long y1, long x2, long y2) {
        if (style <= kBorderNone) return;
        const int thickness = ListBorderThickness(style);
        for (int i = 0; i < thickness; ++i) {
            // Dotted and double lines leave every other pixel or line out.
            if (style == kBorderDoubleThinSolid && i == 1) continue;
            // Thick and double lines grow leftwards or upwards from their position, one pixel per
            // pass. In the double style, pass 1 is skipped and leaves the gap.
            const long dx = vertical ? (style == kBorderThickSolid || style == kBorderDoubleThinSolid ? -i : 0) : 0;
            const long dy = vertical ? 0 : (style == kBorderThickSolid || style == kBorderDoubleThinSolid ? -i : 0);
            if (style == kBorderThinDotted) {
                for (long p = vertical ? y1 : x1; p <= (vertical ? y2 : x2); p += 2) {
                    if (vertical)
                        g->FillRect(MakeRect(x1, p, x1 + 1, p + 1));
                    else
                        g->FillRect(MakeRect(p, y1, p + 1, y1 + 1));
                }
            } else {
                // The end coordinates are inclusive while a rectangle's right and bottom are not,
                // hence the added 1.
                g->FillRect(MakeRect(x1 + dx, y1 + dy, x2 + dx + 1, y2 + dy + 1));
            }
        }
    };
    // Column 0 has no left line unless the horizontal offset is negative, and row 0 has no top
    // line.
    if (column != 0 || mHScrollOffset < 0) line(styles[kBorderLeft], true, left, top, left, bottom);
    line(styles[kBorderRight], true, right, top, right, bottom);
    if (row != 0) line(styles[kBorderTop], false, left, top, right, top);
    line(styles[kBorderBottom], false, left, bottom, right, bottom);
    g->RGBForeColor(kept);
}

// Marks the focus row only in a flat list that has the focus; a hierarchical list shows none.
void RuntimeListbox::DrawFocusRow(Graphics* g)
{
    if (mFocusRow < 0 || mHierarchical || !mHasFocus || !mWidget) return;
    QZ::Rect span;
    bool visible;
    if (!GetVisibleSpanBounds(mFocusRow, 1, span, visible) || !visible) return;
    GdkDrawable* drawable = g->GetGdkDrawable();
    if (!drawable) return;
    const QZ::Rect m = GTKHelper::TranslateRect(g, span, false);
    GdkRectangle area = {m.left, m.top, m.right - m.left, m.bottom - m.top};
    gtk_paint_focus(mWidget->style, drawable, GTK_STATE_NORMAL, &area, mWidget, nullptr, area.x, area.y, area.width,
                    area.height);
}

void RuntimeListbox::DrawListBorder(Graphics* g)
{
    if (!mWidget) return;
    const QZ::Rect content = GetContentRect();
    // The frame starts at the pane's own corner, so it takes in the header area, and ends one
    // pixel beyond the content. The light line then follows its right and bottom edges.
    const QZ::Rect frame = MakeRect(mBounds.left, mBounds.top, content.right + 1, content.bottom + 1);
    const QZ::RGBColor kept = g->mForeColor;
    g->RGBForeColor(FromGdk(mWidget->style->fg[GTK_STATE_INSENSITIVE]));
    g->FrameRect(frame);
    g->RGBForeColor(FromGdk(mWidget->style->light[GTK_STATE_NORMAL]));
    g->MoveTo(frame.right, frame.top);
    g->LineTo(frame.right, frame.bottom);
    g->LineTo(frame.left, frame.bottom);
    g->RGBForeColor(kept);
}

// Nothing is clamped here, so rows out of view give rectangles outside the content. With
// content.top at 30, rows of 20 and row 5 first, row 7 spans 70 to 90. An unknown column gives the
// content's full width.
QZ::Rect RuntimeListbox::GetCellBounds(long row, long column)
{
    const QZ::Rect content = GetContentRect();
    const long height = GetRowHeight(-1);
    const long top = content.top + (row - mFirstVisibleRow) * height;
    // Column positions already count the horizontal scroll.
    const bool known = column >= 0 && column < kListMaxColumns;
    const long left = known ? GetColLeft(column) : content.left;
    const long right = known ? GetColRight(column) : content.right;
    return MakeRect(left, top, right, top + height);
}

// Runs one paint handler with a temporary Graphics object and returns its answer. False also
// covers the cases in which it did not run, so callers go on with the default drawing.
bool RuntimeListbox::FirePaintEvent(ListboxEvent event, Graphics* g, const QZ::Rect& cellArea, long row, long column,
                                    long x, long y)
{
    typedef uint8_t (*BackgroundHandler)(RuntimeObject*, RuntimeObject*, int32_t, int32_t);
    typedef uint8_t (*TextHandler)(RuntimeObject*, RuntimeObject*, int32_t, int32_t, int32_t, int32_t);
    void* handler = mHandlers[event];
    // A set mPaintContext means a paint handler is already running; drawing caused from inside it
    // fires no further paint event.
    if (!handler || mPaintContext) return false;
    RuntimeObject* graphics = CreateInstance(GraphicsClass());
    if (!graphics) return false;
    GraphicsClipSaver clip(g);
    QZ::Rect visible;
    const QZ::Rect content = GetContentRect();
    // A cell wholly outside the content gets an empty clip: the handler is still called, but its
    // drawing does not show.
    if (!QZ::SectRect(&content, &cellArea, &visible)) visible = MakeRect(0, 0, 0, 0);
    g->ClipRect(visible);
    // The Graphics draws from the cell's top-left and reports its size.
    const QZ::Rect bounds = mBounds;
    const int32_t width = mWidth, height = mHeight;
    mBounds = cellArea;
    mWidth = cellArea.right - cellArea.left;
    mHeight = cellArea.bottom - cellArea.top;
    reinterpret_cast<RuntimeGraphics*>(graphics)->mGraphics = g;
    mPaintContext = graphics;
    bool result;
    if (event == kListCellTextPaint)
        result = reinterpret_cast<TextHandler>(handler)(&mOwner->control.header, graphics, (int32_t)row,
                                                        (int32_t)column, (int32_t)x, (int32_t)y) & 0xFF;
    else
        result = reinterpret_cast<BackgroundHandler>(handler)(&mOwner->control.header, graphics, (int32_t)row,
                                                              (int32_t)column) & 0xFF;
    // The pane's real geometry must be back before anything else uses it, as the cell's rectangle
    // stood in for it only during the call.
    mBounds = bounds;
    mWidth = width;
    mHeight = height;
    g->SelectGraphics();
    // A Graphics kept by the handler draws nothing from now on.
    reinterpret_cast<RuntimeGraphics*>(graphics)->mGraphics = nullptr;
    RuntimeUnlockObject(graphics);
    mPaintContext = nullptr;
    return result;
}
