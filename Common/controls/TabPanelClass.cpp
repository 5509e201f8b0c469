// The PagePanel and TabPanel classes: containers whose child controls are
// spread over pages, one page shown at a time. A page panel is switched
// from code; a tab panel shows tabs and is switched by the user too. Each
// switch, also to the page already shown, fires Change.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/PaneMouseEvents.h"
#include "Common/controls/TabPanelControl.h"
#include "Common/controls/TextLines.h"
#include "Common/framework/RuntimeView.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

// PagePanelValueSetter looks up the handler through entry 0.
ObjectHookTemplate PagePanelHooks[1] = {
    {0, "Change", nullptr, nullptr, nullptr, 0},
};

// The kTabPanel constants index this table, so its order must match theirs. Change is listed again
// because a tab panel fires this entry, not the one in PagePanelHooks.
ObjectHookTemplate TabPanelHooks[6] = {
    {0, "Change", nullptr, nullptr, nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseDrag", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},
};

namespace {

TabPanelControl* AsTabPanel(RuntimeObject* object)
{
    return reinterpret_cast<TabPanelControl*>(object);
}

PagePanelControl* AsPagePanel(RuntimeObject* object)
{
    return reinterpret_cast<PagePanelControl*>(object);
}

// Works for page panels and tab panels alike, as both records begin with a RuntimeControl. The
// result is null while the control has no pane.
SubPane* PaneOf(RuntimeObject* object)
{
    return reinterpret_cast<RuntimeControl*>(object)->mPane;
}

// The tab panel pane of a TabPanel, or none.
TabPanel* TabPaneOf(RuntimeObject* object)
{
    SubPane* pane = PaneOf(object);
    return pane && pane->IsTabPanel() ? static_cast<TabPanel*>(pane) : nullptr;
}

// A pane that is closing answers no page questions.
TabPanel* LiveTabPane(RuntimeObject* object)
{
    TabPanel* pane = TabPaneOf(object);
    return pane && !pane->mClosing ? pane : nullptr;
}

// Passed as a callback to SetControlFontPart by the five font setters. The kind is tested before
// the cast because the callback receives a plain SubPane.
void ApplyFontToTabs(SubPane* pane, const FontStructure& font)
{
    if (pane->IsTabPanel()) static_cast<TabPanel*>(pane)->setFont(font);
}

// The panel's current page, to its children, with its own page state.
void ApplyCurrentPage(SubPane* pane)
{
    // Passing the pane's own mTabVisible leaves its visibility as it was; the call is made for its
    // effect on the children, which have to follow the current page.
    pane->SetTabPanelVisible(pane->mTabVisible);
}

// Turns the record into a live tab pane: router first, then the pane, then one panel for each line
// of tabDefinition. Three lines give three tabs in the same order. The font, facing and smallTabs
// are read from the record here.
void TabPanelCreatePane(TabPanelControl* tabs)
{
    RuntimeControl& control = tabs->pagePanel.control;
    // newTabPanel takes the router as an argument, so it must exist by now. One left from an
    // earlier call is used again, so the record owns at most one.
    if (!tabs->router) tabs->router = new RuntimeTabPanelRouter(tabs);
    TabPanel* pane = newTabPanel(tabs->router, tabs->font.getFont(), static_cast<ContainerPane*>(control.mWindowPane),
                                 control.mTabPanelIndex, control.mBounds, tabs->facing, tabs->smallTabs);
    control.mPane = pane;
    // TabPanelDestructor finds the pane through this link when it has to detach it from the
    // router.
    tabs->router->Watch(pane);
    MoveIntoInitialParent(&control);
    SimpleVector<string> captions;
    SplitTextLines(string(tabs->tabDefinition), captions);
    for (unsigned long i = 0; i < captions.count; ++i) pane->addPanel(captions.items[i]);
}

}  // namespace

// ---------------------------------------------------------------------------
// The router.

void RuntimeTabPanelRouter::tabPanelChanged(TabPanel* panel)
{
    // The children are switched before Change fires, so the handler already finds the new page in
    // place.
    ApplyCurrentPage(panel);
    // The handler may drop every other reference to the control, and with
    // the last one this router goes.
    RuntimeObject* object = &mControl->header;
    RuntimeLockObject(object);
    Fire(TabPanelHooks[kTabPanelChange]);
    // Uses the local pointer, not mControl: this call may destroy the control, and
    // TabPanelDestructor deletes this router with it. Nothing of the router may be used
    // afterwards.
    RuntimeUnlockObject(object);
}

void RuntimeTabPanelRouter::TabPanelGotFocus(TabPanel* panel)
{
    FireFocus(TabPanelHooks[kTabPanelGotFocus], panel);
}

void RuntimeTabPanelRouter::TabPanelLostFocus(TabPanel* panel)
{
    FireFocus(TabPanelHooks[kTabPanelLostFocus], panel);
}

// The handler gets coordinates relative to the pane: with left at 100, an x of 150 arrives as 50.
// A pane that died in the handler counts as a taken click, and the panel is not touched after the
// call.
bool RuntimeTabPanelRouter::TabPanelHandleClick(TabPanel* panel, int x, int y, int)
{
    const MouseDownResult result = FirePaneMouseDown(panel, mControl, TabPanelHooks[kTabPanelMouseDown],
                                                     x - panel->mBounds.left, y - panel->mBounds.top);
    return result == kMouseDownPaneDied || result == kMouseDownTaken;
}

// Applies the current page of every page panel and tab panel in the window's control table. A
// window without a view or a control table is left alone.
void EnforceAllRunViewTabPanels(RuntimeViewWindow* window)
{
    if (!window || !window->mView || !window->mView->controls) return;
    // A snapshot, each held: the page rule moves focus, which runs handlers.
    SimpleVector<RuntimeObject*> controls;
    StringMapIterator<RuntimeObject*> it(window->mView->controls);
    for (RuntimeObject* entry = nullptr; it.Next(entry);) {
        if (!IsControl(entry)) continue;
        // Pairs with the unlock in the last loop. Controls of other kinds are held too, since the
        // pane is looked at only in the second loop.
        RuntimeLockObject(entry);
        controls.push_back(entry);
    }
    for (unsigned long i = 0; i < controls.count; ++i) {
        // The pane is fetched now and not stored in the snapshot, because a handler run for an
        // earlier control may have removed it.
        SubPane* pane = PaneOf(controls.items[i]);
        if (pane && (pane->IsTabPanel() || pane->IsPagePanel())) ApplyCurrentPage(pane);
    }
    // Released only after the whole pass, so no entry of the snapshot can vanish while the loop
    // above still needs it.
    for (unsigned long i = 0; i < controls.count; ++i) RuntimeUnlockObject(controls.items[i]);
}

// ---------------------------------------------------------------------------
// Entry points.

extern "C" {

// Serves both classes, since TabPanelClass registers no pane creator of its own.
void PagePanelCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // The test must come first: a TabPanel is also a PagePanel by inheritance and would otherwise
    // get a plain page pane without tabs.
    if (RuntimeObjectIsa(object, LookupObjectDefinition(TabPanelClass()))) {
        TabPanelCreatePane(AsTabPanel(object));
        return;
    }
    RuntimeControl& control = AsPagePanel(object)->control;
    control.mPane = new PagePanel(static_cast<ContainerPane*>(control.mWindowPane), control.mTabPanelIndex,
                                  control.mBounds);
    MoveIntoInitialParent(&control);
}

// Releases the strings and the router that the record owns. The router is optional, as it is made
// only together with a pane.
void TabPanelDestructor(RuntimeObject* object)
{
    TabPanelControl* tabs = AsTabPanel(object);
    stringStorage::RemoveReference(tabs->tabDefinition);
    tabs->tabDefinition = nullptr;
    stringStorage::RemoveReference(tabs->font.textFont);
    tabs->font.textFont = nullptr;
    if (RuntimeTabPanelRouter* router = tabs->router) {
        // A pane that outlives its control reports to nobody.
        if (SubPane* pane = router->WatchedPane()) static_cast<TabPanel*>(pane)->ForgetDelegate();
        // Comes after ForgetDelegate, because the pane was created with this router and would
        // otherwise keep a pointer to a deleted object.
        delete router;
        tabs->router = nullptr;
    }
}

// Panes count pages from 1 and the language from 0, hence the subtraction: page 3 reads as 2.
// Without a pane the value is 0.
int32_t PagePanelValueGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    SubPane* pane = object ? PaneOf(object) : nullptr;
    if (!pane) return 0;
    if (pane->IsTabPanel()) return (int32_t)static_cast<TabPanel*>(pane)->getValue() - 1;
    return static_cast<PagePanel*>(pane)->mCurrentPage - 1;
}

