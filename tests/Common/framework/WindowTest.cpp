// Native windows under X: showing at the next yield, the window types,
// moves and sizes once per turn, the screen, placement, the close box,
// modal runs; then the input road with events fed to GTK: clicks, the
// wheel, the pointer and its cursor, keys, Tab order, the default and
// cancel panes, focus, and the Keyboard's view of the keys held.
#include "Common/Linux/GTKHelper.h"
#include "Common/framework/Keyboard.h"
#include "Common/framework/MouseCursor.h"
#include "Common/framework/Screen.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/NestedLoop.h"
#include "Common/kernel/RuntimeMain.h"
#include "OutsideWindowManager.h"
#include "WindowFixtures.h"
#include "XQueries.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>

#include <gdk/gdkkeysyms.h>
#include <stdio.h>
#include <stdlib.h>

using namespace panetest;

namespace {

// Checks native windows against a live X server by making one thing happen at a time and comparing
// what windows and panes wrote down. Window events go to Log(), input to Input() and pointer
// crossings to Crossings(); all are shared text, so a check clears one before the step it
// measures. X answers late and windows report moves and sizes only from Window::AboutToYield,
// hence the pattern of WaitFor, then a yield, then a look at the counters. The two tests at the
// section ends run their chains of checks in a child process. A check closes the windows it
// opened, since later ones expect gWindowList to be empty.
std::string Text(const QZ::Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Asks GTK whether the window is really mapped. IsVisible() can't stand in for it: that is already
// true for a new window which no yield has put on the screen yet.
bool Mapped(Window* w)
{
    return gtk_widget_get_mapped(GTK_WIDGET(w->mGtkWindow));
}

// What the panes below were asked, in order.
std::string& Input()
{
    // Built on the first call and shared by all InputPanes, so the order of entries across
    // different panes can be compared as one string.
    static std::string log;
    return log;
}

// Lower-case digits without a prefix, as the expected logs spell them: 13 gives "d", and Shift
// with Alt, 0xA00, gives "a00".
std::string Hex(long value)
{
    char text[16];
    snprintf(text, sizeof text, "%lx", value);
    return text;
}

// A pane that records the input it is offered and answers as its flags say, so that a test can
// change the answer between two events. It logs before it acts on a flag, which keeps the entry
// ahead of whatever the action causes.
class InputPane : public LogPane {
public:
    using LogPane::LogPane;

    // The result steers the window's walk through the panes under the pointer: false passes the
    // click on to the pane below, true ends the walk. The coordinates are the window's, not the
    // pane's: a click at 50,50 on a pane that starts at 20,20 is logged as 50,50.
    bool HandleClick(int x, int y, int modifiers) override
    {
        Input() += "click " + name + " " + std::to_string(x) + "," + std::to_string(y) + " " + Hex(modifiers) + ";";
        if (closesWindow) GetWindow()->Close();
        if (captures) CaptureMouse(this);
        return takes;
    }
    bool HandleMouseWheel(long, long, long delta) override
    {
        Input() += "wheel " + name + " " + std::to_string(delta) + ";";
        return true;
    }
    void HandleMouseUp(int x, int y) override
    {
        Input() += "up " + name + " " + std::to_string(x) + "," + std::to_string(y) + ";";
    }
    // Declines the key after logging it, so that it travels on: Tab still moves the focus, Return
    // still triggers the default pane, and a letter still reaches the window itself. Returning
    // true here would hide all of that from the tests.
    bool HandleKeyPress(unsigned char key, unsigned char code, short modifiers) override
    {
        Input() += "key " + name + " " + std::to_string(key) + " " + Hex(code) + " " + Hex(modifiers) + ";";
        return false;
    }
    void TabbedInto() override { Input() += "tabbed " + name + ";"; }
    // Only a flagged pane names itself; otherwise the inherited search answers, so a test picks
    // the default pane by setting one flag.
    SubPane* getDefaultPane() override { return isDefault ? this : LogPane::getDefaultPane(); }
    SubPane* getCancelPane() override { return isCancel ? this : LogPane::getCancelPane(); }
    void triggerPane() override { Input() += "trigger " + name + ";"; }
    // Counts instead of drawing. The tests ask only whether a repaint came, or whether the count
    // grew.
    void Repaint() override { ++repaints; }

    // The flags start out false: a new pane logs a click, declines it and leaves mouse and window
    // alone.
    bool takes = false;
    bool closesWindow = false;
    bool captures = false;
    bool isDefault = false;
    bool isCancel = false;
    int repaints = 0;
};

// A pane with a real GTK button inside. The button matters for the focus tests: it can take the
// keyboard focus, whereas a pane holding a GTK label is skipped by Tab. The pane is not deleted by
// the caller; it goes with its window.
InputPane* Button(Window* w, const char* name, QZ::Rect bounds)
{
    auto* pane = new InputPane(w, name, bounds);
    Place(pane, gtk_button_new_with_label(name));
    return pane;
}

// ---------------------------------------------------------------------------
// Windows

void ShownAtTheNextYield()
{
    auto* w = new NativeWindow("shown", R(100, 100, 500, 400));
    auto* hidden = new NativeWindow("hidden", R(600, 100, 800, 300));
    EXPECT_TRUE(w->IsVisible()) << "meant to be shown from the start";
    EXPECT_FALSE(Mapped(w)) << "but not before the next yield";
    // Not even realized: without a GDK window there is nothing on the X server yet, so the program
    // can still change the window unseen.
    EXPECT_EQ(GTK_WIDGET(w->mGtkWindow)->window, nullptr);
    // Comes before the first yield on purpose: the yield must honour the latest wish, not the
    // visible state a window is created with.
    hidden->HideWindow();
    Window::AboutToYield();
    EXPECT_TRUE(Mapped(w));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(hidden->mGtkWindow))) << "hidden before its first yield";
    Settle();

    QZ::Rect bounds;
    w->GetWindowBounds(bounds);
    EXPECT_EQ(Text(bounds), "100,100,500,400") << "the content area on the screen";
    // R takes left, top, right, bottom, so 100,100,500,400 is a content area of 400 by 300.
    // mBounds holds the same size moved to the origin.
    EXPECT_EQ(Text(w->mBounds), "0,0,400,300") << "window coordinates start at the content's top-left";
    // A further yield gives a false report the chance to appear: the server has told GTK the
    // window's first place and size by now, and that must not count as a change.
    Window::AboutToYield();
    EXPECT_EQ(w->moved + w->resized, 0) << "opening a window is no move";
    EXPECT_GT(w->repaints, 0) << "exposing the window repaints it";
    // The count is kept because the number of exposures while opening depends on the X server;
    // only the growth after the invalidation can be tested.
    const int repaints = w->repaints;
    w->InvalidatePane(true);
    Settle();
    EXPECT_GT(w->repaints, repaints);

    hidden->ShowWindow();
    // ShowWindow alone changes the wish, as creation does. The widget follows at a yield, and
    // SelectWindow below makes one itself.
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(hidden->mGtkWindow)));
    hidden->SelectWindow();
    EXPECT_TRUE(Mapped(hidden)) << "shown at the yield SelectWindow makes";
    hidden->HideWindow();
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(hidden->mGtkWindow)));
    EXPECT_FALSE(hidden->IsVisible());

    w->SetTitle(string("Renamed"));
    EXPECT_STREQ(gtk_window_get_title(w->mGtkWindow), "Renamed");
    // Starts at a value that is neither 0 nor one stored below, so the check shows that a failed
    // lookup writes 0 instead of leaving the variable as it was.
    unsigned long value = 7;
    EXPECT_FALSE(w->getProperty(string("RuntimeViewWindow"), value));
    EXPECT_EQ(value, 0u);
    w->setProperty(string("RuntimeViewWindow"), 1);
    w->setProperty(string("Other"), 5);
    // Replaces the entry made two lines earlier, since only the case of the name differs. Three
    // calls therefore leave two properties, and the value read back is 3, not 1.
    w->setProperty(string("runtimeviewwindow"), 3);
    EXPECT_TRUE(w->getProperty(string("RUNTIMEVIEWWINDOW"), value));
    EXPECT_EQ(value, 3u) << "names compare without regard to case";
    EXPECT_EQ(w->mProperties.count, 2u);

    // Cleared so the log holds destructions only. Both windows go inside Close, as no pane is
    // protected and no queue holds them.
    Log().clear();
    w->Close();
    hidden->Close();
    EXPECT_EQ(Log(), "~shown;~hidden;");
    EXPECT_EQ(gWindowList, nullptr);
    EXPECT_EQ(GTKHelper::GetWindowCount(), 0u);
}

