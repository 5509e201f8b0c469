// The page rule shared by page panels and tab panels, the page panel pane,
// and the portable part of the tab panel pane.
#include "Common/controls/PagePanel.h"

#include "Common/kernel/RuntimeMain.h"
#include "Universal/Rectangles.h"

// Applies one page rule for both kinds of container: a child is shown while its page index equals
// the current page and the panel itself is shown. PagePanel takes the current page from its field,
// TabPanel from getValue(). Children are told first through their own SetTabPanelVisible, so a
// nested panel repeats the rule for its children.
void ApplyPageRule(SubPane* panel, long currentPage, unsigned char shown)
{
    for (long i = 0; i < panel->GetChildCount(); ++i) {
        SubPane* child = panel->GetChild(i);
        child->SetTabPanelVisible(child->mTabPanelIndex == currentPage && shown);
    }
    // The answer is stored as 0 or 1, so a later `shown` of 2 equals a stored 1 and causes no
    // second VisibilityChanged.
    shown = shown ? 1 : 0;
    if (shown == panel->mTabVisible) return;
    // A hidden panel records the state without VisibilityChanged, since nothing changes on screen.
    if (!panel->mVisible) {
        panel->mTabVisible = shown;
        return;
    }
    // The focus is given up while the panel still counts as shown.
    if (!shown && GetFocusPane() == panel) InvalidateFocus();
    panel->mTabVisible = shown;
    panel->VisibilityChanged(shown);
}

bool PageContains(SubPane* panel, SubPane* child)
{
    return child->mTabPanelIndex > 0 && panel->mTabVisible && InRect(child->mBounds, panel->mBounds);
}

bool PagePanel::CanContain(SubPane* other, unsigned char, unsigned char)
{
    return PageContains(this, other);
}

void PagePanel::SetTabPanelVisible(unsigned char visible)
{
    ApplyPageRule(this, mCurrentPage, visible);
}

bool PagePanel::IsPagePanel()
{
    return true;
}

void TabPanelDelegate::tabPanelChanged(TabPanel*) {}

void TabPanelDelegate::TabPanelGotFocus(TabPanel*) {}

void TabPanelDelegate::TabPanelLostFocus(TabPanel*) {}

bool TabPanelDelegate::TabPanelHandleClick(TabPanel*, int, int, int)
{
    return false;
}

void TabPanel::HandleMouseDrag(int, int) {}

void TabPanel::HandleMouseUp(int, int) {}

bool TabPanel::CanContain(SubPane* other, unsigned char, unsigned char)
{
    return PageContains(this, other);
}

bool TabPanel::CanLoseFocusOnArrowKeyPress()
{
    return false;
}

void TabPanel::LostFocus() {}

void TabPanel::GainedFocus() {}

bool TabPanel::AcceptFocus()
{
    return mEnabled && mVisible && mTabVisible;
}

void TabPanel::SetTabPanelVisible(unsigned char visible)
{
    ApplyPageRule(this, getValue(), visible);
}

bool TabPanel::IsTabPanel()
{
    return true;
}

void TabPanel::Destroy() {}
