// Page containers: panes whose child controls are spread over numbered
// pages (the children's tab panel index), of which only the current page
// is shown. The PagePanel pane has no look of its own; the TabPanel pane
// shows tabs and reports a page switch to its delegate.
#pragma once

#include <stdint.h>

#include "Common/framework/FontStructure.h"
#include "Common/framework/SubPane.h"
#include "Universal/QZString.h"

class TabPanel;

// Tells each child of the panel whether it is shown as far as pages go (its
// page is `currentPage` and the panel is `shown`), then records the
// panel's own state (shown says whether the panel is on a visible page of
// its own container) and shows or hides it.
void ApplyPageRule(SubPane* panel, long currentPage, unsigned char shown);
// A control on some page (index above 0) that lies inside the panel (edges
// may touch) belongs to it while the panel is on a visible page.
bool PageContains(SubPane* panel, SubPane* child);

class PagePanel : public ContainerPane {
public:
    PagePanel(SubPane* parent, int id, QZ::Rect bounds) : ContainerPane(parent, id, bounds), mCurrentPage(1) {}

    bool CanContain(SubPane* other, unsigned char visibleOnly, unsigned char samePage) override;
    void SetTabPanelVisible(unsigned char visible) override;
    bool IsPagePanel() override;

    int32_t mCurrentPage;  // from 1; 0 shows no page
};

// The defaults do nothing and answer false; coordinates are relative to
// the panel.
class TabPanelDelegate {
public:
    // The current page was set (by the user or by setValue), also to the
    // page it already was.
    virtual void tabPanelChanged(TabPanel* panel);
    virtual void TabPanelGotFocus(TabPanel* panel);
    virtual void TabPanelLostFocus(TabPanel* panel);
    virtual bool TabPanelHandleClick(TabPanel* panel, int x, int y, int modifiers);

protected:
    ~TabPanelDelegate() = default;
};

class TabPanel : public ContainerPane {
public:
    TabPanel(TabPanelDelegate* delegate, SubPane* parent, int id, QZ::Rect bounds)
        : ContainerPane(parent, id, bounds), mTabDelegate(delegate), mFacing(0)
    {
    }

    void HandleMouseDrag(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    // The controls on its pages belong to it, as to a page panel.
    bool CanContain(SubPane* other, unsigned char visibleOnly, unsigned char samePage) override;
    bool CanLoseFocusOnArrowKeyPress() override;
    void LostFocus() override;
    void GainedFocus() override;
    // Enabled, visible and on a visible page.
    bool AcceptFocus() override;
    void SetTabPanelVisible(unsigned char visible) override;
    bool IsTabPanel() override;

    // After the SubPane operations, in this order. Facing: 0 tabs on top,
    // 1 bottom, 2 left, 3 right; other values are kept and change nothing.
    virtual void setFacing(int facing) = 0;
    virtual void setFont(const FontStructure& font) = 0;
    virtual void Destroy();
    // Page indexes from 0 here; a caption set later shows its mnemonic.
    virtual void SetCaption(long page, const string& caption) = 0;
    virtual string GetCaption(long page) = 0;
    virtual long GetCount() = 0;

    // Appends a page whose tab shows the caption as it is.
    virtual void addPanel(const string& caption) = 0;
    // The current page from 1; 0 without pages.
    virtual long getValue() = 0;
    // Makes page `page` (from 1) current, then tells the delegate.
    virtual void setValue(long page) = 0;

    // The delegate is going: the pane reports to nobody.
    void ForgetDelegate() { mTabDelegate = nullptr; }

    TabPanelDelegate* mTabDelegate;  // not owned; may be null
    int32_t mFacing;
};

// The native tab panel (a GtkNotebook whose pages are empty), placed and
// shown at once, with the font and the facing applied; smallTabs is not
// used on this platform.
TabPanel* newTabPanel(TabPanelDelegate* delegate, const FontStructure& font, ContainerPane* parent, int id,
                      QZ::Rect bounds, int facing, unsigned char smallTabs);
