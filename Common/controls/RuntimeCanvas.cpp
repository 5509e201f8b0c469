/*
 * Draws a canvas and turns its input into the application's events. Each event looks up its
 * handler on the control, and the pane is protected while application code runs, because a handler
 * may close or destroy it. Redraw paints on the pane's own context, while DrawIntoOffscreen
 * borrows the caller's and shifts its origin for the time of Paint. Both put the backdrop down
 * first. After a handler returns, members may be read only once the pane is known to be alive.
 */
#include "Common/controls/RuntimeCanvas.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/controls/CanvasControl.h"
#include "Common/controls/PaneMouseEvents.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/StringUtils.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"

namespace {

// Null when the control is gone or does not implement the event. A handler that is not null
// therefore also proves mControl, which is why callers use it without a test of its own.
void* Handler(CanvasControl* control, CanvasEvent event)
{
    return control ? FindObjectCode(&control->control.header, CanvasHooks[event].hook) : nullptr;
}

// A Graphics object over a context it does not own: it is let go before
// the object is released.
RuntimeObject* BorrowingGraphicsObject(Graphics* g)
{
    RuntimeObject* object = CreateInstance(GraphicsClass());
    if (object) reinterpret_cast<RuntimeGraphics*>(object)->mGraphics = g;
    return object;
}

void ReleaseBorrowingGraphicsObject(RuntimeObject* object)
{
    reinterpret_cast<RuntimeGraphics*>(object)->mGraphics = nullptr;
    RuntimeUnlockObject(object);
}

}  // namespace

// The control is read right here for its visible flag, so it must not be null at construction,
// although mControl may be later.
RuntimeCanvas::RuntimeCanvas(SubPane* parent, int id, QZ::Rect bounds, CanvasControl* control)
    : ContainerPane(parent, id, bounds), mControl(control), mCanvasVisible(control->control.mVisible)
{
    SetWidget(gtk_fixed_new());
    GTKHelper::SetupWidget(this, true);
    // The callback gets this as an untyped pointer, so the cast fixes which base class address is
    // passed.
    g_signal_connect(mWidget, "expose-event", G_CALLBACK(GTKHelper::GenericPaintCallBack),
                     static_cast<SubPane*>(this));
}

void RuntimeCanvas::EstablishDrawingSurface()
{
    // A pane that is closing gets no new surface.
    if (!mClosing) ContainerPane::EstablishDrawingSurface();
}

void RuntimeCanvas::DrawBackdrop(Graphics* g)
{
    if (!mControl || !mControl->backdrop) return;
    PictureObject* picture = reinterpret_cast<PictureObject*>(mControl->backdrop);
    Drawable* surface = picture->drawable;
    if (!surface) return;
    mControl->backdropGeneration = (int32_t)surface->getGeneration();
    int width = 0, height = 0;
    surface->getSize(width, height);
    // The picture is cropped, not scaled: one of 300 by 200 on a canvas of 100 by 250 is copied as
    // 100 by 200 from its top left corner.
    if (width > mWidth) width = mWidth;
    if (height > mHeight) height = mHeight;
    g->CopyFromOffscreen(mBounds.left, mBounds.top, surface, 0, 0, width, height, (unsigned char)picture->transparent);
}

// Does not test for a missing handler, so callers check Handler first. After false, no member of
// this pane may be touched.
bool RuntimeCanvas::FirePaint(RuntimeObject* graphics)
{
    void* handler = Handler(mControl, kCanvasPaint);
    Protect();
    CallEventHandlerFromRuntime<void>(handler, &mControl->control.header, graphics);
    return !UnprotectCausesDeath();
}

void RuntimeCanvas::Redraw(Graphics* g)
{
    if (!mCanvasVisible || !mTabVisible) return;
    QZ::Rect area;
    if (!GetVisibleUpdateBounds(&area)) return;
    if (!QZ::SectRect(&area, &mBounds, &area)) return;
    g->ClipRect(area);
    DrawBackdrop(g);
    // Tested only after the backdrop is drawn, so a canvas without a Paint handler still shows its
    // picture.
    if (!Handler(mControl, kCanvasPaint)) return;
    RuntimeObject* graphics = NewGraphicsObject(getGraphics());
    if (!graphics) return;
    // Paint draws only where the expose asked for.
    reinterpret_cast<RuntimeGraphics*>(graphics)->mGraphics->ClipRect(area);
    // The answer can be dropped because only the local graphics object is used from here on.
    FirePaint(graphics);
    RuntimeUnlockObject(graphics);
}

void RuntimeCanvas::DrawIntoOffscreen(Graphics* g)
{
    if (!mCanvasVisible || !mTabVisible) return;
    DrawBackdrop(g);
    if (Handler(mControl, kCanvasPaint)) {
        // Restores the caller's clip at the end of this block, before the children draw.
        GraphicsClipSaver clip(g);
        g->ClipRect(mBounds);
        // The language Graphics counts from its target's corner: the
        // origin moves so that the canvas's corner is its (0, 0).
        const int32_t originH = g->mOriginH, originV = g->mOriginV;
        const int32_t targetLeft = g->mPane ? g->mPane->mBounds.left : 0;
        const int32_t targetTop = g->mPane ? g->mPane->mBounds.top : 0;
        // With an origin of 0, a canvas at left 50 and a target pane at left 10, the horizontal
        // origin becomes 0 - 50 + 10 = -40.
        g->SetOrigin(originH - mBounds.left + targetLeft, originV - mBounds.top + targetTop);
        RuntimeObject* graphics = BorrowingGraphicsObject(g);
        const bool alive = graphics ? FirePaint(graphics) : true;
        // The context is the caller's, so its origin is put back even when Paint destroyed the
        // pane; only locals are used for that.
        g->SetOrigin(originH, originV);
        if (graphics) ReleaseBorrowingGraphicsObject(graphics);
        if (!alive) return;
    }
    ContainerPane::DrawIntoOffscreen(g);
}

