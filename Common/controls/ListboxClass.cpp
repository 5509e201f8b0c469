// The Listbox class: its construct and destroy hooks, the making of its
// pane (every value the object kept while there was none handed over in a
// fixed order), and its description: events, properties, methods,
// constants and interfaces.
#include "Common/builtins/BuiltinClasses.h"
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/database/DataBindClasses.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

#include <initializer_list>

namespace {

// The cast is unchecked, so the object passed must really be laid out as a ListboxControl.
ListboxControl* AsList(RuntimeObject* control)
{
    return reinterpret_cast<ListboxControl*>(control);
}

// Takes the field by reference so that it can be nulled once its reference is dropped, leaving no
// stale pointer in the object.
void ReleaseString(stringStorage*& field)
{
    stringStorage::RemoveReference(field);
    field = nullptr;
}

}  // namespace

extern "C" {

// A new list starts with one column. ListboxCreatePane later copies whatever count the object then
// holds into the pane.
void listboxConstructor(RuntimeObject* control)
{
    AsList(control)->columnCount = 1;
}

void listboxDestructor(RuntimeObject* control)
{
    // The pane holds its control, so no pane is left to tell.
    ListboxControl* list = AsList(control);
    list->gotFocusReceivers.Clear();
    list->lostFocusReceivers.Clear();
    // These fields are raw stringStorage pointers, so nothing drops their references unless it is
    // done by hand. A string field added to ListboxControl needs its own line here.
    ReleaseString(list->font.textFont);
    ReleaseString(list->initialValue);
    ReleaseString(list->columnWidths);
    ReleaseString(list->dataSource);
    ReleaseString(list->dataField);
}

// Builds the pane and copies into it the values kept on the control. The order matters: the pane
// is attached first, then come font, flags and column count, then the content, then widths,
// headings and scroll positions, which refer to columns and rows, and the data binding last. A
// null object is ignored.
void ListboxCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    ListboxControl* list = AsList(object);
    RuntimeControl& control = list->control;
    // Each class's handlers are found through its own event table.
    const bool old = RuntimeObjectIsa(object, LookupObjectDefinition(ListboxClass())) == 0;
    // The event table given to the pane must be the one the object's class was built with.
    // ListboxClass is built with ListboxHooks, so an object that is not of that class gets
    // OldListboxHooks.
    RuntimeListbox* pane = new RuntimeListbox(list, control.mWindowPane, control.mTabPanelIndex, control.mBounds,
                                              old ? OldListboxHooks : ListboxHooks);
    // Stored before anything else runs, because the move below receives only the control, and the
    // two property setters further down receive only the object. They can reach the new pane only
    // through this pointer.
    control.mPane = pane;
    MoveIntoInitialParent(&control);
    // Only the offset is recorded at this point; the scroller that shows it is added near the end
    // and is given the value there.
    pane->mHScrollOffset = list->scrollPositionX;

    const FontStructure font = list->font.getFont();
    pane->mFontName = font.name;
    pane->SetFontSize(font.size);
    // Replaces the low byte, which holds the font's style bits, and keeps the higher bits. For
    // example, 0x1204 with a font style of 1 becomes 0x1201. A style above 255 would spill into
    // the bits that are meant to be kept.
    pane->mTextStyle = (pane->mTextStyle & ~0xFFu) | font.getMacStyle();

    pane->mHierarchical = list->hierarchical ? 1 : 0;
    // Comes after the font name, size and style are in place, so that a row height worked out from
    // here on is based on them.
    pane->InvalidateRowHeight();
    pane->mFocusRing = list->useFocusRing ? 1 : 0;
    pane->SetUserResizable(list->columnsResizable != 0);
    pane->mHScrollerWanted = list->scrollBarHorizontal ? 1 : 0;
    pane->mVScrollerWanted = list->scrollBarVertical ? 1 : 0;
    pane->mColumnCount = list->columnCount;
    if (list->scrollBarVertical) pane->AddVScroller();
    // Only a disabled or hidden control sends an action here; an enabled and visible one leaves
    // the pane as it was constructed.
    if (!control.mEnabled) pane->HandleAction(6);
    if (!control.mVisible) pane->HandleAction(8);
    pane->mDragEnabled = list->enableDrag ? 1 : 0;
    pane->mDragReorderEnabled = list->enableDragReorder ? 1 : 0;

    // Runs once the hierarchical flag and the column count are set, and before the scroll row
    // below, which names a row of this content.
    pane->ResetInitialContent();

    // Passes the object its own stored string, so that the setter runs again now that a pane
    // exists. The setter must therefore cope with receiving the value it already holds: dropping
    // the old reference before taking the new one could free the string.
    listColumnWidthsSetter(object, 0, list->columnWidths);
    if (list->hasHeading) {
        pane->UpdateHeaders();
        // Feeds each column's direction back from the pane's own array, so the values do not
        // change; they are applied again now that UpdateHeaders has run.
        for (long i = 0; i < pane->mColumnCount; ++i)
            pane->SetSortColumnDirection(i, pane->sortDirection[i], true);
    }
    // Follows the loop above, so the sort column is chosen after every column has its direction.
    listHeadingIndexSetter(object, 0, list->sortColumn);

    pane->mScrollRow = list->scrollPosition;
    // The field already equals the requested row when this call is made, because the line above
    // has just stored it.
    pane->SetScrollRow(list->scrollPosition);
    if (list->scrollBarHorizontal) pane->AddHScroller();
    // Stays null when no horizontal scroller was made. The value comes from the pane and not from
    // scrollPositionX, so if a step in between changed the offset, the scroller shows the changed
    // one.
    if (pane->mHScroller) pane->mHScroller->SetValue(pane->mHScrollOffset);

    // The binding starts last, with the name of the data control set and the pointer to it
    // cleared, so InitializeBinding begins from the name alone on a pane that is otherwise set up.
    pane->mDataControlName = string(list->dataSource);
    pane->mBoundDataControl = nullptr;
    pane->InitializeBinding();
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

namespace {

// Describes a required parameter. A null type is a placeholder for a class, which the builder
// fills in later.
ObjectParameterTemplate Parameter(const char* name, PropertyType* type)
{
    return {name, type, 0, 0, {0, 0}, 0, {0, 0, 0, 0}};
}

// An Integer parameter that may be left out (0).
ObjectParameterTemplate Optional(const char* name)
{
    return {name, &integerType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}};
}

// Fills the second implementation slot, the one used for assignment; the getter goes in through
// SetUpMethod, which is called first for the same record. QZ_ACCESSOR supplies the last two
// arguments together, the function and its entry name.
void Assign(PropertyMethod& method, void* function, const char* entryName)
{
    method.implementations[1].function = function;
    method.implementations[1].entryName = entryName;
}

// The values are text and are not derived from the enums in ListboxCells.h, so the two must be
// kept in step by hand: "AlignDecimal" is "4" as kCellAlignDecimal is 4. The length, 20, is
// repeated where FillConstants is called.
ObjectConstantTemplate kListboxConstants[20] = {
    {0, "AlignDefault", 1, "0"},       {0, "AlignLeft", 1, "1"},         {0, "AlignCenter", 1, "2"},
    {0, "AlignRight", 1, "3"},         {0, "AlignDecimal", 1, "4"},      {0, "BorderDefault", 1, "0"},
    {0, "BorderNone", 1, "1"},         {0, "BorderThinDotted", 1, "2"},  {0, "BorderThinSolid", 1, "3"},
    {0, "BorderThickSolid", 1, "4"},   {0, "BorderDoubleThinSolid", 1, "5"}, {0, "TypeDefault", 1, "0"},
    {0, "TypeNormal", 1, "1"},         {0, "TypeCheckbox", 1, "2"},      {0, "TypeEditable", 1, "3"},
    {0, "SortDescending", 1, "-1"},    {0, "SortNone", 1, "0"},          {0, "SortAscending", 1, "1"},
    {0, "SelectionSingle", 1, "0"},    {0, "SelectionMultiple", 1, "1"},
};

}  // namespace

