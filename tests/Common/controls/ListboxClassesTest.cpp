// The list classes as compiled code sees them: the Listbox and OldListbox
// descriptions against the instance record, the ListColumn and the binding
// parts; what their members keep before the window makes the pane; and,
// under X, the values kept handed to a new pane, cells and rows read back,
// the range errors, selection and the binding parts on a live list.
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/kernel/KernelClasses.h"
#include "ControlFixtures.h"
#include "support/GtkChecks.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace controltest;
using namespace panetest;

namespace {

// Each name goes in at the front, so the result is the interface chain read backwards. The
// expected lists below are written in that reversed order.
std::vector<std::string> Interfaces(ObjectDefinition* d)
{
    std::vector<std::string> names;
    for (ObjectDefinitionInterface* i = d->interfaces; i; i = i->next)
        names.insert(names.begin(), i->interface->className.CString());
    return names;
}

// Uses up the reference a getter returned: the characters are copied first and the reference is
// dropped after. Null becomes "<nil>", so a missing string can be told from an empty one.
std::string Text(stringStorage* s)
{
    std::string text = s ? std::string(string(s).CString()) : std::string("<nil>");
    stringStorage::RemoveReference(s);
    return text;
}

// A string argument, borrowed.
struct Arg {
    explicit Arg(const char* text) : value(text) {}
    // Lends the storage without passing a reference on. An Arg written inside a call lives until
    // the end of that full expression, so the pointer must not be kept beyond it.
    operator stringStorage*() const { return value.GetStringStorage(); }
    string value;
};

// One row per property as name:getter:setter, with "-" for a property that cannot be set. The
// whole vector is compared, so the order counts too, and kListSelectors follows the same order.
const std::vector<std::string> kListProperties = {
    "TextFont:listTextFontGetter:listTextFontSetter",
    "TextSize:listTextSizeGetter:listTextSizeSetter",
    "Bold:listBoldGetter:listBoldSetter",
    "Italic:listItalicGetter:listItalicSetter",
    "Underline:listUnderlineGetter:listUnderlineSetter",
    "ListCount:listCountGetter:-",
    "ListIndex:listSelectionGetter:listSelectionSetter",
    "Text:listTextGetter:listTextSetter",
    "ColumnCount:listColumnCountGetter:listColumnCountSetter",
    "ColumnWidths:listColumnWidthsGetter:listColumnWidthsSetter",
    "Hierarchical:boolGetter:listHierarchicalSetter",
    "LastIndex:listLastIndexGetter:-",
    "EnableDrag:boolGetter:listEnableDragSetter",
    "EnableDragReorder:boolGetter:ListEnableDragReorderSetter",
    "SelectionType:intGetter:intSetter",
    "SelCount:listSelCountGetter:-",
    "InitialValue:stringGetter:stringSetter",
    "HasHeading:boolGetter:listHasHeadingSetter",
    "UseFocusRing:boolGetter:boolSetter",
    "HeadingIndex:listSortedColumnGetter:listHeadingIndexSetter",
    "ScrollPosition:listScrollPositionGetter:listScrollPositionSetter",
    "ScrollPositionX:listScrollPositionXGetter:listScrollPositionXSetter",
    "ScrollBarHorizontal:boolGetter:listHScrollBarSetter",
    "ScrollBarVertical:boolGetter:listVScrollBarSetter",
    "DataSource:ListboxDataSourceGetter:ListboxDataSourceSetter",
    "DataField:stringGetter:ListboxDataFieldSetter",
    "GridLinesHorizontal:intGetter:listHGridLinesSetter",
    "GridLinesVertical:intGetter:listVGridLinesSetter",
    "DefaultRowHeight:intGetter:listDefaultRowHeightSetter",
    "ActiveCell:listActiveCellGetter:-",
    "SortedColumn:listSortedColumnGetter:listSortedColumnSetter",
    "ColumnsResizable:boolGetter:boolSetter",
};

// Matched by position with kListProperties: entry 10 is Hierarchical with 108, entry 31
// ColumnsResizable with 152. The nonzero entries are those of the properties read through the
// shared boolGetter, intGetter and stringGetter; a property with a getter of its own has 0. Adding
// or moving a property means changing both tables.
const std::vector<int32_t> kListSelectors = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 108, 0, 109, 110, 116, 0,
                                             144, 111, 112, 0, 0, 0, 113, 114, 0, 104, 136, 140, 156, 0, 0, 152};

// Compared as literal text, so the order, the spacing and the mixture of "As" and "as" are all
// part of the expectation.
const std::vector<std::string> kListEvents = {
    "Change()",
    "DoubleClick()",
    "KeyDown(key As String)Boolean",
    "EnableMenuItems()",
    "ExpandRow(row As Integer)",
    "CollapseRow(row As Integer)",
    "DragRow(drag As DragItem, row As Integer)Boolean",
    "SortColumn(column As Integer)Boolean",
    "CellAction(row As Integer, column As Integer)",
    "GotFocus()",
    "LostFocus()",
    "CellBackgroundPaint(g As Graphics, row As Integer, column As Integer)Boolean",
    "CellTextPaint(g As Graphics, row As Integer, column As Integer, x as Integer, y as Integer)Boolean",
    "CellClick(row as Integer, column as Integer, x as Integer, y as Integer)Boolean",
    "CellKeyDown(row as Integer, column as Integer, key as String)Boolean",
    "CellTextChange(row as Integer, column as Integer)",
    "CellGotFocus(row as Integer, column as Integer)",
    "CellLostFocus(row as Integer, column as Integer)",
    "MouseDown(x As Integer, y As Integer)Boolean",
    "MouseDrag(x As Integer, y As Integer)",
    "MouseUp(x As Integer, y As Integer)",
    "CompareRows(row1 as Integer, row2 as Integer, column as Integer, ByRef result as Integer)Boolean",
    "DragReorderRows(newPosition as Integer)Boolean",
    "HeaderPressed(column as Integer)Boolean",
};

