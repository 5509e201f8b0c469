// Enabling, showing and tab-page visibility through the pane tree: one
// table, checked on the panes' own flags without a display and on GTK's
// sensitivity and visibility under X. Under X also: invalidation with the
// menu bar, keeping other panes' pending redraws, moving widgets, focus,
// tool tips, the graphics context, the pointer and drag detection.
#include "Common/Linux/GTKHelper.h"
#include "Common/kernel/RuntimeMain.h"
#include "FakeButton.h"
#include "WindowFixtures.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <set>

using namespace panetest;

namespace {

// The bar goes in before the caller adds panes or shows the window. Handing the pointer back lets
// creation and menu bar fit in one initialiser.
NativeWindow* WithMenuBar(NativeWindow* w)
{
    w->AddMenuBar();
    return w;
}

// ---------------------------------------------------------------------------
// The propagation table

struct Tree {
    // The panes belong to the window: closing it deletes them, so a row of the table deletes
    // nothing itself.
    Window* w;
    LogPane* group;
    LogPane* c1;
    LogPane* c2;
    // The index order is the character order of the flag strings in the table, so "110" means the
    // group and c1 are set and c2 is not. An index above 1 gives c2.
    LogPane* pane(int i) { return i == 0 ? group : i == 1 ? c1 : c2; }
};

// One row of the table. The action runs on a freshly built tree in which c1 has the focus, and the
// strings give the flags expected afterwards.
struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so an action reaches the panes
    // through the Tree it is given.
    void (*act)(Tree& t);
    // Flags of the group, c1 and c2.
    const char* enabled;
    // Kept apart from the page flag below: a pane on a hidden page can be "1" here and "0" there,
    // and shows again once the page does.
    const char* visible;
    const char* tabVisible;
    // c1 had the focus before: does it still?
    bool c1KeepsFocus;
};

// c1 is expected to keep the focus in one row, where c2 alone is disabled. In the rows that end
// with every flag back at "111" the focus is still gone, because enabling or showing again does
// not hand it back.
const Case kCases[] = {
    {"disabling the group", [](Tree& t) { t.group->EnablePane(false, true); }, "000", "111", "111", false},
    {"enabling inside a disabled parent does nothing",
     [](Tree& t) {
         // The order matters: the group must already be disabled when c1 asks to be enabled. The
         // request is then dropped and the flags stay "000" rather than becoming "010".
         t.group->EnablePane(false, true);
         t.c1->EnablePane(true, true);
     },
     "000", "111", "111", false},
    {"enabling the group enables every child",
     [](Tree& t) {
         // c1 is disabled on its own first, to show that enabling the group does not bring back
         // the earlier state of its children: the result is "111", not "101".
         t.c1->EnablePane(false, true);
         t.group->EnablePane(false, true);
         t.group->EnablePane(true, true);
     },
     "111", "111", "111", false},
    {"disabling one child", [](Tree& t) { t.c2->EnablePane(false, true); }, "110", "111", "111", true},
    {"hiding the group hides its children", [](Tree& t) { t.group->ShowPane(false); }, "111", "000", "111",
     false},
    {"showing the group shows a child hidden on its own before",
     [](Tree& t) {
         // c2 is hidden on its own before the group is. Showing the group sets the flag of every
         // child, so c2 ends visible and the result is "111", not "110".
         t.c2->ShowPane(false);
         t.group->ShowPane(false);
         t.group->ShowPane(true);
     },
     "111", "111", "111", false},
    {"a hidden page hides the group and its children",
     [](Tree& t) { t.group->SetTabPanelVisible(false); }, "111", "111", "000", false},
    {"showing on a hidden page only stores the flag",
     [](Tree& t) {
         // With the page hidden first, hiding and showing c2 changes its own flag to 0 and back to
         // 1, while the page flags stay "000" throughout.
         t.group->SetTabPanelVisible(false);
         t.c2->ShowPane(false);
         t.c2->ShowPane(true);
     },
     "111", "111", "000", false},
    {"a pane hidden on a hidden page stays hidden when the page shows",
     [](Tree& t) {
         // Unlike showing the group, showing the page leaves the panes' own flags alone. c2
         // therefore ends with its page flag 1 and its own flag 0, which gives "110" beside "111".
         t.group->SetTabPanelVisible(false);
         t.c2->ShowPane(false);
         t.group->SetTabPanelVisible(true);
     },
     "111", "110", "111", false},
    {"actions disable and hide",
     [](Tree& t) {
         // Together the two codes take the enabled and visible flags of the whole tree to "000".
         // The page flags are not touched.
         t.group->HandleAction(6);
         t.group->HandleAction(8);
     },
     "000", "000", "111", false},
    {"actions enable and show again",
     [](Tree& t) {
         // The same two codes as in the row before, then the two that undo them. Both sets of
         // flags return to "111", but c1 has lost the focus on the way.
         t.group->HandleAction(6);
         t.group->HandleAction(8);
         t.group->HandleAction(5);
         t.group->HandleAction(7);
     },
     "111", "111", "111", false},
};