// Describes a method that can be read and assigned by row and column. It relies on locals named
// methods and storage where it is used, and it expands to two statements, so it must not be the
// body of an if without braces. The caller's semicolon ends the second one.
#define QZ_LIST_CELL_METHOD(INDEX, NAME, TYPE, GETTER, SETTER)                           \
    SetUpMethod(methods[INDEX], NAME, storage.cell, 2, TYPE, QZ_ACCESSOR(GETTER)); \
    Assign(methods[INDEX], QZ_ACCESSOR(SETTER))

// The same pairing for methods that take a single index, a row for "List" and a column for
// "Heading" or "ColumnType".
#define QZ_LIST_INDEX_METHOD(INDEX, NAME, TYPE, GETTER, SETTER)                           \
    SetUpMethod(methods[INDEX], NAME, storage.index, 1, TYPE, QZ_ACCESSOR(GETTER)); \
    Assign(methods[INDEX], QZ_ACCESSOR(SETTER))

// Each class gets its own copy of the records (kCopy tells them apart).
template <int kCopy>
ObjectDefinition* BuildListboxDefinition(ObjectDefinition& definition, const char* name, ObjectHookTemplate* hooks)
{
    // Plain fields are read by a stock getter through their offsetof, while entries with a getter
    // of their own pass 0. A setter written for the list replaces the stock one where a change
    // needs more than a store, as with "Hierarchical". A null setter makes the property read-only,
    // as with "ListCount". "HeadingIndex" and "SortedColumn" share one getter but have different
    // setters.
    static ObjectInstanceTemplate properties[32] = {
        QZ_CONTROL_FONT_PROPERTIES(list),
        {0, "ListCount", &integerType, QZ_ACCESSOR(listCountGetter), nullptr, nullptr, 0, 0},
        {0, "ListIndex", &integerType, QZ_ACCESSOR(listSelectionGetter), QZ_ACCESSOR(listSelectionSetter), 0, 0},
        {0, "Text", &stringType, QZ_ACCESSOR(listTextGetter), QZ_ACCESSOR(listTextSetter), 0, 0},
        {0, "ColumnCount", &integerType, QZ_ACCESSOR(listColumnCountGetter), QZ_ACCESSOR(listColumnCountSetter), 0,
         0},
        {0, "ColumnWidths", &stringType, QZ_ACCESSOR(listColumnWidthsGetter), QZ_ACCESSOR(listColumnWidthsSetter), 0,
         0},
        {0, "Hierarchical", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(listHierarchicalSetter),
         offsetof(ListboxControl, hierarchical), 0},
        {0, "LastIndex", &integerType, QZ_ACCESSOR(listLastIndexGetter), nullptr, nullptr, 0, 0},
        {0, "EnableDrag", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(listEnableDragSetter),
         offsetof(ListboxControl, enableDrag), 0},
        {0, "EnableDragReorder", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(ListEnableDragReorderSetter),
         offsetof(ListboxControl, enableDragReorder), 0},
        {0x80, "SelectionType", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         offsetof(ListboxControl, selectionType), 0},
        {0x1, "SelCount", &integerType, QZ_ACCESSOR(listSelCountGetter), nullptr, nullptr, 0, 0},
        {0x80, "InitialValue", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(ListboxControl, initialValue), 0},
        {0, "HasHeading", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(listHasHeadingSetter),
         offsetof(ListboxControl, hasHeading), 0},
        {0x80, "UseFocusRing", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(ListboxControl, useFocusRing), 0},
        {0, "HeadingIndex", &integerType, QZ_ACCESSOR(listSortedColumnGetter), QZ_ACCESSOR(listHeadingIndexSetter),
         0, 0},
        {0, "ScrollPosition", &integerType, QZ_ACCESSOR(listScrollPositionGetter),
         QZ_ACCESSOR(listScrollPositionSetter), 0, 0},
        {0, "ScrollPositionX", &integerType, QZ_ACCESSOR(listScrollPositionXGetter),
         QZ_ACCESSOR(listScrollPositionXSetter), 0, 0},
        {0, "ScrollBarHorizontal", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(listHScrollBarSetter),
         offsetof(ListboxControl, scrollBarHorizontal), 0},
        {0, "ScrollBarVertical", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(listVScrollBarSetter),
         offsetof(ListboxControl, scrollBarVertical), 0},
        {0, "DataSource", &stringType, QZ_ACCESSOR(ListboxDataSourceGetter), QZ_ACCESSOR(ListboxDataSourceSetter), 0,
         0},
        {0, "DataField", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(ListboxDataFieldSetter),
         offsetof(ListboxControl, dataField), 0},
        {0, "GridLinesHorizontal", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(listHGridLinesSetter),
         offsetof(ListboxControl, gridLinesHorizontal), 0},
        {0, "GridLinesVertical", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(listVGridLinesSetter),
         offsetof(ListboxControl, gridLinesVertical), 0},
        {0, "DefaultRowHeight", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(listDefaultRowHeightSetter),
         offsetof(ListboxControl, defaultRowHeight), 0},
        {0x1, "ActiveCell", nullptr, QZ_ACCESSOR(listActiveCellGetter), nullptr, nullptr, 0, 0},
        {0x1, "SortedColumn", &integerType, QZ_ACCESSOR(listSortedColumnGetter), QZ_ACCESSOR(listSortedColumnSetter),
         0, 0},
        {0x2, "ColumnsResizable", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(ListboxControl, columnsResizable), 0},
    };
    // Gives "ActiveCell" its class, left null in the table. It is the third entry from the end,
    // and 32 - 3 = 29, so adding, removing or moving a property around it means changing this
    // index as well.
    properties[29].type = EditClass();

    // Parameter lists shared by the method records below. They are static because the records
    // refer to them after this function returns. The initialisers go by position, so they must
    // stay in the order of the members.
    static struct {
        ObjectParameterTemplate text[1], insert[3], index[1], cell[2], v[1], selectionReceiver[1], data[1],
            partName[1], picture[1];
    } storage = {
        {Parameter("Text", &stringType)},
        {Parameter("row", &integerType), Parameter("text", &stringType), Optional("_indent")},
        {Parameter("Index", &integerType)},
        {Parameter("row", &integerType), Parameter("column", &integerType)},
        {Parameter("v", &integerType)},
        {Parameter("receiver", nullptr)},
        {Parameter("data", nullptr)},
        {Parameter("Str", &stringType)},
        {Parameter("Index", &integerType)},
    };
    // These two parameters were declared with a null type and get their classes here, before the
    // records that use them are handed to the definition.
    storage.selectionReceiver[0].parameterType = ListSelectionNotificationReceiverClass();
    storage.data[0].parameterType = ListDataProviderClass();

    // The indexes below must cover 0 to 39 without a gap or a repeat, since FillMethods is told to
    // take all 40 records.
    static PropertyMethod methods[40];
    SetUpMethod(methods[0], "DeleteAllRows", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeListEmpty));
    SetUpMethod(methods[1], "AddRow", storage.text, 1, nullptr, QZ_ACCESSOR(RuntimeListAddRow));
    // Takes three parameters, the last of them optional, so a call may leave out the indent, which
    // then counts as 0.
    SetUpMethod(methods[2], "InsertRow", storage.insert, 3, nullptr, QZ_ACCESSOR(RuntimeListInsertRow));
    SetUpMethod(methods[3], "AddFolder", storage.text, 1, nullptr, QZ_ACCESSOR(RuntimeListAddParent));
    SetUpMethod(methods[4], "InsertFolder", storage.insert, 3, nullptr, QZ_ACCESSOR(RuntimeListInsertParent));
    SetUpMethod(methods[5], "RemoveRow", storage.index, 1, nullptr, QZ_ACCESSOR(RuntimeRemoveRow));
    QZ_LIST_INDEX_METHOD(6, "List", &stringType, RuntimeGetRow, RuntimeSetRow);
    QZ_LIST_CELL_METHOD(7, "Cell", &stringType, listGetCell, listSetCell);
    QZ_LIST_CELL_METHOD(8, "CellBold", &booleanType, listGetCellBold, listSetCellBold);
    QZ_LIST_CELL_METHOD(9, "CellItalic", &booleanType, listGetCellItalic, listSetCellItalic);
    QZ_LIST_CELL_METHOD(10, "CellUnderline", &booleanType, listGetCellUnderline, listSetCellUnderline);
    SetUpMethod(methods[11], "InvalidateCell", storage.cell, 2, nullptr, QZ_ACCESSOR(listInvalidateCell));
    // Written out instead of using the index macro because it has a parameter list of its own,
    // storage.picture. The next two methods do the same with storage.v.
    SetUpMethod(methods[12], "RowPicture", storage.picture, 1, PictureClass(), QZ_ACCESSOR(listGetRowPicture));
    Assign(methods[12], QZ_ACCESSOR(listSetRowPicture));
    SetUpMethod(methods[13], "Selected", storage.v, 1, &booleanType, QZ_ACCESSOR(listGetSelected));
    Assign(methods[13], QZ_ACCESSOR(listSetSelected));
    SetUpMethod(methods[14], "Expanded", storage.v, 1, &booleanType, QZ_ACCESSOR(listGetExpanded));
    Assign(methods[14], QZ_ACCESSOR(listSetExpanded));
    QZ_LIST_INDEX_METHOD(15, "Heading", &stringType, listGetHeading, listSetHeading);
    SetUpMethod(methods[16], "addListSelectionNotificationReceiver", storage.selectionReceiver, 1, nullptr,
                QZ_ACCESSOR(listAddLSNR));
    SetUpMethod(methods[17], "removeListSelectionNotificationReceiver", storage.selectionReceiver, 1, nullptr,
                QZ_ACCESSOR(listRemoveLSNR));
    // The source of the rows is passed as a ListDataProviderClass object. The three listData
    // methods below are the calls through which the list hears of inserted rows, removed rows and
    // a full reload.
    SetUpMethod(methods[18], "BindList", storage.data, 1, nullptr, QZ_ACCESSOR(listBind));
    SetUpMethod(methods[19], "listDataInsertedRow", storage.v, 1, nullptr, QZ_ACCESSOR(listListDataInsertedRow));
    SetUpMethod(methods[20], "listDataRemovedRow", storage.v, 1, nullptr, QZ_ACCESSOR(listListDataRemovedRow));
    SetUpMethod(methods[21], "listDataReload", nullptr, 0, nullptr, QZ_ACCESSOR(listListDataReload));
    QZ_LIST_CELL_METHOD(22, "CellCheck", &booleanType, listCellCheckGetter, listCellCheckSetter);
    QZ_LIST_CELL_METHOD(23, "CellType", &integerType, listCellTypeGetter, listCellTypeSetter);
    QZ_LIST_INDEX_METHOD(24, "ColumnType", &integerType, listColumnTypeGetter, listColumnTypeSetter);
    QZ_LIST_CELL_METHOD(25, "CellAlignment", &integerType, listCellAlignmentGetter, listCellAlignmentSetter);
    QZ_LIST_INDEX_METHOD(26, "ColumnAlignment", &integerType, listColumnAlignmentGetter, listColumnAlignmentSetter);
    QZ_LIST_CELL_METHOD(27, "CellAlignmentOffset", &integerType, listCellAlignmentOffsetGetter,
                        listCellAlignmentOffsetSetter);
    QZ_LIST_INDEX_METHOD(28, "ColumnAlignmentOffset", &integerType, listColumnAlignmentOffsetGetter,
                         listColumnAlignmentOffsetSetter);
    SetUpMethod(methods[29], "getBoundPart", storage.partName, 1, ObjectClass(), QZ_ACCESSOR(listGetBoundPart));
    QZ_LIST_CELL_METHOD(30, "CellBorderTop", &integerType, listGetCellBorderTop, listSetCellBorderTop);
    QZ_LIST_CELL_METHOD(31, "CellBorderLeft", &integerType, listGetCellBorderLeft, listSetCellBorderLeft);
    QZ_LIST_CELL_METHOD(32, "CellBorderBottom", &integerType, listGetCellBorderBottom, listSetCellBorderBottom);
    QZ_LIST_CELL_METHOD(33, "CellBorderRight", &integerType, listGetCellBorderRight, listSetCellBorderRight);
    SetUpMethod(methods[34], "EditCell", storage.cell, 2, nullptr, QZ_ACCESSOR(listEditCell));
    QZ_LIST_INDEX_METHOD(35, "ColumnSortDirection", &integerType, listColumnSortDirectionGetter,
                         listColumnSortDirectionSetter);
    SetUpMethod(methods[36], "Sort", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeListResort));
    QZ_LIST_INDEX_METHOD(37, "Column", ListColumnClass(), listColumnGetter, listColumnSetter);
    SetUpMethod(methods[38], "PressHeader", storage.v, 1, nullptr, QZ_ACCESSOR(listColumnPressHeader));
    QZ_LIST_CELL_METHOD(39, "CellTag", VariantClass(), listGetCellTag, listSetCellTag);

    definition.super = RectControlClass();
    // Must be the size of the whole structure, since the accessors and the hooks above reach
    // fields throughout it.
    definition.objectSize = sizeof(ListboxControl);
    definition.constructor = listboxConstructor;
    definition.destructor = listboxDestructor;
    SetCreatePane(&definition, ListboxCreatePane);
    // For ListboxClass this is the same table that ListboxCreatePane gives the pane; the two
    // choices must agree for events to reach their handlers.
    FillHooks(&definition, hooks, kListEventCount);
    // The counts here and in the next calls are literals, so they must change together with the
    // array sizes.
    definition.SetPropertyListHead(FillInstances(properties, 32));
    definition.methods = FillMethods(methods, 40);
    FillConstants(&definition, kListboxConstants, 20);
    definition.staticRecords = 1;
    for (ObjectDefinition* implemented : {ListSelectionNotifierClass(), ListDataNotificationReceiverClass(),
                                          BindingPartInterfaceClass(), ListInterfaceClass()})
        definition.addInterface(implemented);
    // Set last because ListboxClass takes a name that is not empty as the sign of a finished
    // definition. Set earlier, it would let a nested call return a half-filled one.
    definition.className = string(name);
    return &definition;
}

// The template's body is in this source file, so other source files can link only to the copies
// instantiated here. A further copy needs its own line.
template ObjectDefinition* BuildListboxDefinition<0>(ObjectDefinition&, const char*, ObjectHookTemplate*);
template ObjectDefinition* BuildListboxDefinition<1>(ObjectDefinition&, const char*, ObjectHookTemplate*);

// Builds the definition on the first call and returns the same address from then on, so the
// pointer can serve as the identity of the class. The empty name of a fresh definition is what
// triggers the build.
ObjectDefinition* ListboxClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    return BuildListboxDefinition<0>(definition, "Listbox", ListboxHooks);
}