// A plain method is name:function. An indexed member that reads and writes is name:getter=setter,
// both functions in one row.
const std::vector<std::string> kListMethods = {
    "DeleteAllRows:RuntimeListEmpty",
    "AddRow:RuntimeListAddRow",
    "InsertRow:RuntimeListInsertRow",
    "AddFolder:RuntimeListAddParent",
    "InsertFolder:RuntimeListInsertParent",
    "RemoveRow:RuntimeRemoveRow",
    "List:RuntimeGetRow=RuntimeSetRow",
    "Cell:listGetCell=listSetCell",
    "CellBold:listGetCellBold=listSetCellBold",
    "CellItalic:listGetCellItalic=listSetCellItalic",
    "CellUnderline:listGetCellUnderline=listSetCellUnderline",
    "InvalidateCell:listInvalidateCell",
    "RowPicture:listGetRowPicture=listSetRowPicture",
    "Selected:listGetSelected=listSetSelected",
    "Expanded:listGetExpanded=listSetExpanded",
    "Heading:listGetHeading=listSetHeading",
    "addListSelectionNotificationReceiver:listAddLSNR",
    "removeListSelectionNotificationReceiver:listRemoveLSNR",
    "BindList:listBind",
    "listDataInsertedRow:listListDataInsertedRow",
    "listDataRemovedRow:listListDataRemovedRow",
    "listDataReload:listListDataReload",
    "CellCheck:listCellCheckGetter=listCellCheckSetter",
    "CellType:listCellTypeGetter=listCellTypeSetter",
    "ColumnType:listColumnTypeGetter=listColumnTypeSetter",
    "CellAlignment:listCellAlignmentGetter=listCellAlignmentSetter",
    "ColumnAlignment:listColumnAlignmentGetter=listColumnAlignmentSetter",
    "CellAlignmentOffset:listCellAlignmentOffsetGetter=listCellAlignmentOffsetSetter",
    "ColumnAlignmentOffset:listColumnAlignmentOffsetGetter=listColumnAlignmentOffsetSetter",
    "getBoundPart:listGetBoundPart",
    "CellBorderTop:listGetCellBorderTop=listSetCellBorderTop",
    "CellBorderLeft:listGetCellBorderLeft=listSetCellBorderLeft",
    "CellBorderBottom:listGetCellBorderBottom=listSetCellBorderBottom",
    "CellBorderRight:listGetCellBorderRight=listSetCellBorderRight",
    "EditCell:listEditCell",
    "ColumnSortDirection:listColumnSortDirectionGetter=listColumnSortDirectionSetter",
    "Sort:RuntimeListResort",
    "Column:listColumnGetter=listColumnSetter",
    "PressHeader:listColumnPressHeader",
    "CellTag:listGetCellTag=listSetCellTag",
};

TEST(ListboxClasses, DescribeTheirRecordsAndBindEveryEntryName)
{
    // Both classes must meet the same tables; what sets them apart is checked after the loop.
    for (auto builder : {ListboxClass, OldListboxClass}) {
        ObjectDefinition* d = builder();
        SCOPED_TRACE(d->className.CString());
        EXPECT_EQ(d, builder()) << "built once";
        EXPECT_EQ(d->super, RectControlClass()) << "OldListbox is no Listbox";
        EXPECT_EQ(d->objectSize, 448);
        EXPECT_EQ(d->constructor, (RuntimeObjectHook)listboxConstructor);
        EXPECT_EQ(d->destructor, (RuntimeObjectHook)listboxDestructor);
        // The test for null turns a missing hook into a failed comparison instead of a crash.
        EXPECT_EQ(d->hookInstances ? d->hookInstances->function : nullptr, (void*)ListboxCreatePane);
        EXPECT_EQ(PropertyRows(d), kListProperties);
        EXPECT_EQ(Selectors(d), kListSelectors);
        EXPECT_EQ(HookRows(d), kListEvents);
        EXPECT_EQ(MethodRows(d), kListMethods);
        EXPECT_EQ(Interfaces(d), (std::vector<std::string>{"listSelectionNotifier", "listDataNotificationReceiver",
                                                           "bindingPartInterface", "ListInterface"}));
        // InsertRow's and InsertFolder's indent may be left out.
        for (ObjectMethod* m = d->methods; m; m = m->Next())
            if (m->name == string("InsertRow") || m->name == string("InsertFolder")) {
                // Fatal on a mismatch, because the next line reads the third parameter record, the
                // indent.
                ASSERT_EQ(m->record.parameterCount, 3);
                EXPECT_EQ(m->record.parameters[2].hasDefault, 1);
            }
        ExpectEntryNamesResolve(d);
    }
    // Compares addresses, not contents: the records read alike but may not be one shared array.
    EXPECT_NE(ListboxClass()->methods->Next()->record.parameters,
              OldListboxClass()->methods->Next()->record.parameters)
        << "each class its own parameter records";
    // A handler is found through the hook of its class, so a hook shared by both classes would mix
    // up their events.
    for (int i = 0; i < kListEventCount; ++i)
        EXPECT_NE(ListboxHooks[i].hook, OldListboxHooks[i].hook) << "each class its own hook " << i;

    // The smaller classes, described in the same terms as the list classes. Empty braces mean that
    // the class must have no members of that kind.
    const struct {
        ObjectDefinition* (*builder)();
        const char* name;
        int32_t size;
        std::vector<std::string> properties;
        std::vector<std::string> methods;
        std::vector<std::string> interfaces;
    } parts[] = {
        {ListColumnClass, "ListColumn", 60,
         {"UserResizable:listColUserResizableGetter:listColUserResizableSetter",
          "WidthExpression:listColWidthExpressionGetter:listColWidthExpressionSetter",
          "MinWidthExpression:listColWidthExpressionGetter:listColWidthExpressionSetter",
          "MaxWidthExpression:listColWidthExpressionGetter:listColWidthExpressionSetter",
          "WidthActual:listColWidthActualGetter:listColWidthActualSetter",
          "MinWidthActual:listColWidthActualGetter:listColWidthActualSetter",
          "MaxWidthActual:listColWidthActualGetter:listColWidthActualSetter"},
         {},
         {}},
        {ListSelectionProviderClass, "listSelectionProvider", 32, {},
         {"addDataNotificationReceiver:listSelectionAddDataNotificationReceiver",
          "removeDataNotificationReceiver:listSelectionRemoveDataNotificationReceiver",
          "getBoolean:listSelectionGetBoolean", "setBoolean:listSelectionSetBoolean",
          "selectionChanging:listSelectionChanging", "selectionChanged:listSelectionChanged"},
         {"BooleanProvider", "dataNotifier", "listSelectionNotificationReceiver"}},
        {ListColumnValueProviderClass, "listColumnValueProvider", 36, {},
         {"getString:lcvpGetString", "setString:lcvpSetString",
          "addDataNotificationReceiver:lcvpAddDataNotificationReceiver",
          "removeDataNotificationReceiver:lcvpRemoveDataNotificationReceiver",
          "selectionChanging:lcvpSelectionChanging", "selectionChanged:lcvpSelectionChanged",
          "dataAvailable:lcvpDataAvailable"},
         {"listSelectionNotificationReceiver", "StringProvider", "StringInterface", "dataNotifier",
          "DataAvailableProvider"}},
        {ListboxActionClass, "Sys$ListboxAction", 32, {},
         {"addActionNotificationReceiver:lbaAddActionNotificationReceiver",
          "removeActionNotificationReceiver:lbaRemoveActionNotificationReceiver"},
         {"actionSource"}},
    };
    for (const auto& part : parts) {
        ObjectDefinition* d = part.builder();
        SCOPED_TRACE(part.name);
        EXPECT_EQ(d->className, string(part.name));
        EXPECT_EQ(d->super, nullptr);
        EXPECT_EQ(d->objectSize, part.size);
        EXPECT_EQ(PropertyRows(d), part.properties);
        EXPECT_EQ(MethodRows(d), part.methods);
        EXPECT_EQ(Interfaces(d), part.interfaces);
        ExpectEntryNamesResolve(d);
    }
    // The three width expressions share one getter and setter, as do the three actual widths, and
    // the selector tells them apart: 0 for the width, 1 for the minimum, 2 for the maximum.
    // UserResizable comes first with 0.
    EXPECT_EQ(Selectors(ListColumnClass()), (std::vector<int32_t>{0, 0, 1, 2, 0, 1, 2}));
}