void TypesDecideModalityDecorationAndSize()
{
    // One row per window type asked for. The last two rows turn into another type when created.
    // gtkModal and isModal are separate columns because they can differ: kPlainBox is modal to GTK
    // while IsModal() denies it.
    const struct {
        Window::WindowType type;
        Window::WindowType becomes;
        bool gtkModal, decorated, resizable, isModal;
    } rows[] = {
        {Window::kNoFrameType, Window::kNoFrameType, false, true, true, false},
        {Window::kFloatingWindow, Window::kFloatingWindow, false, true, true, false},
        {Window::kModalDialog, Window::kModalDialog, true, true, false, true},
        {Window::kMovableModalDialog, Window::kMovableModalDialog, true, true, false, true},
        {Window::kPlainBox, Window::kPlainBox, true, false, false, false},
        {Window::kShadowedBox, Window::kShadowedBox, true, false, false, true},
        {Window::kRoundedWindow, Window::kRoundedWindow, false, true, false, false},
        {Window::kUnusedType7, Window::kUnusedType7, false, true, false, false},
        {Window::kDocumentWindow, Window::kDocumentWindow, false, true, true, false},
        {Window::kGlobalFloatingWindow, Window::kGlobalFloatingWindow, false, true, true, false},
        {Window::kSheetWindow, Window::kSheetWindow, true, true, true, true},
        {Window::kMetalWindow, Window::kDocumentWindow, false, true, true, false},
        {Window::kDrawerWindow, Window::kFloatingWindow, false, true, true, false},
    };
    // On the screen before the loop starts, because a modal window looks for a window to stay
    // above when it is made; the rows with gtkModal expect to find this one.
    auto* document = new NativeWindow("document");
    document->Show();
    for (const auto& row : rows) {
        // The last argument is the same for each row, so a fixed size in the results comes from
        // the type alone.
        auto* w = new NativeWindow("typed", R(200, 200, 400, 300), row.type, true);
        EXPECT_EQ(w->mType, row.becomes) << row.type;
        EXPECT_EQ(gtk_window_get_modal(w->mGtkWindow) != 0, row.gtkModal) << row.type;
        EXPECT_EQ(gtk_window_get_decorated(w->mGtkWindow) != 0, row.decorated) << row.type;
        EXPECT_EQ(w->mResizable != 0, row.resizable) << row.type;
        EXPECT_EQ(w->IsModal(), row.isModal) << row.type;
        EXPECT_EQ(gtk_window_get_transient_for(w->mGtkWindow), row.gtkModal ? document->mGtkWindow : nullptr)
            << row.type << ": a modal window stays over the window it belongs to";
        w->Close();
    }
    EXPECT_EQ(GTKHelper::GetDialogParent(document), nullptr) << "no other window on screen";

    // A fixed-size window asks for its size as both limits when shown.
    auto* dialog = new NativeWindow("dialog", R(200, 200, 400, 300), Window::kModalDialog, true);
    dialog->Show();
    EXPECT_EQ(GTKHelper::GetDialogParent(document), dialog);
    // 200,200,400,300 is 200 wide and 100 high. Minimum and maximum are both that size, which is
    // how a fixed size is told to a window manager.
    SizeLimits limits = ReadSizeLimits(dialog->TopGdkWindow());
    EXPECT_TRUE(limits.hasMin && limits.hasMax);
    EXPECT_EQ(limits.minWidth, 200);
    EXPECT_EQ(limits.maxWidth, 200);
    EXPECT_EQ(limits.minHeight, 100);
    EXPECT_EQ(limits.maxHeight, 100);
    dialog->Close();

    // Limits from RestrictSize: minimum (left, top), maximum (right, bottom).
    document->sizeLimits = QZ::Rect{100, 200, 600, 800};
    // The braces above fill Rect in its own order, top, left, bottom, right, unlike R(). So 100,
    // 200, 600, 800 means at least 200 by 100 and at most 800 by 600. Setting the field sends
    // nothing by itself; this resize gets the limits passed on, and the wait below allows for the
    // delay.
    gtk_window_resize(document->mGtkWindow, 150, 150);
    EXPECT_TRUE(WaitFor([&] { return ReadSizeLimits(document->TopGdkWindow()).hasMax; }));
    limits = ReadSizeLimits(document->TopGdkWindow());
    EXPECT_EQ(limits.minWidth, 200);
    EXPECT_EQ(limits.minHeight, 100);
    EXPECT_EQ(limits.maxWidth, 800);
    EXPECT_EQ(limits.maxHeight, 600);
    document->Close();
}

