// What each member of the list classes does: range checks first, then the
// pane's operation. Without a pane the getters read what the object keeps
// (or nothing) and the setters store. A bound list takes its rows and cells
// from its provider, so writes to them are ignored.
#include <stdio.h>

#include <type_traits>

#include "Common/builtins/StringConversions.h"
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/controls/EditControl.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/database/DataBindClasses.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

// The shapes of the provider and record methods that are looked up by name at run time. The lookup
// result is cast to them, so the compiler cannot catch a signature that differs from the real
// method. Rows and fields are passed to them counted from 1.
typedef RuntimeObject* (*ProviderGetRow)(RuntimeObject* provider, int32_t row);
typedef int32_t (*ProviderGetCount)(RuntimeObject* provider);
typedef int32_t (*TupleFieldCount)(RuntimeObject* record);
typedef stringStorage* (*TupleIndString)(RuntimeObject* record, int32_t field);
typedef void (*ReceiverRegistration)(RuntimeObject* provider, RuntimeObject* receiver);

// A cell's column number is one byte: cells may exist for columns not shown.
const int32_t kLastCellColumn = 255;

ListboxControl* AsList(RuntimeObject* control)
{
    return reinterpret_cast<ListboxControl*>(control);
}

// Reads the object without a null test, so callers first make sure the control exists, often by
// way of its pane.
bool Bound(RuntimeObject* control)
{
    return AsList(control)->boundList != nullptr;
}

// Each test raises OutOfBoundsException when it fails.
bool InRange(int32_t value, int32_t first, int32_t last)
{
    if (value >= first && value <= last) return true;
    RaiseOutOfBoundsException();
    return false;
}

bool RowInRange(RuntimeListbox* pane, int32_t row)
{
    // An empty list gives a last row of -1, so every row fails, 0 included.
    return InRange(row, 0, (int32_t)pane->GetCount() - 1);
}

bool CellInRange(RuntimeListbox* pane, int32_t row, int32_t column)
{
    // A bad row ends the test before the column is looked at, so one call raises one exception at
    // most.
    return RowInRange(pane, row) && InRange(column, 0, kLastCellColumn);
}

// While a pane exists its count is the one in force, since listColumnCountSetter then writes just
// the pane; the object's count serves until there is one. The control must not be null.
int32_t ColumnCountOf(RuntimeObject* control)
{
    RuntimeListbox* pane = ListboxPaneOf(control);
    return pane ? pane->mColumnCount : AsList(control)->columnCount;
}

void RedrawAll(RuntimeListbox* pane)
{
    // -1 for both row and column stands for the whole list.
    pane->InvalidateCell(-1, -1);
}

// Field `field` (0-based) of the provider's row `row` (0-based), or nil;
// the record is let go in every case.
stringStorage* ProviderField(RuntimeObject* provider, int32_t row, int32_t field)
{
    // The provider counts from 1, so row 0 here asks it for row 1. A provider without the method
    // is treated like one without the row.
    auto getRow = reinterpret_cast<ProviderGetRow>(interfaceMethodProc(provider, ListDataProviderClass(), "GetRow"));
    RuntimeObject* record = getRow ? getRow(provider, row + 1) : nullptr;
    if (!record) return nullptr;
    stringStorage* result = nullptr;
    auto fieldCount =
        reinterpret_cast<TupleFieldCount>(interfaceMethodProc(record, TupleInterfaceClass(), "FieldCount"));
    // With a record of 3 fields, field 2 is read as number 3 and field 3 gives nil. No exception
    // is raised, so a list may have more columns than its provider has fields.
    if (fieldCount && field < fieldCount(record)) {
        auto indString =
            reinterpret_cast<TupleIndString>(interfaceMethodProc(record, TupleInterfaceClass(), "getIndString"));
        if (indString) result = indString(record, field + 1);
    }
    RuntimeUnlockObject(record);
    return result;
}

// A provider that lacks GetCount counts as empty.
int32_t ProviderCount(RuntimeObject* provider)
{
    auto getCount =
        reinterpret_cast<ProviderGetCount>(interfaceMethodProc(provider, ListDataProviderClass(), "GetCount"));
    return getCount ? getCount(provider) : 0;
}

// The pane of a list whose rows and cells may be written, or none.
RuntimeListbox* WritablePane(RuntimeObject* control)
{
    RuntimeListbox* pane = ListboxPaneOf(control);
    // The pane is tested before Bound, which would read through a null control. Callers that get
    // none return without raising anything, so a write to a bound list passes silently, even with
    // a row out of range.
    return pane && !Bound(control) ? pane : nullptr;
}

// The row's first cell (the one AddRow made), made when missing.
CellEntry* FirstCell(RuntimeListbox* pane, long row)
{
    RowEntry* entry = pane->GetItemRow(row);
    if (!entry) return nullptr;
    // The new cell is hooked into the row at once, which then owns it. Null comes back just when
    // the row itself is missing.
    if (!entry->firstCell) entry->firstCell = new CellEntry(0);
    return entry->firstCell;
}

