/*
 * Keeps one process-wide current pane and gives subclasses default operations to override.
 * SelectPane moves the current pane: the old one's ResetDrawingSurface runs first, then the new
 * one's EstablishDrawingSurface and EstablishFont. AboutToYield resets the current pane and leaves
 * none. Update and NextPage go around all this and draw through a context from getGraphics, which
 * they release. A shared list of receivers hears through NoteImpendingDeath that a pane is about
 * to go.
 */
#include "Common/framework/Pane.h"

#include "Common/framework/PaneDelegate.h"
#include "Common/graphics/Graphics.h"

// Nothing on this platform selects a drawing context for direct drawing,
// so there is never one to deselect before drawing moves elsewhere.
Graphics* const currentGraphics = nullptr;

Pane* Pane::currentPane = nullptr;
SimpleVector<PaneDeathNotificationReceiver*> Pane::cDeathReceivers;

PaneDeathNotificationReceiver::~PaneDeathNotificationReceiver()
{
    // With `all` set, a receiver that was added twice leaves no dangling pointer in the list.
    Pane::RemovePaneDeathNotificationReceiver(this, true);
}

Pane::Pane(QZ::Rect bounds)
    : mFontSize(12), mDelegate(nullptr), mTextStyle(0), mMouseInside(0)
{
    SetBounds(bounds);
}

Pane::~Pane()
{
    // A dying pane only stops being current: its surface goes with it.
    if (currentPane == this) currentPane = nullptr;
    // The subclass parts are already destroyed here, so a virtual call that a receiver makes on
    // the pane reaches Pane's own version.
    NoteImpendingDeath();
}

void Pane::SetBounds(const QZ::Rect& bounds)
{
    mBounds = bounds;
    mWidth = bounds.right - bounds.left;
    mHeight = bounds.bottom - bounds.top;
}

void Pane::SetFontSize(long size)
{
    mFontSize = (int32_t)size;
}

void Pane::EstablishDrawingSurface() {}

void Pane::EstablishFont() {}

void Pane::ResetDrawingSurface() {}

void Pane::Redraw(Graphics*) {}

bool Pane::isSubPane()
{
    return false;
}

bool Pane::IsContainerPane()
{
    return false;
}

void Pane::Update()
{
    Graphics* g = getGraphics();
    if (!g) return;
    Redraw(g);
    g->Release();
}

bool Pane::HandleClick(int, int, int)
{
    return false;
}

bool Pane::HandleCMMClick(int, int, int)
{
    return false;
}

bool Pane::HasCMMClick(int, int, int)
{
    return false;
}

void Pane::HandleMouseDrag(int, int) {}

void Pane::HandleMouseMove(int, int) {}

void Pane::HandleMouseUp(int, int) {}

void Pane::HandleMouseEnter() {}

void Pane::HandleMouseExit() {}

void Pane::NextPage()
{
    Graphics* g = getGraphics();
    if (!g) return;
    g->EraseRect(mBounds);
    g->Release();
}

bool Pane::HasSpecialBackground()
{
    return false;
}

void Pane::ValidatePane() {}

void Pane::ValidatePaneRect(const QZ::Rect*) {}

GdkGC* Pane::GetGC()
{
    return nullptr;
}

void Pane::ReleaseGC() {}

GdkDrawable* Pane::GetGdkDrawable()
{
    return nullptr;
}

void Pane::addDelegate(PaneDelegate* delegate)
{
    // Passing null while a delegate is set is reported too; RuntimePaneDelegate::PaneClosing
    // clears the field directly instead.
    if (mDelegate) DisplayRuntimeError(4, "../Common/ClassLib/pane", 447, "not mDelegate", nullptr);
    mDelegate = delegate;
}

void Pane::SelectPane()
{
    // A pane that is already current is not set up again: this call runs its hooks only after
    // another pane or AboutToYield took its place.
    if (currentPane == this) return;
    if (currentPane) currentPane->ResetDrawingSurface();
    EstablishDrawingSurface();
    EstablishFont();
    currentPane = this;
}

void Pane::AboutToYield()
{
    if (currentPane) {
        currentPane->ResetDrawingSurface();
        currentPane = nullptr;
    }
}

void Pane::AddPaneDeathNotificationReceiver(PaneDeathNotificationReceiver* receiver)
{
    cDeathReceivers.push_back(receiver);
}

void Pane::RemovePaneDeathNotificationReceiver(PaneDeathNotificationReceiver* receiver,
                                               unsigned char all)
{
    cDeathReceivers.deleteItem(receiver, all != 0);
}

void Pane::NoteImpendingDeath()
{
    // A receiver may add or remove receivers while it is told: the length is
    // read again after each call.
    for (unsigned long i = 0; i < cDeathReceivers.count; ++i) {
        cDeathReceivers.items[i]->PaneImpendingDeath(this);
    }
}
