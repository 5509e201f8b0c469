// Contextual menus under X: a context's rows popped up at the pointer and
// chosen or dismissed with keys sent through XTest while the pop-up waits,
// and what the context reports afterwards; a context closed while it is
// open; a menu item's children popped up at a point, the chosen child
// returned and dispatched; and the broken conditions they report. One child process
// starts GTK once and goes through every case.
#include "Common/Linux/ContextualMenuGTK.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/XMenuGTK.h"
#include "Common/framework/ContextualMenu.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/framework/FakeButton.h"
#include "Common/framework/MenuItemPopUp.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"

namespace {

// Drives real GTK menus from inside their own blocking pop-up calls and checks choices, dispatches
// and reference counts. WhileShown starts a timer and then the pop-up; the timer waits for the
// menu's window to become viewable and runs the case's action, whose keys, click or close end the
// pop-up. Results are read after the pop-up returns. The data objects made here are bare runtime
// objects whose counts show who still holds them. The checks share one GTK process, so ItemPopUps
// puts back the dispatch function it replaces.
RuntimeObject* NewDataObject()
{
    // The class is made once, on the first call, and shared by the objects made later.
    static RuntimeClass* cls = [] {
        RuntimeClass* c = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        c->instanceSize = sizeof(RuntimeObject);
        return c;
    }();
    return RuntimeNewObject(cls);
}

XMenuGTK* RootImp(CMMContext* context)
{
    return static_cast<XMenuGTK*>(context->mRoot->mImp);
}

// Runs `act` once `menu` is on screen, from inside the wait of the pop-up
// that `popUp` starts.
struct Driver {
    // The state shared between WhileShown and its timer. It lives on WhileShown's stack, so the
    // timer must not outlast that call.
    GtkWidget* menu;
    std::function<void()> act;
    bool acted;
};

gboolean DriveWhenShown(gpointer data)
{
    Driver* driver = static_cast<Driver*>(data);
    // The widget has no window until it is realized, so the null test must come first. Returning
    // TRUE keeps the timer running for another look 20 ms later.
    if (!driver->menu->window || !gdk_window_is_viewable(driver->menu->window)) return TRUE;
    // Set before the action runs, since the FALSE below ends the timer and WhileShown must then
    // not remove it a second time.
    driver->acted = true;
    driver->act();
    return FALSE;
}

void WhileShown(GtkWidget* menu, std::function<void()> act, std::function<void()> popUp)
{
    // Away from where menus open, so that no row is under the pointer.
    FakePointerTo(600, 500);
    Driver driver = {menu, act, false};
    const guint source = g_timeout_add(20, DriveWhenShown, &driver);
    popUp();
    // A timer that never acted is still installed and points at the local driver, so it has to be
    // removed before this function returns.
    if (!driver.acted) {
        g_source_remove(source);
        ADD_FAILURE() << "the menu never showed";
    }
}

bool PopUpAndDo(CMMContext* context, std::function<void()> act)
{
    bool chosen = false;
    WhileShown(RootImp(context)->mMenuWidget, act, [&] { chosen = triggerCMMContext(context, 0, nullptr); });
    return chosen;
}

std::function<void()> Keys(std::initializer_list<unsigned long> keys)
{
    // The keys are copied because the array behind an initializer_list is gone by the time the
    // returned function runs.
    std::vector<unsigned long> list(keys);
    return [list] {
        for (unsigned long key : list) FakeKey(key);
    };
}

void ChoicesAndDismissals()
{
    RuntimeObject* one = NewDataObject();
    RuntimeObject* two = NewDataObject();
    CMMContext* context = newCMMContext();
    ASSERT_NE(nullptr, context);
    addCMMContextItem(context, string("One"), one);
    addCMMContextSeparator(context);
    addCMMContextItem(context, string("Two"), two);
    addCMMContextItem(context, string("Three"), nullptr);
    // One reference is the test's own from NewDataObject, the other the row's.
    EXPECT_EQ(2, one->refCount) << "the row holds its data";

    const struct {
        const char* what;
        std::function<void()> act;
        const char* text;  // null: no choice
        RuntimeObject* data;
    } cases[] = {
        {"the first row", Keys({XK_Down, XK_Return}), "One", one},
        {"past the separator", Keys({XK_Down, XK_Down, XK_Return}), "Two", two},
        {"a row without data", Keys({XK_Down, XK_Down, XK_Down, XK_Return}), "Three", nullptr},
        {"dismissed after a choice", Keys({XK_Escape}), nullptr, nullptr},
        {"a click outside", [] { FakeClickAt(5, 1000); }, nullptr, nullptr},
    };
    // The cases share one context and their order matters: Escape comes right after "Three" was
    // chosen, so an empty hit text shows that the earlier choice was cleared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool chosen = PopUpAndDo(context, c.act);
        EXPECT_EQ(c.text != nullptr, chosen);
        EXPECT_STREQ(c.text ? c.text : "", GetCMMHitText(context).CString());
        RuntimeObject* data = GetCMMHitData(context);
        EXPECT_EQ(c.data, data);
        if (data) {
            // GetCMMHitData hands the caller a reference: the test's, the row's and the returned
            // one make 3. Releasing it brings the count back to 2 for the next case.
            EXPECT_EQ(3, data->refCount) << "the row's and the caller's";
            RuntimeUnlockObject(data);
        }
    }
    closeCMMContext(context);
    EXPECT_EQ(1, one->refCount) << "the rows went with the context";
    EXPECT_EQ(1, two->refCount);
    RuntimeUnlockObject(one);
    RuntimeUnlockObject(two);
}