// Shared by AddRow and AddFolder-like calls, which differ in the row state. The cell is made after
// the pane is known to be writable and is then handed to the pane, so nothing is left to free
// here. Either branch records where the row landed for LastIndex.
void AddItem(RuntimeObject* control, stringStorage* text, int state)
{
    RuntimeListbox* pane = WritablePane(control);
    if (!pane) return;
    CellEntry* cell = new CellEntry(0);
    cell->text = string(text);
    // A row added from an ExpandRow handler goes under the row expanding.
    const long expanding = pane->mExpandingRow;
    // The count is tested too, because the handler may have removed rows since the expansion
    // began. The new row is one level deeper than its parent: under a row of indent 1 it gets
    // indent 2. Outside an expansion the row goes to the end with indent 0.
    if (pane->mExpandDepth && expanding < pane->GetCount()) {
        const long at = pane->ParentInsertRow(expanding);
        pane->InsertItem(at, cell, (int)pane->GetItemIndent(expanding) + 1, state);
        AsList(control)->lastIndex = (int32_t)at;
    } else {
        AsList(control)->lastIndex = (int32_t)pane->AddItem(cell, 0, state);
    }
}

// A row out of range is moved to the nearest valid place instead of raising: in a list of 10 rows,
// -5 becomes 0 and 12 becomes 10, which appends. LastIndex gets the corrected row. Unlike AddItem
// this ignores a row being expanded, and the caller states the indent.
void InsertItem(RuntimeObject* control, int32_t row, stringStorage* text, int32_t indent, int state)
{
    RuntimeListbox* pane = WritablePane(control);
    if (!pane) return;
    if (row < 0) row = 0;
    if (row > pane->GetCount()) row = (int32_t)pane->GetCount();
    CellEntry* cell = new CellEntry(0);
    cell->text = string(text);
    pane->InsertItem(row, cell, indent, state);
    AsList(control)->lastIndex = row;
}

// Style bit 1, 2 or 4 of a cell.
int32_t GetCellStyle(RuntimeObject* control, int32_t row, int32_t column, uint8_t bit)
{
    RuntimeListbox* pane = ListboxPaneOf(control);
    // The range is tested before the binding, so a bad row or column raises on a bound list too.
    // The answer is brought to 0 or 1, since the raw bit may be 2 or 4.
    if (!pane || !CellInRange(pane, row, column) || Bound(control)) return 0;
    CellEntry* cell = pane->GetItemCell(row, column, false);
    return cell && (cell->style & bit) ? 1 : 0;
}

void SetCellStyle(RuntimeObject* control, int32_t row, int32_t column, uint8_t bit, int32_t value)
{
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !CellInRange(pane, row, column) || Bound(control)) return;
    // This must be asked before the creating call below, after which the cell exists. A new cell
    // is redrawn even when its style stays the same.
    const bool made = pane->GetItemCell(row, column, false) == nullptr;
    CellEntry* cell = pane->GetItemCell(row, column, true);
    if (!cell) return;
    // The other bits are kept: setting bit 4 on style 1 gives 5, and clearing bit 1 from 5 gives
    // 4.
    const uint8_t style = value ? (uint8_t)(cell->style | bit) : (uint8_t)(cell->style & ~bit);
    const bool changed = style != cell->style;
    cell->style = style;
    if (changed || made) pane->InvalidateCell(row, column);
}

// The cell of a getter that reads the cell's own value: none on a bound
// list, for a missing cell, or after a range error.
CellEntry* ExistingCell(RuntimeObject* control, int32_t row, int32_t column)
{
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !CellInRange(pane, row, column)) return nullptr;
    // False means look without making: reading a cell that was not set must not fill the list with
    // empty ones.
    return pane->GetItemCell(row, column, false);
}

// The cell of a setter, made when missing; none on a bound list.
CellEntry* CellToWrite(RuntimeObject* control, int32_t row, int32_t column)
{
    // Here the binding is tested before the range, so on a bound list even a bad row or column is
    // ignored without an exception. Null covers several cases (no control, bound, no pane, out of
    // range), and callers treat them alike by doing nothing.
    if (!control || Bound(control)) return nullptr;
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !CellInRange(pane, row, column)) return nullptr;
    return pane->GetItemCell(row, column, true);
}

// The pane is used without a test, so this may be called just where a pane was found before, as
// after CellToWrite returned a cell.
void CellWritten(RuntimeObject* control, int32_t row, int32_t column)
{
    ListboxPaneOf(control)->InvalidateCell(row, column);
}

// The getter and setter of a cell's own value kept in `Field` (a member
// of CellEntry); the setter stores the value in the member's width.
template <auto Field>
int32_t CellValue(RuntimeObject* control, int32_t row, int32_t column)
{
    // Null, whether from a missing pane, a range error or a cell not made yet, reads as 0.
    CellEntry* cell = ExistingCell(control, row, column);
    return cell ? cell->*Field : 0;
}

template <auto Field>
void SetCellValue(RuntimeObject* control, int32_t row, int32_t column, int32_t value)
{
    if (CellEntry* cell = CellToWrite(control, row, column)) {
        // The cast drops the bits that do not fit a narrower member, without an error.
        cell->*Field = static_cast<std::remove_reference_t<decltype(cell->*Field)>>(value);
        CellWritten(control, row, column);
    }
}

// The border accessors accept the columns and the one after the last.
int32_t GetCellBorder(RuntimeObject* control, int32_t row, int32_t column, ListBorderLocation side)
{
    RuntimeListbox* pane = ListboxPaneOf(control);
    // No pane answers -1, which tells it apart from the 0 of a range error.
    if (!pane) return -1;
    // The upper bound is the count itself: with 3 columns, 0 to 3 pass, the last being the edge
    // after the final column.
    if (!RowInRange(pane, row) || !InRange(column, 0, pane->mColumnCount)) return 0;
    // A list with the most columns has no entry after its last, so the column that InRange let
    // through is answered here.
    if (column >= kListMaxColumns) return 0;
    return pane->GetCellBorderStyle(side, row, column, false);
}