// Builds one character for each pane, in the order group, c1, c2. The member pointer picks the
// flag, so one function serves all three columns; a nonzero byte counts as '1'.
std::string Flags(Tree& t, uint8_t SubPane::*field)
{
    std::string flags;
    for (int i = 0; i < 3; ++i) flags += t.pane(i)->*field ? '1' : '0';
    return flags;
}

// Runs the table on panes without widgets, or (native) on buttons in a
// window on screen, where GTK's state must follow the panes'.
void RunPropagationTable(bool native)
{
    for (const Case& c : kCases) {
        // Kept in its own type because Show is called through it further down, while the tree
        // holds the base class. It stays null in the run without widgets.
        NativeWindow* nativeWindow = native ? new NativeWindow() : nullptr;
        Tree t;
        // The two branches have different pointer types, and the cast gives the conditional
        // operator a common one.
        t.w = native ? static_cast<Window*>(nativeWindow) : new TestWindow;
        // The group has to be made first: a new pane takes its parent from the panes already
        // there. Both children lie inside 0..200, and they do not overlap, so neither takes in the
        // other.
        t.group = new LogPane(t.w, "group", R(0, 0, 200, 200));
        t.c1 = new LogPane(t.w, "c1", R(10, 20, 90, 60));
        t.c2 = new LogPane(t.w, "c2", R(100, 20, 190, 60));
        // Without this nesting the expected strings would mean nothing. A failure here leaves the
        // function, so the remaining rows do not run either.
        ASSERT_EQ(t.c2->GetParent(), t.group);
        if (native) {
            Place(t.group, gtk_frame_new("Group"));
            Place(t.c1, gtk_button_new_with_label("c1"));
            Place(t.c2, gtk_button_new_with_label("c2"));
            nativeWindow->Show();
        }
        // The focus is recorded in two places, globally and in the window. Both are set to c1 so
        // that the checks below can see each of them being cleared.
        SetFocusPane(t.c1);
        t.w->mFocusPane = t.c1;
        c.act(t);
        EXPECT_EQ(Flags(t, &SubPane::mEnabled), c.enabled) << c.name;
        EXPECT_EQ(Flags(t, &SubPane::mVisible), c.visible) << c.name;
        EXPECT_EQ(Flags(t, &SubPane::mTabVisible), c.tabVisible) << c.name;
        EXPECT_EQ(GetFocusPane() == t.c1, c.c1KeepsFocus) << c.name;
        // The window's own record is checked just for rows that leave c1 disabled. Hiding the
        // group, for example, leaves it enabled, and then nothing is asserted about the record.
        if (!t.c1->mEnabled) {
            EXPECT_EQ(t.w->mFocusPane, nullptr) << c.name << ": the window forgets it";
        }
        if (native) {
            Settle();
            for (int i = 0; i < 3; ++i) {
                SubPane* pane = t.pane(i);
                // GTK answers here with the widget's own flag, not the state inherited from its
                // parents. The children of a disabled group must therefore have been made
                // insensitive themselves.
                EXPECT_EQ(gtk_widget_get_sensitive(pane->mWidget), pane->mEnabled != 0) << c.name << " " << i;
                // Compared with IsShown and not with mVisible, which can be 1 on a hidden tab page
                // while the widget must be hidden.
                EXPECT_EQ(gtk_widget_get_visible(pane->mWidget), pane->IsShown()) << c.name << " " << i;
            }
        }
        // Where c1 kept the focus, the global record still names a pane of this window, so the
        // focus is dropped before the window and its panes go.
        InvalidateFocus();
        t.w->Close();
    }
}