void ClosedWhileOpen()
{
    RuntimeObject* data = NewDataObject();
    CMMContext* context = newCMMContext();
    // The action closes the context from within its own pop-up, so the context must not be touched
    // after PopUpAndDo returns.
    addCMMContextItem(context, string("Row"), data);
    // A timer resets the rows while they are shown (DeleteAllRows).
    EXPECT_FALSE(PopUpAndDo(context, [context] { closeCMMContext(context); }));
    EXPECT_EQ(1, data->refCount) << "the context went when its pop-up ended";
    RuntimeUnlockObject(data);
}

void NothingToDoAndBrokenConditions()
{
    closeCMMContext(nullptr);
    EXPECT_FALSE(triggerCMMContext(nullptr, 0, nullptr));
    EXPECT_TRUE(GetCMMHitText(nullptr).IsEmpty());
    EXPECT_EQ(nullptr, GetCMMHitData(nullptr));

    CMMContext* context = newCMMContext();
    string text("Sub");
    // Submenus inside contextual menus are not supported.
    EXPECT_EQ(nullptr, addCMMContextParent(context, text));
    EXPECT_EQ(nullptr, addCMMParentItem(context, text, nullptr));
    EXPECT_EQ(nullptr, addCMMParentParent(context, text));
    EXPECT_EQ(nullptr, GetCMMHitParent(context));
    EXPECT_EQ(nullptr, GetCMMParentData(context));
    // The refused calls above must not leave a half-made row behind.
    EXPECT_EQ(0, RootImp(context)->ChildCount());
    closeCMMContext(context);

    const struct {
        const char* file;
        const char* condition;
        std::function<void()> call;
    } alerts[] = {
        {"../Common/ContextualMenuGTK", "parent", [] { CMMContext::HandleMenuAction(nullptr); }},
        {"../Common/runcmm", "mnuItem", [] { EXPECT_EQ(nullptr, RuntimeMenuItemPopUp(nullptr, 10, 10)); }},
        {"../Common/runcmm", "ctl", [] { RuntimeContextualMenuDestructor(nullptr); }},
    };
    for (const auto& a : alerts) {
        // A new recorder for each case, so the count of 1 covers that call alone. The ASSERT
        // guards the reads of alerts()[0].
        AlertRecorder recorder;
        a.call();
        ASSERT_EQ(1u, recorder.count()) << a.condition;
        EXPECT_EQ(a.file, recorder.alerts()[0].file);
        EXPECT_EQ(a.condition, recorder.alerts()[0].condition);
    }
}

