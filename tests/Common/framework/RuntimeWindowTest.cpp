// Language windows under X, driven the way compiled code drives them: a
// Window subclass whose event table holds the test's handlers, controls
// made and added by its CreateControls, panes made by the controls' own
// CreatePane hook; events fed to GTK. Then the Window class's properties
// and methods against GTK, and the close sequence with its veto.
#include "Common/controls/CanvasControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/framework/WindowClass.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/LanguageWindows.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RuntimeMain.h"
#include "WindowFixtures.h"
#include "XQueries.h"
#include "support/AlertRecorder.h"
#include "support/CompiledSubclass.h"
#include "support/GtkChecks.h"
#include "support/RaiseRecorder.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <stdlib.h>

using namespace panetest;

// Graphics drawing calls compiled code makes (GraphicsClass.cpp).
extern "C" {
void graphicsForeColorSetter(RuntimeObject* g, int32_t, int32_t colour);
void RuntimeGraphicsFillRect(RuntimeObject* g, int32_t x, int32_t y, int32_t width, int32_t height);
void* WindowToWindowPtr(RuntimeObject* view);
}

namespace {

std::string& Events()
{
    static std::string log;
    return log;
}

string Text(const char* text)
{
    return string(text);
}

std::string NameOf(RuntimeObject* control)
{
    const RuntimeControl* c = reinterpret_cast<RuntimeControl*>(control);
    std::string name = string(c->mName).CString();
    if (c->mIndex >= 0) name += "$" + std::to_string(c->mIndex);
    return name;
}

// What a test window does, chosen per test.
struct Behaviour {
    bool mouseDownTakes = false;
    bool vetoClose = false;
    bool paint = false;
    RuntimeObject* closeOnOpen = nullptr;   // a control a's Open closes
    RuntimeObject* closeOnClose = nullptr;  // a control a's Close closes
};
Behaviour gDo;

// ---- the controls: a RectControl subclass with a pane of the pane tree.
class ControlPane : public LogPane {
public:
    using LogPane::LogPane;
    // A control that handles clicks.
    bool HandleClick(int, int, int) override { return true; }
};

void CreatePane(RuntimeObject* object)
{
    RuntimeControl* control = reinterpret_cast<RuntimeControl*>(object);
    control->mPane = new ControlPane(control->mWindowPane, NameOf(object).c_str(), control->mBounds);
    Events() += "pane " + NameOf(object) + ";";
}
void ControlOpen(RuntimeObject* control)
{
    Events() += "open " + NameOf(control) + ";";
    if (gDo.closeOnOpen && NameOf(control) == "a") {
        RuntimeObject* other = gDo.closeOnOpen;
        gDo.closeOnOpen = nullptr;
        ControlClose(other);
    }
}
void ControlCloseEvent(RuntimeObject* control)
{
    Events() += "close " + NameOf(control) + ";";
    if (gDo.closeOnClose && NameOf(control) == "a") {
        RuntimeObject* other = gDo.closeOnClose;
        gDo.closeOnClose = nullptr;
        ControlClose(other);
    }
}
int sFreedControls;
void FinalizeControl(RuntimeObject*)
{
    ++sFreedControls;
}

CompiledSubclass& ControlType()
{
    static CompiledSubclass type = [] {
        CompiledSubclass t(RectControlClass());
        t.Handle(kControlCreatePane, (void*)CreatePane);
        t.Handle(kControlOpen, (void*)ControlOpen);
        t.Handle(kControlClose, (void*)ControlCloseEvent);
        t.runtimeClass()->finalizeHook = FinalizeControl;
        return t;
    }();
    return type;
}

RuntimeObject* AddControl(RuntimeObject* view, const char* name, int32_t index, QZ::Rect bounds)
{
    RuntimeObject* object = WindowAllocateObject(view, ControlType().runtimeClass());
    RuntimeControl* control = reinterpret_cast<RuntimeControl*>(object);
    control->mIndex = index;
    control->mBounds = bounds;
    control->mVisible = 1;
    control->mEnabled = 1;
    WindowAddControl(view, Text(name).GetStringStorage(), object);
    RuntimeUnlockObject(object);  // the map holds it
    return object;
}

// ---- the window's handlers.
void Layout(RuntimeObject* view)
{
    Events() += "Layout;";
    windowTitleSetter(view, 0, Text("Runtime window").GetStringStorage());
    windowPosSetter(view, 0, 60);
    windowPosSetter(view, 1, 80);
    windowPosSetter(view, 2, 240);
    windowPosSetter(view, 3, 160);
    WindowVisibleSetter(view, 0, 1);
    windowGrowIconSetter(view, 0, 1);
}
void CreateControls(RuntimeObject* view)
{
    Events() += "CreateControls;";
    AddControl(view, "a", kNotInControlArray, R(10, 10, 50, 30));
    AddControl(view, "b", 0, R(10, 40, 50, 60));
}
void SetupBindings(RuntimeObject*)
{
    Events() += "SetupBindings;";
}
void Open(RuntimeObject*)
{
    Events() += "Open;";
}
void Close(RuntimeObject*)
{
    Events() += "Close;";
}
int32_t CancelClose(RuntimeObject*, int32_t quitting)
{
    Events() += "CancelClose " + std::to_string(quitting) + ";";
    return gDo.vetoClose;
}
int32_t MouseDown(RuntimeObject*, int32_t x, int32_t y)
{
    Events() += "MouseDown " + std::to_string(x) + "," + std::to_string(y) + ";";
    return gDo.mouseDownTakes;
}
void MouseDrag(RuntimeObject*, int32_t x, int32_t y)
{
    Events() += "MouseDrag " + std::to_string(x) + "," + std::to_string(y) + ";";
}
void MouseUp(RuntimeObject*, int32_t x, int32_t y)
{
    Events() += "MouseUp " + std::to_string(x) + "," + std::to_string(y) + ";";
}
int sPaints;
void Paint(RuntimeObject*, RuntimeObject* g)
{
    ++sPaints;
    if (!gDo.paint) return;
    graphicsForeColorSetter(g, 0, 0xFF0000);
    RuntimeGraphicsFillRect(g, 100, 20, 40, 30);
}

CompiledSubclass& WindowType()
{
    static CompiledSubclass type = [] {
        CompiledSubclass t(WindowBaseClass());
        t.Handle(kWindowLayout, (void*)Layout);
        t.Handle(kWindowCreateControls, (void*)CreateControls);
        t.Handle(kWindowSetupBindings, (void*)SetupBindings);
        t.Handle(kWindowOpen, (void*)Open);
        t.Handle(kWindowClose, (void*)Close);
        t.Handle(kWindowCancelClose, (void*)CancelClose);
        t.Handle(kWindowMouseDown, (void*)MouseDown);
        t.Handle(kWindowMouseDrag, (void*)MouseDrag);
        t.Handle(kWindowMouseUp, (void*)MouseUp);
        t.Handle(kWindowPaint, (void*)Paint);
        return t;
    }();
    return type;
}

// A new window of the test class, built and opened as compiled code does
// (New, then the constructor); the caller's reference is dropped: the
// native window holds the view.
RuntimeView* OpenWindow()
{
    RuntimeObject* view = WindowType().New();
    WindowDefaultConstructor(view);
    RuntimeUnlockObject(view);
    return reinterpret_cast<RuntimeView*>(view);
}

bool Mapped(Window* w)
{
    return gtk_widget_get_mapped(GTK_WIDGET(w->mGtkWindow));
}

void ShowNow(Window* w)
{
    Window::AboutToYield();
    ASSERT_TRUE(WaitFor([&] { return Mapped(w) && GTK_WIDGET(w->mGtkWindow)->allocation.width == w->mWidth; }));
    Settle();
}

// Feeds an event for the window's GDK window to GTK.
template <class Fill>
void FeedTo(Window* w, GdkEventType type, Fill fill)
{
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(w->mGtkWindow)->window));
    event->any.send_event = TRUE;
    fill(event);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void PointerTo(Window* w, int x, int y)
{
    gint originX = 0, originY = 0;
    gdk_window_get_origin(w->mWidget->window, &originX, &originY);
    gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), originX + x, originY + y);
    gdk_display_sync(gdk_display_get_default());
}

