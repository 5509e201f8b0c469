// The pane tree, the lock count and the close protocol.
#include "Common/framework/SubPane.h"

#include "Common/files/MovieLayer.h"
#include "Common/framework/PaneDelegate.h"
#include "Common/framework/PaneWalk.h"
#include "Common/framework/SubPaneWatcher.h"
#include "Common/framework/Window.h"
#include "Common/kernel/RuntimeMain.h"

namespace {

// The lock count of a pane being torn down: so far below 0 that locks and
// unlocks made while its children close (a handler protecting a pane below
// it) never bring it back to -1 and start a second tear-down.
const int32_t kTornDown = -0x40000000;

}  // namespace

SubPane::SubPane(SubPane* parent, int tabPanelIndex, QZ::Rect bounds, unsigned char flag)
    : Pane(bounds),
      mLockCount(0),
      mTabPanelIndex(tabPanelIndex),
      mVisible(1),
      mTabVisible(1),
      mEnabled(1),
      mActive(1),
      mClosing(0),
      mAutoDeactivate(0),
      mCursor(nullptr),
      mFamily(new EmbeddedList<SubPane>),
      mGC(nullptr),
      mWidget(nullptr),
      mTooltips(nullptr),
      mGCLockCount(0)
{
    if (!parent) return;  // a root: a window

    SubPane* root = GetSubPaneWindow(parent);
    SubPane* candidate = parent;
    Window* window = nullptr;
    if (parent == root) {
        // Created in the window: the last pane of the flat list that can
        // hold it becomes its parent, so a later-created enclosing pane wins
        // over an earlier (even a smaller) one.
        window = dynamic_cast<Window*>(root);
        if (window) {
            Array& panes = window->mPanes.array;
            for (long i = 0; i < panes.GetCount(); ++i) {
                SubPane* pane = static_cast<SubPane*>(panes.GetElement(i));
                if (pane->CanContain(this, false, true)) candidate = pane;
            }
        }
    }
    mFamily->parent = candidate;
    if (!candidate->AddChild(this)) {
        root->AddChild(this);
        mFamily->parent = root;
    }
    if (window) window->mPanes.array.AppendItem(this);
    if (flag) HIViewizeIfNeeded();
}

SubPane::~SubPane()
{
    MarkSubPaneDeleted(this);
    if (GetFocusPane() == this) InvalidateFocus();
    if (Pane::currentPane == this) {
        ResetDrawingSurface();
        Pane::currentPane = nullptr;
    }
    if (this == GetFocusPane())
        DisplayRuntimeError(4, "../Common/SubPane", 762, "this != GetFocusPane()", nullptr);
    if (this == Pane::currentPane)
        DisplayRuntimeError(4, "../Common/SubPane", 763, "this != currentPane", nullptr);
    if (mLockCount > 0) DisplayRuntimeError(4, "../Common/SubPane", 764, "mLockCount <= 0", nullptr);
    delete mFamily;
    if (mTooltips) {
        gtk_object_destroy(GTK_OBJECT(mTooltips));
        g_object_unref(mTooltips);
    }
    if (mWidget) {
        gtk_widget_destroy(mWidget);
        g_object_unref(mWidget);
    }
}

ContainerPane::~ContainerPane() {}

bool SubPane::isSubPane()
{
    return true;
}

void SubPane::SetWidget(GtkWidget* widget)
{
    if (widget == mWidget) return;
    // The pane's own reference keeps the widget valid for as long as the
    // pane lives, even when GTK destroys the window around it first.
    if (widget) g_object_ref_sink(widget);
    if (mWidget) {
        gtk_widget_destroy(mWidget);
        g_object_unref(mWidget);
    }
    mWidget = widget;
}

GtkWidget* SubPane::getControlHandle()
{
    return mWidget;
}

// ---------------------------------------------------------------------------
// The tree

SubPane* GetSubPaneWindow(SubPane* pane)
{
    if (!pane) return nullptr;
    while (SubPane* parent = pane->GetParent()) pane = parent;
    return pane;
}

Window* SubPane::GetWindow()
{
    return dynamic_cast<Window*>(GetSubPaneWindow(this));
}

long SubPane::GetChildCount()
{
    return mFamily->array.GetCount();
}

SubPane* SubPane::GetChild(long index)
{
    return static_cast<SubPane*>(mFamily->array.GetElement(index));
}

SubPane* SubPane::GetOwnerPane()
{
    return this;
}

SubPane* SubPane::GetWorkerPane()
{
    return this;
}

SubPane* SubPane::GetParent()
{
    SubPane* owner = GetOwnerPane();
    if (!owner) {
        DisplayRuntimeError(4, "../Common/SubPane", 2008, "owner", "No owner");
        return nullptr;
    }
    return owner->mFamily->parent;
}

bool SubPane::Contains(SubPane* other, unsigned char deep)
{
    for (long i = GetChildCount() - 1; i >= 0; --i) {
        SubPane* child = GetChild(i);
        if (child == other) return true;
        if (deep && child->Contains(other, true)) return true;
    }
    return false;
}

