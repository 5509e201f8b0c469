// The native window: building it, showing and hiding it, its place and
// size on screen, its properties and the per-turn work over all windows.
// Its signal handlers, hit testing, keys and focus order are in
// WindowEvents.cpp; placement of new windows in WindowPlacement.cpp.
#include "Common/framework/Window.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/graphics/Graphics.h"

Window* gWindowList;

namespace {

QZ::Rect AtOrigin(const QZ::Rect& bounds)
{
    return QZ::Rect{0, 0, (int16_t)(bounds.bottom - bounds.top), (int16_t)(bounds.right - bounds.left)};
}

// Modal for GTK; never resizable; without decorations; a dialog.
struct TypeTraits {
    bool gtkModal;
    bool fixedSize;
    bool undecorated;
    bool modal;
};

TypeTraits TraitsOf(Window::WindowType type)
{
    switch (type) {
    case Window::kModalDialog:
    case Window::kMovableModalDialog: return {true, true, false, true};
    case Window::kPlainBox: return {true, true, true, false};
    case Window::kShadowedBox: return {true, true, true, true};
    case Window::kRoundedWindow:
    case Window::kUnusedType7: return {false, true, false, false};
    case Window::kSheetWindow: return {true, false, false, true};
    default: return {false, false, false, false};
    }
}

int MenuBarHeight(Window* window)
{
    return window->mHasMenuBar ? GTKHelper::GetMenuBarHeight(window) : 0;
}

GdkWindow* GdkWindowOf(Window* window)
{
    return window->mGtkWindow ? GTK_WIDGET(window->mGtkWindow)->window : nullptr;
}

// Closes the windows queued by CloseWindowLater, from the last queued. Each
// queued window is held (locked) until it is closed, so a window closed or
// deleted meanwhile is never touched after it went.
class DeferredWindowCloser : public BackgroundTask {
public:
    DeferredWindowCloser() : BackgroundTask(6) {}
    void PerformTask() override
    {
        while (mWindows.count) {
            Window* window = mWindows.peek_back();
            mWindows.deleteIdx(mWindows.count - 1);
            window->Close();
            window->Unlock();
        }
    }
    SimpleVector<Window*> mWindows;
};

DeferredWindowCloser* sDeferredCloser;

// GTK has worked out the window's size: it has the size it was asked for,
// or has asked the X server for it (and counts the request until the
// answer comes).
void SizeTakenUp(GtkContainer*, gpointer data)
{
    static_cast<Window*>(data)->mSizeAsked = 0;
}

}  // namespace

Window::Window(QZ::Rect bounds)
    : ContainerPane(nullptr, -1, AtOrigin(bounds)),
      mNextWindow(nullptr),
      mType(kDocumentWindow),
      mWindowVisible(1),
      mResizable(1),
      mHasBackColour(0),
      mBackColour(0xFFFFFF),
      mFocusPane(nullptr),
      mHasMenuBar(0),
      mGtkWindow(nullptr),
      mGtkBox(nullptr),
      mStoredBounds(bounds),
      mSizeAsked(0),
      mMoveAsked(0),
      mMoveFrom(bounds),
      mHintsGiven(),
      mHintMaskGiven(0)
{
    Pane::AboutToYield();
}

Window::Window(const string& title, QZ::Rect bounds, WindowType type, bool resizable) : Window(bounds)
{
    mTitle = title;
    mActive = 0;
    mResizable = resizable ? 1 : 0;
    if (type == kDrawerWindow) type = kFloatingWindow;
    if (type == kMetalWindow) type = kDocumentWindow;
    mType = type;
    const TypeTraits traits = TraitsOf(type);
    if (traits.fixedSize) mResizable = 0;

    mNextWindow = gWindowList;
    gWindowList = this;
    mActive = 1;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref(window);  // the runtime owns it: GTK never destroys it first
    mGtkWindow = GTK_WINDOW(window);
    mGtkBox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), mGtkBox);
    gtk_widget_show(mGtkBox);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_box_pack_end(GTK_BOX(mGtkBox), fixed, TRUE, TRUE, 0);
    gtk_widget_show(fixed);
    SetWidget(fixed);

    gchar* text = GtkText(title);
    gtk_window_set_title(mGtkWindow, text);
    g_free(text);
    // The controls' widgets never set the window's smallest size: the
    // GtkFixed asks for room up to the farthest control, and controls
    // locked right or bottom move out with the window, so that request
    // would grow with the window and keep it from ever shrinking again.
    // Only MinWidth and MinHeight (RestrictSize) limit it; what lies beyond
    // the window's edge is cut off.
    g_object_set(window, "allow-shrink", TRUE, nullptr);
    gtk_window_move(mGtkWindow, bounds.left, bounds.top);
    gtk_window_resize(mGtkWindow, mWidth > 0 ? mWidth : 1, mHeight > 0 ? mHeight : 1);
    gtk_window_set_modal(mGtkWindow, traits.gtkModal);
    if (traits.gtkModal) {
        if (Window* parent = GTKHelper::GetDialogParent(this))
            gtk_window_set_transient_for(mGtkWindow, parent->mGtkWindow);
    }
    if (traits.undecorated) gtk_window_set_decorated(mGtkWindow, FALSE);

    gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    ConnectSignals();
    g_signal_connect_after(window, "check-resize", G_CALLBACK(SizeTakenUp), this);
    GTKHelper::AdjustWindowZOrder(this, GTKHelper::kAddAtFront);
}