void Click(Window* w, GdkEventType type)
{
    FeedTo(w, type, [](GdkEvent* e) {
        e->button.time = NextTime();
        e->button.button = 1;
    });
}

uint32_t PixelAt(Window* w, int x, int y)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_drawable(nullptr, w->mWidget->window, nullptr, x, y, 0, 0, 1, 1);
    if (!pixbuf) return 0xFFFFFFFF;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    const uint32_t rgb = (p[0] << 16) | (p[1] << 8) | p[2];
    g_object_unref(pixbuf);
    return rgb;
}

void OpeningPaintingAndClosing()
{
    AlertRecorder alerts;
    Events().clear();
    gDo = Behaviour();
    gDo.paint = true;
    RuntimeView* view = OpenWindow();
    RuntimeViewWindow* w = view->nativeWindow;
    ASSERT_NE(nullptr, w);
    EXPECT_EQ("Layout;CreateControls;pane a;pane b$0;SetupBindings;open a;open b$0;Open;", Events());
    EXPECT_EQ(w, gRuntimeViewWindowList);
    unsigned long marker = 0;
    EXPECT_TRUE(w->getProperty(Text("RuntimeViewWindow"), marker) && marker == 1);
    EXPECT_FALSE(Mapped(w)) << "a new window appears at the next yield";
    EXPECT_STREQ("Runtime window", gtk_window_get_title(w->mGtkWindow));

    ShowNow(w);
    EXPECT_TRUE(Mapped(w));
    EXPECT_TRUE(WaitFor([&] { return sPaints > 0; })) << "Paint fires when the window is drawn";
    Settle();
    EXPECT_EQ(0xFF0000u, PixelAt(w, 110, 30)) << "Paint's FillRect reached the window";
    EXPECT_NE(0xFF0000u, PixelAt(w, 90, 30));
    EXPECT_NE(0xFF0000u, PixelAt(w, 145, 30));
    EXPECT_TRUE(SaveWindowPNG(GTK_WIDGET(w->mGtkWindow), QZ_SCREENSHOT_DIR "/runtime_window_paint.png"));

    // A control-array member cloned at run time: the first free index.
    Events().clear();
    RuntimeObject* clone = AddControl(&view->header, "b", 0, R(10, 40, 50, 60));
    EXPECT_EQ("pane b$1;open b$1;", Events());
    EXPECT_EQ(1, reinterpret_cast<RuntimeControl*>(clone)->mIndex);
    SubPane* clonePane = reinterpret_cast<RuntimeControl*>(clone)->mPane;
    ASSERT_NE(nullptr, clonePane);
    EXPECT_EQ(static_cast<SubPane*>(w), clonePane->GetParent()) << "beside the pane it was cloned from";
    EXPECT_EQ(3, windowControlCountGetter(&view->header, 0));

    // The close box: CancelClose vetoes, then lets the window close.
    Events().clear();
    gDo.vetoClose = true;
    FeedTo(w, GDK_DELETE, [](GdkEvent*) {});
    EXPECT_EQ("CancelClose 0;", Events());
    EXPECT_EQ(w, gRuntimeViewWindowList);
    EXPECT_TRUE(Mapped(w)) << "a vetoed window stays on screen";

    Events().clear();
    gDo.vetoClose = false;
    sFreedControls = 0;
    FeedTo(w, GDK_DELETE, [](GdkEvent*) {});
    EXPECT_EQ("CancelClose 0;close a;close b$0;close b$1;Close;", Events());
    EXPECT_EQ(nullptr, gRuntimeViewWindowList);
    EXPECT_EQ(3, sFreedControls) << "the controls go with their panes";
    EXPECT_EQ(0u, alerts.count());
}