// Before the window makes the pane the members keep what they are given in
// the object, and those that need the pane do nothing and raise nothing.
TEST(ListboxClasses, WithoutAPaneTheMembersKeepTheirValues)
{
    // Collects the exceptions the members raise, so that the test can count them and go on.
    RaiseRecorder raises;
    CompiledSubclass cls(ListboxClass());
    RuntimeObject* list = cls.New();
    // The same object seen as its instance record, to look at fields that no getter shows.
    ListboxControl* record = reinterpret_cast<ListboxControl*>(list);
    EXPECT_EQ(listColumnCountGetter(list, 0), 1) << "one column after construction";
    // ColumnCount is kept within 1..64, the value compared without sign.
    for (auto step : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {100, 64}, {-3, 64}, {3, 3}}) {
        listColumnCountSetter(list, 0, step.first);
        EXPECT_EQ(listColumnCountGetter(list, 0), step.second) << step.first;
    }
    // These values are stored in narrow fields: 0x103 keeps 3 and 0x12345 keeps 0x2345. Nothing is
    // raised for the bits lost.
    listColumnTypeSetter(list, 2, 2);
    listColumnAlignmentSetter(list, 1, 0x103);
    listColumnAlignmentOffsetSetter(list, 0, 0x12345);
    EXPECT_EQ((std::vector<int32_t>{listColumnTypeGetter(list, 2), listColumnAlignmentGetter(list, 1),
                                    listColumnAlignmentOffsetGetter(list, 0)}),
              (std::vector<int32_t>{2, 3, 0x2345})) << "the low 8 and 16 bits";
    EXPECT_TRUE(raises.raised().empty());
    // With three columns, index 3 is the first one refused. The setter and the getter after it
    // raise once each, which makes the two exceptions counted below.
    listColumnTypeSetter(list, 3, 1);
    EXPECT_EQ(listColumnAlignmentGetter(list, -1), 0);
    EXPECT_EQ(raises.count("OutOfBoundsException"), 2) << "the column tables take 0..ColumnCount-1";
    // The table has a slot 3, since there may be up to 64 columns; the refused write must not have
    // reached it.
    EXPECT_EQ(record->columnType[3], 0);

    // The vertical position is raised to 0 at once, unlike the horizontal one below, which stays
    // negative.
    listScrollPositionSetter(list, 0, -4);
    EXPECT_EQ(listScrollPositionGetter(list, 0), 0);
    listScrollPositionXSetter(list, 0, -7);
    EXPECT_EQ(listScrollPositionXGetter(list, 0), -7) << "kept unclamped";
    listHeadingIndexSetter(list, 0, 9);
    EXPECT_EQ(listSortedColumnGetter(list, 0), 9) << "kept for the pane, tested then";
    listColumnWidthsSetter(list, 0, Arg("2*, 40"));
    EXPECT_EQ(Text(listColumnWidthsGetter(list, 0)), "2*, 40");
    // A selection needs rows, and those live in the pane, so this value is not stored for later as
    // the scroll position or the widths are.
    listSelectionSetter(list, 0, 2);
    EXPECT_EQ(listSelectionGetter(list, 0), -1) << "ListIndex dropped";
    RuntimeListAddRow(list, Arg("x"));
    listSetCell(list, 0, 0, Arg("x"));
    // What the getters answer with no pane: no rows, no selection, sort direction 1, border style
    // -1 and last index 0. The AddRow and SetCell calls just before must leave no trace in these.
    EXPECT_EQ((std::vector<int32_t>{listCountGetter(list, 0), listSelCountGetter(list, 0),
                                    listColumnSortDirectionGetter(list, 0), listGetCellBorderTop(list, 0, 0),
                                    listLastIndexGetter(list, 0)}),
              (std::vector<int32_t>{0, 0, 1, -1, 0}));
    EXPECT_EQ(listGetCell(list, 0, 0), nullptr);
    EXPECT_EQ(listColumnGetter(list, 1), nullptr) << "no ListColumn before the pane";
    EXPECT_EQ(listGetHeading(list, 0), nullptr);
    // Still the two from the column tables, so the calls since then passed without raising, even
    // those given a row that does not exist.
    EXPECT_EQ(raises.count("OutOfBoundsException"), 2) << "nothing more raised";

    // The binding parts, made by name in any letter case.
    const struct {
        const char* name;
        ObjectDefinition* (*cls)();
    } names[] = {{"GOTFOCUSACTION", ListboxActionClass},
                 {"lostFocusAction", ListboxActionClass},
                 {"getSelectionProvider", ListSelectionProviderClass},
                 {"columnValueProvider_3", ListColumnValueProviderClass},
                 {"columnValueProvider_", ListColumnValueProviderClass},
                 {"columnValueProvide", nullptr},
                 {"selection", nullptr}};
    std::vector<RuntimeObject*> made;
    // The digits after "columnValueProvider_" give the column, and with no digits it is column 0.
    // Without the underscore the name matches nothing, and an unknown name yields null without an
    // exception.
    for (const auto& row : names) {
        RuntimeObject* part = listGetBoundPart(list, Arg(row.name));
        if (!row.cls) {
            EXPECT_EQ(part, nullptr) << row.name;
            continue;
        }
        // Fatal, because the lines below dereference the part.
        ASSERT_NE(part, nullptr) << row.name;
        EXPECT_TRUE(RuntimeObjectIsa(part, LookupObjectDefinition(row.cls()))) << row.name;
        EXPECT_EQ(part->refCount, 1) << "one reference, the caller's";
        made.push_back(part);
    }
    // Names that gave null were skipped, so the indexes into made are: 0 got focus, 1 lost focus,
    // 2 selection provider, 3 provider for column 3, 4 provider for column 0.
    EXPECT_EQ(reinterpret_cast<ListboxActionObject*>(made[0])->kind, 1);
    EXPECT_EQ(reinterpret_cast<ListboxActionObject*>(made[1])->kind, 0);
    EXPECT_EQ(reinterpret_cast<ListColumnValueProviderObject*>(made[3])->column, 3);
    EXPECT_EQ(reinterpret_cast<ListColumnValueProviderObject*>(made[4])->column, 0);
    // The test's own reference plus one from each of the five parts.
    EXPECT_EQ(list->refCount, 6) << "each part holds its list";
    // With no pane there is no selected row to read, so the providers answer null and 0.
    EXPECT_EQ(lcvpGetString(made[3]), nullptr);
    EXPECT_EQ(lcvpDataAvailable(made[3]), 0);
    EXPECT_EQ(listSelectionGetBoolean(made[2]), 0);

    // A focus part subscribes receivers to the list itself.
    ReceiverClass receivers(ActionNotificationReceiverClass(), "PerformAction", [](RuntimeObject*) {});
    RuntimeObject* receiver = receivers.New("r");
    lbaAddActionNotificationReceiver(made[0], receiver);
    // The part keeps no list of its own here: the receiver lands in the list record's chain for
    // got focus, and the one for lost focus stays empty.
    EXPECT_EQ(record->gotFocusReceivers.head->receiver, receiver);
    EXPECT_EQ(record->lostFocusReceivers.head, nullptr);
    // A value provider holds a receiver as often as it was added.
    lcvpAddDataNotificationReceiver(made[3], receiver);
    lcvpAddDataNotificationReceiver(made[3], receiver);
    // One reference from the test, one from the focus chain and two from adding it twice to the
    // value provider. Removing it once takes back just one of those.
    EXPECT_EQ(receiver->refCount, 4);
    lcvpRemoveDataNotificationReceiver(made[3], receiver);
    EXPECT_EQ(receiver->refCount, 3);
    // Releasing the value provider also releases the receiver it still held, 3 to 2. The focus
    // part's receiver stays, because the list itself holds it, and the list is back to one
    // reference.
    for (RuntimeObject* part : made) RuntimeUnlockObject(part);
    EXPECT_EQ(receiver->refCount, 2) << "the value provider let its receiver go";
    EXPECT_EQ(list->refCount, 1);
    RuntimeUnlockObject(list);
    EXPECT_EQ(receiver->refCount, 1) << "the list's destroy hook cleared its focus receivers";
    RuntimeUnlockObject(receiver);
}

