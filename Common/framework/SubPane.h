// A pane inside a window. So far only what the runtime kernel's focus
// handling, main loop and control classes use exists; the pane tree, its
// window and the rest of the pane protocol come with the window framework.
#pragma once

#include <stdint.h>

#include "Common/framework/Pane.h"
#include "Universal/QZString.h"
#include "Universal/Rectangles.h"

class MouseCursor;

class SubPane : public Pane {
public:
    SubPane()
        : mParent(nullptr),
          mTabPanelIndex(0),
          mVisible(1),
          mTabVisible(1),
          mEnabled(1),
          mActive(1),
          mClosing(0),
          mAutoDeactivate(0),
          mCursor(nullptr)
    {
    }

    // The focus moved away from this pane; nothing here.
    virtual void LostFocus();
    // This pane became the focus pane; nothing here.
    virtual void GainedFocus();
    // The idle call the focus pane gets once per main-loop turn; nothing here.
    virtual void FocusIdle();
    // The focus pane enables the menu items it handles: the parent's, if any.
    virtual void EnableMenuOptions();
    // Closes the pane and releases it.
    virtual void Close();

    // True when `other` is a child of this pane or, with `deep`, lies
    // inside it at any depth.
    virtual bool Contains(SubPane* other, unsigned char deep);
    // Moves and resizes the pane (window coordinates).
    virtual void MovePane(const QZ::Rect& bounds, unsigned char redraw);
    // 5 enable, 6 disable, 7 show, 8 hide; children too.
    virtual void HandleAction(int action);
    // Marks the whole pane for redrawing.
    virtual void InvalidatePane(unsigned char erase);
    virtual void ShowPane(unsigned char visible);
    // Help texts shown as the pane's tool tip; the first two do nothing
    // unless a pane class shows them.
    virtual void setBalloonHelp(const string& text);
    virtual void setDisabledBalloonHelp(const string& text);
    virtual void SetHelpTag(const string& text);
    // The tab panel page the pane lives on; passed on to its children.
    virtual void SetTabPanelIndex(long index);
    // Moves the pane under another parent pane (or the window).
    virtual void ReassignParent(SubPane* newParent);
    // The pane's native widget, or none.
    virtual void* getControlHandle();

    SubPane* GetParent() const { return mParent; }
    // True while the first mouse button is down.
    bool StillDown() const;
    // The pointer position in the coordinates of the pane's window.
    void GetMouse(QZ::Point* point) const;
    // Gives the pane the keyboard focus.
    void SetFocus();
    // Marks a rectangle (window coordinates) for redrawing.
    void InvalidatePaneRect(int left, int top, int right, int bottom, unsigned char erase);
    // Redraws what is marked, now.
    void TriggerRefresh();
    // The cursor shown over the pane; none for the default.
    void setMouseCursor(MouseCursor* cursor);
    // Adds a drag flavour (four-character type) or a file type the pane
    // accepts in drops.
    void acceptTypeDrop(const string& type);
    void acceptFileDrop(const string& type);

protected:
    SubPane* mParent;

public:
    int32_t mTabPanelIndex;
    uint8_t mVisible;
    uint8_t mTabVisible;  // visible as far as the enclosing tab panel's page goes
    uint8_t mEnabled;
    uint8_t mActive;
    uint8_t mClosing;
    uint8_t mAutoDeactivate;  // the control's AutoDeactivate, copied in
    MouseCursor* mCursor;
};

// The root of the pane's tree (its window for panes inside a window); the
// pane itself when it has no parent, none for none.
SubPane* GetSubPaneWindow(SubPane* pane);
