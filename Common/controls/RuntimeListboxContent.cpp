// What fills the list box pane: the control's InitialValue when the pane is
// made, or the rows of a bound data provider, and the binding to a
// DataControl of the window named by DataSource.
#include "Common/controls/ListboxControl.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/database/DataBindClasses.h"
#include "Common/kernel/IntrinsicClasses.h"

#include <stdio.h>

namespace {

// The index counts from 1, and the text comes back with a reference that the caller must release.
typedef stringStorage* (*IndStringMethod)(RuntimeObject* tuple, int32_t index);

enum : int32_t { kListBindingKind = 2 };

}  // namespace

// Splits InitialValue in one pass, handing each finished field to store. With a heading,
// "Name\tAge\nAnn\t30" names columns 0 and 1, then adds one row with the cells Ann and 30.
void RuntimeListbox::ResetInitialContent()
{
    // Comes before the test below, so a list without an InitialValue still ends up empty.
    ResetContent();
    if (!mOwner || !mOwner->initialValue) return;
    const string text(mOwner->initialValue);
    const char* bytes = text.CString();
    const long length = text.Length();
    long column = 0, start = 0, row = -1;
    bool headingLine = true;
    auto store = [&](long from, long to) {
        string field;
        if (to > from) {
            field.ConstructFromBuffer(bytes + from, to - from);
            field.SetEncoding(text.GetEncoding());
        }
        if (mOwner->hasHeading && headingLine) {
            if (column < kListMaxColumns) {
                // A blank heading is named by its 0-based column number: "A\t\tC" gives A, 1 and
                // C.
                if (field.IsEmpty()) {
                    char digits[16];
                    snprintf(digits, sizeof digits, "%ld", column);
                    field = string(digits);
                }
                mHeadings[column] = field;
                mHeadersStale = 1;
            }
            return;
        }
        // The first field makes the row even when it is empty, so a blank line still becomes a row
        // and later fields have one to go into.
        if (column == 0) {
            auto* cell = new CellEntry(0);
            cell->text = field;
            row = AddItem(cell, 0, RowEntry::kPlainRow);
            mOwner->lastIndex = (int32_t)row;
        } else if (row >= 0 && column < kListMaxColumns && !field.IsEmpty()) {
            // An empty field (a tab ending the line) makes no cell.
            if (CellEntry* cell = GetItemCell(row, column, true)) cell->text = field;
            InvalidateCell(row, column);
        }
    };
    for (long i = 0; i < length; ++i) {
        if (bytes[i] == '\t') {
            store(start, i);
            ++column;
            start = i + 1;
        } else if (bytes[i] == '\n') {
            store(start, i);
            start = i + 1;
            column = 0;
            headingLine = false;
        }
    }
    // Stores a last line that has no newline; text ending in a newline adds no extra row.
    if (start < length) store(start, length);
}

void RuntimeListbox::InitializeBinding()
{
    if (mOwner) BindOwner(&mOwner->control.header, kListBindingKind);
}

void RuntimeListbox::RemoveBinding()
{
    if (mOwner) UnbindOwner(&mOwner->control.header, kListBindingKind);
}

CellEntry* RuntimeListbox::GetCellData(RowEntry* entry, RuntimeObject* tuple, void* getIndString, long fieldCount,
                                       long column)
{
    // A row of the list's own may have no cell here; false keeps the lookup from making one.
    if (entry) return entry->Cell(column, false);
    if (!tuple) return nullptr;
    auto* cell = new CellEntry((uint8_t)column);
    // A column past the provider's fields still gets a cell, with no text set.
    if (getIndString && column < fieldCount) {
        stringStorage* text = reinterpret_cast<IndStringMethod>(getIndString)(tuple, (int32_t)(column + 1));
        cell->text = string(text);
        // The cell has its own string by now, so the reference that came with the call is given
        // up.
        stringStorage::RemoveReference(text);
    }
    return cell;
}
