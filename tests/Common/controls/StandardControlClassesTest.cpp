// The standard control classes as compiled code sees them: their
// descriptions against the instance records (names, superclasses, sizes,
// CreatePane, properties with their selectors, events, methods, entry
// names), and what their members do before the window makes the panes.
// Also what needs no display: the rows of a text, the theme's fixed colours
// and the DockItem.
#include "Common/Linux/Appearance.h"
#include "Common/controls/CanvasControl.h"
#include "Common/controls/ComboBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/GroupBoxControl.h"
#include "Common/controls/ProgressBarControl.h"
#include "Common/controls/ScrollBarControl.h"
#include "Common/controls/ShapeControls.h"
#include "Common/controls/StaticTextControl.h"
#include "Common/controls/TabPanelControl.h"
#include "Common/controls/TextLines.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "ControlFixtures.h"
#include "support/AlertRecorder.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
// Declared by hand with C linkage, so the linker matches the names alone. A parameter or return
// type that no longer agrees with the definition would still link, and fail at run time.
RuntimeObject* AppDockItemGetter(RuntimeObject* app, int32_t);
RuntimeObject* DockItemIconGraphicsGetter(RuntimeObject* dockItem, int32_t);
void DockItemIconUpdate(RuntimeObject* dockItem);
uint32_t getLightTingeColor();
uint32_t getDarkTingeColor();
}

using namespace controltest;