// Without a pane the style is dropped, as the object has no place to keep it.
void SetCellBorder(RuntimeObject* control, int32_t row, int32_t column, ListBorderLocation side, int32_t style)
{
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !RowInRange(pane, row) || !InRange(column, 0, pane->mColumnCount)) return;
    pane->SetCellBorderStyle(side, row, column, style);
}

// The column tables live in the object, with or without a pane.
bool ColumnTableIndex(RuntimeObject* control, int32_t column)
{
    // A null control fails without raising; a bad column raises. With 3 columns, 0 to 2 pass, one
    // fewer than the border accessors take.
    return control && InRange(column, 0, ColumnCountOf(control) - 1);
}

void ColumnTableWritten(RuntimeObject* control, int32_t column)
{
    // The value is already in the object, so without a pane there is nothing more to do.
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->InvalidateColumn(column);
}

// The getter and setter of a column's entry in `Table` (a per-column array
// of ListboxControl); the setter stores the value in the entry's width.
template <auto Table>
int32_t ColumnValue(RuntimeObject* control, int32_t column)
{
    // `Table` is a pointer to member, so one body serves the type, alignment and offset tables.
    // The index is checked before the array is touched.
    return ColumnTableIndex(control, column) ? (AsList(control)->*Table)[column] : 0;
}

template <auto Table>
void SetColumnValue(RuntimeObject* control, int32_t column, int32_t value)
{
    if (!ColumnTableIndex(control, column)) return;
    // A reference is taken so that the cast below can follow the width of the entry's own type.
    auto& entry = (AsList(control)->*Table)[column];
    entry = static_cast<std::remove_reference_t<decltype(entry)>>(value);
    ColumnTableWritten(control, column);
}

// Font changes reach the pane's font, the heading and the drawing.
void ApplyListFont(SubPane* subPane, const FontStructure& font)
{
    RuntimeListbox* pane = static_cast<RuntimeListbox*>(subPane);
    pane->mFontName = font.name;
    pane->SetFontSize(font.size);
    // Just the low byte is the font's style; the bits above it are kept. With 0x1203 and a new
    // style of 1 the result is 0x1201.
    pane->mTextStyle = (pane->mTextStyle & ~0xFFu) | font.getMacStyle();
    pane->setHeadingFont(font);
    RedrawAll(pane);
}

// Splits the text at commas, one expression to a column. With three columns, "100, 2*" gives
// "100", then "2*" once its space is trimmed, then "1*" for the column with no text left. An empty
// text gives "1*" everywhere, and pieces beyond the last column are ignored. The widths are worked
// out once, after every expression is in place.
void SetColumnWidths(RuntimeListbox* pane, const string& text)
{
    const char* bytes = text.CString();
    long rest = 0;
    const long length = text.Length();
    for (long i = 0; i < pane->mColumnCount; ++i) {
        // A comma at the very end leaves nothing after it, so "50," also gives the second column
        // "1*".
        if (rest >= length) {
            pane->SetColWidthExpression(i, string("1*"));
            continue;
        }
        long comma = rest;
        while (comma < length && bytes[comma] != ',') ++comma;
        string piece;
        piece.ConstructFromBuffer(bytes + rest, comma - rest);
        // The piece is built from bare bytes and has no encoding of its own, so it takes that of
        // the whole text before it is trimmed.
        piece.SetEncoding(text.GetEncoding());
        stringStorage* trimmedRecord = runTrim(piece.GetStringStorage());
        const string trimmed(trimmedRecord);
        // runTrim's record is released here, once `trimmed` has been made from it.
        stringStorage::RemoveReference(trimmedRecord);
        // Steps past the comma, or to the end when there was none, which stops the next turn from
        // reading beyond the text.
        rest = comma < length ? comma + 1 : length;
        pane->SetColWidthExpression(i, trimmed);
    }
    pane->ReCalculateColumnWidths();
    RedrawAll(pane);
}

void ReplaceString(stringStorage*& field, stringStorage* value)
{
    // The new value is counted before the old one is released: when both are the same string,
    // releasing first could free it while it is still wanted.
    stringStorage::AddReference(value);
    stringStorage::RemoveReference(field);
    field = value;
}


}  // namespace

// The list leaves the provider's receivers while it still holds the provider, and gives up its own
// reference last. The field is cleared before that, so code run by the provider's end finds the
// list unbound. A list without a provider is left alone; the control itself must not be null.
void listUnbind(RuntimeObject* control)
{
    ListboxControl* list = AsList(control);
    RuntimeObject* bound = list->boundList;
    if (!bound) return;
    auto remove = reinterpret_cast<ReceiverRegistration>(
        interfaceMethodProc(bound, ListDataNotifierClass(), "removeListDataNotificationReceiver"));
    if (remove) remove(bound, control);
    list->boundList = nullptr;
    RuntimeUnlockObject(bound);
}

RuntimeListbox* ListboxPaneOf(RuntimeObject* control)
{
    // Null for a null control as well as for one without a pane, so the callers here make one test
    // for both.
    return control ? static_cast<RuntimeListbox*>(AsList(control)->control.mPane) : nullptr;
}