TEST(PaneStateTest, EnableShowAndTabVisibilityPropagate)
{
    RunPropagationTable(false);
}

// ---------------------------------------------------------------------------
// Under X

// The clip box of what is pending on a GDK window (taken, so no longer
// pending), or all zeros.
GdkRectangle TakePending(GdkWindow* window)
{
    // Stays all zeros when GDK returns no region. A missing invalidation thus fails in ExpectBox
    // with zeros instead of being skipped.
    GdkRectangle box = {0, 0, 0, 0};
    // The region belongs to the caller, who must destroy it. Fetching it also empties the window's
    // update area, so a second call finds nothing until something new is invalidated.
    if (GdkRegion* region = gdk_window_get_update_area(window)) {
        gdk_region_get_clipbox(region, &box);
        gdk_region_destroy(region);
    }
    return box;
}

// Takes a width and height, whereas pane rectangles are given by their edges: a pane from 10 to 60
// is 50 wide here.
void ExpectBox(const GdkRectangle& box, int x, int y, int width, int height, const char* what)
{
    EXPECT_EQ(box.x, x) << what;
    EXPECT_EQ(box.y, y) << what;
    EXPECT_EQ(box.width, width) << what;
    EXPECT_EQ(box.height, height) << what;
}

void InvalidationAndMenuBar()
{
    // This window has a menu bar but is not shown, so the height is 0 although the bar exists.
    auto* unshown = WithMenuBar(new NativeWindow());
    EXPECT_EQ(GTKHelper::GetMenuBarHeight(unshown), 0) << "not laid out yet";
    unshown->Close();

    auto* w = WithMenuBar(new NativeWindow());
    auto* label = new LogPane(w, "label", R(10, 20, 60, 50));
    auto* other = new LogPane(w, "other", R(200, 20, 260, 50));
    auto* box = new LogPane(w, "box", R(100, 100, 160, 140));
    Place(label, gtk_label_new("label"));
    Place(other, gtk_label_new("other"));
    // The event box brings a GDK window of its own, while the labels draw into their parent's. The
    // checks below need both kinds.
    Place(box, gtk_event_box_new());
    w->Show();
    GtkWidget* bar = GTKHelper::GetMenuBar(w);
    ASSERT_NE(bar, nullptr);
    const int m = GTKHelper::GetMenuBarHeight(w);
    // Were the height 0, the offsets by m below would prove nothing.
    EXPECT_GT(m, 0);
    EXPECT_EQ(m, bar->allocation.height);
    EXPECT_EQ(label->mWidget->allocation.y, 20 + m) << "window coordinates start below the menu bar";

    // A widget drawing into the window's own GDK window: window coordinates
    // moved down by the menu bar.
    label->InvalidatePaneRect(12, 22, 30, 40, true);
    // 30 - 12 and 40 - 22 give 18 by 18. The area lies wholly inside the pane, so no edge of the
    // pane cuts it.
    ExpectBox(TakePending(w->TopGdkWindow()), 12, 22 + m, 18, 18, "label area");
    // A widget with a GDK window of its own: relative to the pane.
    Settle();
    box->InvalidatePaneRect(110, 105, 120, 125, true);
    // The pane starts at 100, 100, so 110, 105 becomes 10, 5. No m is added, since the event box's
    // window moves down together with the pane.
    ExpectBox(TakePending(box->mWidget->window), 10, 5, 10, 20, "event box area");

    // Validating one pane keeps the other's pending redraw.
    Settle();
    label->InvalidatePane(true);
    other->InvalidatePane(true);
    label->ValidatePane();
    // Both labels share one GDK window. Had the first label's area stayed, the box would start at
    // 10 and be 250 wide, from 10 to 260; had everything been validated, it would be all zeros.
    ExpectBox(TakePending(w->TopGdkWindow()), 200, 20 + m, 60, 30, "the other pane's redraw");

    // A hidden menu bar moves nothing.
    gtk_widget_hide(bar);
    Settle();
    EXPECT_EQ(GTKHelper::GetMenuBarHeight(w), 0);
    label->InvalidatePane(true);
    // The label's own rectangle, without m: the offset follows whether the bar is visible, not
    // whether it exists.
    ExpectBox(TakePending(w->TopGdkWindow()), 10, 20, 50, 30, "without the menu bar");
    gtk_widget_show(bar);
    Settle();
    EXPECT_EQ(GTKHelper::GetMenuBarHeight(w), m);

    // Moving a pane moves its widget, and its children with it.
    auto* child = new LogPane(box, "child", R(110, 110, 120, 120));
    box->MovePane(R(120, 150, 200, 190), true);
    // Starting from -1 keeps a position that was not filled in from passing as a right one.
    gint x = -1, y = -1;
    // Read from the container that holds the widgets, which itself lies below the menu bar. So y
    // is 150 and not 150 + m, although the bar is visible again.
    gtk_container_child_get(GTK_CONTAINER(w->mWidget), box->mWidget, "x", &x, "y", &y, nullptr);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 150);
    gint width = -1, height = -1;
    // This is the size asked for, not the one allocated: 200 - 120 is 80 and 190 - 150 is 40.
    gtk_widget_get_size_request(box->mWidget, &width, &height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 40);
    // The box moved by 20 and 50, so the child goes from 110, 110 to 130, 160. It keeps its width
    // of 10 although the box grew from 60 to 80.
    EXPECT_EQ(child->mBounds.left, 130);
    EXPECT_EQ(child->mBounds.top, 160);
    EXPECT_EQ(child->mWidth, 10);
    // Lets go of the current pane while the window and its widgets still exist.
    Pane::AboutToYield();
    w->Close();
}