void MouseDownTakesTheMouse()
{
    AlertRecorder alerts;
    for (bool takes : {true, false}) {
        gDo = Behaviour();
        gDo.mouseDownTakes = takes;
        RuntimeView* view = OpenWindow();
        RuntimeViewWindow* w = view->nativeWindow;
        ShowNow(w);
        Events().clear();
        PointerTo(w, 150, 100);
        Click(w, GDK_BUTTON_PRESS);
        if (SubPane* capture = GetCaptureMouse()) capture->HandleMouseDrag(155, 104);  // a main-loop turn
        PointerTo(w, 160, 108);
        Click(w, GDK_BUTTON_RELEASE);
        if (takes)
            EXPECT_EQ("MouseDown 150,100;MouseDrag 155,104;MouseUp 160,108;", Events());
        else
            EXPECT_EQ("MouseDown 150,100;", Events());
        EXPECT_EQ(nullptr, GetCaptureMouse());

        // A click on a control's pane is the pane's: no MouseDown.
        Events().clear();
        PointerTo(w, 20, 15);
        Click(w, GDK_BUTTON_PRESS);
        Click(w, GDK_BUTTON_RELEASE);
        EXPECT_EQ("", Events());
        RuntimeCloseWindow(&view->header);
    }
    EXPECT_EQ(nullptr, gRuntimeViewWindowList);
    EXPECT_EQ(0u, alerts.count());
}