// Makes the list's font getters and setters; a change is passed to the pane through ApplyListFont.
QZ_CONTROL_FONT_ACCESSORS(list, offsetof(ListboxControl, font), ApplyListFont)

extern "C" {

// ---------------------------------------------------------------------------
// Rows

void RuntimeListEmpty(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->ResetContent();
}

void RuntimeListAddRow(RuntimeObject* control, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    AddItem(control, text, RowEntry::kPlainRow);
}

// Differs from a plain row in its state: it starts as a closed folder, which listSetExpanded can
// open.
void RuntimeListAddParent(RuntimeObject* control, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    AddItem(control, text, RowEntry::kCollapsedFolder);
}

void RuntimeListInsertRow(RuntimeObject* control, int32_t row, stringStorage* text, int32_t indent)
{
    QZ_ENTRY_FRAME();
    InsertItem(control, row, text, indent, RowEntry::kPlainRow);
}

void RuntimeListInsertParent(RuntimeObject* control, int32_t row, stringStorage* text, int32_t indent)
{
    QZ_ENTRY_FRAME();
    InsertItem(control, row, text, indent, RowEntry::kCollapsedFolder);
}

void RuntimeRemoveRow(RuntimeObject* control, int32_t row)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    // The order matters: the range test needs the pane and comes before the binding, so a bad row
    // raises on a bound list, while a good one is left in place there.
    if (!pane || !RowInRange(pane, row) || Bound(control)) return;
    pane->RemoveItem(row);
}

stringStorage* RuntimeGetRow(RuntimeObject* control, int32_t row)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !RowInRange(pane, row)) return nullptr;
    // The row's text is its first column, which for a provider is field 0.
    if (Bound(control)) return ProviderField(AsList(control)->boundList, row, 0);
    CellEntry* cell = pane->GetItemData(row);
    return cell ? cell->text.ExtractStringStorage() : nullptr;
}

void RuntimeSetRow(RuntimeObject* control, int32_t row, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = WritablePane(control);
    if (!pane || !RowInRange(pane, row)) return;
    // The text belongs to the row's first cell, so column 0 is what gets redrawn below.
    if (CellEntry* cell = FirstCell(pane, row)) cell->text = string(text);
    pane->InvalidateCell(row, 0);
}

// Built from the two getters: the selected row, or the one whose cell is being edited, is read as
// RuntimeGetRow reads it. With nothing selected the row is negative and the answer is nil; it must
// not reach the range test, which would raise.
stringStorage* listTextGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    const int32_t row = listSelectionGetter(control, 0);
    return row >= 0 ? RuntimeGetRow(control, row) : nullptr;
}

void listTextSetter(RuntimeObject* control, int32_t, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = WritablePane(control);
    if (!pane) return;
    const long row = pane->Selection();
    // No selection is not an error: the text is dropped quietly.
    if (row < 0) return;
    if (CellEntry* cell = FirstCell(pane, row)) cell->text = string(text);
    pane->InvalidateCell(row, 0);
}

int32_t listCountGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    return pane ? (int32_t)pane->GetCount() : 0;
}

int32_t listLastIndexGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    // The place AddItem or InsertItem last used. Removing rows through RuntimeRemoveRow does not
    // adjust it, so it can name a row that has moved or gone.
    return control ? AsList(control)->lastIndex : 0;
}

PictureObject* listGetRowPicture(RuntimeObject* control, int32_t row)
{
    QZ_ENTRY_FRAME();
    // Used for a read as well: a bound list has no row pictures of its own, so it answers nil,
    // with no range test.
    RuntimeListbox* pane = WritablePane(control);
    if (!pane || !RowInRange(pane, row)) return nullptr;
    PictureObject* picture = pane->GetCellImage(row, 0);
    // The caller gets its own reference, and the picture outlives a later change to the cell.
    if (picture) RuntimeLockObject(&picture->header);
    return picture;
}

void listSetRowPicture(RuntimeObject* control, int32_t row, PictureObject* picture)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = WritablePane(control);
    if (pane && RowInRange(pane, row)) pane->SetCellImage(row, 0, picture);
}

int32_t listGetExpanded(RuntimeObject* control, int32_t row)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !RowInRange(pane, row)) return 0;
    return pane->GetItemExpanded(row) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Cells

stringStorage* listGetCell(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !CellInRange(pane, row, column)) return nullptr;
    // The provider comes first: a bound list answers from it even for a column its record lacks,
    // which reads as nil. After it come the text in the edit field and then the stored cell.
    if (Bound(control)) return ProviderField(AsList(control)->boundList, row, column);
    // The cell being edited reads what is typed so far.
    if (pane->EditInstance() && pane->mEditRow == row && pane->mEditColumn == column)
        return pane->EditInstance()->GetText(kEncodingUTF8).ExtractStringStorage();
    CellEntry* cell = pane->GetItemCell(row, column, false);
    return cell ? cell->text.ExtractStringStorage() : nullptr;
}

void listSetCell(RuntimeObject* control, int32_t row, int32_t column, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    CellEntry* cell = CellToWrite(control, row, column);
    if (!cell) return;
    cell->text = string(text);
    CellWritten(control, row, column);
}

// Bold is bit 1 of the style, italic bit 2 and underline bit 4; they combine, so 5 is bold and
// underlined.
int32_t listGetCellBold(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    return GetCellStyle(control, row, column, 1);
}