// Follows one window through changes from GTK, from another X connection and from the program. The
// counters moved and resized are never reset, so each expected number builds on the steps before;
// a new step in the middle shifts the later ones.
void MovesAndSizesOncePerTurn()
{
    auto* w = new NativeWindow("moving", R(100, 100, 500, 400));
    w->Show();
    GtkWidget* widget = GTK_WIDGET(w->mGtkWindow);
    // True once the content's place and GTK's allocation both match. Waiting for this before a
    // yield separates two questions: whether X has carried out the change, and whether the window
    // reports it.
    auto at = [&](int x, int y, int width, int height) {
        QZ::Rect now;
        w->GetWindowBounds(now);
        return now.left == x && now.top == y && widget->allocation.width == width &&
               widget->allocation.height == height;
    };

    // The user (or a window manager) moves and sizes it, twice in one turn.
    gtk_window_move(w->mGtkWindow, 150, 160);
    gtk_window_resize(w->mGtkWindow, 300, 200);
    EXPECT_TRUE(WaitFor([&] { return at(150, 160, 300, 200); }));
    gtk_window_move(w->mGtkWindow, 200, 220);
    gtk_window_resize(w->mGtkWindow, 320, 240);
    EXPECT_TRUE(WaitFor([&] { return at(200, 220, 320, 240); }));
    // Two moves and two sizes have been carried out by now without a single report. The yield
    // below folds them into one of each, carrying the last values.
    EXPECT_EQ(w->moved + w->resized, 0) << "only the yield reports";
    Window::AboutToYield();
    EXPECT_EQ(w->moved, 1);
    EXPECT_EQ(w->resized, 1);
    // Left and top are the place, right and bottom add the size: 200 + 320 = 520 and 220 + 240 =
    // 460.
    EXPECT_EQ(Text(w->mStoredBounds), "200,220,520,460");
    EXPECT_EQ(w->paneSizeAtResized, "320x240") << "the window's pane has the new size before Resized";
    // With nothing changed since the last report, this yield must stay silent. The sum of 2 is the
    // one move and one size already counted.
    Window::AboutToYield();
    EXPECT_EQ(w->moved + w->resized, 2) << "once";

    // Sized from outside, as a window manager sizes it when the user drags
    // the frame: the pane takes the size too, so that clipping, redrawing
    // and hit tests cover the added area.
    ASSERT_TRUE(ResizeTopLevel(XWindowOf(w->TopGdkWindow()), 360, 280));
    EXPECT_TRUE(WaitFor([&] { return at(200, 220, 360, 280); }));
    Window::AboutToYield();
    EXPECT_EQ(w->resized, 2);
    EXPECT_EQ(w->paneSizeAtResized, "360x280");
    EXPECT_EQ(Text(w->mBounds), "0,0,360,280");

    // Moved from outside, as a window manager moves it when the user drags
    // the frame: one Moved, with the new place; the pane keeps its bounds.
    OutsideMove(w->TopGdkWindow(), 240, 250);
    EXPECT_TRUE(WaitFor([&] { return at(240, 250, 360, 280); }));
    Window::AboutToYield();
    // The second yield would expose a change reported twice, once as it arrives and again on
    // comparison with the stored bounds.
    Window::AboutToYield();
    EXPECT_EQ(w->moved, 2);
    EXPECT_EQ(w->placeAtMoved, "240,250");
    EXPECT_EQ(Text(w->mStoredBounds), "240,250,600,530");
    EXPECT_EQ(Text(w->mBounds), "0,0,360,280");

    // The program's own move is reported once, with the new place, when
    // the window has it, as its own size is.
    w->MoveWindow(50, 60, true);
    EXPECT_TRUE(WaitFor([&] { return at(50, 60, 360, 280); }));
    Window::AboutToYield();
    Window::AboutToYield();
    EXPECT_EQ(w->moved, 3);
    EXPECT_EQ(w->placeAtMoved, "50,60");
    EXPECT_EQ(Text(w->mStoredBounds), "50,60,410,340");

    // Under a window manager the program's move and size wait until the
    // manager grants them: the turns meanwhile see the old place and size,
    // which are no news, and each change is reported once, with the new
    // place or size, when the window has it.
    {
        // Lives only inside this block. The SizeWindow after it relies on the manager being gone,
        // since nobody would grant that request.
        WindowManagerDelays manager;
        ASSERT_TRUE(manager.Holding());
        // Lets one loop check moves and sizes alike: reports points at the counter that has to
        // rise, reported at the text stored with the last report.
        struct Held {
            std::function<void()> ask;
            int x, y, width, height;  // where and how big the window is once granted
            int* reports;
            const std::string* reported;
            const char* news;
        };
        // The order matters. The move runs first, so the size case expects the window at 120,130,
        // where the move left it.
        const Held cases[] = {
            {[&] { w->MoveWindow(120, 130, true); }, 120, 130, 360, 280, &w->moved, &w->placeAtMoved, "120,130"},
            {[&] { w->SizeWindow(300, 220, true); }, 120, 130, 300, 220, &w->resized, &w->paneSizeAtResized,
             "300x220"},
        };
        for (const Held& held : cases) {
            // The sum covers both counters, so a move that also caused a Resized, or the reverse,
            // fails the check although the right counter rose by one.
            const int before = w->moved + w->resized;
            const int reports = *held.reports;
            held.ask();
            EXPECT_TRUE(WaitFor([&] {
                // Yields inside the wait so that the program's request gets out to the manager;
                // the loop ends when exactly one is held back.
                Window::AboutToYield();
                return manager.Waiting() == 1;
            })) << held.news;
            // The window still has its old bounds while the program has already asked for new
            // ones. Taking that difference for a change would report the old place, so both
            // counters must stand still here.
            Window::AboutToYield();
            EXPECT_EQ(w->moved + w->resized, before) << "the old one is no news: " << *held.reported;
            EXPECT_TRUE(manager.GrantOne());
            EXPECT_TRUE(WaitFor([&] { return at(held.x, held.y, held.width, held.height); })) << held.news;
            Window::AboutToYield();
            Window::AboutToYield();
            EXPECT_EQ(w->moved + w->resized, before + 1) << held.news << ": once";
            EXPECT_EQ(*held.reports, reports + 1) << held.news;
            EXPECT_EQ(*held.reported, held.news);
        }
        EXPECT_EQ(Text(w->mStoredBounds), "120,130,420,350");
    }

    // Its own size is reported once, with the new size, when the window
    // has it: the old size the window still has right after the request is
    // no news.
    w->SizeWindow(250, 150, true);
    // The pane takes the size at once, ahead of the X window. That is why the yield below finds
    // the two unequal and must hold its report until the server catches up.
    EXPECT_EQ(Text(w->mBounds), "0,0,250,150");
    Window::AboutToYield();
    EXPECT_EQ(w->resized, 3) << "not yet sized: nothing to report";
    EXPECT_TRUE(WaitFor([&] { return at(120, 130, 250, 150); }));
    Window::AboutToYield();
    EXPECT_EQ(w->resized, 4);
    EXPECT_EQ(w->paneSizeAtResized, "250x150");
    EXPECT_EQ(Text(w->mStoredBounds), "120,130,370,280");
    Window::AboutToYield();
    // Four moves and four sizes in all: one of each through GTK, one of each from outside, the
    // manager's pair, and the program's own move and last size.
    EXPECT_EQ(w->moved + w->resized, 8) << "once";
    w->Close();

    // Below a menu bar the content starts lower; the window's top moves up
    // so that the content lands where asked.
    auto* barred = new NativeWindow("barred", R(100, 100, 500, 400));
    barred->AddMenuBar();
    barred->Show();
    const int m = GTKHelper::GetMenuBarHeight(barred);
    EXPECT_GT(m, 0);
    QZ::Rect content;
    // With a bar 25 pixels high the content is expected at 100,125,500,425: pushed down by the
    // bar, its 300 pixels of height kept.
    const std::string below = "100," + std::to_string(100 + m) + ",500," + std::to_string(100 + m + 300);
    EXPECT_TRUE(WaitFor([&] {
        barred->GetWindowBounds(content);
        return Text(content) == below;
    })) << "the menu bar sits above the content: " << Text(content);
    Window::AboutToYield();
    EXPECT_EQ(barred->moved + barred->resized, 0) << "showing under a menu bar is no move either";
    barred->MoveWindow(300, 200, true);
    EXPECT_TRUE(WaitFor([&] {
        barred->GetWindowBounds(content);
        return content.left == 300 && content.top == 200;
    }));
    Window::AboutToYield();
    Window::AboutToYield();
    EXPECT_EQ(barred->moved, 1) << "once";
    EXPECT_EQ(barred->placeAtMoved, "300,200") << "the content where asked, below the menu bar";
    barred->Close();

    // Before a window was ever on screen its bounds are the program's.
    auto* unshown = new NativeWindow("unshown", R(100, 100, 500, 400));
    unshown->HideWindow();
    unshown->SizeWindow(200, 100, true);
    // HideWindow kept the window from being realized, so there is no screen position to read and
    // the pane's own bounds, starting at 0,0, stand in for it. The 100,100 given at creation does
    // not show.
    EXPECT_EQ(Text(unshown->mStoredBounds), "0,0,200,100") << "the pane bounds, without a GDK window";
    unshown->GetWindowBounds(content);
    EXPECT_EQ(Text(content), "0,0,200,100");
    Window::AboutToYield();
    EXPECT_EQ(unshown->moved + unshown->resized, 0) << "a window never shown has not moved";
    unshown->MoveWindow(30, 40, true);
    // The move shifts the stored rectangle and keeps its size: 30 + 200 = 230 and 40 + 100 = 140.
    EXPECT_EQ(Text(unshown->mStoredBounds), "30,40,230,140");
    unshown->ShowWindow();
    unshown->Show();
    EXPECT_TRUE(WaitFor([&] {
        unshown->GetWindowBounds(content);
        return Text(content) == "30,40,230,140";
    })) << "shown where and as large as the program said: " << Text(content);
    Window::AboutToYield();
    EXPECT_EQ(unshown->moved + unshown->resized, 0);
    unshown->Close();
}