// Handles both kinds of pane. For a plain page panel it stores the page, updates the children and
// fires Change itself; for a tab panel it only passes the value on, and Change is fired by the
// router's tabPanelChanged.
void PagePanelValueSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    SubPane* pane = object ? PaneOf(object) : nullptr;
    if (!pane) return;
    if (pane->IsTabPanel()) {
        static_cast<TabPanel*>(pane)->setValue(value + 1);
        return;
    }
    // Past the end, or below 0, is the last page.
    const int32_t count = AsPagePanel(object)->panelCount;
    // The unsigned comparison catches negative values too. With 4 pages, 2 gives page 3, while 4
    // and -1, which becomes 4294967295, both give page 4. With no pages the result is 0.
    static_cast<PagePanel*>(pane)->mCurrentPage = (uint32_t)value < (uint32_t)count ? value + 1 : count;
    ApplyCurrentPage(pane);
    // Holds the control while its handler runs, since the handler may drop the last other
    // reference and the unlock below still needs the object.
    RuntimeLockObject(object);
    // FindObjectCode gives null when there is no handler for Change, and then nothing is called.
    if (void* handler = FindObjectCode(object, PagePanelHooks[0].hook)) CallEventHandler<void>(handler, object);
    RuntimeUnlockObject(object);
}