void listSetCellBold(RuntimeObject* control, int32_t row, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetCellStyle(control, row, column, 1, value);
}

int32_t listGetCellItalic(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    return GetCellStyle(control, row, column, 2);
}

void listSetCellItalic(RuntimeObject* control, int32_t row, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetCellStyle(control, row, column, 2, value);
}

int32_t listGetCellUnderline(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    return GetCellStyle(control, row, column, 4);
}

void listSetCellUnderline(RuntimeObject* control, int32_t row, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetCellStyle(control, row, column, 4, value);
}

void listInvalidateCell(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    // The indexes are passed on untested, since a test would refuse the -1 with which the pane is
    // told to redraw everything.
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->InvalidateCell(row, column);
}

int32_t listCellCheckGetter(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    // A cell that was not made yet reads as 0, and reading does not make it.
    return CellValue<&CellEntry::check>(control, row, column);
}

void listCellCheckSetter(RuntimeObject* control, int32_t row, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    // The cell is made if it is missing, then redrawn whether or not the value differs from the
    // old one.
    SetCellValue<&CellEntry::check>(control, row, column, value);
}

int32_t listCellTypeGetter(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    return CellValue<&CellEntry::type>(control, row, column);
}

void listCellTypeSetter(RuntimeObject* control, int32_t row, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetCellValue<&CellEntry::type>(control, row, column, value);
}

int32_t listCellAlignmentGetter(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    return CellValue<&CellEntry::alignment>(control, row, column);
}

void listCellAlignmentSetter(RuntimeObject* control, int32_t row, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetCellValue<&CellEntry::alignment>(control, row, column, value);
}

int32_t listCellAlignmentOffsetGetter(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    return CellValue<&CellEntry::alignmentOffset>(control, row, column);
}

void listCellAlignmentOffsetSetter(RuntimeObject* control, int32_t row, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetCellValue<&CellEntry::alignmentOffset>(control, row, column, value);
}

RuntimeObject* listGetCellTag(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !CellInRange(pane, row, column) || Bound(control)) return nullptr;
    CellEntry* cell = pane->GetItemCell(row, column, false);
    RuntimeObject* tag = cell ? cell->tag : nullptr;
    // The reference is for the caller: the tag must stay alive even if the cell is given another
    // one afterwards.
    if (tag) RuntimeLockObject(tag);
    return tag;
}

void listSetCellTag(RuntimeObject* control, int32_t row, int32_t column, RuntimeObject* tag)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    // The range is tested before the binding here, so a bad index raises on a bound list, unlike
    // in listSetCell, where the binding is tested first.
    if (!pane || !CellInRange(pane, row, column) || Bound(control)) return;
    if (CellEntry* cell = pane->GetItemCell(row, column, true)) {
        cell->SetTag(tag);
        CellWritten(control, row, column);
    }
}

int32_t listGetCellBorderTop(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    // The four sides share one getter and one setter and differ in the side they name: -1 without
    // a pane, 0 after a range error, otherwise the pane's style.
    return GetCellBorder(control, row, column, kBorderTop);
}

void listSetCellBorderTop(RuntimeObject* control, int32_t row, int32_t column, int32_t style)
{
    QZ_ENTRY_FRAME();
    SetCellBorder(control, row, column, kBorderTop, style);
}

int32_t listGetCellBorderLeft(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    return GetCellBorder(control, row, column, kBorderLeft);
}

void listSetCellBorderLeft(RuntimeObject* control, int32_t row, int32_t column, int32_t style)
{
    QZ_ENTRY_FRAME();
    SetCellBorder(control, row, column, kBorderLeft, style);
}

int32_t listGetCellBorderBottom(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    return GetCellBorder(control, row, column, kBorderBottom);
}

void listSetCellBorderBottom(RuntimeObject* control, int32_t row, int32_t column, int32_t style)
{
    QZ_ENTRY_FRAME();
    SetCellBorder(control, row, column, kBorderBottom, style);
}

int32_t listGetCellBorderRight(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    return GetCellBorder(control, row, column, kBorderRight);
}

void listSetCellBorderRight(RuntimeObject* control, int32_t row, int32_t column, int32_t style)
{
    QZ_ENTRY_FRAME();
    SetCellBorder(control, row, column, kBorderRight, style);
}

// ---------------------------------------------------------------------------
// Selection

int32_t listSelectionGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane) return -1;
    // During an edit in a cell its row counts as the selected one, whatever the pane's selection
    // is. Both numbers must differ from -1 for an edit to be under way.
    if (pane->mEditRow != -1 && pane->mEditColumn != -1) return pane->mEditRow;
    return (int32_t)pane->Selection();
}

void listSelectionSetter(RuntimeObject* control, int32_t, int32_t row)
{
    QZ_ENTRY_FRAME();
    // The row is not checked here and no exception is raised; a value such as -1 goes to the pane
    // as it is.
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->SetSelection(row, true);
}

int32_t listGetSelected(RuntimeObject* control, int32_t row)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    // Neither this nor listSetSelected raises for a bad row: the number is handed to the pane
    // untested.
    return pane && pane->getSelected(row) ? 1 : 0;
}

void listSetSelected(RuntimeObject* control, int32_t row, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->setSelected(row, value != 0);
}

int32_t listSelCountGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    return pane ? (int32_t)pane->getSelCount() : 0;
}