bool RuntimeCanvas::HandleClick(int x, int y, int)
{
    if (!mEnabled) return false;
    // Handlers get coordinates relative to the canvas: a click at x 60 with the left edge at 50
    // arrives as 10.
    switch (FirePaneMouseDown(this, mControl ? &mControl->control : nullptr, CanvasHooks[kCanvasMouseDown],
                              x - mBounds.left, y - mBounds.top)) {
    case kNoMouseDownHandler: return false;
    case kMouseDownPaneDied:
    case kMouseDownTaken: return true;
    // A declined click still counts as taken when the handler closed the pane. The cases above
    // return without reading mClosing, as the pane may be gone.
    case kMouseDownDeclined: return mClosing != 0;
    }
    return false;
}

bool RuntimeCanvas::HandleCMMClick(int x, int y, int modifiers)
{
    // The base class has first claim on a contextual click; only one it leaves is treated as an
    // ordinary MouseDown.
    if (ContainerPane::HandleCMMClick(x, y, modifiers)) return true;
    return HandleClick(x, y, modifiers);
}

void RuntimeCanvas::HandleMouseDrag(int x, int y)
{
    // The port is flushed only on a true answer, so that what the handler drew shows during the
    // drag.
    if (FirePaneMouseEvent(this, mControl ? &mControl->control : nullptr, CanvasHooks[kCanvasMouseDrag],
                           x - mBounds.left, y - mBounds.top))
        FlushPort();
}

void RuntimeCanvas::HandleMouseUp(int x, int y)
{
    FirePaneMouseEvent(this, mControl ? &mControl->control : nullptr, CanvasHooks[kCanvasMouseUp],
                       x - mBounds.left, y - mBounds.top);
}

void RuntimeCanvas::FireProtected(int event)
{
    void* handler = Handler(mControl, (CanvasEvent)event);
    if (!handler) return;
    Protect();
    CallEventHandlerFromRuntime<void>(handler, &mControl->control.header);
    // Nothing of the pane is used after this, so the answer does not matter; the call is still
    // needed to balance Protect.
    UnprotectCausesDeath();
}

void RuntimeCanvas::GainedFocus()
{
    if (!mClosing) FireProtected(kCanvasGotFocus);
}

void RuntimeCanvas::LostFocus()
{
    if (!mClosing) FireProtected(kCanvasLostFocus);
}

bool RuntimeCanvas::AcceptFocus()
{
    return mControl && mControl->acceptFocus && mEnabled && mCanvasVisible && mTabVisible;
}

bool RuntimeCanvas::FireKeyDown(const string& key)
{
    void* handler = Handler(mControl, kCanvasKeyDown);
    if (!handler) return false;
    Protect();
    const int32_t taken = CallEventHandlerFromRuntime<int32_t>(handler, &mControl->control.header,
                                                               key.GetStringStorage());
    // Death is tested before mClosing is read, and counts as taken so that the key goes no
    // further.
    if (UnprotectCausesDeath()) return true;
    // Only the low byte carries the Boolean, so the rest of the returned integer is masked off.
    return (taken & 0xff) != 0 || mClosing;
}

bool RuntimeCanvas::HandleKeyPress(unsigned char key, unsigned char, short)
{
    // Tab is refused unless the control accepts tabs, which leaves it to the caller. A canvas
    // whose control is gone refuses it too.
    if (key == '\t' && !(mControl && mControl->acceptTabs)) return false;
    if (!Handler(mControl, kCanvasKeyDown)) return false;
    string text;
    text.ConstructFromBuffer(&key, 1);
    text.SetEncoding(GetSystemEncoding());
    return FireKeyDown(text);
}

bool RuntimeCanvas::HandleUnicodeInput(long character, long keyCode, short modifiers)
{
    // Characters below 128 take the single byte path: 65 goes to HandleKeyPress, while 233 is
    // passed to KeyDown as UTF-8 text.
    if (character < 128) return HandleKeyPress((unsigned char)character, (unsigned char)keyCode, modifiers);
    if (!Handler(mControl, kCanvasKeyDown)) return false;
    return FireKeyDown(UnicodeChar((unsigned long)character, kEncodingUTF8));
}

void RuntimeCanvas::HandleAction(int action)
{
    // Action 7 sets the flag and 8 clears it; the base class sees both as well, along with the
    // other actions.
    if (action == 7 || action == 8) {
        mCanvasVisible = action == 7 ? 1 : 0;
        InvalidatePane(true);
    }
    ContainerPane::HandleAction(action);
}

void RuntimeCanvas::EnableMenuOptions()
{
    FireProtected(kCanvasEnableMenuItems);
}

bool RuntimeCanvas::HandleRuntimeMenuCommand(RunMenuItem*)
{
    return false;
}

bool RuntimeCanvas::UpdateBounds(QZ::Rect* bounds)
{
    *bounds = mBounds;
    // A negative inset grows the rectangle: edges at 10 and 50 become 7 and 53.
    QZ::InsetRect(bounds, -3, -3);
    return true;
}

void RuntimeCanvas::Close()
{
    // The context of the cached Graphics object draws on this pane: the
    // object stays the control's, but with no context it draws nothing.
    if (mControl && mControl->graphics) {
        RuntimeGraphics* graphics = reinterpret_cast<RuntimeGraphics*>(mControl->graphics);
        // The context is released while the pane is still whole, before the base class closes it.
        if (graphics->mGraphics) graphics->mGraphics->Release();
        graphics->mGraphics = nullptr;
    }
    ContainerPane::Close();
}