// ---------------------------------------------------------------------------
// Under X

int sChanges;

// Changes the selection from inside the event about the selection. If the list fired Change again
// for that, this would call itself and the count would pass 1.
void ChangeSettingListIndex(RuntimeObject* list)
{
    ++sChanges;
    listSelectionSetter(list, 0, listSelectionGetter(list, 0) + 1);
}

// A list control with a live pane for the length of a scope. The subclass is declared first
// because the control is made from it and because, as the first member, it is destroyed last.
struct LiveList {
    // With `changeHandler`, Change sets ListIndex to the next row.
    LiveList(NativeWindow* w, void (*before)(RuntimeObject*), bool changeHandler = false,
             ObjectDefinition* definition = ListboxClass())
        : cls(definition)
    {
        // The handler goes onto the class before the control is made from it. It needs the hook of
        // the matching definition, since Listbox and OldListbox have separate ones.
        if (changeHandler)
            Handle(cls, definition == ListboxClass() ? ListboxHooks[kListChange] : OldListboxHooks[kListChange],
                   (void*)ChangeSettingListIndex);
        // The function passed as before sets properties on the new object while it still has no
        // pane, so the pane starts from stored values.
        control = NewControl(cls, w, nullptr, "list", R(20, 20, 320, 220), before);
        object = &control->header;
        pane = ListboxPaneOf(object);
    }
    ~LiveList()
    {
        // The pane is closed first, while the object still has the reference that the next line
        // gives up.
        Close();
        RuntimeUnlockObject(object);
    }
    // Closing may end the pane at once.
    void Close()
    {
        // Clearing the pointer makes a second call harmless: a test may close early and the
        // destructor will call this again.
        if (pane) pane->Close();
        pane = nullptr;
    }
    CompiledSubclass cls;
    RuntimeControl* control;
    RuntimeObject* object;
    RuntimeListbox* pane;
};

// Set the way a window designed in the development environment sets them,
// before the pane.
void Designed(RuntimeObject* o)
{
    listColumnCountSetter(o, 0, 3);
    // Two widths for three columns on purpose; the list has to supply the third.
    listColumnWidthsSetter(o, 0, Arg("2*, 40"));
    listScrollPositionSetter(o, 0, 10);
    listHasHeadingSetter(o, 0, 1);
    listScrollPositionXSetter(o, 0, 0);
    listHeadingIndexSetter(o, 0, -1);
    listDefaultRowHeightSetter(o, 0, -1);
}