void FocusTipsAndGraphicsContext()
{
    auto* w = new NativeWindow();
    auto* button = new LogPane(w, "button", R(10, 10, 90, 40));
    auto* second = new LogPane(w, "second", R(100, 10, 190, 40));
    auto* label = new LogPane(w, "label", R(10, 60, 90, 90));
    Place(button, gtk_button_new_with_label("One"));
    Place(second, gtk_button_new_with_label("Two"));
    Place(label, gtk_label_new("label"));
    w->Show();

    EXPECT_TRUE(button->AcceptFocus());
    EXPECT_FALSE(label->AcceptFocus()) << "a label cannot take the focus";
    // The second button is what makes this true, as the label cannot take the focus. Hiding that
    // button below turns the answer to false.
    EXPECT_TRUE(w->HasAnyFocusableExcept(button));
    button->SetFocus();
    EXPECT_EQ(GetFocusPane(), button);
    EXPECT_EQ(w->mFocusPane, button);
    // A successful SetFocus has to agree in three places: the global record, the window's record
    // and GTK's own focus widget.
    EXPECT_EQ(gtk_window_get_focus(w->mGtkWindow), button->mWidget);
    label->SetFocus();
    EXPECT_EQ(GetFocusPane(), button) << "a pane that does not accept the focus";
    // Set directly, so that the inactive case does not depend on a window manager.
    w->mActive = 0;
    second->SetFocus();
    EXPECT_EQ(w->mFocusPane, second) << "an inactive window remembers the pane";
    EXPECT_EQ(GetFocusPane(), button) << "and gives it the focus only when active";
    w->mActive = 1;
    second->ShowPane(false);
    EXPECT_FALSE(second->AcceptFocus());
    EXPECT_FALSE(w->HasAnyFocusableExcept(button)) << "the other button is hidden";
    InvalidateFocus();

    EXPECT_EQ(button->mTooltips, nullptr) << "tool tips are made on first use";
    button->SetHelpTag(string("Press me"));
    // GTK returns null for a widget without a tip, and the assertion below stops the test before
    // the tip is read.
    GtkTooltipsData* tip = gtk_tooltips_data_get(button->mWidget);
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip->tip_text, "Press me");
    EXPECT_TRUE(button->mTooltips->enabled);
    button->SetHelpTag(string(""));
    EXPECT_FALSE(button->mTooltips->enabled);

    AlertRecorder alerts;
    label->ReleaseGC();
    EXPECT_EQ(alerts.count(), 0u) << "releasing a context never taken";
    // The context is taken twice and must be released twice: after the first release mGC still
    // holds it, after the second it is null.
    GdkGC* gc = label->GetGC();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(label->GetGC(), gc) << "one context, shared";
    label->ReleaseGC();
    EXPECT_EQ(label->mGC, gc);
    label->ReleaseGC();
    EXPECT_EQ(label->mGC, nullptr) << "forgotten with its last release";
    EXPECT_EQ(label->GetGdkDrawable(), label->mWidget->window);
    w->Close();
}