// ---------------------------------------------------------------------------
// Columns

int32_t listColumnCountGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    return control ? ColumnCountOf(control) : 0;
}

// Brings the count into 1 to kListMaxColumns, the size the column tables allow, without raising.
// The result goes to the pane when there is one and otherwise to the object, the same choice
// ColumnCountOf makes when reading.
void listColumnCountSetter(RuntimeObject* control, int32_t, int32_t count)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    if (count == 0) count = 1;
    // The unsigned comparison catches negative counts as well: -1 becomes 4294967295 and so ends
    // at the maximum.
    if ((uint32_t)count > (uint32_t)kListMaxColumns) count = kListMaxColumns;
    if (RuntimeListbox* pane = ListboxPaneOf(control)) {
        pane->mColumnCount = count;
        pane->ReCalculateColumnWidths();
        RedrawAll(pane);
    } else {
        AsList(control)->columnCount = count;
    }
}

int32_t listColumnTypeGetter(RuntimeObject* control, int32_t column)
{
    QZ_ENTRY_FRAME();
    // The table is in the object, so this works before the pane exists; the column is then checked
    // against the object's own count.
    return ColumnValue<&ListboxControl::columnType>(control, column);
}

void listColumnTypeSetter(RuntimeObject* control, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetColumnValue<&ListboxControl::columnType>(control, column, value);
}

int32_t listColumnAlignmentGetter(RuntimeObject* control, int32_t column)
{
    QZ_ENTRY_FRAME();
    return ColumnValue<&ListboxControl::columnAlignment>(control, column);
}

void listColumnAlignmentSetter(RuntimeObject* control, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetColumnValue<&ListboxControl::columnAlignment>(control, column, value);
}

int32_t listColumnAlignmentOffsetGetter(RuntimeObject* control, int32_t column)
{
    QZ_ENTRY_FRAME();
    return ColumnValue<&ListboxControl::columnAlignmentOffset>(control, column);
}

void listColumnAlignmentOffsetSetter(RuntimeObject* control, int32_t column, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetColumnValue<&ListboxControl::columnAlignmentOffset>(control, column, value);
}

stringStorage* listColumnWidthsGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!control) {
        DisplayRuntimeError(4, "Common/RuntimeListboxAccessors", 776, "list", nullptr);
        return nullptr;
    }
    ListboxControl* list = AsList(control);
    // The pane's expressions are the current ones, so the text is built afresh, joined as "100,
    // 2*", and replaces the object's copy. SetColumnWidths can read the result back, since it
    // trims the space after the comma.
    if (RuntimeListbox* pane = ListboxPaneOf(control)) {
        string joined;
        for (long i = 0; i < pane->mColumnCount; ++i) {
            if (i > 0) joined += ", ";
            joined += pane->GetColWidthExpression(i);
        }
        stringStorage::RemoveReference(list->columnWidths);
        list->columnWidths = joined.ExtractStringStorage();
    }
    // One reference stays with the object and one goes to the caller; without this the caller's
    // release would take the object's.
    stringStorage::AddReference(list->columnWidths);
    return list->columnWidths;
}

void listColumnWidthsSetter(RuntimeObject* control, int32_t, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    // With a pane the text is split up at once and the object's copy is left as it was until the
    // getter next rebuilds it. Without one the text is kept as written, unchecked.
    if (!control) return;
    if (RuntimeListbox* pane = ListboxPaneOf(control))
        SetColumnWidths(pane, string(text));
    else
        ReplaceString(AsList(control)->columnWidths, text);
}

int32_t listColumnSortDirectionGetter(RuntimeObject* control, int32_t column)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane) return 1;
    // The column after the last is accepted, and the second test keeps it from reading past the
    // array when the list has the most columns.
    if (!InRange(column, 0, pane->mColumnCount) || column >= kListMaxColumns) return 0;
    return pane->sortDirection[column];
}

void listColumnSortDirectionSetter(RuntimeObject* control, int32_t column, int32_t direction)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    // -1 is accepted and means all columns, which the loop below then sets one by one.
    if (!pane || !InRange(column, -1, pane->mColumnCount)) return;
    if (column >= 0) {
        pane->SetSortColumnDirection(column, direction, false);
        return;
    }
    for (long i = 0; i < pane->mColumnCount; ++i) pane->SetSortColumnDirection(i, direction, false);
}

stringStorage* listGetHeading(RuntimeObject* control, int32_t column)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !InRange(column, -1, pane->mColumnCount)) return nullptr;
    // -1 names no one heading, and a 64-column list has no 65th.
    if (column < 0 || column >= kListMaxColumns) return nullptr;
    return pane->mHeadings[column].ExtractStringStorage();
}

void listSetHeading(RuntimeObject* control, int32_t column, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    // -1 passes the test and goes on to SetHeadingNames with the whole text, although the getter
    // has no answer for it.
    if (!pane || !InRange(column, -1, pane->mColumnCount) || column >= kListMaxColumns) return;
    pane->SetHeadingNames(column, string(text));
}

int32_t listSortedColumnGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!control) return 0;
    RuntimeListbox* pane = ListboxPaneOf(control);
    // As with the column count, the pane's value is the current one and the object's serves before
    // the pane exists.
    return pane ? pane->mSortColumn : AsList(control)->sortColumn;
}