void StoredValuesReachThePane(NativeWindow* w)
{
    LiveList list(w, Designed);
    RuntimeListbox* pane = list.pane;
    // Fatal, because the rest of the test reads the pane's fields directly.
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->mColumnCount, 3);
    EXPECT_EQ(Text(listColumnWidthsGetter(list.object, 0)), "2*, 40, 1*")
        << "the missing third width is one share";
    EXPECT_EQ(pane->mColumns[1].width, 40);
    // Two shares should be twice one share; the difference of 2 allows for rounding when the
    // remaining width is divided.
    EXPECT_LE(abs(pane->mColumns[0].width - 2 * pane->mColumns[2].width), 2) << "two shares against one";
    EXPECT_NE(pane->mHeaders, nullptr) << "a heading";
    EXPECT_EQ(pane->HeaderButtonCount(), 5) << "three columns and two fillers";
    for (int i = 0; i < 30; ++i) RuntimeListAddRow(list.object, Arg(("row " + std::to_string(i)).c_str()));
    EXPECT_EQ(listCountGetter(list.object, 0), 30);
    EXPECT_EQ(listLastIndexGetter(list.object, 0), 29);
    // Designed asked for position 10 when there were no rows. It is set again now that 30 rows
    // exist and has to read back as given.
    listScrollPositionSetter(list.object, 0, 10);
    EXPECT_EQ(listScrollPositionGetter(list.object, 0), 10);
}

// A list's own members on a live list: cells, rows, ranges and selection.
void CellsRowsAndRanges(NativeWindow* w)
{
    RaiseRecorder raises;
    // Two columns and a Change handler that moves the selection on; the handler matters in the
    // selection steps further down.
    LiveList list(w, [](RuntimeObject* o) { listColumnCountSetter(o, 0, 2); }, true);
    RuntimeObject* o = list.object;
    for (const char* text : {"apples", "pears", "plums"}) RuntimeListAddRow(o, Arg(text));
    listSetCell(o, 1, 1, Arg("green"));
    // Cells are not limited by ColumnCount: with two columns, column 200 still stores and returns
    // its text. The limit on cell columns is 255.
    listSetCell(o, 0, 200, Arg("x"));
    // Cell (2, 1) was never written and reads as nil, not as an empty string.
    EXPECT_EQ((std::vector<std::string>{Text(listGetCell(o, 1, 0)), Text(listGetCell(o, 1, 1)),
                                        Text(listGetCell(o, 0, 200)), Text(listGetCell(o, 2, 1)),
                                        Text(RuntimeGetRow(o, 2))}),
              (std::vector<std::string>{"pears", "green", "x", "<nil>", "plums"}));
    EXPECT_TRUE(raises.raised().empty());

    // Out-of-range cells, rows and columns: the exception, nothing changed.
    const size_t before = raises.raised().size();
    // Column 256 is just past the last cell column. The calls that follow step over the row range,
    // 0 to 2, or over the range of columns that the member accepts.
    EXPECT_EQ(listGetCell(o, 0, 256), nullptr);
    listSetCell(o, 3, 0, Arg("no"));
    listSetCell(o, -1, 0, Arg("no"));
    RuntimeRemoveRow(o, 3);
    listSetCellBorderTop(o, 0, 3, 4);           // columns 0..ColumnCount
    listColumnTypeSetter(o, 64, 1);             // column 64
    listSetHeading(o, 3, Arg("no"));            // -1..ColumnCount
    listHeadingIndexSetter(o, 0, 2);            // -1..ColumnCount-1
    listColumnPressHeader(o, 2);
    listColumnSortDirectionSetter(o, 3, 1);
    EXPECT_EQ(listColumnGetter(o, 3), nullptr);
    // One exception from each of the eleven calls. The next line counts them by name, so none may
    // be of another kind.
    EXPECT_EQ(raises.raised().size() - before, 11u);
    EXPECT_EQ(raises.count("OutOfBoundsException"), 11);
    EXPECT_EQ(listCountGetter(o, 0), 3);

    // Getters read the cell's own value; a setter makes the cell.
    listSetCellBold(o, 0, 5, 0);
    EXPECT_NE(list.pane->GetItemCell(0, 5, false), nullptr) << "made also for False";
    EXPECT_EQ(listGetCellBold(o, 0, 5), 0);
    listSetCellItalic(o, 2, 0, 1);
    listCellCheckSetter(o, 1, 1, 1);
    listCellTypeSetter(o, 1, 1, 2);
    listCellAlignmentOffsetSetter(o, 1, 1, -6);
    // Underline and alignment were not set on these cells and read 0, next to the values that
    // were; the offset keeps its sign.
    EXPECT_EQ((std::vector<int32_t>{listGetCellItalic(o, 2, 0), listGetCellUnderline(o, 2, 0),
                                    listCellCheckGetter(o, 1, 1), listCellTypeGetter(o, 1, 1),
                                    listCellAlignmentGetter(o, 1, 1), listCellAlignmentOffsetGetter(o, 1, 1)}),
              (std::vector<int32_t>{1, 0, 1, 2, 0, -6}));
    // The right side of column 0 is also the left side of column 1, yet the getter for column 1
    // still reads 0. These getters do not resolve shared borders as the row store's
    // CellBorderStyle does when its last argument is true.
    listSetCellBorderRight(o, 1, 0, 4);
    EXPECT_EQ(listGetCellBorderRight(o, 1, 0), 4);
    EXPECT_EQ(listGetCellBorderLeft(o, 1, 1), 0) << "the cell's own style only";

    // Rows: InsertRow clamps; LastIndex reports the row used.
    RuntimeListInsertRow(o, -5, Arg("first"), 0);
    EXPECT_EQ(listLastIndexGetter(o, 0), 0);
    RuntimeListInsertRow(o, 1000, Arg("last"), 0);
    EXPECT_EQ(listLastIndexGetter(o, 0), 4);
    EXPECT_EQ(Text(RuntimeGetRow(o, 4)), "last");
    RuntimeSetRow(o, 4, Arg("end"));
    // Removing the first row moves the others up by one, so "end" is read at 3.
    RuntimeRemoveRow(o, 0);
    EXPECT_EQ(Text(RuntimeGetRow(o, 3)), "end");

    // Headings, sort directions, the sorted column without sorting.
    listSetHeading(o, 2, Arg("Spare"));
    EXPECT_EQ(Text(listGetHeading(o, 2)), "Spare") << "Heading(ColumnCount)";
    // Index -1 sets the headings from one string, a tab between columns. The closing carriage
    // return must not become part of "Colour".
    listSetHeading(o, -1, Arg("Name\tColour\r"));
    EXPECT_EQ(Text(listGetHeading(o, 1)), "Colour");
    // As a column, -1 stands for all of them: both columns read -1 afterwards, which is here also
    // the direction being set.
    listColumnSortDirectionSetter(o, -1, -1);
    EXPECT_EQ((std::vector<int32_t>{listColumnSortDirectionGetter(o, 0), listColumnSortDirectionGetter(o, 1)}),
              (std::vector<int32_t>{-1, -1}));
    listSortedColumnSetter(o, 0, 1);
    EXPECT_EQ(listSortedColumnGetter(o, 0), 1);

    // ColumnWidths: pieces per column, "1*" for the rest, a bad piece
    // raised after the others were set.
    listColumnCountSetter(o, 0, 4);
    // Three pieces for four columns. Reading back gives one space after each comma and "1*" for
    // the column left out.
    listColumnWidthsSetter(o, 0, Arg("50, 2*,10%"));
    EXPECT_EQ(Text(listColumnWidthsGetter(o, 0)), "50, 2*, 10%, 1*");
    // Starts the record afresh, so the count below is 1 and the last message belongs to the next
    // call.
    raises.clear();
    // The bad first piece does not stop the rest: column 1 becomes "3*", and columns 2 and 3,
    // which have no piece, go to "1*", so column 2 loses its "10%".
    listColumnWidthsSetter(o, 0, Arg("wide, 3*"));
    EXPECT_EQ(raises.count("UnsupportedFormatException"), 1);
    EXPECT_EQ(raises.messages().back(), "Unrecognized expression 'wide'");
    EXPECT_EQ(Text(listColumnWidthsGetter(o, 0)), "50, 3*, 1*, 1*") << "column 0 kept its expression";

    // Selection; a Change handler that sets ListIndex fires no nested
    // Change.
    sChanges = 0;
    // Selecting row 0 fires Change, and the handler then selects 0 + 1. The selection ends at 1
    // with one event counted, not two.
    listSelectionSetter(o, 0, 0);
    EXPECT_EQ(sChanges, 1);
    EXPECT_EQ(listSelectionGetter(o, 0), 1) << "the handler's own change took place";
    EXPECT_EQ(Text(listTextGetter(o, 0)), "pears");
    // Text reads and writes the selected row, so this changes row 1.
    listTextSetter(o, 0, Arg("quinces"));
    EXPECT_EQ(Text(RuntimeGetRow(o, 1)), "quinces");
    EXPECT_EQ((std::vector<int32_t>{listGetSelected(o, 1), listGetSelected(o, 0), listSelCountGetter(o, 0)}),
              (std::vector<int32_t>{1, 0, 1}));
    sChanges = 0;
    // Row 99 does not exist, so the selection is cleared to -1, which still fires Change; the
    // handler then selects -1 + 1 = 0.
    listSelectionSetter(o, 0, 99);
    EXPECT_EQ(sChanges, 1);
    EXPECT_EQ(listSelectionGetter(o, 0), 0) << "out of range selected nothing; the handler took the row after none";

    // DefaultRowHeight 0: rows of no height, nothing divides by it.
    listDefaultRowHeightSetter(o, 0, 0);
    listScrollPositionSetter(o, 0, 2);
    listSelectionSetter(o, 0, 3);
    long row;
    int x, y;
    // The coordinates found are not compared: with a row height of 0, it is enough that the call
    // returns.
    list.pane->RowFromPoint(list.pane->GetContentRect().left + 2, list.pane->GetContentRect().top + 1, row, x, y);
    // Restores the setting used in Designed, so the remaining step does not run with rows of no
    // height.
    listDefaultRowHeightSetter(o, 0, -1);

    RuntimeListEmpty(o);
    EXPECT_EQ(listCountGetter(o, 0), 0);
}

