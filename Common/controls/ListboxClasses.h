// The language Listbox and OldListbox: their entry points (property
// accessors and methods, every one also bound by name), the ListColumn
// snapshot and the three data-binding parts a list hands out.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/ListboxControl.h"
#include "Common/kernel/ObjectDefinition.h"

// These three are used here only through pointers, so their names suffice and their own headers
// stay out.
class Array;
class RuntimeListbox;
struct PictureObject;

// A snapshot of one column's width settings, or of all of them (index -1).
struct ListColumnObject {
    // Must stay the first member: entry points receive a plain RuntimeObject pointer and the
    // record is reached by casting it, so the header has to sit at offset 0. It takes the first 24
    // bytes.
    RuntimeObject header;
    // Any code that goes on to the list has to allow for nil here.
    RuntimeObject* list;  // counted; nil when made with New
    int32_t index;
    // One byte, followed by three of padding, so that the texts start on a multiple of four: 32 +
    // 1 + 3 = 36.
    uint8_t userResizable;
    uint8_t unused33[3];
    stringStorage* widthExpression[3];  // width, minimum, maximum
    // Parallel to widthExpression: the same position, 0 to 2, means width, minimum or maximum in
    // both arrays.
    int32_t widthActual[3];
};
// The sum is 24 for the header, 4 each for list and index, 4 for the flag with its padding, and 12
// for each array: 60. It holds only where a pointer takes 4 bytes, so a 64-bit build stops here.
static_assert(sizeof(ListColumnObject) == 60 && offsetof(ListColumnObject, list) == 24 &&
                  offsetof(ListColumnObject, index) == 28 && offsetof(ListColumnObject, userResizable) == 32 &&
                  offsetof(ListColumnObject, widthExpression) == 36 && offsetof(ListColumnObject, widthActual) == 48,
              "a ListColumn: list, index, UserResizable, the three texts, the three widths");

// Whether a row is selected, as a Boolean value.
struct ListSelectionProviderObject {
    RuntimeObject header;
    RuntimeObject* list;  // counted
    // Embedded by value, so the subscriptions belong to this part: two parts made for the same
    // list have separate receivers.
    DataNotifierHandler receivers;
};
static_assert(sizeof(ListSelectionProviderObject) == 32 && offsetof(ListSelectionProviderObject, receivers) == 28,
              "a listSelectionProvider: list and receivers");

// The selected row's cell in one column, as a string value.
struct ListColumnValueProviderObject {
    RuntimeObject header;
    RuntimeObject* list;  // counted
    // Only the column is kept. The row is whichever one is selected at the time of the call, so
    // the same part can give a different text after the selection moves.
    int32_t column;
    Array* receivers;  // counted receivers; a receiver added twice is held twice
};
static_assert(sizeof(ListColumnValueProviderObject) == 36 && offsetof(ListColumnValueProviderObject, column) == 28 &&
                  offsetof(ListColumnValueProviderObject, receivers) == 32,
              "a listColumnValueProvider: list, column, receivers");

// Subscribes action receivers to the list's focus gains (kind 1) or losses (0).
struct ListboxActionObject {
    RuntimeObject header;
    // The part has no receivers of its own. They belong in the list's record, in gotFocusReceivers
    // or lostFocusReceivers, which is why the part needs the list and the kind and nothing else.
    RuntimeObject* list;  // counted
    int32_t kind;
};
static_assert(sizeof(ListboxActionObject) == 32 && offsetof(ListboxActionObject, kind) == 28,
              "a Sys$ListboxAction: list and kind");

// The list's event tables: one per class, so that each class's handlers
// are found through its own hooks.
extern ObjectHookTemplate OldListboxHooks[24];

// The description both list classes share but for name and events; each
// copy (0 Listbox, 1 OldListbox) has records of its own.
template <int kCopy>
ObjectDefinition* BuildListboxDefinition(ObjectDefinition& definition, const char* name, ObjectHookTemplate* hooks);
// The template's body is not in this header, so includers link to these two instantiations. A
// third copy would need its own explicit instantiation beside the body as well as a line here.
extern template ObjectDefinition* BuildListboxDefinition<0>(ObjectDefinition&, const char*, ObjectHookTemplate*);
extern template ObjectDefinition* BuildListboxDefinition<1>(ObjectDefinition&, const char*, ObjectHookTemplate*);

// The control's pane, or none.
RuntimeListbox* ListboxPaneOf(RuntimeObject* control);