int32_t tabPanelValueGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    TabPanel* pane = object ? TabPaneOf(object) : nullptr;
    // Subtracts 1 as PagePanelValueGetter does, but TabPaneOf also turns away a pane of another
    // kind, for which the answer is 0.
    return pane ? (int32_t)pane->getValue() - 1 : 0;
}

void tabPanelValueSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    // The value goes to the pane unchecked apart from the shift to counting from 1; without a tab
    // pane the call has no effect.
    if (TabPanel* pane = object ? TabPaneOf(object) : nullptr) pane->setValue(value + 1);
}

void tabPanelTextFontSetter(RuntimeObject* object, int32_t, stringStorage* value)
{
    // The font part travels as an int32_t, so the string pointer is cast to fit the same parameter
    // that carries sizes and flags.
    SetControlFontPart(object, offsetof(TabPanelControl, font), kTextFont, (int32_t)(intptr_t)value,
                       ApplyFontToTabs);
}

void tabPanelTextSizeSetter(RuntimeObject* object, int32_t, int32_t value)
{
    SetControlFontPart(object, offsetof(TabPanelControl, font), kTextSize, value, ApplyFontToTabs);
}

void tabPanelBoldSetter(RuntimeObject* object, int32_t, int32_t value)
{
    SetControlFontPart(object, offsetof(TabPanelControl, font), kBold, value, ApplyFontToTabs);
}

void tabPanelItalicSetter(RuntimeObject* object, int32_t, int32_t value)
{
    SetControlFontPart(object, offsetof(TabPanelControl, font), kItalic, value, ApplyFontToTabs);
}

void tabPanelUnderlineSetter(RuntimeObject* object, int32_t, int32_t value)
{
    SetControlFontPart(object, offsetof(TabPanelControl, font), kUnderline, value, ApplyFontToTabs);
}

// The index counts from 0, so with 3 tabs 0 to 2 are valid, and 3 or -1 raises the out-of-bounds
// exception. Without a pane, or with one that is closing, the result is null and no exception is
// raised.
stringStorage* tabPanelCaptionGetter(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    TabPanel* pane = object ? LiveTabPane(object) : nullptr;
    if (!pane) return nullptr;
    if (index < 0 || index >= pane->GetCount()) {
        RaiseOutOfBoundsException();
        return nullptr;
    }
    // GetCaption's result is a temporary string, so its storage is taken out of it for the caller.
    return pane->GetCaption(index).ExtractStringStorage();
}