// ---------------------------------------------------------------------------
// The pointer and drag detection, with XTest pressing the first button.

void Button(bool down)
{
    FakeButton1(down);
}

// Runs from the main loop while IsDragDetected is waiting, when the test itself cannot act.
// Returning FALSE makes the timer fire once.
gboolean ReleaseButton(gpointer)
{
    Button(false);
    return FALSE;
}

// The flag is a local variable of the test, so the timer must have fired or been removed before
// that function returns.
gboolean SetFlag(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return FALSE;
}

// MovePointer is queued with null data and finds its window here, so this has to be set before the
// move is queued.
NativeWindow* gDragWindow;

gboolean MovePointer(gpointer)
{
    // Five pixels to the right of where the test put the pointer, and still inside the pane.
    WarpTo(gDragWindow, 55, 30);
    return FALSE;
}

void PointerAndDragDetection()
{
    auto* w = WithMenuBar(new NativeWindow());
    auto* pane = new LogPane(w, "pane", R(10, 10, 110, 60));
    Place(pane, gtk_button_new_with_label("Drag"));
    w->Show();
    gDragWindow = w;
    WarpTo(w, 50, 30);
    QZ::Point where;
    pane->GetMouse(&where);
    EXPECT_EQ(where.h, 50);
    EXPECT_EQ(where.v, 30) << "window coordinates, below the menu bar";

    EXPECT_FALSE(pane->StillDown());
    EXPECT_FALSE(pane->IsDragDetected()) << "the button is up already";

    Button(true);
    EXPECT_TRUE(pane->StillDown());
    // The release has to be queued before the call, which does not return until it has decided.
    // 100 ms falls well inside the half second.
    g_timeout_add(100, ReleaseButton, nullptr);
    EXPECT_FALSE(pane->IsDragDetected()) << "released within half a second, unmoved: a click";
    Settle();

    bool waited = false;
    g_timeout_add(200, SetFlag, &waited);
    Button(true);
    EXPECT_TRUE(pane->IsDragDetected()) << "held for half a second: a drag";
    EXPECT_TRUE(waited) << "timers ran while it waited";
    Button(false);
    Settle();

    bool late = false;
    // Set just under half a second: had the wait run its full time, the flag would be set. The id
    // is kept so that the timer can be taken back.
    const guint lateTimer = g_timeout_add(450, SetFlag, &late);
    Button(true);
    // The move is queued, not made here, so that it happens during the wait with the button
    // already down.
    g_idle_add(MovePointer, nullptr);
    EXPECT_TRUE(pane->IsDragDetected()) << "moved with the button down: a drag";
    EXPECT_FALSE(late) << "decided at the move, not after half a second";
    // A timer that has fired is gone already and must not be removed again. One still pending
    // would write to a local variable after the function has returned.
    if (!late) g_source_remove(lateTimer);
    Button(false);
    Settle();
    w->Close();
}