// Walks over the controls while handlers run go over a snapshot; the close
// box does not touch a window that its Close deleted; a control closed
// before its window leaves no delegate on a freed control.
void HandlersThatCloseThings()
{
    AlertRecorder alerts;
    Events().clear();
    gDo = Behaviour();
    RuntimeObject* view = WindowType().New();
    RuntimeView* v = reinterpret_cast<RuntimeView*>(view);
    RuntimeObject* b = nullptr;
    v->controls->GetEntry(Text("b$0"), b);
    ASSERT_NE(nullptr, b);
    gDo.closeOnOpen = b;
    sFreedControls = 0;
    WindowDefaultConstructor(view);
    EXPECT_EQ("open a;close b$0;Open;", Events().substr(Events().find("open a;")))
        << "b, closed by a's Open, was held by the walk and left out";
    EXPECT_EQ(1, sFreedControls) << "b went once the walk let it go";
    EXPECT_EQ(1, windowControlCountGetter(view, 0));

    RuntimeObject* a = nullptr;
    v->controls->GetEntry(Text("a"), a);
    ASSERT_NE(nullptr, a);
    SubPane* pane = reinterpret_cast<RuntimeControl*>(a)->mPane;
    ASSERT_NE(nullptr, ControlPaneDelegate(pane, reinterpret_cast<RuntimeControl*>(a)));
    ControlClose(a);  // the control goes before its window
    EXPECT_EQ(2, sFreedControls);

    // The window's close: a's Close closes b, whose Close fires once.
    RuntimeObject* second = WindowType().New();
    RuntimeView* v2 = reinterpret_cast<RuntimeView*>(second);
    WindowDefaultConstructor(second);
    RuntimeObject* b2 = nullptr;
    v2->controls->GetEntry(Text("b$0"), b2);
    ASSERT_NE(nullptr, b2);
    gDo.closeOnClose = b2;
    Events().clear();
    RuntimeCloseWindow(second);
    EXPECT_EQ("close a;close b$0;Close;", Events());
    RuntimeUnlockObject(second);

    // The close box without GTK's hold on the window: Close deletes it.
    RuntimeViewWindow* w = v->nativeWindow;
    RuntimeUnlockObject(view);
    Events().clear();
    EXPECT_FALSE(w->CloseBoxClicked());
    EXPECT_EQ("CancelClose 0;Close;", Events());
    EXPECT_EQ(nullptr, gRuntimeViewWindowList);
    EXPECT_EQ(0u, alerts.count());
}