// ListColumn objects and the binding parts on a live list.
void ColumnsAndParts(NativeWindow* w)
{
    RaiseRecorder raises;
    LiveList list(w, [](RuntimeObject* o) { listColumnCountSetter(o, 0, 3); });
    RuntimeObject* o = list.object;
    RuntimeListbox* pane = list.pane;
    // A bare star is kept as written and is not turned into "1*", as the getter shows below.
    listColumnWidthsSetter(o, 0, Arg("30, 60, *"));
    RuntimeObject* third = listColumnGetter(o, 2);
    ASSERT_NE(third, nullptr);
    // The getter hands the caller a reference of its own, which is given back at the end of this
    // part.
    EXPECT_EQ(third->refCount, 1);
    EXPECT_EQ(Text(listColWidthExpressionGetter(third, 0)), "*");
    EXPECT_EQ(listColWidthActualGetter(third, 0), pane->mColumns[2].width);
    // Setting a live ListColumn sets the list and the snapshot.
    listColWidthExpressionSetter(third, 1, Arg("5"));
    EXPECT_EQ(pane->mColumns[2].minWidth, 5);
    EXPECT_EQ(std::string(string(reinterpret_cast<ListColumnObject*>(third)->widthExpression[1]).CString()), "5");
    // Column(0) = Column(2) copies the snapshot, the actual widths last.
    listColumnSetter(o, 0, third);
    EXPECT_EQ(pane->mColumns[0].minWidth, reinterpret_cast<ListColumnObject*>(third)->widthActual[1]);
    EXPECT_EQ(pane->mColumns[0].width, reinterpret_cast<ListColumnObject*>(third)->widthActual[0]);

    // The all-columns ListColumn: its getters raise on a live list, its
    // setters write every column.
    RuntimeObject* all = listColumnGetter(o, -1);
    ASSERT_NE(all, nullptr);
    raises.clear();
    EXPECT_EQ(listColWidthExpressionGetter(all, 0), nullptr);
    EXPECT_EQ(raises.count("OutOfBoundsException"), 1);
    listColWidthExpressionSetter(all, 0, Arg("*"));
    EXPECT_EQ(Text(listColumnWidthsGetter(o, 0)), "*, *, *");
    RuntimeUnlockObject(all);
    RuntimeUnlockObject(third);

    // A value provider for column 2 follows the selection.
    for (const char* text : {"a", "b", "c", "d", "e"}) RuntimeListAddRow(o, Arg(text));
    // Puts text in column 2 of the last row, the cell that the value provider must find once row 4
    // is selected.
    listSetCell(o, 4, 2, Arg("four-two"));
    RuntimeObject* values = listGetBoundPart(o, Arg("columnValueProvider_2"));
    RuntimeObject* selection = listGetBoundPart(o, Arg("getSelectionProvider"));
    // Asking for these parts on a live list registers them as listeners, which is how they learn
    // of a new selection.
    EXPECT_EQ(pane->mListeners.GetCount(), 2) << "both registered with the pane";
    EXPECT_EQ(lcvpGetString(values), nullptr) << "nothing selected";
    // With no selected row there is no cell to write to, so this has no target.
    lcvpSetString(values, Arg("ignored"));
    // Static, so the lambda below can use it without a capture. It keeps its value between runs,
    // hence the reset on the next line.
    static int sDataChanged;
    sDataChanged = 0;
    ReceiverClass receivers(DataNotificationReceiverClass(), "DataChanged", [](RuntimeObject*) { ++sDataChanged; });
    RuntimeObject* receiver = receivers.New("r");
    // The same receiver is added to both parts, so one change of selection has to reach it twice.
    lcvpAddDataNotificationReceiver(values, receiver);
    listSelectionAddDataNotificationReceiver(selection, receiver);
    listSelectionSetter(o, 0, 4);
    EXPECT_EQ(sDataChanged, 2) << "each part told its receiver";
    EXPECT_EQ(Text(lcvpGetString(values)), "four-two");
    EXPECT_EQ(listSelectionGetBoolean(selection), 1);
    EXPECT_EQ(lcvpDataAvailable(values), 1);
    // Writes to column 2 of the selected row, and the list's own cell shows the new text.
    lcvpSetString(values, Arg("new"));
    EXPECT_EQ(Text(listGetCell(o, 4, 2)), "new");
    EXPECT_EQ(values->refCount, 2) << "the caller's and the pane's";
    // Takes the provider off the pane's listeners and drops the pane's reference, so the caller's
    // is the last and the next release destroys it.
    listRemoveLSNR(o, values);
    EXPECT_EQ(values->refCount, 1);
    RuntimeUnlockObject(values);
    EXPECT_EQ(pane->mListeners.GetCount(), 1);
    // The object may still be read on the next line because the pane's reference keeps it alive.
    RuntimeUnlockObject(selection);
    EXPECT_EQ(selection->refCount, 1) << "kept by the pane until it closes";
    // One reference is the test's and one the selection provider's; the value provider's went when
    // it was destroyed.
    EXPECT_EQ(receiver->refCount, 2) << "the value provider let its receiver go";
    // Closed here and not at the end of the scope, so that the effect can be counted. From this
    // point selection must not be used, as the pane held its last reference.
    list.Close();
    EXPECT_EQ(receiver->refCount, 1) << "the pane let the selection provider go, and it its receiver";
    RuntimeUnlockObject(receiver);
}

