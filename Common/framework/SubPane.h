// A pane inside a window: controls, list boxes, edit fields, group boxes,
// tab panels, canvases, and the window itself at the root of its tree.
//
// The tree: every pane has a parent (none for a root) and its children in
// insertion order; a window also keeps a flat list of the panes created in
// it, in creation order, for hit testing, parent choice and tab order.
//
// Lifetime: a pane ends only through Close(). While its own event is being
// handled a pane is protected (Protect() locks it and every ancestor); a
// pane closed meanwhile stays alive, marked closing, until the last
// UnprotectCausesDeath(), which then answers true so that the caller
// touches it no more. Weak references are SubPaneWatchers.
#pragma once

#include <stdint.h>

#include <gtk/gtk.h>

#include "Common/framework/Pane.h"
#include "Universal/EmbeddedList.h"

class DragItemObject;
class MouseCursor;
class RunMenuItem;
class Window;

class SubPane : public Pane {
public:
    // Builds the pane and finds its parent. Without a parent the pane is a
    // root (a window). Created in the window (the parent passed is the
    // root), the parent is the last pane of the window's flat list that can
    // contain it, and the pane joins the end of that list; created with a
    // pane inside the window as parent, it goes there and stays off the
    // flat list. `flag` is set by ContainerPane.
    SubPane(SubPane* parent, int tabPanelIndex, QZ::Rect bounds, unsigned char flag);

    // The virtual operations keep this order after Pane's; every pane class
    // keeps it, and Window appends its own.
    ~SubPane() override;
    void EstablishDrawingSurface() override;
    void ResetDrawingSurface() override;
    bool isSubPane() override;
    void Update() override;
    bool HandleClick(int x, int y, int modifiers) override;
    bool HandleCMMClick(int x, int y, int modifiers) override;
    void HandleMouseMove(int x, int y) override;
    void ValidatePane() override;
    void ValidatePaneRect(const QZ::Rect* rect) override;
    GdkGC* GetGC() override;
    void ReleaseGC() override;
    GdkDrawable* GetGdkDrawable() override;