extern "C" {
// The pane takes its selection type, grid lines and initial content from the control's record when
// it is made, so those fields have to be filled in before this call.
void ListboxCreatePane(RuntimeObject* control);
void listboxConstructor(RuntimeObject* control);
// The record can still hold a counted boundList at this point, along with the two focus receiver
// handlers.
void listboxDestructor(RuntimeObject* control);

// Properties.
stringStorage* listTextFontGetter(RuntimeObject* control, int32_t);
// Property accessors take the object, then a number from the property's record, then the value for
// a setter. Keep the number's place even where it has no name. Accessors are registered as untyped
// pointers, so the compiler does not notice a changed signature and the call itself would go
// wrong.
void listTextFontSetter(RuntimeObject* control, int32_t, stringStorage* name);
int32_t listTextSizeGetter(RuntimeObject* control, int32_t);
void listTextSizeSetter(RuntimeObject* control, int32_t, int32_t size);
int32_t listBoldGetter(RuntimeObject* control, int32_t);
void listBoldSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t listItalicGetter(RuntimeObject* control, int32_t);
void listItalicSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t listUnderlineGetter(RuntimeObject* control, int32_t);
void listUnderlineSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t listCountGetter(RuntimeObject* control, int32_t);
int32_t listSelectionGetter(RuntimeObject* control, int32_t);
void listSelectionSetter(RuntimeObject* control, int32_t, int32_t row);
stringStorage* listTextGetter(RuntimeObject* control, int32_t);
void listTextSetter(RuntimeObject* control, int32_t, stringStorage* text);
int32_t listColumnCountGetter(RuntimeObject* control, int32_t);
// The count may be set without a pane, when the record's columnCount holds it. Type, alignment and
// offset settings exist for columns 0 to 63 only, whatever the count is.
void listColumnCountSetter(RuntimeObject* control, int32_t, int32_t count);
stringStorage* listColumnWidthsGetter(RuntimeObject* control, int32_t);
void listColumnWidthsSetter(RuntimeObject* control, int32_t, stringStorage* text);
// A setter declared without a getter, as here, belongs to a value that is a plain field of
// ListboxControl. A generic accessor can read such a field by its offset, so only writing needs a
// function.
void listHierarchicalSetter(RuntimeObject* control, int32_t, int32_t value);
// This is the row most recently added, not the bottom one: after an insertion in the middle of the
// list it can be smaller than the row count less one.
int32_t listLastIndexGetter(RuntimeObject* control, int32_t);
void listEnableDragSetter(RuntimeObject* control, int32_t, int32_t value);
void ListEnableDragReorderSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t listSelCountGetter(RuntimeObject* control, int32_t);
void listHasHeadingSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t listSortedColumnGetter(RuntimeObject* control, int32_t);
void listHeadingIndexSetter(RuntimeObject* control, int32_t, int32_t column);
void listSortedColumnSetter(RuntimeObject* control, int32_t, int32_t column);
int32_t listScrollPositionGetter(RuntimeObject* control, int32_t);
// Without a pane the position lives in the record's scrollPosition, and the horizontal one in
// scrollPositionX, so both can be set before the control is shown.
void listScrollPositionSetter(RuntimeObject* control, int32_t, int32_t row);
int32_t listScrollPositionXGetter(RuntimeObject* control, int32_t);
void listScrollPositionXSetter(RuntimeObject* control, int32_t, int32_t x);
void listHScrollBarSetter(RuntimeObject* control, int32_t, int32_t value);
void listVScrollBarSetter(RuntimeObject* control, int32_t, int32_t value);
stringStorage* ListboxDataSourceGetter(RuntimeObject* control, int32_t);
void ListboxDataSourceSetter(RuntimeObject* control, int32_t, stringStorage* name);
void ListboxDataFieldSetter(RuntimeObject* control, int32_t, stringStorage* name);
// ListboxRowStore copies both grid line styles in its constructor. Writing the record's field
// alone therefore leaves the borders of an existing store as they were.
void listHGridLinesSetter(RuntimeObject* control, int32_t, int32_t style);
void listVGridLinesSetter(RuntimeObject* control, int32_t, int32_t style);
void listDefaultRowHeightSetter(RuntimeObject* control, int32_t, int32_t height);
RuntimeObject* listActiveCellGetter(RuntimeObject* control, int32_t);

// Methods; an assignment's value comes last.
void RuntimeListEmpty(RuntimeObject* control);
void RuntimeListAddRow(RuntimeObject* control, stringStorage* text);
// The indent places the row in the hierarchy: rows that follow a row with a larger indent than its
// own count as its descendants, up to the first row whose indent is equal or smaller.
void RuntimeListInsertRow(RuntimeObject* control, int32_t row, stringStorage* text, int32_t indent);
void RuntimeListAddParent(RuntimeObject* control, stringStorage* text);
void RuntimeListInsertParent(RuntimeObject* control, int32_t row, stringStorage* text, int32_t indent);
void RuntimeRemoveRow(RuntimeObject* control, int32_t row);
stringStorage* RuntimeGetRow(RuntimeObject* control, int32_t row);
void RuntimeSetRow(RuntimeObject* control, int32_t row, stringStorage* text);
stringStorage* listGetCell(RuntimeObject* control, int32_t row, int32_t column);
// Cells of the row store are made on demand, so a row may have no entry for a column until
// something is set in it.
void listSetCell(RuntimeObject* control, int32_t row, int32_t column, stringStorage* text);
int32_t listGetCellBold(RuntimeObject* control, int32_t row, int32_t column);
void listSetCellBold(RuntimeObject* control, int32_t row, int32_t column, int32_t value);
int32_t listGetCellItalic(RuntimeObject* control, int32_t row, int32_t column);
void listSetCellItalic(RuntimeObject* control, int32_t row, int32_t column, int32_t value);
int32_t listGetCellUnderline(RuntimeObject* control, int32_t row, int32_t column);
void listSetCellUnderline(RuntimeObject* control, int32_t row, int32_t column, int32_t value);
void listInvalidateCell(RuntimeObject* control, int32_t row, int32_t column);
PictureObject* listGetRowPicture(RuntimeObject* control, int32_t row);
void listSetRowPicture(RuntimeObject* control, int32_t row, PictureObject* picture);
int32_t listGetSelected(RuntimeObject* control, int32_t row);
void listSetSelected(RuntimeObject* control, int32_t row, int32_t value);
// The row store calls a row expanded only when its state is that of an expanded folder, so a
// collapsed folder and an ordinary row read alike there.
int32_t listGetExpanded(RuntimeObject* control, int32_t row);
void listSetExpanded(RuntimeObject* control, int32_t row, int32_t value);
stringStorage* listGetHeading(RuntimeObject* control, int32_t column);
void listSetHeading(RuntimeObject* control, int32_t column, stringStorage* text);
void listAddLSNR(RuntimeObject* control, RuntimeObject* receiver);
void listRemoveLSNR(RuntimeObject* control, RuntimeObject* receiver);
// The record has a single boundList, so a list has at most one provider at a time. The provider is
// counted, and listUnbind is the call that gives the count back.
void listBind(RuntimeObject* control, RuntimeObject* data);
// Lets go of the bound data provider: no longer its receiver, nor holding it.
void listUnbind(RuntimeObject* control);
// The next three carry news from the provider to the list, the reverse of listBind, and concern a
// bound list; the row store keeps rows for unbound ones.
void listListDataInsertedRow(RuntimeObject* control, int32_t row);
void listListDataRemovedRow(RuntimeObject* control, int32_t row);
void listListDataReload(RuntimeObject* control);
int32_t listCellCheckGetter(RuntimeObject* control, int32_t row, int32_t column);
void listCellCheckSetter(RuntimeObject* control, int32_t row, int32_t column, int32_t value);
int32_t listCellTypeGetter(RuntimeObject* control, int32_t row, int32_t column);
// Type 0 means that the cell has none of its own. The row store then answers with the column's
// type, so 0 cannot override a column whose type is not 0.
void listCellTypeSetter(RuntimeObject* control, int32_t row, int32_t column, int32_t value);
int32_t listColumnTypeGetter(RuntimeObject* control, int32_t column);
// The record keeps one byte for each column, so a type has to lie within 0 to 255 to be read back
// unchanged.
void listColumnTypeSetter(RuntimeObject* control, int32_t column, int32_t value);
int32_t listCellAlignmentGetter(RuntimeObject* control, int32_t row, int32_t column);
void listCellAlignmentSetter(RuntimeObject* control, int32_t row, int32_t column, int32_t value);
int32_t listColumnAlignmentGetter(RuntimeObject* control, int32_t column);
void listColumnAlignmentSetter(RuntimeObject* control, int32_t column, int32_t value);
int32_t listCellAlignmentOffsetGetter(RuntimeObject* control, int32_t row, int32_t column);
// An offset of 0 counts as the cell's own only if its alignment is nonzero; otherwise the row
// store falls back to the column's offset.
void listCellAlignmentOffsetSetter(RuntimeObject* control, int32_t row, int32_t column, int32_t value);
int32_t listColumnAlignmentOffsetGetter(RuntimeObject* control, int32_t column);
// Column offsets are stored in 16 bits, which limits them to -32768 to 32767, although the
// parameter is wider.
void listColumnAlignmentOffsetSetter(RuntimeObject* control, int32_t column, int32_t value);
// A part counts its list, so the list stays alive for as long as somebody holds a part of it.
RuntimeObject* listGetBoundPart(RuntimeObject* control, stringStorage* name);
int32_t listGetCellBorderTop(RuntimeObject* control, int32_t row, int32_t column);
// Neighbouring cells share a side, and the row store draws with the larger of the two styles.
// Setting 0 here therefore may still show a line, from the cell above or from the grid lines.
void listSetCellBorderTop(RuntimeObject* control, int32_t row, int32_t column, int32_t style);
int32_t listGetCellBorderLeft(RuntimeObject* control, int32_t row, int32_t column);
void listSetCellBorderLeft(RuntimeObject* control, int32_t row, int32_t column, int32_t style);
int32_t listGetCellBorderBottom(RuntimeObject* control, int32_t row, int32_t column);
void listSetCellBorderBottom(RuntimeObject* control, int32_t row, int32_t column, int32_t style);
int32_t listGetCellBorderRight(RuntimeObject* control, int32_t row, int32_t column);
void listSetCellBorderRight(RuntimeObject* control, int32_t row, int32_t column, int32_t style);
void listEditCell(RuntimeObject* control, int32_t row, int32_t column);
int32_t listColumnSortDirectionGetter(RuntimeObject* control, int32_t column);
void listColumnSortDirectionSetter(RuntimeObject* control, int32_t column, int32_t direction);
void RuntimeListResort(RuntimeObject* control);
// The result is a ListColumnObject, whose index is -1 when it stands for all columns at once.
RuntimeObject* listColumnGetter(RuntimeObject* control, int32_t column);
void listColumnSetter(RuntimeObject* control, int32_t column, RuntimeObject* listColumn);
void listColumnPressHeader(RuntimeObject* control, int32_t column);
RuntimeObject* listGetCellTag(RuntimeObject* control, int32_t row, int32_t column);
void listSetCellTag(RuntimeObject* control, int32_t row, int32_t column, RuntimeObject* tag);

// ListColumn.
void listColumnConstructor(RuntimeObject* column);
void listColumnDestructor(RuntimeObject* column);
int32_t listColUserResizableGetter(RuntimeObject* column, int32_t);
void listColUserResizableSetter(RuntimeObject* column, int32_t, int32_t value);
stringStorage* listColWidthExpressionGetter(RuntimeObject* column, int32_t which);
// The number selects the text: 0 is the width, 1 the minimum, 2 the maximum. These are the
// elements at offsets 36, 40 and 44, and a value outside 0 to 2 would reach past the array.
void listColWidthExpressionSetter(RuntimeObject* column, int32_t which, stringStorage* text);
int32_t listColWidthActualGetter(RuntimeObject* column, int32_t which);
void listColWidthActualSetter(RuntimeObject* column, int32_t which, int32_t width);

// listSelectionProvider.
void listSelectionProviderDestructor(RuntimeObject* part);
void listSelectionAddDataNotificationReceiver(RuntimeObject* part, RuntimeObject* receiver);
void listSelectionRemoveDataNotificationReceiver(RuntimeObject* part, RuntimeObject* receiver);
int32_t listSelectionGetBoolean(RuntimeObject* part);
void listSelectionSetBoolean(RuntimeObject* part, int32_t value);
// Neither this call nor listSelectionChanged passes a row or a value, so the current state has to
// be read back from the part.
void listSelectionChanging(RuntimeObject* part);
void listSelectionChanged(RuntimeObject* part);

// listColumnValueProvider.
void listColumnValueProviderDestructor(RuntimeObject* part);
stringStorage* lcvpGetString(RuntimeObject* part);
void lcvpSetString(RuntimeObject* part, stringStorage* text);
// Receivers are counted and duplicates are kept, so two calls with the same receiver add two
// entries.
void lcvpAddDataNotificationReceiver(RuntimeObject* part, RuntimeObject* receiver);
void lcvpRemoveDataNotificationReceiver(RuntimeObject* part, RuntimeObject* receiver);
void lcvpSelectionChanging(RuntimeObject* part);
void lcvpSelectionChanged(RuntimeObject* part);
int32_t lcvpDataAvailable(RuntimeObject* part);

// Sys$ListboxAction.
void listboxActionDestructor(RuntimeObject* part);
// The part's kind decides which of the list's two receiver handlers is meant, so a receiver has to
// be removed through a part of the same kind as the one that added it.
void lbaAddActionNotificationReceiver(RuntimeObject* part, RuntimeObject* receiver);
void lbaRemoveActionNotificationReceiver(RuntimeObject* part, RuntimeObject* receiver);
}