// With a pane the change goes through SetSortColumn, after a test that allows -1 as well as the
// columns shown. Without one the number is kept unchecked, since the columns may still change.
void listHeadingIndexSetter(RuntimeObject* control, int32_t, int32_t column)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane) {
        AsList(control)->sortColumn = column;
        return;
    }
    if (InRange(column, -1, pane->mColumnCount - 1)) pane->SetSortColumn(column);
}

// Stores the number and nothing more: no range test and no call of SetSortColumn, which is where
// it differs from listHeadingIndexSetter.
void listSortedColumnSetter(RuntimeObject* control, int32_t, int32_t column)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    if (RuntimeListbox* pane = ListboxPaneOf(control))
        pane->mSortColumn = column;
    else
        AsList(control)->sortColumn = column;
}

void listColumnPressHeader(RuntimeObject* control, int32_t column)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    // Takes real columns alone, so -1 raises here. Without a pane nothing is remembered.
    if (pane && InRange(column, 0, pane->mColumnCount - 1)) pane->SetSortColumn(column);
}

void RuntimeListResort(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    // Sorts by the column already set, so a number stored by listSortedColumnSetter takes effect
    // here.
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->ListboxResort(pane->mSortColumn);
}

// ---------------------------------------------------------------------------
// Appearance

void listHierarchicalSetter(RuntimeObject* control, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    // The low byte is the Boolean, here and in the other True or False setters below: 256 is
    // stored as 0.
    AsList(control)->hierarchical = (uint8_t)value;
    if (RuntimeListbox* pane = ListboxPaneOf(control)) {
        pane->mHierarchical = (uint8_t)value ? 1 : 0;
        // The old row height is dropped before the redraw, so that the rows are laid out by the
        // new setting.
        pane->InvalidateRowHeight();
        RedrawAll(pane);
    }
}

// Showing the heading needs the widths first, then the buttons, then each column's direction and
// the mark of the sort column. Hiding it needs just ClearHeader. In both cases the pane is then
// placed again at its own bounds, so its parts are arranged with or without the heading, and
// redrawn.
void listHasHeadingSetter(RuntimeObject* control, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    AsList(control)->hasHeading = (uint8_t)value;
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane) return;
    if ((uint8_t)value) {
        pane->ReCalculateColumnWidths();
        pane->UpdateHeaders();
        for (long i = 0; i < pane->mColumnCount; ++i)
            pane->SetSortColumnDirection(i, pane->sortDirection[i], true);
        // The buttons are new: mark the sort column's again.
        const long sortColumn = pane->mSortColumn;
        // No column and not -1 either, so the column set next differs from the current one and is
        // not taken as already in place.
        pane->mSortColumn = -2;
        pane->SetSortColumn(sortColumn);
        // Puts the saved number back, whatever SetSortColumn left in the field.
        pane->mSortColumn = (int32_t)sortColumn;
    } else {
        pane->ClearHeader();
    }
    pane->MovePane(pane->mBounds, true);
    pane->InvalidatePane(true);
}

void listHGridLinesSetter(RuntimeObject* control, int32_t, int32_t style)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    // The pane is not handed the style; it is just told to redraw once the object holds the new
    // one.
    AsList(control)->gridLinesHorizontal = style;
    if (RuntimeListbox* pane = ListboxPaneOf(control)) RedrawAll(pane);
}

void listVGridLinesSetter(RuntimeObject* control, int32_t, int32_t style)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    AsList(control)->gridLinesVertical = style;
    if (RuntimeListbox* pane = ListboxPaneOf(control)) RedrawAll(pane);
}

void listDefaultRowHeightSetter(RuntimeObject* control, int32_t, int32_t height)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    AsList(control)->defaultRowHeight = height;
    if (RuntimeListbox* pane = ListboxPaneOf(control)) {
        // The scroller's range follows the rows' height.
        pane->InvalidateRowHeight();
        pane->AdjustVScroller();
        RedrawAll(pane);
    }
}

void listEnableDragSetter(RuntimeObject* control, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    AsList(control)->enableDrag = (uint8_t)value;
    // The object keeps the setting for a pane made later, while the pane in use has its own flag,
    // so both are written.
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->mDragEnabled = (uint8_t)value ? 1 : 0;
}

void ListEnableDragReorderSetter(RuntimeObject* control, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    AsList(control)->enableDragReorder = (uint8_t)value;
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->mDragReorderEnabled = (uint8_t)value ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Scrolling

int32_t listScrollPositionGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!control) return 0;
    RuntimeListbox* pane = ListboxPaneOf(control);
    return pane ? (int32_t)pane->GetScrollRow() : AsList(control)->scrollPosition;
}

void listScrollPositionSetter(RuntimeObject* control, int32_t, int32_t row)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    // Just the lower end is corrected here; how far down a row may go is left to the pane, and
    // without one the number is stored as it is.
    if (row < 0) row = 0;
    if (RuntimeListbox* pane = ListboxPaneOf(control))
        pane->SetScrollRow(row);
    else
        AsList(control)->scrollPosition = row;
}

int32_t listScrollPositionXGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!control) return 0;
    RuntimeListbox* pane = ListboxPaneOf(control);
    return pane ? pane->mHScrollOffset : AsList(control)->scrollPositionX;
}

void listScrollPositionXSetter(RuntimeObject* control, int32_t, int32_t x)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    if (RuntimeListbox* pane = ListboxPaneOf(control))
        pane->SetScrollPositionX(x);
    else
        AsList(control)->scrollPositionX = x;
}