bool SubPane::CanContain(SubPane* other, unsigned char visibleOnly, unsigned char samePage)
{
    if (visibleOnly && !mVisible) return false;
    if (samePage && other->mTabPanelIndex != mTabPanelIndex) return false;
    return InRect(other->mBounds, mBounds);
}

bool SubPane::AddChild(SubPane* child)
{
    mFamily->array.AppendItem(child);
    child->mFamily->parent = this;
    return true;
}

void SubPane::RemoveChild(SubPane* child)
{
    mFamily->Remove(child);
}

bool SubPane::IterateChildren(unsigned char (*fn)(SubPane* pane, long data), long data)
{
    const long count = GetChildCount();
    if (count == 0) return fn(this, data) != 0;
    for (long i = 0; i < count && i < GetChildCount(); ++i) {
        if (!GetChild(i)->IterateChildren(fn, data)) return false;
    }
    return true;
}

void SubPane::FindNewEmbedder(unsigned char visibleOnly, unsigned char samePage)
{
    Window* window = GetWindow();
    SubPane* parent = GetParent();
    if (!window || !parent) return;
    SubPane* embedder = window;
    Array& panes = window->mPanes.array;
    for (long i = 0; i < panes.GetCount(); ++i) {
        SubPane* pane = static_cast<SubPane*>(panes.GetElement(i));
        if (pane == this) break;
        if (pane->CanContain(this, visibleOnly, samePage)) embedder = pane;
    }
    if (embedder != parent) ReassignParent(embedder);
}

void SubPane::ReassignParent(SubPane* newParent)
{
    if (!newParent) {
        DisplayRuntimeError(4, "../Common/SubPane", 2952, "newParent", nullptr);
        return;
    }
    if (SubPane* parent = GetParent()) parent->RemoveChild(this);
    newParent->AddChild(this);
}

void SubPane::SetTabPanelIndex(long index)
{
    mTabPanelIndex = (int32_t)index;
    FindNewEmbedder(false, true);
    // Last first: a child that finds another embedder leaves this list.
    for (long i = GetChildCount() - 1; i >= 0; --i) {
        if (i >= GetChildCount()) continue;
        SubPane* child = GetChild(i);
        if (child->GetParent() == this) child->SetTabPanelIndex(index);
    }
}

void SubPane::OrphanChildren()
{
    OrphanChildrenExcept(this, [](SubPane* pane, SubPane* child) { return child == pane->GetWorkerPane(); });
}

void OrphanChildrenExcept(SubPane* pane, bool (*keep)(SubPane* pane, SubPane* child))
{
    // The children go to whatever else encloses them, as if this pane were
    // not there: it leaves the flat list meanwhile.
    Window* window = pane->GetWindow();
    long position = -1;
    if (window) {
        Array& panes = window->mPanes.array;
        for (long i = 0; i < panes.GetCount(); ++i) {
            if (panes.GetElement(i) == pane) {
                position = i;
                panes.RemoveElement(i);
                break;
            }
        }
    }
    for (long i = pane->GetChildCount() - 1; i >= 0; --i) {
        if (i >= pane->GetChildCount()) continue;
        SubPane* child = pane->GetChild(i);
        if (keep(pane, child)) continue;
        child->FindNewEmbedder(false, true);
        pane->RemoveChild(child);
    }
    if (position >= 0) window->mPanes.array.InsertItem(position, pane);
}

SubPane* SubPane::getDefaultPane()
{
    for (long i = 0; i < GetChildCount(); ++i) {
        if (SubPane* pane = GetChild(i)->getDefaultPane()) return pane;
    }
    return nullptr;
}

SubPane* SubPane::getCancelPane()
{
    for (long i = 0; i < GetChildCount(); ++i) {
        if (SubPane* pane = GetChild(i)->getCancelPane()) return pane;
    }
    return nullptr;
}

void SubPane::markDefaultPane(SubPane* pane)
{
    for (long i = 0; i < GetChildCount(); ++i) GetChild(i)->markDefaultPane(pane);
}

bool SubPane::IsOnTabPanel()
{
    for (SubPane* pane = GetParent(); pane; pane = pane->GetParent()) {
        if (pane->IsTabPanel()) return true;
    }
    return false;
}

void RadioBehaviour(SubPane* pane)
{
    SubPane* parent = pane->GetParent();
    if (!parent) return;
    // The group is the smallest sibling that encloses the pane, or, without
    // one, the page of the parent the pane is on.
    SubPane* group = nullptr;
    for (long i = 0; i < parent->GetChildCount(); ++i) {
        SubPane* sibling = parent->GetChild(i);
        if (sibling == pane || sibling->mTabPanelIndex != pane->mTabPanelIndex) continue;
        if (!InRect(pane->mBounds, sibling->mBounds)) continue;
        if (!group || SmallerRect(sibling->mBounds, group->mBounds)) group = sibling;
    }
    // Resetting a button may run handlers that close panes.
    PaneWalk siblings(parent);
    for (SubPane* sibling : siblings) {
        if (sibling == pane || sibling->mClosing ||
            sibling->mTabPanelIndex != pane->mTabPanelIndex)
            continue;
        if (!group || InRect(sibling->mBounds, group->mBounds)) sibling->ResetRadio();
    }
}