// A class implementing one interface with the given methods, as compiled
// code implements one; each object has one word of its own.
RuntimeClass* Implementing(ObjectDefinition* interfaceDefinition, std::vector<std::pair<const char*, void*>> methods)
{
    RuntimeClass* cls = RuntimeNewClass(nullptr, 0, 1, 0, 0, 0);
    // Leaves room for one 32-bit word behind the object header, the word that Word() reads.
    cls->instanceSize = sizeof(RuntimeObject) + sizeof(int32_t);
    RuntimeInterfaceEntry& entry = cls->interfaces()[0];
    entry.interfaceClass = LookupObjectDefinition(interfaceDefinition);
    entry.methodCount = (int32_t)methods.size();
    // The table has as many entries as there are methods, and each gets a function and the name it
    // is known by.
    entry.methodTable = RuntimeNewVtable((int32_t)methods.size());
    for (size_t i = 0; i < methods.size(); ++i) {
        entry.methodTable[i].function = methods[i].second;
        // The storage is taken out of the temporary string, so the name in the table outlasts it.
        entry.methodTable[i].name = string(methods[i].first).ExtractStringStorage();
    }
    return cls;
}

// Adding 1 to the pointer steps over the whole header to the extra word. It fits only objects
// whose class was made by Implementing; others have no space there.
int32_t& Word(RuntimeObject* o)
{
    return *reinterpret_cast<int32_t*>(o + 1);
}

// The class of the records that ProviderGetRow makes. BoundList must set it before it binds the
// list, since rows are asked for from then on.
RuntimeClass* sRecordClass;

// Three rows of two fields each: "r<row>f<field>", both counted from 1.
RuntimeObject* ProviderGetRow(RuntimeObject*, int32_t row)
{
    // A new record for each request, handed over with its reference. It stores just the row
    // number, and its text is built when a field is asked for.
    RuntimeObject* record = RuntimeNewObject(sRecordClass);
    Word(record) = row;
    return record;
}
int32_t ProviderGetCount(RuntimeObject*)
{
    return 3;
}
int32_t RecordFieldCount(RuntimeObject*)
{
    // One less than the three columns of the list, so that a column without a field is tested too.
    return 2;
}
stringStorage* RecordIndString(RuntimeObject* record, int32_t field)
{
    // The row comes from the record and the field from the argument: row 2, field 1 gives "r2f1".
    const std::string text = "r" + std::to_string(Word(record)) + "f" + std::to_string(field);
    return string(text.c_str()).ExtractStringStorage();
}