// A window takes any size down to its minimum (RestrictSize: MinWidth and
// MinHeight), whatever its controls: a button in its bottom-right corner,
// whose widget asks GTK for room up to there, keeps it from nothing.
void TakesAnySizeDownToItsMinimum()
{
    auto* w = new NativeWindow("shrinking", R(100, 100, 500, 400));
    // The content is 400 by 300, so the button ends 10 pixels short of the right and bottom edges.
    // A container that respected its child's place would refuse 200 by 150.
    auto* corner = new LogPane(w, "corner", R(300, 250, 390, 290));
    Place(corner, gtk_button_new_with_label("OK"));
    w->Show();
    GtkWidget* widget = GTK_WIDGET(w->mGtkWindow);
    // Sizes the window as the program does; true once it is reported
    // (Resized) with the size the window has, which the pane has too.
    auto sizeTo = [&](int width, int height) {
        // Taken before the request, so that a report arriving during the wait is told apart from
        // earlier ones. The wait yields on each round because nothing is reported outside a yield.
        const int before = w->resized;
        w->SizeWindow(width, height, true);
        return WaitFor([&] {
            Window::AboutToYield();
            return w->resized > before;
        });
    };
    // Compares three sources that could drift apart: GTK's allocation, the pane's width and
    // height, and the size noted when Resized ran.
    auto shows = [&](const std::string& size) {
        const std::string window =
            std::to_string(widget->allocation.width) + "x" + std::to_string(widget->allocation.height);
        const std::string pane = std::to_string(w->mWidth) + "x" + std::to_string(w->mHeight);
        return window == size && pane == size && w->paneSizeAtResized == size;
    };

    EXPECT_FALSE(ReadSizeLimits(w->TopGdkWindow()).hasMin) << "no smallest size for the window manager";
    EXPECT_TRUE(sizeTo(200, 150));
    EXPECT_TRUE(shows("200x150")) << "smaller than the button's corner: " << widget->allocation.width << "x"
                                  << widget->allocation.height;

    // Limits (MinWidth, MinHeight, MaxWidth, MaxHeight; 0 is none) reach
    // the window manager at the next configure; the program's sizes stay
    // within them, and a size the window does not take is reported with
    // the size it has, also when that is the size it had.
    struct Case {
        QZ::Rect limits;  // minimum (left, top), maximum (right, bottom)
        bool hasMin, hasMax;
        int maxWidth, maxHeight;
        int askWidth, askHeight;
        const char* gets;
        bool askAgain;  // once more, the window at that size already
    };
    // The rows cover both limits, one dimension only, and growth as well as shrinking. A 0 in one
    // dimension leaves that one free: minimum 250 by 0 and a request of 100 by 100 give 250 by
    // 100. For a maximum of 500 by 0 the hint must still name a height, and G_MAXSHORT fills it.
    const Case cases[] = {
        {R(250, 180, 0, 0), true, false, 0, 0, 600, 450, "600x450", false},  // no maximum: it grows
        {R(250, 180, 0, 0), true, false, 0, 0, 100, 100, "250x180", true},
        {R(250, 0, 0, 0), true, false, 0, 0, 100, 100, "250x100", false},
        {R(0, 0, 500, 400), false, true, 500, 400, 700, 600, "500x400", false},
        {R(0, 0, 500, 400), false, true, 500, 400, 120, 90, "120x90", false},
        {R(0, 0, 500, 0), false, true, 500, G_MAXSHORT, 700, 600, "500x600", false},
    };
    for (const Case& c : cases) {
        w->sizeLimits = c.limits;
        // 310 by 210 fits the limits of each row and differs from each result, so every row begins
        // with a true change of size, whatever the row before left behind.
        EXPECT_TRUE(sizeTo(310, 210)) << "a configure, which hands the limits on";
        // The hints are read back from the X server, so this proves that a window manager could
        // see the limits, not merely that the field was set.
        EXPECT_TRUE(WaitFor([&] {
            const SizeLimits limits = ReadSizeLimits(w->TopGdkWindow());
            return limits.hasMin == c.hasMin && limits.hasMax == c.hasMax &&
                   (!c.hasMin || (limits.minWidth == c.limits.left && limits.minHeight == c.limits.top)) &&
                   (!c.hasMax || (limits.maxWidth == c.maxWidth && limits.maxHeight == c.maxHeight));
        })) << c.gets;
        EXPECT_TRUE(sizeTo(c.askWidth, c.askHeight)) << c.gets;
        EXPECT_TRUE(shows(c.gets)) << c.gets << ": " << w->paneSizeAtResized;
        // The window is at 250 by 180 already and the second request of 100 by 100 ends there
        // again. A report must still come: a program that asked for 100 by 100 has to learn that
        // it didn't get it.
        if (c.askAgain) {
            EXPECT_TRUE(sizeTo(c.askWidth, c.askHeight)) << c.gets << " again";
            EXPECT_TRUE(shows(c.gets)) << c.gets << " again: " << Text(w->mBounds);
        }
    }
    w->Close();
}

void TheScreen()
{
    const ScreenGeometry screen = ReadScreenGeometry();
    RuntimeObject* a = getScreen(0);
    RuntimeObject* b = getScreen(0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b) << "a new object each time";
    // The caller owns the one reference, which is why both objects are unlocked at the end.
    EXPECT_EQ(a->refCount, 1);
    for (RuntimeObject* s : {a, b}) {
        EXPECT_EQ(screenLeftGetter(s, 0), 0);
        EXPECT_EQ(screenTopGetter(s, 0), 0);
        EXPECT_EQ(screenWidthGetter(s, 0), screen.width);
        EXPECT_EQ(screenHeightGetter(s, 0), screen.height);
        EXPECT_EQ(screenDepthGetter(s, 0), screen.depth);
        EXPECT_EQ(intGetter(s, 44), 0);
        EXPECT_EQ(intGetter(s, 48), 0);
        EXPECT_EQ(intGetter(s, 52), screen.width);
        EXPECT_EQ(intGetter(s, 56), screen.height);
    }
    RuntimeUnlockObject(a);
    RuntimeUnlockObject(b);
    // The display is expected to have a single screen, numbered 0. An index past the last one
    // gives null, not an error.
    EXPECT_EQ(getScreen(1), nullptr);
    EXPECT_EQ(GTKHelper::GetBestSupportedDepth(), screen.depth);
}