namespace {

// Reads the first hook instance and takes it for CreatePane. A class without one gives null, which
// is what the table expects of TabPanel and ComboBox.
void* CreatePaneOf(ObjectDefinition* d)
{
    return d->hookInstances ? d->hookInstances->function : nullptr;
}

// Shared by the rows below, whole or by index. PopupMenu takes just the first entry, since its
// MouseUp returns a Boolean and so has another signature.
const std::vector<std::string> kMouse = {"MouseDown(X As Integer, Y As Integer)Boolean",
                                         "MouseDrag(X As Integer, Y As Integer)",
                                         "MouseUp(X As Integer, Y As Integer)"};

// What one class description must hold. The lists are compared in order and in full, so a member
// added to a class needs its row here at the same place. A "-" stands for an accessor the class
// does not have, and a method with a setter reads name:getter=setter.
struct ClassRow {
    // The builders are kept as functions, not as finished descriptions, so the test can call each
    // one twice and see that both calls give the same pointer.
    ObjectDefinition* (*builder)();
    const char* name;
    ObjectDefinition* (*super)();
    int32_t size;
    void* createPane;  // the class's own, null when it uses its superclass's
    std::vector<std::string> properties;
    // One number per property, in the order of the properties. It is what the accessor gets as its
    // selector, which lets one function serve several properties.
    std::vector<int32_t> selectors;  // empty: not checked
    std::vector<std::string> events;
    std::vector<std::string> methods;
};

TEST(StandardControlClasses, DescribeTheirRecordsAndBindEveryEntryName)
{
    const std::vector<std::string> scrollerEvents = {"ValueChanged()", "GotFocus()", "LostFocus()", kMouse[0],
                                                     kMouse[1], kMouse[2]};
    // ScrollBar and Slider share these rows and differ in the setter of LiveScroll alone, which is
    // passed in. The first five properties share one getter and setter and are told apart by the
    // selectors 0 to 4.
    auto scrollerProperties = [](const char* live) {
        std::vector<std::string> rows;
        for (const char* name : {"Minimum", "Value", "Maximum", "LineStep", "PageStep"})
            rows.push_back(std::string(name) + ":scrollerPropGetter:scrollerPropSetter");
        rows.push_back(std::string("LiveScroll:boolGetter:") + live);
        return rows;
    };
    // A subclass lists just what it adds or replaces: ComboBox has the size of PopupMenu, 144, and
    // names a Text property that can also be set, and TextChanged. For accessors such as intGetter
    // and shortGetter the selector is the offset of the field in the object, so these numbers move
    // when the record's layout does. StaticText's Text and Caption both carry 112 and are two
    // names for one field.
    const std::vector<ClassRow> rows = {
        {ScrollBarClass, "ScrollBar", RectControlClass, 128, (void*)ScrollBarCreatePane,
         scrollerProperties("ScrollerLiveScrollSetter"), {0, 1, 2, 3, 4, 124}, scrollerEvents, {}},
        {SliderClass, "Slider", RectControlClass, 128, (void*)SliderCreatePane,
         scrollerProperties("SliderLiveScrollSetter"), {0, 1, 2, 3, 4, 124}, scrollerEvents, {}},
        {ProgressBarClass, "ProgressBar", RectControlClass, 108, (void*)ProgressBarCreatePane,
         {"Value:progressValueGetter:progressValueSetter", "Maximum:progressMaximumGetter:progressMaximumSetter"},
         {},
         kMouse,
         {}},
        {GroupBoxClass, "GroupBox", RectControlClass, 116, (void*)GroupBoxCreatePane,
         {"Caption:groupCaptionGetter:groupCaptionSetter", "TextFont:groupTextFontGetter:groupTextFontSetter",
          "TextSize:groupTextSizeGetter:groupTextSizeSetter", "Bold:groupBoldGetter:groupBoldSetter",
          "Italic:groupItalicGetter:groupItalicSetter", "Underline:groupUnderlineGetter:groupUnderlineSetter"},
         {},
         kMouse,
         {}},
        {PagePanelClass, "PagePanel", RectControlClass, 108, (void*)PagePanelCreatePane,
         {"Enabled:controlEnabledGetter:controlEnabledSetter", "Value:PagePanelValueGetter:PagePanelValueSetter",
          "PanelCount:intGetter:intSetter"},
         {0, 0, 100},
         {"Change()"},
         {}},
        {TabPanelClass, "TabPanel", PagePanelClass, 136, nullptr,
         {"Enabled:controlEnabledGetter:controlEnabledSetter", "TabDefinition:-:stringSetter",
          "Value:tabPanelValueGetter:tabPanelValueSetter", "Facing:intGetter:intSetter",
          "SmallTabs:boolGetter:boolSetter", "TextFont:stringGetter:tabPanelTextFontSetter",
          "TextSize:shortGetter:tabPanelTextSizeSetter", "Bold:boolGetter:tabPanelBoldSetter",
          "Italic:boolGetter:tabPanelItalicSetter", "Underline:boolGetter:tabPanelUnderlineSetter"},
         {0, 108, 0, 132, 128, 116, 120, 122, 123, 124},
         {"Change()", "GotFocus()", "LostFocus()", kMouse[0], kMouse[1], kMouse[2]},
         {"Caption:tabPanelCaptionGetter=tabPanelCaptionSetter"}},
        {CanvasClass, "Canvas", RectControlClass, 116, (void*)CanvasCreatePane,
         {"Graphics:canvasGraphicsGetter:-", "Backdrop:objGetter:canvasBackdropSetter",
          "AcceptFocus:boolGetter:boolSetter", "AcceptTabs:boolGetter:boolSetter",
          "UseFocusRing:boolGetter:boolSetter"},
         {0, 100, 112, 113, 114},
         {"Paint(g As Graphics)", "GotFocus()", "LostFocus()", "KeyDown(Key As String)Boolean", kMouse[0], kMouse[1],
          kMouse[2], "EnableMenuItems()"},
         {"Scroll:canvasScroll"}},
        {StaticTextClass, "StaticText", RectControlClass, 136, (void*)StaticTextCreatePane,
         {"Text:stringGetter:staticCaptionSetter", "Caption:stringGetter:staticCaptionSetter",
          "TextAlign:shortGetter:staticTextAlignSetter", "TextColor:intGetter:staticTextColorSetter",
          "TextFont:stringGetter:staticTextFontSetter", "TextSize:shortGetter:staticTextSizeSetter",
          "Bold:boolGetter:staticAttributeSetter", "Italic:boolGetter:staticAttributeSetter",
          "Underline:boolGetter:staticAttributeSetter", "MultiLine:boolGetter:StaticTextMultilineSetter",
          "DataSource:StaticTextDataSourceGetter:StaticTextDataSourceSetter",
          "DataField:stringGetter:StaticTextDataFieldSetter"},
         {112, 112, 116, 120, 100, 108, 104, 105, 106, 124, 0, 132},
         {"AcceleratorKey()", kMouse[0], kMouse[1], kMouse[2]},
         {}},
        {LineClass, "Line", RectControlClass, 124, (void*)LineCreatePane,
         {"X1:intGetter:linePosSetter", "X2:intGetter:linePosSetter", "Y1:intGetter:linePosSetter",
          "Y2:intGetter:linePosSetter", "BorderWidth:paneShortGetter:paneShortSetter",
          "LineColor:paneIntGetter:paneIntSetter"},
         {100, 104, 108, 112, 146944116, 142745720},
         kMouse,
         {}},
        {OvalClass, "Oval", RectControlClass, 112, (void*)OvalCreatePane,
         {"FillColor:paneIntGetter:paneIntSetter", "BorderWidth:paneShortGetter:paneShortSetter",
          "BorderColor:paneIntGetter:paneIntSetter"},
         {121753700, 130150508, 125952104},
         kMouse,
         {}},
        {RectangleClass, "Rectangle", RectControlClass, 116, (void*)RectangleCreatePane,
         {"FillColor:paneIntGetter:paneIntSetter", "BorderWidth:paneShortGetter:paneShortSetter",
          "TopLeftColor:paneIntGetter:paneIntSetter", "BottomRightColor:paneIntGetter:paneIntSetter"},
         {121753700, 134348912, 125952104, 130150508},
         kMouse,
         {}},
        {RoundRectClass, "RoundRectangle", RectControlClass, 116, (void*)RoundRectCreatePane,
         {"FillColor:paneIntGetter:paneIntSetter", "BorderWidth:paneShortGetter:paneShortSetter",
          "BorderColor:paneIntGetter:paneIntSetter", "OvalWidth:paneShortGetter:paneShortSetter",
          "OvalHeight:paneShortGetter:paneShortSetter"},
         {121753700, 130150508, 125952104, 132249710, 134348912},
         kMouse,
         {}},
        {PopupMenuClass, "PopupMenu", RectControlClass, 144, (void*)PopupMenuCreatePane,
         {"TextFont:RuntimeComboBoxTextFontGetter:RuntimeComboBoxTextFontSetter",
          "TextSize:RuntimeComboBoxTextSizeGetter:RuntimeComboBoxTextSizeSetter",
          "Bold:RuntimeComboBoxBoldGetter:RuntimeComboBoxBoldSetter",
          "Italic:RuntimeComboBoxItalicGetter:RuntimeComboBoxItalicSetter",
          "Underline:RuntimeComboBoxUnderlineGetter:RuntimeComboBoxUnderlineSetter",
          "ListCount:RuntimeComboBoxCountGetter:-",
          "ListIndex:RuntimeComboBoxSelectionGetter:RuntimeComboBoxSelectionSetter",
          "Text:RuntimeComboBoxTextGetter:-", "InitialValue:stringGetter:stringSetter",
          "DataSource:PopupDataSourceGetter:PopupDataSourceSetter", "DataField:stringGetter:PopupDataFieldSetter"},
         {0, 0, 0, 0, 0, 0, 0, 0, 124, 0, 104},
         {"Change()", kMouse[0], "MouseUp(X As Integer, Y As Integer)Boolean", "GotFocus()", "LostFocus()"},
         {"DeleteAllRows:RuntimeComboBoxEmpty", "AddRow:RuntimeComboBoxAddRow",
          "AddSeparator:RuntimeComboBoxAddSeparator", "RemoveRow:RuntimeComboBoxRemoveRow",
          "List:RuntimeComboBoxGetRow", "InsertRow:RuntimeComboBoxInsertRow", "getString:RuntimeComboBoxGetString",
          "addDataNotificationReceiver:popupAddDNR", "removeDataNotificationReceiver:popupRemoveDNR",
          "dataAvailable:popupDataAvailable", "BindList:popupBindList", "RowTag:getPopupRowTag=setPopupRowTag",
          "getBoundPart:popupGetBoundPart"}},
        {ComboBoxClass, "ComboBox", PopupMenuClass, 144, nullptr,
         {"Text:RuntimeComboBoxTextGetter:RuntimeComboBoxTextSetter"},
         {},
         {"TextChanged()"},
         {}},
        {PopupRowTagClass, "sys$popupRowTag", nullptr, 32, nullptr,
         {},
         {},
         {},
         {"getString:popupRowTagGetString", "addDataNotificationReceiver:popupRowTagAddDNR",
          "removeDataNotificationReceiver:popupRowTagRemoveDNR", "dataAvailable:popupRowTagDataAvailable",
          "dataChanged:popupRowTagDataChanged"}},
        {MouseCursorClass, "MouseCursor", nullptr, 28, nullptr, {}, {}, {}, {}},
        {DockItemClass, "DockItem", nullptr, 32, nullptr,
         {"Graphics:DockItemIconGraphicsGetter:-"},
         {},
         {},
         {"ResetIcon:DockItemResetIcon", "UpdateNow:DockItemIconUpdate"}},
    };
    for (const ClassRow& row : rows) {
        // The checks in the loop share their source lines, so without the trace a failure would
        // not say which class it belongs to.
        SCOPED_TRACE(row.name);
        ObjectDefinition* d = row.builder();
        EXPECT_EQ(d, row.builder()) << "built once";
        EXPECT_EQ(d->className, string(row.name));
        // Superclasses are compared by pointer, which works because their builders also return the
        // same description on each call. A null builder means that the class has no superclass.
        EXPECT_EQ(d->super, row.super ? row.super() : nullptr);
        EXPECT_EQ(d->objectSize, row.size);
        EXPECT_EQ(CreatePaneOf(d), row.createPane);
        EXPECT_EQ(PropertyRows(d), row.properties);
        // An empty list in the table means unchecked, not that the class has no selectors:
        // ProgressBar has two properties and leaves the list empty.
        if (!row.selectors.empty()) EXPECT_EQ(Selectors(d), row.selectors);
        EXPECT_EQ(HookRows(d), row.events);
        EXPECT_EQ(MethodRows(d), row.methods);
        // The string comparisons above would accept a misspelt entry name that is misspelt in both
        // places; this looks the names up as well.
        ExpectEntryNamesResolve(d);
    }
    // Interfaces, added in this order (the list is kept newest first).
    std::vector<std::string> interfaces;
    // Inserting at the front turns the newest-first list round, so the vector reads in the order
    // of adding, with StringProvider first.
    for (ObjectDefinitionInterface* i = PopupMenuClass()->interfaces; i; i = i->next)
        interfaces.insert(interfaces.begin(), i->interface->className.CString());
    EXPECT_EQ(interfaces, (std::vector<std::string>{"StringProvider", "dataNotifier", "DataAvailableProvider",
                                                    "ListInterface", "bindingPartInterface"}));
}

// Before the window makes the panes, the members keep their values in the
// object, and those that need a pane do nothing.
TEST(StandardControlClasses, WithoutAPaneTheMembersKeepTheirValues)
{
    // Set up before the first call, so that an exception raised by any of the members on the way
    // is recorded for the check further down.
    RaiseRecorder raises;
    CompiledSubclass scrollClass(ScrollBarClass());
    RuntimeObject* scroll = scrollClass.New();
    // In selector order these are Minimum, Value, Maximum, LineStep and PageStep. The numbers all
    // differ and are all written before the first is read, so a setter that hits its neighbour's
    // field shows. Value 30 is stored before Maximum is set and still reads 30: without a pane
    // nothing limits it.
    const int32_t values[5] = {10, 30, 90, 5, 25};
    for (int32_t selector = 0; selector < 5; ++selector) scrollerPropSetter(scroll, selector, values[selector]);
    for (int32_t selector = 0; selector < 5; ++selector)
        EXPECT_EQ(scrollerPropGetter(scroll, selector), values[selector]) << selector;
    scrollerPropSetter(scroll, 5, 7);
    EXPECT_EQ(scrollerPropGetter(scroll, 5), 0) << "other selectors read 0 and write nothing";
    RuntimeUnlockObject(scroll);

    CompiledSubclass popupClass(PopupMenuClass());
    RuntimeObject* popup = popupClass.New();
    // -1 is no row chosen, the state of a new menu.
    EXPECT_EQ(RuntimeComboBoxSelectionGetter(popup, 0), -1);
    RuntimeComboBoxSelectionSetter(popup, 0, 2);
    // Read from the field itself: there are no rows yet to test the index 2 against, so it is
    // stored as given.
    EXPECT_EQ(reinterpret_cast<ComboBoxControl*>(popup)->listIndex, 2) << "kept for the pane";
    string row("Red");
    RuntimeComboBoxAddRow(popup, row.GetStringStorage());
    // A row added without a pane is not kept for later, unlike the index above; the count stays 0.
    EXPECT_EQ(RuntimeComboBoxCountGetter(popup, 0), 0);
    EXPECT_EQ(RuntimeComboBoxGetRow(popup, 5), nullptr);
    EXPECT_EQ(getPopupRowTag(popup, 0), nullptr);
    EXPECT_EQ(RuntimeComboBoxTextGetter(popup, 0), nullptr);
    EXPECT_EQ(popupDataAvailable(popup), 0);
    EXPECT_TRUE(raises.raised().empty()) << "no pane: no bounds test either";
    RuntimeComboBoxTextSizeSetter(popup, 0, 15);
    EXPECT_EQ(RuntimeComboBoxTextSizeGetter(popup, 0), 15);
    string upper("ROWTAGPROVIDER"), other("Other");
    // The caller gets a reference of its own to the part and the popup's list of receivers holds
    // another, which makes the count of 2 checked below.
    RuntimeObject* part = popupGetBoundPart(popup, upper.GetStringStorage());
    ASSERT_NE(part, nullptr) << "the name in any letter case";
    EXPECT_EQ(popupGetBoundPart(popup, other.GetStringStorage()), nullptr);
    // The part points back at its control without holding a reference. If it held one, the single
    // unlock of the popup below could not end it.
    EXPECT_EQ(reinterpret_cast<PopupRowTagObject*>(part)->control, popup);
    EXPECT_EQ(popupRowTagGetString(part), nullptr);
    EXPECT_EQ(part->refCount, 2) << "the control's receivers hold it";
    // Ending the popup drops its reference to the part, from 2 to 1, and clears the part's pointer
    // back. Without the clearing, the call of popupRowTagGetString that follows would read a freed
    // object.
    RuntimeUnlockObject(popup);
    EXPECT_EQ(part->refCount, 1);
    EXPECT_EQ(reinterpret_cast<PopupRowTagObject*>(part)->control, nullptr)
        << "a part that outlives its control reads nothing";
    EXPECT_EQ(popupRowTagGetString(part), nullptr);
    RuntimeUnlockObject(part);

    CompiledSubclass tabsClass(TabPanelClass());
    RuntimeObject* tabs = tabsClass.New();
    tabPanelValueSetter(tabs, 0, 1);
    EXPECT_EQ(tabPanelValueGetter(tabs, 0), 0) << "a Value without pane is dropped";
    // The superclass's getter works on a TabPanel object too, and agrees that the value was not
    // stored.
    EXPECT_EQ(PagePanelValueGetter(tabs, 0), 0);
    EXPECT_EQ(tabPanelCaptionGetter(tabs, 0), nullptr);
    tabPanelTextSizeSetter(tabs, 0, 14);
    // The size goes in through the class's own setter and is read back by the generic getter at
    // 120, the selector the table gives for TextSize. This ties the setter to the field that
    // compiled code reads.
    EXPECT_EQ(shortGetter(tabs, 120), 14);
    RuntimeUnlockObject(tabs);

    CompiledSubclass canvasClass(CanvasClass());
    RuntimeObject* canvas = canvasClass.New();
    // A canvas has no Graphics to give before its pane exists, so callers must be ready for null.
    EXPECT_EQ(canvasGraphicsGetter(canvas, 0), nullptr);
    canvasScroll(canvas, 5, 0, 0, 0, -10000, -10000, 1);  // no pane: nothing
    RuntimeUnlockObject(canvas);

    CompiledSubclass barClass(ProgressBarClass());
    RuntimeObject* bar = barClass.New();
    progressMaximumSetter(bar, 0, 100);
    // A value above the maximum, 150 against 100, is stored unchanged; no limit is applied while
    // there is no pane.
    progressValueSetter(bar, 0, 150);
    EXPECT_EQ(progressValueGetter(bar, 0), 150);
    EXPECT_EQ(progressMaximumGetter(bar, 0), 100);
    RuntimeUnlockObject(bar);

    // The shapes' mirrored properties read the object while there is no
    // pane; a Line's end points set its bounds.
    CompiledSubclass lineClass(LineClass());
    RuntimeObject* line = lineClass.New();
    // The width goes in before the end points, because the bounds are worked out from it when a
    // point is set.
    paneShortSetter(line, 146944116, 4);
    // The first point lies to the right of the second, 100 against 20, so the bounds must come
    // from the smaller and the larger coordinate and not from the order of the points.
    linePosSetter(line, offsetof(LineControl, x1), 100);
    linePosSetter(line, offsetof(LineControl, y1), 10);
    linePosSetter(line, offsetof(LineControl, x2), 20);
    linePosSetter(line, offsetof(LineControl, y2), 50);
    EXPECT_EQ(paneShortGetter(line, 146944116), 4);
    // The points span x 20 to 100 and y 10 to 50, and the width 4 splits into 2 and 2. That gives
    // top 10 - 2 = 8, left 20 - 2 = 18, bottom 50 + 2 = 52 and right 100 + 2 = 102.
    const QZ::Rect b = reinterpret_cast<RuntimeControl*>(line)->mBounds;
    EXPECT_EQ((std::vector<int>{b.top, b.left, b.bottom, b.right}), (std::vector<int>{8, 18, 52, 102}))
        << "top and left less half the width, bottom and right plus the rest";
    RuntimeUnlockObject(line);

    // Nil controls: reported, nothing else.
    AlertRecorder alerts;
    linePosSetter(nullptr, offsetof(LineControl, x1), 1);
    EXPECT_TRUE(alerts.firedOnce("Common/LineControl", 414, "obj"));
    // Cleared between the cases, since firedOnce could not hold for the next call with the earlier
    // alert still on record.
    alerts.clear();
    EXPECT_EQ(groupCaptionGetter(nullptr, 0), nullptr);
    EXPECT_TRUE(alerts.firedOnce("Common/GroupBox", 325, "ctl"));
    alerts.clear();
    groupCaptionSetter(nullptr, 0, nullptr);
    EXPECT_TRUE(alerts.firedOnce("Common/GroupBox", 335, "ctl"));
}

// CR, LF and the pair CR LF each end one row. An end at the very end of the text opens no further
// row, so "Red\rGreen\r" has two rows, while two CRs in succession enclose an empty one. An empty
// text has no rows at all, but a lone CR has one, which is empty.
TEST(StandardControlClasses, RowsOfATextOnePerLine)
{
    const struct {
        const char* text;
        std::vector<std::string> rows;
    } cases[] = {
        {"", {}},
        {"Red\rGreen\r\rBlue", {"Red", "Green", "", "Blue"}},
        {"Red\rGreen\r", {"Red", "Green"}},
        {"Red\nGreen\r\nBlue\n", {"Red", "Green", "Blue"}},
        {"One", {"One"}},
        {"\r", {""}},
    };
    for (const auto& c : cases) {
        SimpleVector<string> rows;
        SplitTextLines(string(c.text), rows);
        std::vector<std::string> got;
        // Copied into standard strings so that the rows can be compared with the table in one step
        // and printed when they differ.
        for (unsigned long i = 0; i < rows.count; ++i) got.push_back(rows.items[i].CString());
        EXPECT_EQ(got, c.rows) << "\"" << c.text << "\"";
    }
    // A NUL byte ends a row as well; the rows keep the text's encoding.
    string text;
    // The length is given as 3 because a constructor from a C string would stop at the NUL and see
    // just "a".
    text.ConstructFromBuffer("a\0b", 3);
    text.SetEncoding(kEncodingUTF8);
    SimpleVector<string> rows;
    SplitTextLines(text, rows);
    // An ASSERT, since the next line reads the second row, which must exist.
    ASSERT_EQ(rows.count, 2u);
    EXPECT_EQ(rows.items[1].GetEncoding(), kEncodingUTF8);
}

TEST(StandardControlClasses, TheTingesAreFixedAndTheDockItemIsInert)
{
    EXPECT_EQ(getLightTingeColor(), 0xFFFFFFu);
    EXPECT_EQ(getDarkTingeColor(), 0xAAAAAAu);
    QZ::RGBColor colour;
    uint32_t packed = 0;
    // One colour in two forms: 16 bits per channel, where the byte 0xAA is repeated to 0xAAAA, and
    // packed with 8 bits per channel as 0xAAAAAA.
    KaleidoscopeColor(kKaleidoscopeDarkTinge, &colour, &packed);
    EXPECT_EQ(colour.red, 0xAAAA);
    EXPECT_EQ(packed, 0xAAAAAAu);
    // Joined by "or", so a single one that answers true fails the check.
    EXPECT_FALSE(AppearanceManagerInstalled() || ControlManager2Installed() || KaleidoscopeInstalled());
    EXPECT_EQ(AppearanceManagerVersion(), 0);
    AppearanceThemeStateSaver saver;
    // The saver works as a pair of calls: StoreState marks it as holding a state, and RestoreState
    // uses that up, after which it counts as empty again.
    saver.StoreState();
    EXPECT_TRUE(saver.IsStored());
    saver.RestoreState();
    EXPECT_FALSE(saver.IsStored());

    // Made straight from the class, without a compiled subclass, since no event handlers are
    // needed here.
    RuntimeObject* dockItem = CreateInstance(DockItemClass());
    EXPECT_EQ(DockItemIconGraphicsGetter(dockItem, 0), nullptr);
    // Passes by returning: with no icon Graphics to show, the update has nothing to draw and must
    // cope with that.
    DockItemIconUpdate(dockItem);
    RuntimeUnlockObject(dockItem);
    AlertRecorder alerts;
    EXPECT_EQ(AppDockItemGetter(nullptr, 0), nullptr);
    // Exactly one alert, and an ASSERT, because the lines after it read entry 0. The getter
    // reports the null object and still returns null instead of reading through it.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].file, "DockItem");
    EXPECT_EQ(alerts.alerts()[0].condition, "app");
    // Emptied so that entry 0 below belongs to the call on the null dock item and not to the one
    // before.
    alerts.clear();
    EXPECT_EQ(DockItemIconGraphicsGetter(nullptr, 0), nullptr);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].condition, "dockItem");
}

}  // namespace