Window::~Window()
{
    if (mGtkWindow) {
        GTKHelper::AdjustWindowZOrder(this, GTKHelper::kRemove);
        // Nothing GTK emits while it takes the window down reaches this
        // half-destroyed object.
        g_signal_handlers_disconnect_matched(mGtkWindow, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        if (mWidget)
            g_signal_handlers_disconnect_matched(mWidget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        gtk_widget_destroy(GTK_WIDGET(mGtkWindow));
        g_object_unref(mGtkWindow);
        mGtkWindow = nullptr;
        mGtkBox = nullptr;
        // The GtkFixed went with the window; only the pane's reference is
        // left to give back.
        if (mWidget) g_object_unref(mWidget);
        mWidget = nullptr;
    }
    for (Window** link = &gWindowList; *link; link = &(*link)->mNextWindow) {
        if (*link == this) {
            *link = mNextWindow;
            break;
        }
    }
    // The panes themselves were closed through the pane protocol.
    mPanes.array.SetCount(0);
}

void Window::EstablishDrawingSurface() {}

void Window::ResetDrawingSurface() {}

void Window::Redraw(Graphics* g)
{
    if (mHasBackColour) g->EraseRect(QZ::Rect{0, 0, (int16_t)mHeight, (int16_t)mWidth});
    RedrawBackdrop(g);
    if (!mClosing) ContainerPane::Redraw(g);
}

void Window::Repaint()
{
    Update();
}

void Window::Close()
{
    HideWindow();
    ContainerPane::Close();
}

void Window::RedrawBackdrop(Graphics*) {}

bool Window::SelectWindow()
{
    AboutToYield();
    return true;
}

bool Window::IsModal()
{
    return TraitsOf(mType).modal;
}

bool Window::IsRuntimeWindow()
{
    return false;
}

void Window::MouseEnter() {}

void Window::MouseLeave() {}

void Window::Moved() {}

void Window::Resizing(QZ::Rect)
{
    // Live resizing never runs on this platform.
    if (GetLiveResize()) Resized();
}

void Window::HonorControlLocking(const QZ::Rect&) {}

void Window::Resized() {}

void Window::RestrictSize(QZ::Rect&) {}

void Window::SizeLimitsChanged()
{
    GiveSizeHints(mWidth, mHeight);
}

void Window::GiveSizeHints(int width, int height)
{
    if (!mGtkWindow) return;
    const int m = MenuBarHeight(this);
    GdkGeometry geometry = {};
    int hints = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
    if (mResizable) {
        QZ::Rect limits = {0, 0, 0, 0};
        RestrictSize(limits);
        // A limit of 0 is none: a window with a MinWidth and no MaxWidth
        // may grow as far as it likes (a maximum of 0 would hold it at its
        // minimum), and one whose maximum is given in one direction only
        // is free in the other. With no minimum GTK asks for none either
        // (allow-shrink), so the window takes any size.
        geometry.min_width = limits.left;
        geometry.min_height = limits.top + m;
        geometry.max_width = limits.right ? limits.right : G_MAXSHORT;
        geometry.max_height = limits.bottom ? limits.bottom + m : G_MAXSHORT;
        if (!limits.left && !limits.top) {
            hints &= ~GDK_HINT_MIN_SIZE;
            geometry.min_width = geometry.min_height = 0;
        }
        if (!limits.right && !limits.bottom) {
            hints &= ~GDK_HINT_MAX_SIZE;
            geometry.max_width = geometry.max_height = 0;
        }
    } else {
        geometry.min_width = geometry.max_width = width;
        geometry.min_height = geometry.max_height = height + m;
    }
    if (hints == mHintMaskGiven && geometry.min_width == mHintsGiven.min_width &&
        geometry.min_height == mHintsGiven.min_height && geometry.max_width == mHintsGiven.max_width &&
        geometry.max_height == mHintsGiven.max_height)
        return;
    mHintsGiven = geometry;
    mHintMaskGiven = hints;
    gtk_window_set_geometry_hints(mGtkWindow, nullptr, &geometry, (GdkWindowHints)hints);
}

bool Window::CloseBoxClicked()
{
    return false;
}

void Window::Minimize() {}

void Window::Maximize() {}

void Window::Restore() {}

// ---------------------------------------------------------------------------
// Showing, title, colour

void Window::ShowWindow()
{
    if (!mWindowVisible) {
        mWindowVisible = 1;  // on screen at the next yield
        return;
    }
    if (!mClosing && mGtkWindow && GTK_WIDGET_VISIBLE(mGtkWindow)) gtk_window_present(mGtkWindow);
}

void Window::HideWindow()
{
    if (!mWindowVisible) return;
    if (mGtkWindow) gtk_widget_hide(GTK_WIDGET(mGtkWindow));
    mWindowVisible = 0;
}

void Window::SetTitle(const string& title)
{
    mTitle = title;
    if (!mGtkWindow) return;
    gchar* text = GtkText(title);
    gtk_window_set_title(mGtkWindow, text);
    g_free(text);
}

void Window::SetBackgroundColour(uint32_t colour)
{
    mBackColour = colour;
    mHasBackColour = 1;
}

void Window::UnsetBackgroundColour()
{
    if (!mHasBackColour) return;
    mHasBackColour = 0;
    InvalidatePane(true);
}

// ---------------------------------------------------------------------------
// Place and size

void Window::GetWindowBounds(QZ::Rect& bounds)
{
    GdkWindow* gdkWindow = GdkWindowOf(this);
    if (!gdkWindow) {
        bounds = mBounds;
        return;
    }
    gint x = 0, y = 0;
    gdk_window_get_origin(gdkWindow, &x, &y);
    const GtkAllocation& allocation = GTK_WIDGET(mGtkWindow)->allocation;
    QZ::SetRect(&bounds, (short)x, (short)(y + MenuBarHeight(this)), (short)(x + allocation.width),
                (short)(y + allocation.height));
}

void Window::SizeWindow(int width, int height, unsigned char)
{
    const int m = MenuBarHeight(this);
    if (GdkWindow* gdkWindow = GdkWindowOf(this)) {
        gint x = 0, y = 0;
        gdk_window_get_origin(gdkWindow, &x, &y);
        // The place is kept in the terms GetWindowBounds reads, below the
        // menu bar, so the next turn sees no move that did not happen. The
        // size stays the one last reported: GTK sizes the window later,
        // and the turn after that reports the new size once.
        QZ::OffsetRect(&mStoredBounds, (short)(x - mStoredBounds.left), (short)(y + m - mStoredBounds.top));
        mSizeAsked = 1;
    }
    // GTK holds the size asked to the limits it has: those the window has
    // now, so that it goes straight to the size it takes. A window not on
    // screen yet goes on screen at this size: its content does not size it.
    GiveSizeHints(width, height);
    if (mGtkWindow) gtk_window_resize(mGtkWindow, width > 0 ? width : 1, height + m > 0 ? height + m : 1);
    SetBounds(QZ::Rect{0, 0, (int16_t)height, (int16_t)width});
    if (!GdkWindowOf(this)) mStoredBounds = mBounds;
}

void Window::MoveWindow(int x, int y, unsigned char)
{
    if (GdkWindow* gdkWindow = GdkWindowOf(this)) {
        // The frame (what the window manager draws around the window) sits
        // above and left of the content: move the frame so that the
        // content lands at (x, y).
        gint frameX = 0, frameY = 0, originX = 0, originY = 0;
        gtk_window_get_position(mGtkWindow, &frameX, &frameY);
        gdk_window_get_origin(gdkWindow, &originX, &originY);
        // A window manager moves the window when it gets round to it: until
        // the window leaves the place it has now, that place is no news.
        // The new place is reported once, when the window has it.
        GetWindowBounds(mMoveFrom);
        mMoveAsked = mMoveFrom.left != x || mMoveFrom.top != y;
        gtk_window_move(mGtkWindow, x - (originX - frameX), y - MenuBarHeight(this) - (originY - frameY));
        return;
    }
    if (mGtkWindow) gtk_window_move(mGtkWindow, x, y);
    QZ::OffsetRect(&mStoredBounds, (short)(x - mStoredBounds.left), (short)(y - mStoredBounds.top));
}

void Window::DetectMoveAndResize()
{
    // A window that was never on screen has not moved: its bounds are what
    // the program gave it until it is shown.
    if (!GdkWindowOf(this)) return;
    QZ::Rect now;
    GetWindowBounds(now);
    bool moved = now.left != mStoredBounds.left || now.top != mStoredBounds.top;
    if (mMoveAsked) {
        if (now.left == mMoveFrom.left && now.top == mMoveFrom.top)
            moved = false;
        else
            mMoveAsked = 0;
    }
    const int width = now.right - now.left;
    const int height = now.bottom - now.top;
    // While a size is on the way, what the window shows is no news yet.
    // Once it came, a size other than the last reported one is news, and
    // so is one other than the pane's: the program asked for a size the
    // window did not take (below its MinWidth, say) and must learn the
    // size it has, even when that is the one it had before.
    const bool resized = !SizeOnTheWay() && (width != mStoredBounds.right - mStoredBounds.left ||
                                             height != mStoredBounds.bottom - mStoredBounds.top ||
                                             width != mWidth || height != mHeight);
    if (moved)
        QZ::OffsetRect(&mStoredBounds, (short)(now.left - mStoredBounds.left), (short)(now.top - mStoredBounds.top));
    if (resized) {
        // Sized from outside (the user dragging the frame) or as the
        // program asked: the window's pane takes the size as SizeWindow
        // gives it, before anything hears of it, so that clipping, redraws
        // and hit tests cover the whole window.
        mStoredBounds = now;
        SetBounds(QZ::Rect{0, 0, (int16_t)height, (int16_t)width});
    }
    if (moved) Moved();
    if (resized) Resized();
}

bool Window::SizeOnTheWay()
{
    return mSizeAsked || mGtkWindow->configure_request_count > 0;
}

void Window::AboutToYield()
{
    // Moved and Resized run handlers, which may close windows: the walk
    // holds every window until it is done.
    SimpleVector<Window*> windows;
    for (Window* window = gWindowList; window; window = window->mNextWindow) {
        window->Lock();
        windows.push_back(window);
    }
    for (unsigned long i = 0; i < windows.count; ++i) {
        Window* window = windows.items[i];
        if (window->mClosing) continue;
        window->DetectMoveAndResize();
        GtkWidget* widget = GTK_WIDGET(window->mGtkWindow);
        if (!window->mClosing && window->mWindowVisible && !GTK_WIDGET_VISIBLE(widget))
            GTKHelper::ShowWindowWidget(widget);
    }
    for (unsigned long i = 0; i < windows.count; ++i) windows.items[i]->Unlock();
}

bool Window::IterateWindowList(bool (*fn)(Window* window, void* data), void* data)
{
    // A snapshot: callbacks may close windows and so change the z-order.
    SimpleVector<Window*> windows;
    const unsigned long count = GTKHelper::GetWindowCount();
    for (unsigned long i = 0; i < count; ++i) windows.push_back(GTKHelper::GetWindowZOrder(i));
    for (unsigned long i = 0; i < windows.count; ++i) {
        if (!fn(windows.items[i], data)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Properties, modal runs, deferred closing

void Window::setProperty(const string& name, unsigned long value)
{
    for (unsigned long i = 0; i < mProperties.count; ++i) {
        if (mProperties.items[i].name.Compare(name) == 0) {
            mProperties.items[i].value = value;
            return;
        }
    }
    mProperties.push_back(Property{name, value});
}

bool Window::getProperty(const string& name, unsigned long& value)
{
    for (unsigned long i = 0; i < mProperties.count; ++i) {
        if (mProperties.items[i].name.Compare(name) == 0) {
            value = mProperties.items[i].value;
            return true;
        }
    }
    value = 0;
    return false;
}

bool Window::GetLiveResize()
{
    return false;
}

void Window::DoModal()
{
    // Held, so that a window closed by a handler meanwhile is not touched
    // after it went.
    Protect();
    while (!mClosing && mWindowVisible && !IsAppShuttingDown()) ModalEvents(true);
    UnprotectCausesDeath();
}

void Window::CloseWindowLater()
{
    if (!sDeferredCloser) sDeferredCloser = new DeferredWindowCloser;
    Lock();
    sDeferredCloser->mWindows.push_back(this);
}

void Window::ReorderControl(SubPane* pane, SubPane* after)
{
    // An `after` that is not in the list changes nothing (the pane would
    // otherwise fall out of the list).
    if (pane == after || (after && IndexOfPane(after) < 0)) return;
    mPanes.Remove(pane);
    mPanes.array.InsertItem(after ? IndexOfPane(after) + 1 : 0, pane);
}

long Window::IndexOfPane(SubPane* pane)
{
    for (long i = 0; i < mPanes.array.GetCount(); ++i) {
        if (FlatPane(i) == pane) return i;
    }
    return -1;
}