// Filled by RecordDispatch, which stands in for the real dispatch, and cleared before each case of
// ItemPopUps.
std::vector<std::string> sDispatched;

int32_t RecordDispatch(RunMenuItem* item, int32_t, Window* window)
{
    sDispatched.push_back(item->mImp->mName.CString());
    EXPECT_EQ(nullptr, window) << "the front window is the dispatch's to find";
    return 1;
}

RunMenuItem* NewItem(const char* name)
{
    RunMenuItem* item = CreateRunMenuItem();
    item->mImp->SetName(string(name));
    item->mImp->SetText(string(name));
    return item;
}

// The top-left corner of the window a menu shows in.
std::pair<int, int> MenuCorner(GtkWidget* menu)
{
    gint x = -1, y = -1;
    // A GTK menu sits inside a toplevel window of its own; that window's origin is in root-window
    // coordinates and can be compared with the point asked for.
    gdk_window_get_origin(gtk_widget_get_toplevel(menu)->window, &x, &y);
    return {x, y};
}

void ItemPopUps()
{
    const XMenuGTK::DispatchFunction savedDispatch = XMenuGTK::sDispatch;
    XMenuGTK::sDispatch = RecordDispatch;
    RunMenuItem* edit = NewItem("Edit");
    for (const char* name : {"Redo", "Clear"}) {
        RunMenuItem* child = NewItem(name);
        edit->mImp->AddChild(child);
        // The parent keeps its own reference, so the one from NewItem is dropped. That leaves 1,
        // and a chosen child comes back with 2.
        RuntimeUnlockObject(child);
    }
    GtkWidget* menu = static_cast<XMenuGTK*>(edit->mImp)->mMenuWidget;

    const struct {
        const char* what;
        bool byCursor;
        int x, y;
        std::function<void()> act;
        const char* chosen;  // null: none
    } cases[] = {
        {"the second child at 200, 150", false, 200, 150, Keys({XK_Down, XK_Down, XK_Return}), "Clear"},
        {"the first child at 30, 40", false, 30, 40, Keys({XK_Down, XK_Return}), "Redo"},
        {"dismissed, by cursor", true, 0, 0, Keys({XK_Escape}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sDispatched.clear();
        std::pair<int, int> corner;
        RunMenuItem* chosen = nullptr;
        WhileShown(
            menu,
            [&] {
                // The corner is read before the keys are sent, while the menu is still on screen.
                corner = MenuCorner(menu);
                c.act();
            },
            [&] { chosen = c.byCursor ? RuntimeMenuItemPopUpByCursor(edit) : RuntimeMenuItemPopUp(edit, c.x, c.y); });
        EXPECT_EQ(std::make_pair(c.x, c.y), corner);
        if (!c.chosen) {
            EXPECT_EQ(nullptr, chosen);
            EXPECT_TRUE(sDispatched.empty());
        } else {
            ASSERT_NE(nullptr, chosen);
            EXPECT_STREQ(c.chosen, chosen->mImp->mName.CString());
            EXPECT_EQ(std::vector<std::string>{c.chosen}, sDispatched) << "dispatched once, after the menu closed";
            EXPECT_EQ(2, chosen->refCount) << "the parent's and the caller's";
            RuntimeUnlockObject(chosen);
        }
        // Checked after dismissals as well as choices: any action function set for the pop-up must
        // be gone in both.
        EXPECT_EQ(nullptr, static_cast<XMenuGTK*>(edit->mImp)->GetCustomMenuActionFunction())
            << "the item's own action is back";
    }
    RuntimeUnlockObject(edit);
    XMenuGTK::sDispatch = savedDispatch;
}

void ContextsUnderX()
{
    // GTK must be initialized before any menu is made. A failed ASSERT leaves only the function it
    // stands in, so the later groups still run.
    GTKHelper::Init();
    ChoicesAndDismissals();
    ClosedWhileOpen();
    ItemPopUps();
    NothingToDoAndBrokenConditions();
}

TEST(ContextualMenuGTKDeathTest, ContextsUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The fast style forks without starting the test program afresh. GTK is initialized only in
    // that child, and the parent judges it by its exit status, which must be 0.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(ContextsUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