void Placement()
{
    const ScreenGeometry screen = ReadScreenGeometry();
    const int W = screen.width, H = screen.height;
    // Begins with a fresh 300 by 200 rectangle at the origin for each call, because
    // WindowPlacement rewrites the one it gets. Only the position should change.
    auto placed = [](int placement, Window::WindowType type) {
        QZ::Rect r = R(0, 0, 300, 200);
        WindowPlacement(&r, placement, type);
        return Text(r);
    };
    // Centred across, but with a third of the spare height above. On a screen of 1280 by 1024 that
    // is 490,274,790,474. Placement 5 below halves the spare height instead.
    const std::string centred = Text(R((W - 300) / 2, (H - 200) / 3, (W - 300) / 2 + 300, (H - 200) / 3 + 200));
    EXPECT_EQ(placed(0, Window::kDocumentWindow), "4,100,304,300");
    EXPECT_EQ(placed(2, Window::kDocumentWindow), centred);
    EXPECT_EQ(placed(1, Window::kDocumentWindow), centred) << "without a window of its layer: the main screen";
    EXPECT_EQ(placed(5, Window::kDocumentWindow),
              Text(R((W - 300) / 2, (H - 200) / 2, (W - 300) / 2 + 300, (H - 200) / 2 + 200)));
    EXPECT_EQ(placed(4, Window::kDocumentWindow), "10,50,310,250");

    auto* floating = new NativeWindow("floating", R(600, 500, 700, 600), Window::kFloatingWindow);
    auto* document = new NativeWindow("document", R(100, 100, 500, 400));
    floating->Show();
    document->Show();
    // The document is 400 wide, so the new window starts (400 - 300) / 2 = 50 to the right of it,
    // at 150, and 30 below its top. The same sum over the floating window, only 100 wide, gives
    // 600 - 100 = 500.
    EXPECT_EQ(placed(1, Window::kDocumentWindow), "150,130,450,330") << "over the front window of its layer";
    // Staggering adds 20 to the front window's left and top, 100,100 here; with no window open the
    // same placement began at 10,50.
    EXPECT_EQ(placed(4, Window::kDocumentWindow), "120,120,420,320") << "staggered";
    EXPECT_EQ(placed(1, Window::kFloatingWindow), "500,530,800,730");
    EXPECT_EQ(placed(1, Window::kModalDialog), centred) << "no dialog is open";
    floating->Close();
    document->Close();

    // Options 0 and 1 push the rectangle inside: 2 pixels from the sides and the bottom, and 25
    // from the top. Option 1 also narrows one that is too wide, so -10 to W + 100 becomes 2 to W -
    // 2. The rows for 2 and 3 trim a single edge, the bottom at H - 2 and the top at 2, and leave
    // the others where they were.
    const struct {
        QZ::Rect in;
        int option;
        QZ::Rect out;
    } rows[] = {
        {R(10, 0, 110, 50), 0, R(10, 25, 110, 75)},
        {R(-50, 30, 50, 80), 0, R(2, 30, 102, 80)},
        {R(W - 50, H - 20, W + 50, H + 30), 0, R(W - 102, H - 52, W - 2, H - 2)},
        {R(W - 50, H - 20, W + 50, H + 30), 1, R(W - 102, H - 52, W - 2, H - 2)},
        {R(-10, 0, W + 100, 100), 1, R(2, 25, W - 2, 125)},
        {R(10, 0, 110, H + 50), 2, R(10, 0, 110, H - 2)},
        {R(10, -5, 110, 50), 3, R(10, 2, 110, 50)},
        {R(10, 5, 110, 50), 3, R(10, 5, 110, 50)},
    };
    for (const auto& row : rows) {
        QZ::Rect r = row.in;
        ConstrainRectToAvoidDockEtc(&r, row.option);
        EXPECT_EQ(Text(r), Text(row.out)) << Text(row.in) << " option " << row.option;
    }
    EXPECT_EQ(GetBestScreenNumForRect(R(-500, -500, -400, -400)), 0);

    // Has to exist before the call below, which passes a null rectangle: the expected outcome is
    // exactly one alert naming the argument, and a return to the caller.
    AlertRecorder alerts;
    WindowPlacement(nullptr, 0, Window::kDocumentWindow);
    EXPECT_TRUE(alerts.firedOnce("../Common/ClassLib/window", 3327, "rBounds"));
}

void CloseBoxes()
{
    auto* plain = new NativeWindow("plain");
    auto* keeps = new NativeWindow("keeps", R(520, 100, 700, 300));
    keeps->keepOpen = true;
    Window::AboutToYield();
    Settle();
    Log().clear();
    // A delete event needs no details beyond its window, so the function that would fill in the
    // event stays empty.
    Feed(plain, GDK_DELETE, [](GdkEvent*) {});
    EXPECT_EQ(Log(), "close box plain;~plain;");
    Feed(keeps, GDK_DELETE, [](GdkEvent*) {});
    EXPECT_EQ(Log(), "close box plain;~plain;close box keeps;") << "a window may keep itself open";
    EXPECT_TRUE(Mapped(keeps));
    // A refused close has to leave no trace. If mClosing stayed set, the window's close box would
    // be ignored from then on, as the held window further down shows.
    EXPECT_FALSE(keeps->mClosing);
    Settle();
    keeps->Close();

    // A dialog over a document window.
    auto* document = new NativeWindow("document");
    document->Show();
    auto* dialog = new NativeWindow("dialog", R(200, 200, 400, 300), Window::kMovableModalDialog);
    new LogPane(dialog, "ok", R(10, 10, 90, 40));
    dialog->Show();
    Log().clear();
    Feed(dialog, GDK_DELETE, [](GdkEvent*) {});
    // The pane goes before the window that contains it, and the document underneath hears nothing
    // of the dialog's close box.
    EXPECT_EQ(Log(), "close box dialog;~ok;~dialog;");
    Settle();

    // A window whose pane is handling an event: it goes when the event ends.
    auto* held = new NativeWindow("held");
    auto* pane = new LogPane(held, "pane", R(10, 10, 90, 40));
    Place(pane, gtk_button_new_with_label("Held"));
    held->Show();
    // Stands for an event handler still running in the pane. While the hold lasts, closing may
    // only mark and hide the window, because deleting it would take the pane from under its own
    // code.
    pane->Protect();
    Log().clear();
    Feed(held, GDK_DELETE, [](GdkEvent*) {});
    EXPECT_EQ(Log(), "close box held;");
    EXPECT_TRUE(held->mClosing);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(held->mGtkWindow))) << "hidden at once";
    Log().clear();
    Feed(held, GDK_DELETE, [](GdkEvent*) {});
    Settle();  // the hidden window may lose the focus meanwhile
    // Searches the log instead of comparing all of it, since a loss of focus may add entries at a
    // time the test can't foresee.
    EXPECT_EQ(Log().find("close box"), std::string::npos) << "a closing window's close box asks nothing";
    EXPECT_EQ(Log().find("~"), std::string::npos) << "nothing goes while the pane is held";
    // Dropping the last hold carries out the close that was put off; the result tells the caller
    // that the pane no longer exists. From here on pane and held must not be used.
    EXPECT_TRUE(pane->UnprotectCausesDeath());
    // Takes the last 12 characters, the length of the two destruction entries, because focus
    // entries may stand before them.
    EXPECT_EQ(Log().substr(Log().size() - 12), "~pane;~held;");
    document->Close();
    EXPECT_EQ(gWindowList, nullptr);
}

// A GLib timeout callback. Returning FALSE removes the timer, so it fires once and doesn't come
// back for a window that may be gone.
gboolean HideLater(gpointer window)
{
    static_cast<Window*>(window)->HideWindow();
    return FALSE;
}

void ModalRunsAndLaterCloses()
{
    auto* w = new NativeWindow("modal");
    w->Show();
    // Set up before DoModal, which does not return until the window is hidden: the timer has to
    // fire from the loop that DoModal runs.
    g_timeout_add(50, HideLater, w);
    w->DoModal();
    EXPECT_FALSE(w->IsVisible()) << "the run ends when the window is hidden";

    auto* other = new NativeWindow("other");
    w->CloseWindowLater();
    other->CloseWindowLater();
    // Both requests are queued by now. Clearing here and finding the log still empty shows that
    // CloseWindowLater leaves the window alive until the main loop turns.
    Log().clear();
    EXPECT_EQ(Log(), "") << "not closed under the caller";
    EXPECT_TRUE(WaitFor([] { return gWindowList == nullptr; }));
    EXPECT_EQ(Log(), "~other;~modal;") << "the last queued first";

    // A window closed before its turn comes is not touched again.
    auto* early = new NativeWindow("early");
    early->CloseWindowLater();
    // Close finds the queue still holding the window, so the object outlives this call. It is
    // destroyed when the queue reaches it, and only once: the final log has a single entry for it.
    early->Close();
    EXPECT_EQ(Log(), "~other;~modal;") << "held by the queue";
    EXPECT_TRUE(WaitFor([] { return gWindowList == nullptr; }));
    EXPECT_EQ(Log(), "~other;~modal;~early;");
}

