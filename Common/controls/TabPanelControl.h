// The language PagePanel and TabPanel: their instance records (compiled
// images address their fields by offset), the tab panel's router, and the
// window pass that applies every panel's page to its controls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/ControlRouter.h"
#include "Common/controls/PagePanel.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/RuntimeControl.h"

class RuntimeTabPanelRouter;
class RuntimeViewWindow;

struct PagePanelControl {
    RuntimeControl control;
    int32_t panelCount;
    uint8_t unused[4];
};
static_assert(sizeof(PagePanelControl) == 108 && offsetof(PagePanelControl, panelCount) == 100,
              "a PagePanel is the control record and PanelCount");

struct TabPanelControl {
    PagePanelControl pagePanel;
    stringStorage* tabDefinition;   // the captions, one per line
    RuntimeTabPanelRouter* router;  // null until the pane exists
    ObjFontStructure font;
    uint8_t smallTabs;
    uint8_t unused[3];
    int32_t facing;
};
static_assert(sizeof(TabPanelControl) == 136, "a TabPanel is 136 bytes");
static_assert(offsetof(TabPanelControl, tabDefinition) == 108 && offsetof(TabPanelControl, router) == 112 &&
                  offsetof(TabPanelControl, font) == 116 && offsetof(TabPanelControl, smallTabs) == 128 &&
                  offsetof(TabPanelControl, facing) == 132,
              "TabPanel: TabDefinition, router, font, SmallTabs, Facing");

// PagePanel: Change.
extern ObjectHookTemplate PagePanelHooks[1];
// TabPanel: Change, GotFocus, LostFocus, MouseDown, MouseDrag, MouseUp.
enum TabPanelEvent {
    kTabPanelChange,
    kTabPanelGotFocus,
    kTabPanelLostFocus,
    kTabPanelMouseDown,
    kTabPanelMouseDrag,
    kTabPanelMouseUp,
};
extern ObjectHookTemplate TabPanelHooks[6];

class RuntimeTabPanelRouter final : public ControlRouter, public TabPanelDelegate {
public:
    explicit RuntimeTabPanelRouter(TabPanelControl* control) : ControlRouter(&control->pagePanel.control) {}

    // The page rule, then Change.
    void tabPanelChanged(TabPanel* panel) override;
    void TabPanelGotFocus(TabPanel* panel) override;
    void TabPanelLostFocus(TabPanel* panel) override;
    bool TabPanelHandleClick(TabPanel* panel, int x, int y, int modifiers) override;
};

// Once the window's controls have panes: every tab panel and page panel
// shows its current page only.
void EnforceAllRunViewTabPanels(RuntimeViewWindow* window);

extern "C" {
void PagePanelCreatePane(RuntimeObject* control);
void TabPanelDestructor(RuntimeObject* control);
int32_t PagePanelValueGetter(RuntimeObject* control, int32_t);
void PagePanelValueSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t tabPanelValueGetter(RuntimeObject* control, int32_t);
void tabPanelValueSetter(RuntimeObject* control, int32_t, int32_t value);
void tabPanelTextFontSetter(RuntimeObject* control, int32_t, stringStorage* value);
void tabPanelTextSizeSetter(RuntimeObject* control, int32_t, int32_t value);
void tabPanelBoldSetter(RuntimeObject* control, int32_t, int32_t value);
void tabPanelItalicSetter(RuntimeObject* control, int32_t, int32_t value);
void tabPanelUnderlineSetter(RuntimeObject* control, int32_t, int32_t value);
stringStorage* tabPanelCaptionGetter(RuntimeObject* control, int32_t index);
void tabPanelCaptionSetter(RuntimeObject* control, int32_t index, stringStorage* caption);
}