// ---------------------------------------------------------------------------
// Lock count and close protocol

void SubPane::Lock()
{
    ++mLockCount;
}

bool SubPane::Unlock()
{
    if (--mLockCount >= 0) return false;
    if (mLockCount == -1) TearDown();
    return true;
}

void SubPane::TearDown()
{
    mLockCount = kTornDown;
    // Close the children, last first. Closing one runs handlers (its
    // delegate is told), which may close other panes too: the children are
    // held locked meanwhile, so none goes away under the walk. A child that
    // someone else still holds outlives this pane: it loses its parent.
    {
        PaneWalk children(this);
        for (long i = children.Count() - 1; i >= 0; --i) {
            SubPane* child = children[i];
            if (!child->mClosing) child->Close();
            if (children.Release(i)) continue;
            if (child->mFamily->parent == this) child->mFamily->parent = nullptr;
            RemoveChild(child);
        }
    }
    if (SubPane* parent = GetParent()) parent->RemoveChild(this);
    if (Window* window = GetWindow()) window->mPanes.Remove(this);
    delete this;
}

void SubPane::Protect()
{
    for (SubPane* pane = this; pane; pane = pane->GetParent()) pane->Lock();
}

bool SubPane::UnprotectCausesDeath()
{
    bool died = mClosing != 0;
    SubPane* pane = this;
    while (pane) {
        SubPane* parent = pane->GetParent();  // read before the pane may go
        if (pane->Unlock()) died = true;
        pane = parent;
    }
    return died;
}

void SubPane::Close()
{
    // A second Close would unlock once more and end a pane that its
    // caller still protects.
    if (mClosing) return;
    mClosing = 1;
    NoteImpendingDeath();
    if (GetCaptureMouse() == this) ReleaseMouse();
    if (GetFocusPane() == this) InvalidateFocus();
    if (Pane::currentPane == this) Pane::AboutToYield();
    Window* window = GetWindow();
    if (window && window->mFocusPane == this) window->mFocusPane = nullptr;
    KillMovie(this);
    if (mDelegate) mDelegate->PaneClosing(this);
    Unlock();
}

// ---------------------------------------------------------------------------
// Operations that do nothing (or little) unless a pane class says otherwise

void SubPane::FinishConstruction() {}

void SubPane::HIViewizeIfNeeded() {}

bool SubPane::CanLoseFocusOnArrowKeyPress()
{
    return true;
}

void SubPane::GetCopyTypes(SimpleVector<long>&) {}

void SubPane::GetPasteTypes(SimpleVector<long>&) {}

void SubPane::HideDragHilite() {}

void SubPane::ShowDragHilite() {}

void SubPane::DraggingDropObject(int, int) {}

bool SubPane::overrideFocusPane()
{
    return false;
}

void SubPane::LostFocus() {}

void SubPane::GainedFocus() {}

void SubPane::TabbedInto() {}

void SubPane::FocusIdle() {}

void SubPane::OnSize() {}

void SubPane::ResetRadio() {}

bool SubPane::HandleRuntimeMenuCommand(RunMenuItem*)
{
    return false;
}

bool SubPane::GetBaseline(int&)
{
    return false;
}

SubPane* SubPane::ResortingPanes()
{
    return this;
}

void SubPane::setBalloonHelp(const string&) {}

void SubPane::setDisabledBalloonHelp(const string&) {}

void SubPane::triggerPane() {}

bool SubPane::UpdateBounds(QZ::Rect*)
{
    return false;
}

bool SubPane::OpaqueBounds(QZ::Rect*)
{
    return false;
}

void SubPane::GetContentClipRect(QZ::Rect* rect)
{
    *rect = mBounds;
}

void SubPane::FlushPort() {}

bool SubPane::HandleDragOver(int, int, DragItemObject*)
{
    return true;
}

bool SubPane::IsPagePanel()
{
    return false;
}

bool SubPane::IsTabPanel()
{
    return false;
}

void SubPane::HandleDragEnter(DragItemObject*) {}

void SubPane::HandleDragLeave(DragItemObject*) {}

void SubPane::ResizePane(const QZ::Rect* bounds)
{
    MovePane(*bounds, true);
}

void SubPane::RedrawWithContent(Graphics* g, bool withContent)
{
    if (withContent) Redraw(g);
}

bool SubPane::LowLevelTrackingHandler(int, int)
{
    return true;
}

bool SubPane::LowLevelReceiveHandler(int, int)
{
    return true;
}
