// The native top-level window: the root of a pane tree, built as a
// GtkWindow holding a GtkVBox whose last child is the GtkFixed in which
// every control widget sits (a menu bar, when there is one, goes above it).
//
// A window keeps its type (which decides modality and decoration), the
// flat list of the panes created in it (creation order: hit testing walks
// it from the last to the first, parent choice and Tab order from the
// first to the last), the pane that last had the focus in it, a small
// property list, and the screen bounds it was last seen at, from which
// Moved and Resized are derived once per main-loop turn.
//
// The native window is shown lazily: a new window (or one shown again)
// goes on screen at the next AboutToYield, just before the program waits
// for events. The runtime owns the GtkWindow: its close box closes the
// window through the pane protocol, never by destroying it under the panes.
#pragma once

#include <gtk/gtk.h>

#include "Common/framework/SubPane.h"
#include "Universal/EmbeddedList.h"
#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

class Window : public ContainerPane {
public:
    // The window types; each language Frame produces one (0 and 7 none).
    enum WindowType : int32_t {
        kNoFrameType = 0,
        kFloatingWindow = 1,
        kModalDialog = 2,
        kMovableModalDialog = 3,
        kPlainBox = 4,
        kShadowedBox = 5,
        kRoundedWindow = 6,
        kUnusedType7 = 7,
        kDocumentWindow = 8,
        kGlobalFloatingWindow = 9,
        kSheetWindow = 10,
        kMetalWindow = 11,    // becomes a document window
        kDrawerWindow = 12,   // becomes a floating window
    };

    // Builds the native window at `bounds` (screen coordinates of the
    // content area) without showing it. Modal types are modal for GTK and
    // stay over the window a dialog belongs to; dialogs, boxes and rounded
    // windows are never resizable; boxes have no decorations.
    Window(const string& title, QZ::Rect bounds, WindowType type, bool resizable);
    ~Window() override;

    void EstablishDrawingSurface() override;
    void ResetDrawingSurface() override;
    // Erases with the back colour when there is one, then the backdrop.
    void Redraw(Graphics* g) override;
    // The hit test: the shown panes of the flat list under the point, the
    // last created first, until one takes the click; none once the window
    // is closing.
    bool HandleClick(int x, int y, int modifiers) override;
    // Gives the focus to the pane that last had it in this window.
    void Activate() override;
    // Takes the focus from a pane of this window, and clears the active
    // flag until the window is activated again.
    void Deactivate() override;
    bool HandleCmdKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;
    void Repaint() override;
    // Hides the window, then the pane close protocol.
    void Close() override;
    // The hit test of HandleClick with the wheel.
    bool HandleMouseWheel(long x, long y, long delta) override;

    // The operations windows add; bound windows fire their language events
    // from them. Those that do nothing here are hooks.
    virtual void RedrawBackdrop(Graphics* g);
    // Puts what became visible on screen; true.
    virtual bool SelectWindow();
    // Dialogs (types 2, 3, 5, 10).
    virtual bool IsModal();
    virtual bool IsRuntimeWindow();
    // Places the content area's top-left corner at (x, y) on the screen.
    virtual void MoveWindow(int x, int y, unsigned char notify);
    // Sizes the content area to width by height.
    virtual void SizeWindow(int width, int height, unsigned char notify);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void Moved();
    virtual void Resizing(QZ::Rect bounds);
    virtual void HonorControlLocking(const QZ::Rect& bounds);
    // Moves `pane` in the flat list: to the front without `after`, else
    // right after it (nothing when `after` is not in the list).
    virtual void ReorderControl(SubPane* pane, SubPane* after);
    virtual void Resized();
    // Fills minimum (left, top) and maximum (right, bottom) content sizes;
    // all zero means no limits.
    virtual void RestrictSize(QZ::Rect& limits);
    // RestrictSize gives other limits now: GTK (and through it a window
    // manager) holds the window to them from here on.
    void SizeLimitsChanged();
    // The close box was clicked: true when that is taken care of (the
    // window stays); false lets the window close.
    virtual bool CloseBoxClicked();
    virtual void Minimize();
    virtual void Maximize();
    virtual void Restore();
    // The pane the window gives the focus to when it becomes active: the
    // one that last had it while it is shown, else the first pane that
    // accepts the focus, else the window itself.
    virtual SubPane* GetFocus();
    // The accepting pane before / after `pane`'s owner in the flat list,
    // wrapping round; none when the owner is not in this window.
    virtual SubPane* GetPrevFocusPane(SubPane* pane);
    virtual SubPane* GetNextFocusPane(SubPane* pane);

    // Meant to be shown: shown at the next yield; already shown: raised.
    void ShowWindow();
    void HideWindow();
    bool IsVisible() const { return mWindowVisible != 0; }
    void SetTitle(const string& title);
    void SetBackgroundColour(uint32_t colour);
    void UnsetBackgroundColour();
    // The content area in screen coordinates; the pane bounds while the
    // window has no GDK window.
    void GetWindowBounds(QZ::Rect& bounds);
    // Named numbers attached to the window (names compare without regard
    // to case). Windows bound to a language Window object carry
    // "RuntimeViewWindow".
    void setProperty(const string& name, unsigned long value);
    bool getProperty(const string& name, unsigned long& value);
    bool GetLiveResize();
    // Runs main-loop turns while the window is visible and the application
    // goes on.
    void DoModal();
    // Closes the window from a background task soon, outside the caller.
    void CloseWindowLater();