void tabPanelCaptionSetter(RuntimeObject* object, int32_t index, stringStorage* caption)
{
    QZ_ENTRY_FRAME();
    TabPanel* pane = object ? LiveTabPane(object) : nullptr;
    if (!pane) return;
    // Checked against the pane's present number of tabs, not against tabDefinition, which only
    // supplied the tabs at creation.
    if (index < 0 || index >= pane->GetCount()) {
        RaiseOutOfBoundsException();
        return;
    }
    pane->SetCaption(index, string(caption));
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* PagePanelClass()
{
    static ObjectDefinition definition;
    // A name that is not empty marks a finished description, which is why the name is assigned at
    // the very end.
    if (!definition.className.IsEmpty()) return &definition;
    // Value has selector 0 because its accessors ask the pane instead of reading a field;
    // PanelCount is plain storage in the record, and PagePanelValueSetter uses it as its limit.
    static ObjectInstanceTemplate properties[3] = {
        {0, "Enabled", &booleanType, QZ_ACCESSOR(controlEnabledGetter), QZ_ACCESSOR(controlEnabledSetter), 0, 0},
        {0, "Value", &integerType, QZ_ACCESSOR(PagePanelValueGetter), QZ_ACCESSOR(PagePanelValueSetter), 0, 0},
        {0x80, "PanelCount", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         offsetof(PagePanelControl, panelCount), 0},
    };
    definition.super = RectControlClass();
    definition.objectSize = sizeof(PagePanelControl);
    SetCreatePane(&definition, PagePanelCreatePane);
    FillHooks(&definition, PagePanelHooks, 1);
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.staticRecords = 1;
    definition.className = string("PagePanel");
    return &definition;
}

// Extends the PagePanel description with tabs, font properties and an indexed Caption. Built once,
// with the name assigned last as the mark of completion.
ObjectDefinition* TabPanelClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // TabDefinition has a setter but no getter. TextFont is read at the offset of font itself, so
    // the name must stay the first field of ObjFontStructure; the other font entries add their own
    // offset within it.
    static ObjectInstanceTemplate properties[10] = {
        {0, "Enabled", &booleanType, QZ_ACCESSOR(controlEnabledGetter), QZ_ACCESSOR(controlEnabledSetter), 0, 0},
        {0x40, "TabDefinition", &stringType, nullptr, nullptr, QZ_ACCESSOR(stringSetter),
         offsetof(TabPanelControl, tabDefinition), 0},
        {0, "Value", &integerType, QZ_ACCESSOR(tabPanelValueGetter), QZ_ACCESSOR(tabPanelValueSetter), 0, 0},
        {0x80, "Facing", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         offsetof(TabPanelControl, facing), 0},
        {0x80, "SmallTabs", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(TabPanelControl, smallTabs), 0},
        {0, "TextFont", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(tabPanelTextFontSetter),
         offsetof(TabPanelControl, font), 0},
        {0, "TextSize", &integerType, QZ_ACCESSOR(shortGetter), QZ_ACCESSOR(tabPanelTextSizeSetter),
         offsetof(TabPanelControl, font) + offsetof(ObjFontStructure, textSize), 0},
        {0, "Bold", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(tabPanelBoldSetter),
         offsetof(TabPanelControl, font) + offsetof(ObjFontStructure, bold), 0},
        {0, "Italic", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(tabPanelItalicSetter),
         offsetof(TabPanelControl, font) + offsetof(ObjFontStructure, italic), 0},
        {0, "Underline", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(tabPanelUnderlineSetter),
         offsetof(TabPanelControl, font) + offsetof(ObjFontStructure, underline), 0},
    };
    static ObjectParameterTemplate captionParameters[1] = {
        {"Index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "Caption", captionParameters, 1, &stringType, QZ_ACCESSOR(tabPanelCaptionGetter));
    // Slot 1 holds the setter of Caption. It is filled by hand because SetUpMethod is given only
    // the getter.
    methods[0].implementations[1].function = (void*)tabPanelCaptionSetter;
    methods[0].implementations[1].entryName = "tabPanelCaptionSetter";
    static ObjectConstantTemplate constants[4] = {
        {0, "FacingNorth", 1, "0"},
        {0, "FacingSouth", 1, "1"},
        {0, "FacingEast", 1, "2"},
        {0, "FacingWest", 1, "3"},
    };
    // PagePanelClass does not call back into this function, so building the base here cannot
    // recurse.
    definition.super = PagePanelClass();
    definition.objectSize = sizeof(TabPanelControl);
    // Only the tab panel needs a destructor of its own, for its strings and its router;
    // PagePanelClass sets none.
    definition.destructor = TabPanelDestructor;
    FillHooks(&definition, TabPanelHooks, 6);
    definition.SetPropertyListHead(FillInstances(properties, 10));
    definition.methods = FillMethods(methods, 1);
    FillConstants(&definition, constants, 4);
    definition.staticRecords = 1;
    definition.className = string("TabPanel");
    return &definition;
}
