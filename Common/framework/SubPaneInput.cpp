// Mouse, keys, cursors, drops and moves of panes.
//
// Clicks, contextual clicks, wheel, mouse-up and drops come in window
// coordinates; HandleMouseMove gets pane-local ones. A child is hit when
// its clipped bounds (its bounds as its delegate clips them) contain the
// point, right and bottom edges excluded.
#include "Common/Linux/GTKDragHelper.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Common/framework/MouseCursor.h"
#include "Common/framework/PaneDelegate.h"
#include "Common/framework/PaneWalk.h"
#include "Common/framework/SubPane.h"
#include "Common/framework/Window.h"
#include "Common/kernel/NestedLoop.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/Toolbox.h"

namespace {

QZ::Rect ClippedBounds(SubPane* pane)
{
    QZ::Rect r = pane->mBounds;
    if (pane->mDelegate) pane->mDelegate->PaneClipToBounds(pane, &r);
    return r;
}

QZ::Point PointAt(int x, int y)
{
    QZ::Point point;
    point.v = y;
    point.h = x;
    return point;
}

bool Hits(SubPane* pane, const QZ::Point& point)
{
    return PaneHit(pane, point.h, point.v);
}

long IndexOf(const SimpleVector<string>& list, const string& type)
{
    for (unsigned long i = 0; i < list.count; ++i) {
        if (list.items[i].CompareWithCase(type) == 0) return (long)i;
    }
    return -1;
}

}  // namespace

bool PaneHit(SubPane* pane, int x, int y)
{
    const QZ::Rect r = ClippedBounds(pane);
    return QZ::PtInRect(PointAt(x, y), &r);
}

bool SubPane::HandleClick(int x, int y, int modifiers)
{
    SubPane* worker = GetWorkerPane();
    if (worker && worker != this) return worker->HandleClick(x, y, modifiers);
    return false;
}

bool SubPane::HandleCMMClick(int x, int y, int modifiers)
{
    const QZ::Point point = PointAt(x, y);
    PaneWalk children(this);
    for (long i = children.Count() - 1; i >= 0; --i) {
        SubPane* child = children[i];
        if (child->mClosing || !child->IsShown() || !Hits(child, point)) continue;
        if (child->HandleCMMClick(x, y, modifiers)) return true;
    }
    return false;
}

void SubPane::HandleMouseMove(int x, int y)
{
    QZ::Point point = PointAt(x, y);
    if (GetParent()) {
        point.h += mBounds.left;
        point.v += mBounds.top;
    }
    // Every child under the point is told, not only the topmost; MouseExit
    // goes only to the children the point has left.
    PaneWalk children(this);
    for (SubPane* child : children) {
        if (child->mClosing || !child->mMouseInside) continue;
        if (child->IsShown() && Hits(child, point)) continue;
        child->mMouseInside = 0;
        child->HandleMouseExit();
    }
    for (SubPane* child : children) {
        if (child->mClosing || !child->IsShown() || !Hits(child, point)) continue;
        if (!child->mMouseInside) {
            child->mMouseInside = 1;
            child->HandleMouseEnter();
            if (child->mClosing) continue;
        }
        child->HandleMouseMove(point.h - child->mBounds.left, point.v - child->mBounds.top);
    }
}

bool SubPane::HandleMouseWheel(long a, long b, long delta)
{
    SubPane* worker = GetWorkerPane();
    if (worker && worker != this) return worker->HandleMouseWheel(a, b, delta);
    return false;
}

bool SubPane::ChangeCursor(int x, int y)
{
    const QZ::Point point = PointAt(x, y);
    for (long i = GetChildCount() - 1; i >= 0; --i) {
        SubPane* child = GetChild(i);
        if (child->IsShown() && Hits(child, point) && child->ChangeCursor(x, y)) return true;
    }
    if (!mCursor) return false;
    EstablishCursor(mCursor);
    return true;
}

void SubPane::setMouseCursor(MouseCursor* cursor)
{
    mCursor = cursor;
    UpdateMouseCursor();
}

bool SubPane::HandleKeyPress(unsigned char, unsigned char, short)
{
    return false;
}

bool SubPane::HandleCmdKeyPress(unsigned char key, unsigned char keyCode, short modifiers)
{
    SubPane* parent = GetParent();
    return parent ? parent->HandleCmdKeyPress(key, keyCode, modifiers) : false;
}

bool SubPane::HandleUnicodeInput(long character, long keyCode, short modifiers)
{
    if (character >= 128) return false;
    return HandleKeyPress((unsigned char)character, (unsigned char)keyCode, modifiers);
}