    // The key road of a key pressed in this window: the focus pane, the
    // window, then HandleKeyPressHelper; true when one of them used the
    // key. Control-Tab that none used goes to GTK's focused widget here.
    bool RouteKey(GdkEventKey* event);
    // Installed with GTK at start-up: sends every key pressed in a
    // runtime window down its road before GTK gives it to any widget,
    // whichever widget holds GTK's grab.
    static int KeySnooper(GtkWidget* grabWidget, GdkEventKey* event, gpointer data);
    // The runtime window whose GtkWindow holds the widget, or none.
    static Window* WindowOfWidget(GtkWidget* widget);

    // The key road after the focus pane and the window declined a key: Tab
    // and Shift-Tab move the focus, Return and Enter trigger the default
    // pane, Escape the cancel pane. True when the key was used.
    bool HandleKeyPressHelper(unsigned char key, unsigned char keyCode, short modifiers);
    // Tab order (the flat list, the window itself a position before the
    // first pane): the next, previous and first position that accepts the
    // focus, wrapping round.
    SubPane* AdvanceFocus();
    SubPane* ReverseFocus();
    SubPane* SetFocusToFirstControl();

    // Calls `fn(window, data)` on every window, front to back, until one
    // answers false; false when one did.
    static bool IterateWindowList(bool (*fn)(Window* window, void* data), void* data);
    // Once per main-loop turn, before the program waits: reports the moves
    // and size changes of every window since the last turn and shows the
    // windows that became visible.
    static void AboutToYield();

    struct Property {
        string name;
        unsigned long value;
    };

    Window* mNextWindow;  // gWindowList, newest first
    WindowType mType;
    uint8_t mWindowVisible;  // meant to be shown
    uint8_t mResizable;
    uint8_t mHasBackColour;
    uint32_t mBackColour;  // 0xRRGGBB; kept for drawing
    // The pane that last took the focus in this window, or none.
    SubPane* mFocusPane;
    SimpleVector<Property> mProperties;
    string mTitle;
    // The panes created in the window, in creation order (panes created
    // inside another pane with that pane as parent are not in it).
    EmbeddedList<SubPane> mPanes;
    // A menu bar is installed in the window.
    uint8_t mHasMenuBar;
    GtkWindow* mGtkWindow;  // the window holds a reference
    GtkWidget* mGtkBox;     // the GtkVBox inside the GtkWindow
    // The content area in screen coordinates as last reported: its place
    // as Moved last reported it, its size as Resized last reported it (or
    // as the program gave them before the window was first on screen).
    QZ::Rect mStoredBounds;
    // SizeWindow asked GTK for a size that GTK has not taken up yet: the
    // size the window shows meanwhile is the old one or a step on the way.
    uint8_t mSizeAsked;
    // MoveWindow asked for a place the window has not reached yet; it was
    // at mMoveFrom's top-left then, which meanwhile is no news.
    uint8_t mMoveAsked;
    QZ::Rect mMoveFrom;
    // The size hints GTK holds, as last handed to it (at first none).
    GdkGeometry mHintsGiven;
    int mHintMaskGiven;

protected:
    // The root of a pane tree without a native window: the tree alone, as
    // it works where there is no display. It is in no window list.
    explicit Window(QZ::Rect bounds);

private:
    void ConnectSignals();
    // Hands GTK the limits of RestrictSize, or for a window that is not
    // resizable its size, width by height of content; nothing when GTK
    // holds those already (each change has GTK work out the size again).
    void GiveSizeHints(int width, int height);
    // Reports a move or size change since the bounds were last stored.
    void DetectMoveAndResize();
    // GTK has yet to give the window a size it was asked for (by SizeWindow
    // or by GTK itself).
    bool SizeOnTheWay();
    long IndexOfPane(SubPane* pane);
    SubPane* FlatPane(long index) { return static_cast<SubPane*>(mPanes.array.GetElement(index)); }
    // The shown pane of the flat list under the point that `take` accepts,
    // walking from the last created; the window is held meanwhile.
    bool OfferToPanes(int x, int y, bool (*take)(SubPane* pane, int x, int y, void* data), void* data,
                      bool stopWhenClosing);

    static gboolean OnExpose(GtkWidget* widget, GdkEventExpose* event, gpointer window);
    static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer window);
    static void OnShow(GtkWidget* widget, gpointer window);
    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer window);
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer window);
    static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer window);
    static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer window);
    static gboolean OnEnter(GtkWidget* widget, GdkEventCrossing* event, gpointer window);
    static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer window);
    static gboolean OnFocusIn(GtkWidget* widget, GdkEventFocus* event, gpointer window);
    static gboolean OnFocusOut(GtkWidget* widget, GdkEventFocus* event, gpointer window);
    static gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer window);
};

// Every native window, newest first.
extern Window* gWindowList;

// How a new window is placed: offsets `bounds` (as the application left
// them) for the placement (0 default, 1 over the parent, 2 main screen,
// 3 parent's screen, 4 staggered, 5 centred on the main screen) and keeps
// the result inside the screen.
void WindowPlacement(QZ::Rect* bounds, int placement, Window::WindowType type);
// Keeps a rectangle inside the available area of its screen: option 0
// moves it in (and below the top 25 pixels), 1 also shrinks it, 2 only
// pulls the bottom up, 3 only pushes the top down.
void ConstrainRectToAvoidDockEtc(QZ::Rect* bounds, int option);
// The screen that overlaps the rectangle most (0 on this platform).
int GetBestScreenNumForRect(const QZ::Rect& bounds);