void ReorderingTheFlatList()
{
    auto* w = new NativeWindow("order");
    auto* a = new LogPane(w, "a", R(0, 0, 10, 10));
    auto* b = new LogPane(w, "b", R(20, 0, 30, 10));
    auto* c = new LogPane(w, "c", R(40, 0, 50, 10));
    // Reads the names off the list from first to last, which is also the order Tab follows.
    auto order = [&] {
        std::string names;
        for (long i = 0; i < w->mPanes.array.GetCount(); ++i)
            names += static_cast<LogPane*>(w->mPanes.array.GetElement(i))->name;
        return names;
    };
    // With null as the second argument the pane goes first; otherwise it goes right behind the
    // pane named. From abc the calls give cab, then abc, then bac.
    w->ReorderControl(c, nullptr);
    EXPECT_EQ(order(), "cab");
    w->ReorderControl(c, b);
    EXPECT_EQ(order(), "abc");
    w->ReorderControl(a, b);
    EXPECT_EQ(order(), "bac");
    // Made as a child of a, not of the window, so that it is a real pane which the searched list
    // doesn't contain.
    auto* elsewhere = new LogPane(a, "x", R(1, 1, 2, 2));
    w->ReorderControl(b, elsewhere);
    EXPECT_EQ(order(), "bac") << "after a pane that is not in the list: nothing";
    w->Close();
}

void SaveTwoPanes()
{
    auto* w = new NativeWindow("Two panes", R(100, 100, 340, 190));
    auto* name = new LogPane(w, "name", R(12, 14, 228, 40));
    auto* ok = new LogPane(w, "ok", R(148, 52, 228, 78));
    Place(name, gtk_label_new("A native window with two panes"));
    Place(ok, gtk_button_new_with_label("OK"));
    w->Show();
    // Fails only if the picture can't be saved. What it shows is for a person to look at and is
    // not compared with anything.
    EXPECT_TRUE(SaveWindowPNG(w->mWidget, std::string(QZ_SCREENSHOT_DIR) + "/native_window.png"));
    w->Close();
}

void WindowsUnderX()
{
    // GTK is started here, inside the child process, and not in the test body: an X connection
    // opened before a fork would be shared by both processes and its traffic mixed up.
    GTKHelper::Init();
    ShownAtTheNextYield();
    TypesDecideModalityDecorationAndSize();
    MovesAndSizesOncePerTurn();
    TakesAnySizeDownToItsMinimum();
    TheScreen();
    Placement();
    CloseBoxes();
    ModalRunsAndLaterCloses();
    ReorderingTheFlatList();
    SaveTwoPanes();
    EXPECT_EQ(gWindowList, nullptr) << "every window went";
}