void SubPane::EnableMenuOptions()
{
    if (SubPane* parent = GetParent()) parent->EnableMenuOptions();
}

bool SubPane::HandleMenuCommand(int command)
{
    SubPane* parent = GetParent();
    return parent ? parent->HandleMenuCommand(command) : false;
}

bool SubPane::StillDown()
{
    // The button state is the pointer's, the same seen from any window.
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GdkModifierType mask = (GdkModifierType)0;
    gdk_display_get_pointer(display, nullptr, nullptr, nullptr, &mask);
    return (mask & GDK_BUTTON1_MASK) != 0;
}

void SubPane::GetMouse(QZ::Point* point)
{
    *point = GTKHelper::GetCursorPos(GetWindow());
}

namespace {

struct DragWatch {
    SubPane* pane;
    QZ::Point start;
};

// The wait ends when the button goes up or the pointer moves.
bool ReleasedOrMoved(void* data)
{
    DragWatch* watch = static_cast<DragWatch*>(data);
    if (!watch->pane->StillDown()) return true;
    QZ::Point now;
    watch->pane->GetMouse(&now);
    return now.h != watch->start.h || now.v != watch->start.v;
}

}  // namespace

bool SubPane::IsDragDetected()
{
    // A drag when the pointer moves with the button down, or the button is
    // held half a second (30 ticks); a click when it goes up first.
    DragWatch watch;
    watch.pane = this;
    GetMouse(&watch.start);
    NestedLoop wait;
    wait.EndWhen(ReleasedOrMoved, &watch);
    wait.EndAfter(30 * 1000 / 60);
    // GTK reports no event for a pointer that moves outside the
    // application's windows, so the pointer is also looked at every tick.
    wait.PollEvery(1000 / 60);
    wait.Run();
    return StillDown();
}

void SubPane::acceptTypeDrop(const string& type)
{
    if (IndexOf(mDropTypes, type) >= 0) return;
    mDropTypes.insert(type, 0);
    if (type == "TEXT") GTKDragHelper::RegisterPaneForTextDrop(this);
}

void SubPane::acceptFileDrop(const string& type)
{
    if (IndexOf(mFileDropTypes, type) >= 0) return;
    mFileDropTypes.insert(type, 0);
    GTKDragHelper::RegisterPaneForFileDrop(this);
}

bool SubPane::SupportsDropType(const string& type)
{
    return IndexOf(mDropTypes, type) >= 0;
}

SubPane* SubPane::FindDropRecipient(int x, int y, DragItemObject* item)
{
    const QZ::Point point = PointAt(x, y);
    for (long i = GetChildCount() - 1; i >= 0; --i) {
        SubPane* child = GetChild(i);
        if (child->GetParent() != this || !child->IsShown() ||
            !QZ::PtInRect(point, &child->mBounds))
            continue;
        if (SubPane* recipient = child->FindDropRecipient(x, y, item)) return recipient;
    }
    return mDropTypes.count || mFileDropTypes.count ? this : nullptr;
}

void SubPane::DropObject(int x, int y)
{
    if (mDelegate) mDelegate->PaneDropObject(this, x, y);
}

void SubPane::MovePane(const QZ::Rect& bounds, unsigned char redraw)
{
    if (QZ::EqualRect(&bounds, &mBounds)) return;
    const QZ::Rect target = bounds;  // `bounds` may be this pane's own
    SelectPane();
    if (redraw) InvalidatePane(true);
    const short dh = (short)(target.left - mBounds.left);
    const short dv = (short)(target.top - mBounds.top);
    SetBounds(target);
    if (redraw) InvalidatePane(true);
    GTKHelper::RepositionWidget(this);
    // The children keep their places relative to the top-left corner.
    for (long i = 0; i < GetChildCount(); ++i) {
        SubPane* child = GetChild(i);
        if (child->GetParent() != this) continue;
        QZ::Rect moved = child->mBounds;
        QZ::OffsetRect(&moved, dh, dv);
        child->MovePane(moved, redraw);
    }
    OnSize();
}

void SubPane::SetHelpTag(const string& text)
{
    if (text.IsEmpty()) {
        if (mTooltips) gtk_tooltips_disable(mTooltips);
        return;
    }
    if (!mTooltips) {
        // Made on first use, so panes exist without a display.
        mTooltips = gtk_tooltips_new();
        g_object_ref_sink(mTooltips);
    }
    if (mWidget) {
        gchar* tip = GtkText(text);
        gtk_tooltips_set_tip(mTooltips, mWidget, tip, nullptr);
        g_free(tip);
    }
    gtk_tooltips_enable(mTooltips);
}