// The 35 properties and the methods against GTK.
void PropertiesAndMethods()
{
    AlertRecorder alerts;
    RaiseRecorder raises;
    gDo = Behaviour();
    RuntimeObject* view = WindowType().New();
    RuntimeView* v = reinterpret_cast<RuntimeView*>(view);
    RuntimeViewWindow* w = v->nativeWindow;
    WindowDefaultConstructor(view);
    ShowNow(w);

    // Title.
    windowTitleSetter(view, 0, Text("Renamed").GetStringStorage());
    EXPECT_STREQ("Renamed", gtk_window_get_title(w->mGtkWindow));
    stringStorage* title = windowTitleGetter(view, 0);
    EXPECT_STREQ("Renamed", string(title).CString());
    stringStorage::RemoveReference(title);

    // Width and Height size the GTK window; Left and Top move it.
    windowPosSetter(view, 2, 300);
    windowPosSetter(view, 3, 200);
    EXPECT_TRUE(WaitFor([&] {
        const GtkAllocation& a = GTK_WIDGET(w->mGtkWindow)->allocation;
        return a.width == 300 && a.height == 200;
    }));
    EXPECT_EQ(300, windowPosGetter(view, 2));
    EXPECT_EQ(200, windowPosGetter(view, 3));
    windowPosSetter(view, 0, 120);
    windowPosSetter(view, 1, 140);
    EXPECT_TRUE(WaitFor([&] {
        gint x = 0, y = 0;
        gdk_window_get_origin(w->mWidget->window, &x, &y);
        return x == 120 && y == 140;
    }));
    EXPECT_EQ(120, windowPosGetter(view, 0));

    // FullScreen: Left is ignored meanwhile; leaving restores the bounds.
    windowFullScreenSetter(view, 0, 1);
    EXPECT_EQ(1, windowFullScreenGetter(view, 0));
    windowPosSetter(view, 0, 10);
    EXPECT_NE(10, windowPosGetter(view, 0));
    windowFullScreenSetter(view, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return GTK_WIDGET(w->mGtkWindow)->allocation.width == 300; }));

    // Visible hides and shows the GTK window.
    WindowVisibleSetter(view, 0, 0);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(w->mGtkWindow)));
    EXPECT_EQ(0, WindowVisibleGetter(view, 0));
    // Show selects the window too, so it is on screen without waiting for a yield.
    RuntimeShowWindow(view);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(w->mGtkWindow)));
    EXPECT_EQ(1, WindowVisibleGetter(view, 0));

    // Back colour.
    windowBackColorSetter(view, 0, 0x123456);
    EXPECT_EQ(0x123456, windowBackColorGetter(view, 0));
    EXPECT_FALSE(w->mHasBackColour);
    windowHasBackColorSetter(view, 0, 1);
    EXPECT_TRUE(w->mHasBackColour);
    EXPECT_EQ(0x123456u, w->mBackColour);
    windowHasBackColorSetter(view, 0, 0);
    EXPECT_FALSE(w->mHasBackColour);

    // Size limits reach the window manager's hints at the next configure.
    windowMinMaxWidthHeightSetter(view, 0, 200);
    windowMinMaxWidthHeightSetter(view, 1, 100);
    windowMinMaxWidthHeightSetter(view, 2, 600);
    windowMinMaxWidthHeightSetter(view, 3, 500);
    EXPECT_EQ(200, windowMinMaxWidthHeightGetter(view, 0));
    EXPECT_EQ(500, windowMinMaxWidthHeightGetter(view, 3));
    windowPosSetter(view, 2, 320);
    EXPECT_TRUE(WaitFor([&] {
        const SizeLimits limits = ReadSizeLimits(GTK_WIDGET(w->mGtkWindow)->window);
        return limits.hasMin && limits.minWidth == 200 && limits.minHeight == 100 && limits.hasMax &&
               limits.maxWidth == 600 && limits.maxHeight == 500;
    }));
    // A Width below MinWidth: the window keeps its minimum, and Width reads
    // what the window is once a turn has seen it, also when the window had
    // that width already.
    for (const char* when : {"from 320", "at the minimum already"}) {
        windowPosSetter(view, 2, 150);
        EXPECT_TRUE(WaitFor([&] {
            Window::AboutToYield();
            return GTK_WIDGET(w->mGtkWindow)->allocation.width == 200 && windowPosGetter(view, 2) == 200;
        })) << when << ": Width reads " << windowPosGetter(view, 2);
    }

    // Stored flags and numbers.
    struct Flag {
        int32_t (*get)(RuntimeObject*, int32_t);
        void (*set)(RuntimeObject*, int32_t, int32_t);
    };
    for (const Flag& f : {Flag{windowCloseBoxGetter, windowCloseBoxSetter},
                          Flag{windowGrowIconGetter, windowGrowIconSetter},
                          Flag{windowZoomIconGetter, windowZoomIconSetter},
                          Flag{windowMenusVisibleGetter, windowMenusVisibleSetter}}) {
        f.set(view, 0, 7);
        EXPECT_EQ(1, f.get(view, 0));
        f.set(view, 0, 0);
        EXPECT_EQ(0, f.get(view, 0));
    }
    windowFrameSetter(view, 0, 3);
    EXPECT_EQ(3, windowFrameGetter(view, 0));
    windowPlacementSetter(view, 0, 2);
    EXPECT_EQ(2, windowPlacementGetter(view, 0));
    windowLiveResizeSetter(view, 0, 1);
    EXPECT_EQ(0, windowLiveResizeGetter(view, 0)) << "a native window never live-resizes";

    // Read-only properties.
    EXPECT_EQ((int32_t)(intptr_t)w->mGtkWindow, WindowHandleGetter(view, 0));
    // There is no native window pointer to hand out on this platform.
    EXPECT_EQ(nullptr, WindowToWindowPtr(view));
    EXPECT_EQ(0, windowWindowPtrGetter(view, 0));
    EXPECT_EQ(0, windowHWNDGetter(view, 0));
    EXPECT_EQ(0, getterWinHWND(view, 0));
    EXPECT_EQ(nullptr, WindowDockItemGetter(view, 0));
    PointerTo(w, 33, 44);
    EXPECT_EQ(33, windowMouseXGetter(view, 0));
    EXPECT_EQ(44, windowMouseYGetter(view, 0));
    RuntimeObject* g = windowGraphicsGetter(view, 0);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(g, windowGraphicsGetter(view, 0)) << "the same Graphics object every time";
    RuntimeUnlockObject(g);
    RuntimeUnlockObject(g);

    // Control(i) counts Controls only; past the end: OutOfBoundsException.
    EXPECT_EQ(2, windowControlCountGetter(view, 0));
    RuntimeObject* second = windowControl(view, 1);
    EXPECT_EQ("b$0", NameOf(second));
    RuntimeUnlockObject(second);
    EXPECT_EQ(nullptr, windowControl(view, 2));
    EXPECT_EQ(std::vector<std::string>{"OutOfBoundsException"}, raises.raised());

    // Hide, Close.
    RuntimeHideWindow(view);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(w->mGtkWindow)));
    RuntimeCloseWindow(view);
    EXPECT_EQ(nullptr, v->nativeWindow);
    EXPECT_EQ(nullptr, gRuntimeViewWindowList);
    EXPECT_EQ(0, WindowVisibleGetter(view, 0));
    RuntimeUnlockObject(view);
    EXPECT_EQ(0u, alerts.count());
}