// A bound list reads its rows from the provider and ignores writes.
void BoundList(NativeWindow* w)
{
    RaiseRecorder raises;
    LiveList list(w, [](RuntimeObject* o) { listColumnCountSetter(o, 0, 3); });
    RuntimeObject* o = list.object;
    // A row of the list's own, added before binding to show that it is not counted among the
    // provider's rows.
    RuntimeListAddRow(o, Arg("own row"));
    sRecordClass = Implementing(TupleInterfaceClass(), {{"FieldCount", (void*)RecordFieldCount},
                                                        {"getIndString", (void*)RecordIndString}});
    // The provider returns rows through the record class set just above. The test keeps one
    // reference to it until the end.
    RuntimeObject* provider = RuntimeNewObject(Implementing(
        ListDataProviderClass(), {{"GetRow", (void*)ProviderGetRow}, {"GetCount", (void*)ProviderGetCount}}));
    listBind(o, provider);
    EXPECT_EQ(provider->refCount, 2) << "the list holds its provider";
    EXPECT_EQ(listCountGetter(o, 0), 3) << "the provider's rows only";
    // The list counts from 0 and the provider from 1, so cell (1, 0) asks for row 2, field 1.
    // Column 2 would be field 3, past the field count, and reads as nil.
    EXPECT_EQ((std::vector<std::string>{Text(listGetCell(o, 1, 0)), Text(listGetCell(o, 1, 1)),
                                        Text(listGetCell(o, 1, 2)), Text(RuntimeGetRow(o, 2))}),
              (std::vector<std::string>{"r2f1", "r2f2", "<nil>", "r3f1"}));
    // Four writes to a bound list. The checks that follow show that text, bold and row count stay
    // as they were, and the recorder, read later, that nothing was raised.
    listSetCell(o, 0, 0, Arg("x"));
    listSetCellBold(o, 0, 0, 1);
    RuntimeListAddRow(o, Arg("x"));
    RuntimeRemoveRow(o, 0);
    EXPECT_EQ(Text(listGetCell(o, 0, 0)), "r1f1");
    EXPECT_EQ((std::vector<int32_t>{listCountGetter(o, 0), listGetCellBold(o, 0, 0)}), (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(listColumnSortDirectionGetter(o, 1), 0) << "binding leaves every column unsorted";
    // The notification alone adds a row to the count, 3 to 4, although the provider still reports
    // 3. A reload asks the provider again and returns to 3.
    listListDataInsertedRow(o, 1);
    EXPECT_EQ(listCountGetter(o, 0), 4);
    listListDataReload(o);
    EXPECT_EQ(listCountGetter(o, 0), 3);
    EXPECT_TRUE(raises.raised().empty());
    // Binding to null releases the provider and leaves an empty list; the row added before binding
    // does not come back.
    listBind(o, nullptr);
    EXPECT_EQ(provider->refCount, 1);
    EXPECT_EQ(listCountGetter(o, 0), 0) << "unbound and empty";
    RuntimeUnlockObject(provider);
}

// Folders open and close through Expanded; EditCell opens the editor,
// whose text the edited cell reads and whose row is ListIndex.
void FoldersAndEditing(NativeWindow* w)
{
    RaiseRecorder raises;
    LiveList list(w, [](RuntimeObject* o) {
        listColumnCountSetter(o, 0, 2);
        listHierarchicalSetter(o, 0, 1);
        listHeadingIndexSetter(o, 0, -1);
    });
    RuntimeObject* o = list.object;
    // A new folder starts closed, as the first check of Expanded shows.
    RuntimeListAddParent(o, Arg("folder"));
    RuntimeListAddRow(o, Arg("plain"));
    EXPECT_EQ(listGetExpanded(o, 0), 0);
    listSetExpanded(o, 0, 1);
    EXPECT_EQ(listGetExpanded(o, 0), 1);
    listSetExpanded(o, 0, 0);
    EXPECT_EQ(listGetExpanded(o, 0), 0);
    // There are rows 0 and 1, so row 2 is refused with an exception.
    listSetExpanded(o, 2, 1);
    EXPECT_EQ(raises.count("OutOfBoundsException"), 1);

    // Two columns allow column numbers up to 2, so 3 raises and no editor is opened by this call.
    listEditCell(o, 1, 3);
    EXPECT_EQ(raises.count("OutOfBoundsException"), 2) << "columns 0..ColumnCount";
    listEditCell(o, 1, 0);
    // The getter returns a reference that the caller must give back. The check is not fatal, so
    // the release below is guarded against null.
    RuntimeObject* field = listActiveCellGetter(o, 0);
    EXPECT_NE(field, nullptr);
    if (field) RuntimeUnlockObject(field);
    // Nothing had been selected; opening the editor on row 1 made it the selected row.
    EXPECT_EQ(listSelectionGetter(o, 0), 1) << "the edited row";
    EXPECT_EQ(Text(listGetCell(o, 1, 0)), "plain") << "the editor's text";
}

// An OldListbox's handlers are found through its own hooks.
void OldListboxEvents(NativeWindow* w)
{
    // No settings before the pane, so the list keeps the single column it is constructed with.
    LiveList list(w, nullptr, true, OldListboxClass());
    EXPECT_FALSE(RuntimeObjectIsa(list.object, LookupObjectDefinition(ListboxClass())));
    // The handler was attached through OldListboxHooks, and the pane finds it with the same event
    // index that a Listbox uses.
    EXPECT_EQ(list.pane->Handler(kListChange), (void*)ChangeSettingListIndex);
    RuntimeListAddRow(list.object, Arg("one"));
    RuntimeListAddRow(list.object, Arg("two"));
    sChanges = 0;
    // The handler moves the selection on from row 0 to row 1, and as with a Listbox this must not
    // fire a second Change.
    listSelectionSetter(list.object, 0, 0);
    EXPECT_EQ(sChanges, 1);
}

void ListboxClassesUnderX()
{
    // The toolkit has to be initialised before the first window is made.
    GTKHelper::Init();
    // One window serves all the tests below. Each test closes its own list when its LiveList goes
    // out of scope, so the next one starts without it.
    auto* w = new NativeWindow("lists", R(60, 60, 460, 400));
    w->Show();
    StoredValuesReachThePane(w);
    CellsRowsAndRanges(w);
    ColumnsAndParts(w);
    BoundList(w);
    FoldersAndEditing(w);
    OldListboxEvents(w);
    w->Close();
    Settle();
}

TEST(ListboxClassesDeathTest, UnderX)
{
    // Opening the toolkit needs a display; without one the test is skipped and not counted as
    // failed.
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // In the fast style the child is forked and runs the statement directly, without starting the
    // test program again.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The checks run in a child process that must exit with code 0, so the toolkit's state and a
    // possible crash stay out of the other tests. The suite's name ends in DeathTest, which makes
    // GoogleTest run it before the ordinary suites.
    EXPECT_EXIT(RunGtkChecksInChild(ListboxClassesUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