    virtual void Protect();
    virtual bool UnprotectCausesDeath();
    virtual void FinishConstruction();
    virtual void HIViewizeIfNeeded();
    virtual SubPane* GetOwnerPane();
    virtual SubPane* GetWorkerPane();
    virtual SubPane* GetParent();
    // A direct child, or with `deep` a descendant at any depth.
    virtual bool Contains(SubPane* other, unsigned char deep);
    // Whether `other` lies inside this pane (edges may touch), this pane is
    // visible when `visibleOnly`, and both are on one tab page when
    // `samePage`.
    virtual bool CanContain(SubPane* other, unsigned char visibleOnly, unsigned char samePage);
    virtual bool CanLoseFocusOnArrowKeyPress();
    virtual void Activate();
    virtual void Deactivate();
    virtual void GetCopyTypes(SimpleVector<long>& types);
    virtual void GetPasteTypes(SimpleVector<long>& types);
    virtual void HideDragHilite();
    virtual void ShowDragHilite();
    virtual void DropObject(int x, int y);
    virtual void DraggingDropObject(int x, int y);
    virtual void markDefaultPane(SubPane* pane);
    virtual bool overrideFocusPane();
    virtual void LostFocus();
    virtual void GainedFocus();
    virtual bool AcceptFocus();
    virtual void MovePane(const QZ::Rect& bounds, unsigned char redraw);
    virtual bool HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers);
    virtual bool HandleCmdKeyPress(unsigned char key, unsigned char keyCode, short modifiers);
    virtual bool HandleUnicodeInput(long character, long keyCode, short modifiers);
    virtual void TabbedInto();
    // 5 enable, 6 disable, 7 show, 8 hide; then passed to every child.
    virtual void HandleAction(int action);
    virtual void FocusIdle();
    virtual void OnSize();
    virtual void ResetRadio();
    virtual void Repaint();
    virtual bool ChangeCursor(int x, int y);
    virtual void InvalidatePane(unsigned char erase);
    virtual void EnableMenuOptions();
    virtual bool HandleMenuCommand(int command);
    virtual bool HandleRuntimeMenuCommand(RunMenuItem* item);
    virtual void Close();
    virtual bool GetBaseline(int& baseline);
    virtual SubPane* ResortingPanes();
    virtual void EnablePane(unsigned char enable, unsigned char redraw);
    virtual void ShowPane(unsigned char visible);
    virtual void SetTabPanelVisible(unsigned char visible);
    virtual void VisibilityChanged(unsigned char visible);
    virtual void setBalloonHelp(const string& text);
    virtual void setDisabledBalloonHelp(const string& text);
    virtual SubPane* getDefaultPane();
    virtual SubPane* getCancelPane();
    virtual void triggerPane();
    // Calls `fn` on the leaves of the subtree (the pane itself when it has
    // no children) until one answers false; false then.
    virtual bool IterateChildren(unsigned char (*fn)(SubPane* pane, long data), long data);
    virtual bool UpdateBounds(QZ::Rect* bounds);
    virtual bool OpaqueBounds(QZ::Rect* bounds);
    virtual void GetContentClipRect(QZ::Rect* rect);
    virtual bool GetVisibleUpdateBounds(QZ::Rect* rect);
    virtual void DrawIntoOffscreen(Graphics* g);
    virtual void DrawIntoOffscreen(Graphics* g, long x, long y);
    virtual void Lock();
    // True when the count fell below 0 and the pane is gone.
    virtual bool Unlock();
    virtual void SetHelpTag(const string& text);
    virtual void FlushPort();
    virtual bool AddChild(SubPane* child);
    virtual void RemoveChild(SubPane* child);
    virtual void FindNewEmbedder(unsigned char visibleOnly, unsigned char samePage);
    virtual void SetTabPanelIndex(long index);
    virtual bool HasAnyFocusableExcept(SubPane* except);
    virtual void OrphanChildren();
    virtual bool HandleDragOver(int x, int y, DragItemObject* item);
    // After a mouse-down: true for a drag, false for a click.
    virtual bool IsDragDetected();
    virtual bool IsPagePanel();
    virtual bool IsTabPanel();
    virtual bool IsOnTabPanel();
    virtual SubPane* FindDropRecipient(int x, int y, DragItemObject* item);
    virtual void HandleDragEnter(DragItemObject* item);
    virtual void HandleDragLeave(DragItemObject* item);
    virtual void ResizePane(const QZ::Rect* bounds);
    virtual void ReassignParent(SubPane* newParent);
    virtual bool HandleMouseWheel(long a, long b, long delta);
    virtual void RedrawWithContent(Graphics* g, bool withContent);
    virtual GtkWidget* getControlHandle();
    virtual void ScrollRect(int left, int top, int right, int bottom, int dh, int dv);
    virtual bool LowLevelTrackingHandler(int a, int b);
    virtual bool LowLevelReceiveHandler(int a, int b);

    // Gives the pane the keyboard focus when it accepts it.
    void SetFocus();
    // The pane has become the focus pane (SetFocusPane calls this before
    // GainedFocus): its window remembers it, to give it the focus again
    // when the window is activated, and GTK's focus widget of the window
    // moves to the pane's widget, or to none when that widget cannot take
    // it, so that no key reaches a widget whose pane did not see it first.
    void TakeWindowFocus();
    // Invalidates the pane unless it is closing.
    void Refresh();
    // Draws every invalidated area now.
    void TriggerRefresh();
    void InvalidatePaneRect(const QZ::Rect* rect, unsigned char erase);
    void InvalidatePaneRect(int left, int top, int right, int bottom, unsigned char erase);
    // True while the first mouse button is down.
    bool StillDown();
    // The pointer position in the coordinates of the pane's window.
    void GetMouse(QZ::Point* point);
    void setMouseCursor(MouseCursor* cursor);
    // Data types and file types the pane accepts in drops.
    void acceptTypeDrop(const string& type);
    void acceptFileDrop(const string& type);
    bool SupportsDropType(const string& type);
    // The pane's native widget; the pane keeps a reference to it and
    // destroys it when it goes.
    void SetWidget(GtkWidget* widget);

    // The window at the root of the pane's tree, or none.
    Window* GetWindow();
    long GetChildCount();
    SubPane* GetChild(long index);
    // Visible and tab visible.
    bool IsShown() { return mVisible && mTabVisible; }

    int32_t mLockCount;  // below 0: the pane is gone
    int32_t mTabPanelIndex;
    uint8_t mVisible;
    uint8_t mTabVisible;  // as far as the enclosing tab panel's page goes
    uint8_t mEnabled;
    uint8_t mActive;
    uint8_t mClosing;
    uint8_t mAutoDeactivate;  // the control's AutoDeactivate, copied in
    MouseCursor* mCursor;
    SimpleVector<string> mDropTypes;
    SimpleVector<string> mFileDropTypes;
    EmbeddedList<SubPane>* mFamily;  // the parent and the children; owned
    GdkGC* mGC;
    GtkWidget* mWidget;
    GtkTooltips* mTooltips;  // made on first use
    int32_t mGCLockCount;

private:
    void TearDown();
    // The native area of `rect` (window coordinates): the GDK window it lies
    // in and the rectangle there; false when the pane has none yet.
    bool NativeArea(const QZ::Rect& rect, GdkWindow** gdkWindow, GdkRectangle* area);
    // Drops the pending redraws inside `rect` (window coordinates) only.
    void DiscardPendingRedraw(const QZ::Rect& rect);
};

// Lets every child of `pane` except those `keep` answers true for find a
// new embedder, the pane out of its window's flat list meanwhile.
void OrphanChildrenExcept(SubPane* pane, bool (*keep)(SubPane* pane, SubPane* child));

// A pane meant to hold controls; nothing of its own beyond SubPane.
class ContainerPane : public SubPane {
public:
    ContainerPane(SubPane* parent, int tabPanelIndex, QZ::Rect bounds)
        : SubPane(parent, tabPanelIndex, bounds, 1)
    {
    }
    ~ContainerPane() override;
};

// The root of the pane's tree (its window), the pane itself when it has no
// parent, none for none.
SubPane* GetSubPaneWindow(SubPane* pane);
// Whether the point (window coordinates) lies in the pane's bounds as its
// delegate clips them (right and bottom edges excluded).
bool PaneHit(SubPane* pane, int x, int y);
// Resets the other radio buttons of the pane's group: the siblings on its
// tab page inside the smallest sibling that encloses it, or all siblings on
// its page when none encloses it.
void RadioBehaviour(SubPane* pane);