// Window(i) follows the window list's order, front to back, as windows
// come forward; windows without a language object are not counted.
void WindowsFrontToBack()
{
    AlertRecorder alerts;
    gDo = Behaviour();
    RuntimeView* older = OpenWindow();
    RuntimeView* newer = OpenWindow();
    NativeWindow* plain = new NativeWindow("plain", R(0, 0, 50, 50));
    auto order = [] {
        std::vector<RuntimeObject*> windows;
        for (int32_t i = 0; i <= getWindowCount(); ++i) {
            RuntimeObject* view = getWindow(i);
            windows.push_back(view);
            RuntimeUnlockObject(view);
        }
        return windows;
    };
    EXPECT_EQ(order(), (std::vector<RuntimeObject*>{&newer->header, &older->header, nullptr}));
    GTKHelper::AdjustWindowZOrder(older->nativeWindow, GTKHelper::kBringToFront);
    EXPECT_EQ(order(), (std::vector<RuntimeObject*>{&older->header, &newer->header, nullptr}));
    EXPECT_EQ(nullptr, getWindow(-1));
    const int32_t references = older->header.refCount;
    RuntimeObject* front = getWindow(0);
    EXPECT_EQ(references + 1, front->refCount) << "Window(i) hands out a reference";
    RuntimeUnlockObject(front);
    RuntimeCloseWindow(&older->header);
    EXPECT_EQ(order(), (std::vector<RuntimeObject*>{&newer->header, nullptr}));
    RuntimeCloseWindow(&newer->header);
    EXPECT_EQ(0, getWindowCount());
    plain->Close();
    EXPECT_EQ(0u, alerts.count());
}