TEST(WindowDeathTest, NativeWindowsUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    // The fast style forks from the running test, so whatever GTK and the windows leave in global
    // state ends with the child. The parent judges by the exit code alone.
    EXPECT_EXIT(RunGtkChecksInChild(WindowsUnderX), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// Input

void ClicksFindTheTopmostPane()
{
    auto* w = new NativeWindow("clicks");
    // The panes overlap from 100,60 to 200,120, and the pointer is put at 150,90, inside both. B
    // was added later and therefore lies on top.
    auto* a = new InputPane(w, "A", R(20, 20, 200, 120));
    auto* b = new InputPane(w, "B", R(100, 60, 300, 160));
    w->Show();
    // Presses are located by the real pointer, not by coordinates in the event, so the pointer has
    // to be in place, and X has to have noticed, before one is fed.
    WarpTo(w, 150, 90);
    Settle();

    Input().clear();
    Press(w, NextTime());
    EXPECT_EQ(Input(), "click B 150,90 0;click A 150,90 0;") << "the later pane first; it declines";
    b->takes = true;
    Input().clear();
    // Kept in a variable so that the same press can be fed twice. Elsewhere NextTime() gives each
    // press a time of its own, without which it would be dropped as a repeat.
    const guint32 time = NextTime();
    Press(w, time);
    EXPECT_EQ(Input(), "click B 150,90 0;");
    Press(w, time);
    EXPECT_EQ(Input(), "click B 150,90 0;") << "a press of the same time (a double click) comes once";

    Input().clear();
    // The button mask is added to show that it leaves nothing in the result: 0x200 for Shift and
    // 0x800 for Alt make a00.
    Press(w, NextTime(), GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_BUTTON1_MASK);
    EXPECT_EQ(Input(), "click B 150,90 a00;") << "a click carries Shift and Alt";
    EXPECT_EQ(gLastModifiers, 0xA00);
    Press(w, NextTime(), GDK_CONTROL_MASK);
    EXPECT_EQ(gLastModifiers, 0x1000);

    b->ShowPane(false);
    Input().clear();
    Press(w, NextTime());
    EXPECT_EQ(Input(), "click A 150,90 0;") << "a hidden pane is passed over";
    b->ShowPane(true);
    // B covers x from 100 up to 299, so 300 is the first column outside it; A ends long before.
    WarpTo(w, 300, 100);
    Settle();
    Input().clear();
    Press(w, NextTime());
    EXPECT_EQ(Input(), "") << "right edges are outside";

    // A pane that closes the window ends the walk.
    WarpTo(w, 150, 90);
    Settle();
    b->takes = false;
    // B now declines the click as well, so only the closing window can keep the walk from going on
    // to A.
    b->closesWindow = true;
    Input().clear();
    Log().clear();
    Press(w, NextTime());
    EXPECT_EQ(Input(), "click B 150,90 0;") << "a closing window offers the click to no other pane";
    EXPECT_EQ(Log(), "~B;~A;~clicks;");
    (void)a;
}

void CaptureWheelAndPointer()
{
    auto* w = new NativeWindow("pointer");
    auto* a = new InputPane(w, "A", R(20, 20, 200, 120));
    auto* b = new InputPane(w, "B", R(220, 20, 380, 120));
    MouseCursor hand = {gdk_cursor_new(GDK_HAND2), 0};
    // The pane is given the cursor's address, so hand has to outlive the window; the GDK cursor is
    // released after the window is closed.
    b->setMouseCursor(&hand);
    w->Show();

    // A pane that takes the capture gets the release, wherever it is.
    WarpTo(w, 50, 50);
    Settle();
    a->takes = a->captures = true;
    Input().clear();
    Press(w, NextTime());
    EXPECT_EQ(GetCaptureMouse(), a);
    // Moves the pointer between press and release, so the release must be logged with its own
    // place, 60,70, and not that of the click.
    WarpTo(w, 60, 70);
    Feed(w, GDK_BUTTON_RELEASE, [](GdkEvent* e) { e->button.time = NextTime(); });
    EXPECT_EQ(Input(), "click A 50,50 0;up A 60,70;");
    EXPECT_EQ(GetCaptureMouse(), nullptr) << "released before the pane hears of it";
    // The capture ended with the first release, so this one has no pane to go to, although the
    // pointer is still over A.
    Feed(w, GDK_BUTTON_RELEASE, [](GdkEvent* e) { e->button.time = NextTime(); });
    EXPECT_EQ(Input(), "click A 50,50 0;up A 60,70;") << "a release without capture reaches no pane";

    Input().clear();
    // The pointer rests over A, which therefore gets both. A notch up counts as -3 and one to the
    // right as 3, so the sign follows the direction of scrolling and not the axis.
    Feed(w, GDK_SCROLL, [](GdkEvent* e) { e->scroll.direction = GDK_SCROLL_UP; });
    Feed(w, GDK_SCROLL, [](GdkEvent* e) { e->scroll.direction = GDK_SCROLL_RIGHT; });
    EXPECT_EQ(Input(), "wheel A -3;wheel A 3;");

    // The pointer moves: the panes under it hear of it, and the cursor is
    // the one of the topmost pane that has one.
    GdkWindow* content = w->mWidget->window;
    Log().clear();
    WarpTo(w, 250, 40);
    Feed(w, GDK_MOTION_NOTIFY, [](GdkEvent* e) { e->motion.time = NextTime(); });
    EXPECT_EQ(gdk_window_get_cursor(content), hand.mGdkCursor);
    // Moves come in the pane's own coordinates, unlike clicks: 250,40 in the window is 30,20 in B,
    // which starts at 220,20.
    EXPECT_NE(Log().find("enter B;move B 30,20;"), std::string::npos) << Log();
    WarpTo(w, 50, 40);
    Feed(w, GDK_MOTION_NOTIFY, [](GdkEvent* e) { e->motion.time = NextTime(); });
    EXPECT_EQ(gdk_window_get_cursor(content), nullptr) << "the default cursor over a pane without one";
    EXPECT_NE(Log().find("exit B;"), std::string::npos) << Log();

    Log().clear();
    CaptureMouse(a);
    Feed(w, GDK_MOTION_NOTIFY, [](GdkEvent* e) { e->motion.time = NextTime(); });
    EXPECT_EQ(Log(), "") << "while a pane holds the mouse, moves are its drags";
    // Undoes the capture taken by hand above, so that the window isn't closed while one of its
    // panes still holds the mouse.
    ReleaseMouse();

    Crossings().clear();
    // Four crossings are fed and two count. GDK_NOTIFY_INFERIOR means the pointer passed between
    // the window and a child of it, so it never left the window's area.
    Feed(w, GDK_ENTER_NOTIFY, [](GdkEvent* e) { e->crossing.detail = GDK_NOTIFY_NONLINEAR; });
    Feed(w, GDK_ENTER_NOTIFY, [](GdkEvent* e) { e->crossing.detail = GDK_NOTIFY_INFERIOR; });
    Feed(w, GDK_LEAVE_NOTIFY, [](GdkEvent* e) { e->crossing.detail = GDK_NOTIFY_INFERIOR; });
    Feed(w, GDK_LEAVE_NOTIFY, [](GdkEvent* e) { e->crossing.detail = GDK_NOTIFY_ANCESTOR; });
    EXPECT_EQ(Crossings(), "enter pointer;leave pointer;") << "crossings into its own children are none";
    w->Close();
    gdk_cursor_unref(hand.mGdkCursor);
}

void TabAndTheDefaultAndCancelPanes()
{
    auto* w = new NativeWindow("tabs");
    auto* p1 = Button(w, "p1", R(10, 10, 90, 40));
    auto* label = new InputPane(w, "label", R(100, 10, 190, 40));
    Place(label, gtk_label_new("label"));
    auto* p2 = Button(w, "p2", R(10, 50, 90, 80));
    auto* p3 = Button(w, "p3", R(100, 50, 190, 80));
    w->Show();
    EXPECT_EQ(GetFocusPane(), p1) << "showing the window focuses its first pane that takes the focus";
    p1->SetFocus();

    // Types one key and names the pane that has the focus afterwards. When the window itself or
    // nothing has it, the cast gives null and the answer is "none".
    auto focusAfter = [&](guint key, guint state) {
        Type(w, key, state);
        LogPane* pane = dynamic_cast<LogPane*>(GetFocusPane());
        return pane ? pane->name : std::string("none");
    };
    Input().clear();
    EXPECT_EQ(focusAfter(GDK_KEY_Tab, 0), "p2");
    EXPECT_EQ(gtk_window_get_focus(w->mGtkWindow), p2->mWidget);
    EXPECT_EQ(focusAfter(GDK_KEY_Tab, 0), "p3") << "the label takes no focus";
    EXPECT_EQ(focusAfter(GDK_KEY_Tab, 0), "p1") << "wraps";
    // X sends Shift with Tab as a key symbol of its own, ISO_Left_Tab, which has to be recognised
    // as Tab backwards.
    EXPECT_EQ(focusAfter(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK), "p3") << "Shift-Tab wraps back";
    EXPECT_EQ(focusAfter(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK), "p2");
    // Each entry gives the character in decimal, then key code and modifiers in hexadecimal. The
    // key is logged by the pane that had the focus, before the next one is told that it was tabbed
    // into.
    EXPECT_EQ(Input(), "key p1 9 9 0;tabbed p2;key p2 9 9 0;tabbed p3;key p3 9 9 0;tabbed p1;"
                       "key p1 9 20 200;tabbed p3;key p3 9 20 200;tabbed p2;")
        << "the focus pane is asked first";
    EXPECT_EQ(focusAfter(GDK_KEY_Tab, GDK_CONTROL_MASK), "p2") << "Control-Tab is no focus move";

    // The list is now p3, p1, label, p2. Tab from p2, the last, comes round to p3, and the lookups
    // below pass over the label because it can't take the focus.
    w->ReorderControl(p3, nullptr);
    EXPECT_EQ(focusAfter(GDK_KEY_Tab, 0), "p3") << "the order is the list's, not the places'";
    EXPECT_EQ(focusAfter(GDK_KEY_Tab, 0), "p1");
    EXPECT_EQ(w->GetNextFocusPane(p1), p2);
    EXPECT_EQ(w->GetNextFocusPane(p2), p3) << "wraps to the first";
    EXPECT_EQ(w->GetPrevFocusPane(p3), p2);
    EXPECT_EQ(w->GetNextFocusPane(nullptr), p3);
    EXPECT_EQ(w->GetNextFocusPane(label), p2);
    p2->ShowPane(false);
    p3->EnablePane(false, true);
    // With p2 hidden and p3 disabled there is nowhere to go, so Tab is reported as unhandled and
    // the focus stays on p1.
    EXPECT_FALSE(w->HandleKeyPressHelper(9, 9, 0)) << "one pane that takes the focus: it keeps it";
    EXPECT_EQ(GetFocusPane(), p1);
    p2->ShowPane(true);
    p3->EnablePane(true, true);

    // Return and Enter trigger the default pane, Escape the cancel pane.
    EXPECT_FALSE(w->HandleKeyPressHelper(13, 13, 0)) << "no default pane";
    EXPECT_FALSE(w->HandleKeyPressHelper(27, 27, 0)) << "no cancel pane";
    p2->isDefault = true;
    p3->isCancel = true;
    Input().clear();
    Type(w, GDK_KEY_Return);
    // The keypad's Enter arrives as character 3 where Return is 13, and both must lead to the
    // default pane. The focus pane is asked first in each case and declines.
    Type(w, GDK_KEY_KP_Enter);
    Type(w, GDK_KEY_Escape);
    EXPECT_EQ(Input(), "key p1 13 d 0;trigger p2;key p1 3 8d 0;trigger p2;key p1 27 1b 0;trigger p3;");

    // Modifier keys alone reach no pane; Alt counts as a modifier.
    Input().clear();
    Type(w, GDK_KEY_Shift_L);
    // GDK's state describes the modifiers before the event, so the press of Alt itself carries
    // none. The key has to be counted for Alt to appear in gLastModifiers.
    Key(w, GDK_KEY_PRESS, GDK_KEY_Alt_L);
    EXPECT_EQ(gLastModifiers, kModifierOption);
    Key(w, GDK_KEY_PRESS, 'x', GDK_MOD1_MASK);
    EXPECT_EQ(Input(), "key p1 120 78 800;");
    EXPECT_NE(Log().find("window key 120;"), std::string::npos) << "then the window itself";
    // Both keys are let go again because the set of held keys belongs to GTKHelper, not to the
    // window; the next check expects to end with that set empty.
    Key(w, GDK_KEY_RELEASE, 'x', GDK_MOD1_MASK);
    Key(w, GDK_KEY_RELEASE, GDK_KEY_Alt_L, GDK_MOD1_MASK);
    w->Close();
}

void KeysHeldAndTheKeyboard()
{
    auto* w = new NativeWindow("keyboard");
    w->Show();
    Key(w, GDK_KEY_PRESS, 'a');
    EXPECT_TRUE(keyboardAsyncKeyDown(nullptr, 0)) << "the A key";
    Key(w, GDK_KEY_RELEASE, 'a');
    EXPECT_FALSE(keyboardAsyncKeyDown(nullptr, 0));

    Key(w, GDK_KEY_PRESS, GDK_KEY_Shift_L);
    EXPECT_TRUE(asyncModifierKeyGetter(nullptr, kModifierShift));
    // Shift turns the symbol into a capital, yet it is the same physical key, so the query for key
    // 0 must still find it.
    Key(w, GDK_KEY_PRESS, 'A', GDK_SHIFT_MASK);
    EXPECT_TRUE(keyboardAsyncKeyDown(nullptr, 0)) << "with Shift too";
    EXPECT_TRUE(modifierKeyGetter(nullptr, kModifierShift));
    EXPECT_FALSE(modifierKeyGetter(nullptr, kModifierCommand));
    Key(w, GDK_KEY_RELEASE, GDK_KEY_Shift_L, GDK_SHIFT_MASK);
    EXPECT_FALSE(asyncModifierKeyGetter(nullptr, kModifierShift));
    // The key went down as A and comes up as a, because Shift was released first. A release that
    // looked for the very same symbol would miss it and leave the key held for good.
    Key(w, GDK_KEY_RELEASE, 'a');
    EXPECT_FALSE(keyboardAsyncKeyDown(nullptr, 0)) << "let go after Shift, it comes back small";
    EXPECT_EQ(GTKHelper::mKeysPressed.count, 0u);
    w->Close();
}

void FocusComesAndGoesWithTheWindow()
{
    auto* w = new NativeWindow("focus");
    auto* p1 = Button(w, "p1", R(10, 10, 90, 40));
    auto* p2 = Button(w, "p2", R(10, 50, 90, 80));
    auto* floating = new NativeWindow("floating", R(600, 100, 700, 200), Window::kFloatingWindow);
    w->Show();
    p2->SetFocus();
    // Changes nothing but the direction in the event, so the windows act on GTK's message alone
    // and the X server's real focus stays out of it.
    auto focus = [](Window* window, bool in) {
        Feed(static_cast<NativeWindow*>(window), GDK_FOCUS_CHANGE, [&](GdkEvent* e) { e->focus_change.in = in; });
    };
    focus(w, false);
    EXPECT_EQ(GetFocusPane(), nullptr) << "a window that loses the focus takes it from its pane";
    // The memory is kept in the window, separate from the global focus pane. That is what lets p2
    // get the focus back when the window returns to the front.
    EXPECT_EQ(w->mFocusPane, p2) << "and remembers it";
    focus(floating, true);
    EXPECT_EQ(GTKHelper::GetMenuWindow(), floating);
    // The floating window becomes the menu window even so: which window is in front and which pane
    // has the focus are tracked apart.
    EXPECT_EQ(GetFocusPane(), nullptr) << "a floating window leaves the focus alone";
    focus(w, true);
    EXPECT_EQ(GTKHelper::GetMenuWindow(), w) << "to the front";
    EXPECT_EQ(GetFocusPane(), p2);
    p2->ShowPane(false);
    // Hiding clears the remembered pane, so GetFocus falls back to the first pane that can take
    // the focus. Once p1 is hidden too, the window itself is the last resort.
    EXPECT_EQ(w->GetFocus(), p1) << "a hidden pane is forgotten";
    EXPECT_EQ(w->mFocusPane, nullptr);
    p1->ShowPane(false);
    EXPECT_EQ(w->GetFocus(), w) << "no pane takes the focus: the window";
    floating->Close();
    w->Close();
}

void WidgetCallbacks()
{
    auto* w = new NativeWindow("widgets");
    auto* canvas = new InputPane(w, "canvas", R(10, 10, 110, 60));
    GtkWidget* area = Place(canvas, gtk_drawing_area_new());
    auto* button = Button(w, "button", R(10, 70, 90, 100));
    // Connected before the window is shown, or the first exposure would pass without reaching the
    // pane.
    g_signal_connect(area, "expose-event", G_CALLBACK(GTKHelper::GenericPaintCallBack), canvas);
    g_signal_connect(button->mWidget, "grab-focus", G_CALLBACK(GTKHelper::GenericFocusCallBack), button);
    g_signal_connect(button->mWidget, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack),
                     static_cast<SubPane*>(button));
    w->Show();
    EXPECT_GT(canvas->repaints, 0) << "the pane repaints before its widget draws";
    // Showing the window may already have given a pane the focus. Clearing it first means that the
    // focus pane found below comes from the grab.
    InvalidateFocus();
    gtk_widget_grab_focus(button->mWidget);
    EXPECT_EQ(GetFocusPane(), button) << "GTK's focus grab makes the focus pane";

    // A press on a widget reaches the window's hit test once, though it
    // goes on to the window too.
    auto* box = new InputPane(w, "box", R(100, 70, 180, 100));
    GtkWidget* eventBox = Place(box, gtk_event_box_new());
    g_signal_connect(eventBox, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack),
                     static_cast<SubPane*>(box));
    // The box was added to a window already on the screen. Its GDK window is needed by pressAt, so
    // the pending work is finished first.
    Settle();
    WarpTo(w, 120, 80);
    Settle();
    Input().clear();
    auto pressAt = [&](GdkEventType type, guint32 time, int rootX) {
        GdkEvent* press = gdk_event_new(type);
        // gdk_event_free drops a reference to the event's window, so the event needs one of its
        // own; without it the event box would lose a reference at each press.
        press->button.window = GDK_WINDOW(g_object_ref(eventBox->window));
        press->button.time = time;
        press->button.button = 1;
        // Tells one press from another but doesn't say where it landed: both 220 and 230 are
        // logged as 120,80, the place of the pointer.
        press->button.x_root = rootX;
        press->button.y_root = 300;
        // Delivers the event before it returns, first to the event box and then, as the box lets
        // it pass, up to the window. The hit test is thus offered each press twice and must take
        // it once.
        gtk_main_do_event(press);
        gdk_event_free(press);
    };
    const guint32 time = NextTime();
    pressAt(GDK_BUTTON_PRESS, time, 220);
    EXPECT_EQ(Input(), "click box 120,80 0;");
    // The double press GTK adds after the second press of a double click
    // comes with that press's time and place: it is not a click of its own.
    Input().clear();
    pressAt(GDK_2BUTTON_PRESS, time, 220);
    EXPECT_EQ(Input(), "");
    // Another press in the same millisecond, elsewhere, is one.
    pressAt(GDK_BUTTON_PRESS, time, 230);
    EXPECT_EQ(Input(), "click box 120,80 0;");
    Settle();
    w->Close();
}

void InputUnderX()
{
    // This chain runs in a child process of its own, so GTK is started afresh and nothing from the
    // window checks carries over, neither held keys nor focus.
    GTKHelper::Init();
    ClicksFindTheTopmostPane();
    CaptureWheelAndPointer();
    TabAndTheDefaultAndCancelPanes();
    KeysHeldAndTheKeyboard();
    FocusComesAndGoesWithTheWindow();
    WidgetCallbacks();
    // Also catches a window left behind by a deferred close, which no single check above would
    // notice.
    EXPECT_EQ(gWindowList, nullptr) << "every window went";
}

TEST(WindowDeathTest, InputRoadUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(InputUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