void SaveAWindow()
{
    auto* w = WithMenuBar(new NativeWindow());
    gtk_window_set_title(w->mGtkWindow, "Panes");
    auto* group = new LogPane(w, "group", R(10, 10, 290, 150));
    auto* enabled = new LogPane(w, "enabled", R(20, 40, 140, 70));
    auto* disabled = new LogPane(w, "disabled", R(150, 40, 280, 70));
    auto* hidden = new LogPane(w, "hidden", R(20, 90, 140, 120));
    Place(group, gtk_frame_new("Group"));
    Place(enabled, gtk_button_new_with_label("Enabled"));
    Place(disabled, gtk_button_new_with_label("Disabled"));
    Place(hidden, gtk_button_new_with_label("Hidden"));
    w->Show();
    // The states change after the window is on screen, so the picture shows the widgets following
    // the panes.
    disabled->EnablePane(false, true);
    hidden->ShowPane(false);
    EXPECT_TRUE(SaveWindowPNG(w->mWidget, std::string(QZ_SCREENSHOT_DIR) + "/pane_states.png"));
    // What the picture shows: the enabled button's caption in the normal
    // colour, the disabled one's greyed (inside the frames, whose shadow is
    // dark in both), and no button where the hidden one stands (only the
    // group's background).
    GdkPixbuf* shown = WindowPicture(w->mWidget);
    // Samples a widget's area in the coordinates of the top-level window, leaving out 4 pixels on
    // each side to keep clear of the frame. A button of 120 by 30 is read as 112 by 22.
    auto inside = [&](GtkWidget* widget) {
        gint left = 0, top = 0;
        gtk_widget_translate_coordinates(widget, GTK_WIDGET(w->mGtkWindow), 0, 0, &left, &top);
        return PixelsIn(shown, left + 4, top + 4, widget->allocation.width - 8, widget->allocation.height - 8);
    };
    EXPECT_GT(DarkPixels(inside(enabled->mWidget)), 20);
    const std::vector<uint32_t> greyed = inside(disabled->mWidget);
    // Needed beside the next check: an area with no caption at all would have no dark pixels
    // either. More than one colour shows that something was drawn.
    EXPECT_GT(std::set<uint32_t>(greyed.begin(), greyed.end()).size(), 1u) << "the disabled caption is drawn";
    EXPECT_EQ(DarkPixels(greyed), 0) << "in the insensitive colours";
    gint x = 0, y = 0;
    // Located from the pane's rectangle, not from the hidden widget: 20, 90 is its corner, and 120
    // by 30 its size.
    gtk_widget_translate_coordinates(w->mWidget, GTK_WIDGET(w->mGtkWindow), 20, 90, &x, &y);
    const std::vector<uint32_t> empty = PixelsIn(shown, x, y, 120, 30);
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(std::set<uint32_t>(empty.begin(), empty.end()).size(), 1u) << "the hidden button is not drawn";
    g_object_unref(shown);
    w->Close();
}

// Each check makes its own windows. A fatal assertion leaves just the check it stands in, and the
// following ones still run.
void RunChecks()
{
    RunPropagationTable(true);
    InvalidationAndMenuBar();
    FocusTipsAndGraphicsContext();
    PointerAndDragDetection();
    SaveAWindow();
}

// Must end the process and not return, since the death test below waits for an exit with code 0.
void RunAll()
{
    RunGtkChecksInChild(RunChecks);
}

TEST(PaneStateDeathTest, UnderXWidgetsFollowThePanes)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // Fork only: GTK starts in the child, which the parent never did.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Failed expectations are recorded in the child's copy of the test state, so the parent judges
    // the whole run by the exit code.
    EXPECT_EXIT(RunAll(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