// A pane that counts the requests to redraw it.
class InvalidationPane : public LogPane {
public:
    using LogPane::LogPane;
    void InvalidatePane(unsigned char erase) override
    {
        invalidations.push_back(erase);
        LogPane::InvalidatePane(erase);
    }
    std::vector<unsigned char> invalidations;
};

// Windows and Canvas controls whose backdrop surface answers another
// generation than the one recorded when it was last drawn are redrawn.
void ChangedBackdropsAreRedrawn()
{
    AlertRecorder alerts;
    gDo = Behaviour();
    RuntimeView* view = OpenWindow();
    RuntimeViewWindow* w = view->nativeWindow;
    ShowNow(w);
    RuntimeObject* backdrop = newPicture(20, 20, 32);
    windowBackdropSetter(&view->header, 0, backdrop);
    RuntimeUnlockObject(backdrop);
    const int painted = sPaints;
    ASSERT_TRUE(WaitFor([&] { return sPaints > painted; }));
    Settle();

    // A Canvas of the window with a backdrop of its own, entered in the
    // controls map only, with a pane that counts.
    RuntimeObject* canvasObject = CreateInstance(CanvasClass());
    CanvasControl* canvas = reinterpret_cast<CanvasControl*>(canvasObject);
    InvalidationPane* pane = new InvalidationPane(w, "canvas", R(0, 0, 10, 10));
    canvas->control.mPane = pane;
    canvas->backdrop = newPicture(10, 10, 32);
    view->controls->AddEntry(Text("canvas"), canvasObject);

    // Nothing changed since both drew.
    InvalidateChangedBackdrops();
    gdk_window_process_all_updates();
    Settle();
    EXPECT_EQ(0, view->backdropGeneration);
    const int before = sPaints;
    EXPECT_TRUE(pane->invalidations.empty());

    // What they recorded is stale: both are redrawn, and the window
    // records the surface's generation again.
    view->backdropGeneration = 7;
    canvas->backdropGeneration = 7;
    InvalidateChangedBackdrops();
    EXPECT_EQ(pane->invalidations, std::vector<unsigned char>{1});
    EXPECT_TRUE(WaitFor([&] { return sPaints > before; })) << "the window is drawn again";
    EXPECT_EQ(0, view->backdropGeneration);

    // A closing canvas pane, a canvas without backdrop and a window whose
    // pane is closing are left alone.
    pane->mClosing = 1;
    InvalidateChangedBackdrops();
    pane->mClosing = 0;
    RuntimeUnlockObject(canvas->backdrop);
    canvas->backdrop = nullptr;
    InvalidateChangedBackdrops();
    EXPECT_EQ(pane->invalidations.size(), 1u);
    Settle();
    const int settled = sPaints;
    view->backdropGeneration = 7;
    w->mClosing = 1;
    InvalidateChangedBackdrops();
    w->mClosing = 0;
    gdk_window_process_all_updates();
    Settle();
    EXPECT_EQ(settled, sPaints);
    EXPECT_EQ(7, view->backdropGeneration);

    view->controls->DeleteEntry(Text("canvas"));
    canvas->control.mPane = nullptr;
    RuntimeUnlockObject(canvasObject);
    pane->Close();
    RuntimeCloseWindow(&view->header);
    EXPECT_EQ(0u, alerts.count());
}

TEST(RuntimeWindowDeathTest, LanguageWindowsUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild([] {
                    OpeningPaintingAndClosing();
                    MouseDownTakesTheMouse();
                    HandlersThatCloseThings();
                    PropertiesAndMethods();
                    WindowsFrontToBack();
                    ChangedBackdropsAreRedrawn();
                }),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