void listHScrollBarSetter(RuntimeObject* control, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    AsList(control)->scrollBarHorizontal = (uint8_t)value;
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane) return;
    pane->mHScrollerWanted = (uint8_t)value ? 1 : 0;
    if ((uint8_t)value)
        pane->AddHScroller();
    else
        pane->RemoveHScroller();
    // The bounds are unchanged: placing the pane again makes it share out its space with the
    // scroll bar added or removed.
    pane->MovePane(pane->mBounds, true);
}

void listVScrollBarSetter(RuntimeObject* control, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    AsList(control)->scrollBarVertical = (uint8_t)value;
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane) return;
    // The wish is noted before the bar is added or removed, so the pane's flag is already right
    // when either runs.
    pane->mVScrollerWanted = (uint8_t)value ? 1 : 0;
    if ((uint8_t)value)
        pane->AddVScroller();
    else
        pane->RemoveVScroller();
    pane->MovePane(pane->mBounds, true);
}

// ---------------------------------------------------------------------------
// Binding

stringStorage* ListboxDataSourceGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!control) return nullptr;
    // The object keeps its own reference; this one is the caller's to release.
    stringStorage::AddReference(AsList(control)->dataSource);
    return AsList(control)->dataSource;
}

// Empties the list, leaves the old provider, then holds and joins the new one. boundList is set
// before the list registers and takes its rows, so anything that reads a cell from then on asks
// the provider. Nil data simply ends the binding. Without a pane nothing happens, and the old
// binding stays.
void listBind(RuntimeObject* control, RuntimeObject* data)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane) return;
    pane->ResetContent();
    listUnbind(control);
    if (data) RuntimeLockObject(data);
    AsList(control)->boundList = data;
    if (data) {
        auto add = reinterpret_cast<ReceiverRegistration>(
            interfaceMethodProc(data, ListDataNotifierClass(), "addListDataNotificationReceiver"));
        if (add) add(data, control);
        const int32_t count = ProviderCount(data);
        // The rows carry no text: the getters fetch it from the provider when it is asked for. An
        // empty provider inserts none.
        if (count) pane->InsertRows(0, count);
    }
    // The old sort marks said nothing about the new rows, so every column goes back to direction
    // 0, also when the list was unbound.
    for (long i = 0; i < pane->mColumnCount; ++i) listColumnSortDirectionSetter(control, (int32_t)i, 0);
}

void listListDataInsertedRow(RuntimeObject* control, int32_t row)
{
    QZ_ENTRY_FRAME();
    // The provider's notice changes the number of rows and leaves their text to be read later. The
    // row is passed on without a range test.
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->InsertRows(row, 1);
}

void listListDataRemovedRow(RuntimeObject* control, int32_t row)
{
    QZ_ENTRY_FRAME();
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->RemoveRows(row, 1);
}

void listListDataReload(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    // A list with rows of its own must not be emptied by a stray notice, so the binding is tested
    // first.
    if (!pane || !Bound(control)) return;
    pane->ResetContent();
    const int32_t count = ProviderCount(AsList(control)->boundList);
    if (count) pane->InsertRows(0, count);
}

void listAddLSNR(RuntimeObject* control, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->addLSNR(receiver);
}

void listRemoveLSNR(RuntimeObject* control, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->removeLSNR(receiver);
}

}  // extern "C"

// The old binding is removed while the pane still has the old name, then the name is replaced and
// the new binding made. Without a pane the name waits in the object.
extern "C" void ListboxDataSourceSetter(RuntimeObject* control, int32_t, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    ReplaceString(AsList(control)->dataSource, name);
    if (RuntimeListbox* pane = ListboxPaneOf(control)) {
        pane->RemoveBinding();
        pane->mDataControlName = string(name);
        pane->InitializeBinding();
    }
}

extern "C" void ListboxDataFieldSetter(RuntimeObject* control, int32_t, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    ReplaceString(AsList(control)->dataField, name);
    // The pane is not given the field's name, so the object must hold it before the binding is set
    // up again.
    if (RuntimeListbox* pane = ListboxPaneOf(control)) pane->InitializeBinding();
}

// ---------------------------------------------------------------------------
// Folders and in-place editing

extern "C" void listSetExpanded(RuntimeObject* control, int32_t row, int32_t value)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    if (!pane || !RowInRange(pane, row)) return;
    if (value)
        pane->ExpandItem(row);
    else
        pane->CollapseItem(row);
}

extern "C" void listEditCell(RuntimeObject* control, int32_t row, int32_t column)
{
    QZ_ENTRY_FRAME();
    // A bound list cannot be edited in place, and the request is ignored before its row and column
    // are looked at.
    RuntimeListbox* pane = WritablePane(control);
    if (!pane || !RowInRange(pane, row) || !InRange(column, 0, pane->mColumnCount)) return;
    pane->EditCell(row, column);
}

extern "C" RuntimeObject* listActiveCellGetter(RuntimeObject* control, int32_t)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    // The field object is given out just while an edit is under way; at other times the answer is
    // nil even if the pane has the field ready.
    RuntimeObject* field = pane && pane->EditInstance() ? pane->HiddenField() : nullptr;
    // The reference is the caller's, so the field stays valid in its hands after the edit ends.
    if (field) RuntimeLockObject(field);
    return field;
}
