// The MenuItem and MenuBar classes' methods as compiled code calls them:
// the index checks of Insert and Remove, the placement of _InstallClone,
// a window's copy of its bar leaving the window, and the hiding of the
// front window's bar. One child process starts GTK and runs every case.
#include "Common/framework/MenuItemClass.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/XMenuGTK.h"
#include "Common/framework/WindowFixtures.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/ShutdownTask.h"
#include "support/CompiledSubclass.h"
#include "support/GtkChecks.h"
#include "support/RaiseRecorder.h"

using namespace panetest;

namespace {

// A new item of the MenuItem class, named, appended to `parent` (which
// then holds it) when there is one; otherwise the caller holds it.
RunMenuItem* Item(RunMenuItem* parent, const char* name, int32_t index = kNoMenuIndex)
{
    RunMenuItem* item = CreateRunMenuItem();
    item->mImp->SetName(string(name));
    item->mImp->SetText(string(name));
    item->mImp->SetIndex(index);
    if (!parent) return item;
    RuntimeMenuItemAppend(parent, item);
    // The append took a reference of its own, so dropping the creating one leaves the parent as
    // the holder. The returned pointer is then borrowed: it is good only while the parent keeps
    // the item, and the caller must not unlock it.
    RuntimeUnlockObject(item);
    return item;
}

// "name" or "name:index" for every child, in order.
std::string Children(RunMenuItem* menu)
{
    std::string out;
    for (long i = 0; i < menu->mImp->ChildCount(); ++i) {
        const Menu* child = menu->mImp->mChildren.items[i]->mImp;
        if (!out.empty()) out += ",";
        out += child->mName.CString();
        // Items without an index show the bare name, which tells a plain "Doc" from the
        // control-array element "Doc:0" in the expected strings.
        if (child->mIndex != kNoMenuIndex) out += ":" + std::to_string(child->mIndex);
    }
    return out;
}

void InsertAndRemoveCheckTheirIndex()
{
    RaiseRecorder raises;
    // Every case starts with the children a and b, so Count is 2. Insert takes 0 to 2, where 2
    // appends, while Remove takes only 0 and 1, and Item raises at 2. A refused call must leave
    // the children as they were; inserting nil or removing a stranger changes nothing and raises
    // nothing either.
    const struct {
        const char* what;
        void (*act)(RunMenuItem* menu, RunMenuItem* extra);
        const char* children;
        std::vector<std::string> raised;
    } cases[] = {
        {"Insert at Count appends", [](RunMenuItem* m, RunMenuItem* x) { RuntimeMenuItemInsert(m, 2, x); },
         "a,b,x", {}},
        {"Insert at 0", [](RunMenuItem* m, RunMenuItem* x) { RuntimeMenuItemInsert(m, 0, x); }, "x,a,b", {}},
        {"Insert at Count+1", [](RunMenuItem* m, RunMenuItem* x) { RuntimeMenuItemInsert(m, 3, x); }, "a,b",
         {"OutOfBoundsException"}},
        {"Insert at -1", [](RunMenuItem* m, RunMenuItem* x) { RuntimeMenuItemInsert(m, -1, x); }, "a,b",
         {"OutOfBoundsException"}},
        {"Insert of nil", [](RunMenuItem* m, RunMenuItem*) { RuntimeMenuItemInsert(m, 1, nullptr); }, "a,b", {}},
        {"Remove(Count-1)", [](RunMenuItem* m, RunMenuItem*) { RuntimeMenuItemRemoveIndex(m, 1); }, "a", {}},
        {"Remove(Count)", [](RunMenuItem* m, RunMenuItem*) { RuntimeMenuItemRemoveIndex(m, 2); }, "a,b",
         {"OutOfBoundsException"}},
        {"Remove(-1)", [](RunMenuItem* m, RunMenuItem*) { RuntimeMenuItemRemoveIndex(m, -1); }, "a,b",
         {"OutOfBoundsException"}},
        {"Remove of an item that is no child", [](RunMenuItem* m, RunMenuItem* x) { RuntimeMenuItemRemoveItem(m, x); },
         "a,b", {}},
        {"Item(Count)", [](RunMenuItem* m, RunMenuItem*) { EXPECT_EQ(nullptr, RuntimeMenuItemItem(m, 2)); }, "a,b",
         {"OutOfBoundsException"}},
        {"Count of nil", [](RunMenuItem*, RunMenuItem*) { EXPECT_EQ(0, RuntimeMenuItemCount(nullptr)); }, "a,b",
         {"NilObjectException"}},
    };
    for (const auto& c : cases) {
        // The menu is built anew for each case because some cases add or remove children.
        RunMenuItem* menu = Item(nullptr, "menu");
        Item(menu, "a");
        Item(menu, "b");
        RunMenuItem* extra = Item(nullptr, "x");
        // Cleared after the building, so that the comparison below sees only what the case's own
        // call raised.
        raises.clear();
        c.act(menu, extra);
        EXPECT_EQ(c.children, Children(menu)) << c.what;
        EXPECT_EQ(c.raised, raises.raised()) << c.what;
        // This gives up the test's own reference. Where the case inserted the item, the menu has a
        // second one, which goes when the menu is destroyed.
        RuntimeUnlockObject(extra);
        RuntimeUnlockObject(menu);
    }
}

void InstallCloneGoesAfterTheItemsOfItsName()
{
    // The clone is named "doc" and the items already there "Doc", so the expected strings show
    // which entry was installed. The clone gets an index one above the highest in use and a place
    // right after the last item of its name.
    const struct {
        const char* what;
        void (*build)(RunMenuItem* bar);
        const char* where;  // the title whose children are compared
        const char* children;
    } cases[] = {
        {"inserted after the elements, before the next item",
         [](RunMenuItem* bar) {
             RunMenuItem* window = Item(bar, "Window");
             Item(window, "Zoom");
             Item(window, "Doc", 0);
             Item(window, "Doc", 1);
             Item(window, "Tile");
         },
         "Window", "Zoom,Doc:0,Doc:1,doc:2,Tile"},
        {"appended when the elements end the menu",
         [](RunMenuItem* bar) {
             RunMenuItem* window = Item(bar, "Window");
             Item(window, "Zoom");
             Item(window, "Doc", 0);
             Item(window, "Doc", 1);
         },
         "Window", "Zoom,Doc:0,Doc:1,doc:2"},
        {"the index follows the highest one",
         [](RunMenuItem* bar) {
             // Highest index and last position differ here on purpose: the clone takes 5 from
             // Doc:4, but stands after Doc:1. Counting on from the last element would give 2
             // instead.
             RunMenuItem* window = Item(bar, "Window");
             Item(window, "Doc", 4);
             Item(window, "Doc", 1);
             Item(window, "Tile");
         },
         "Window", "Doc:4,Doc:1,doc:5,Tile"},
        {"found in a submenu, breadth first",
         [](RunMenuItem* bar) {
             // None of the bar's own titles is a Doc, so the search has to go down to Recent, and
             // the clone must land beside the element found there, not in File or in the bar.
             RunMenuItem* file = Item(bar, "File");
             RunMenuItem* recent = Item(file, "Recent");
             Item(recent, "Doc", 0);
             Item(file, "Quit");
         },
         "Recent", "Doc:0,doc:1"},
        {"nothing installed without an item of that name",
         [](RunMenuItem* bar) {
             RunMenuItem* window = Item(bar, "Window");
             Item(window, "Zoom");
         },
         "Window", "Zoom"},
    };
    for (const auto& c : cases) {
        RunMenuItem* bar = static_cast<RunMenuItem*>(CreateInstance(MenuBarClass()));
        c.build(bar);
        // Named in other letters: names match without regard to case.
        RunMenuItem* doc = Item(nullptr, "doc");
        // Taken before the install, so the check below can tell whether the menu added exactly one
        // reference, or none when nothing was installed.
        const int32_t before = doc->refCount;
        MenuBarInstallClone(bar, doc);
        string where(c.where);
        // The lookup hands back a reference, which is unlocked at the end of the case. The local
        // string has to live through the call because only its storage is passed.
        RunMenuItem* menu = RuntimeMenuItemLookup(bar, where.GetStringStorage());
        ASSERT_NE(nullptr, menu) << c.what;
        EXPECT_EQ(c.children, Children(menu)) << c.what;
        // The search is case-sensitive, unlike the menu's name matching: "Doc:0" does not count,
        // and only a lower-case "doc" in the expected children means that the clone was installed.
        const bool installed = std::string(c.children).find("doc") != std::string::npos;
        EXPECT_EQ(before + (installed ? 1 : 0), doc->refCount) << c.what;
        RuntimeUnlockObject(menu);
        RuntimeUnlockObject(doc);
        RuntimeUnlockObject(bar);
    }
}

// A focus pane that records the choices that reach it and handles them.
class ChoicePane : public LogPane {
public:
    using LogPane::LogPane;
    // Answering true reports the choice as handled. The item's name goes into the shared log,
    // which the test compares to see whether the choice came this far.
    bool HandleRuntimeMenuCommand(RunMenuItem* item) override
    {
        Log() += std::string("pane got ") + item->mImp->mName.CString() + ";";
        return true;
    }
};

// Stands in for a compiled Action handler. The 1 it returns means True, which must keep the choice
// from the focus pane.
int32_t ActionAnswersTrue(RuntimeObject*)
{
    Log() += "Action;";
    return 1;
}

// The focus pane comes last: after an Action that answers True it sees
// nothing, and a PrefsMenuItem's choice never reaches it.
void TheFocusPaneSeesWhatNothingElseHandled()
{
    RaiseRecorder raises;
    TestWindow* window = new TestWindow();
    ChoicePane* pane = new ChoicePane(window, "focus", R(0, 0, 50, 50));
    SetFocusPane(pane);
    // A subclass of MenuItem whose Action is the function above. Items made from its runtime class
    // go through the same click call as plain ones, so the handler's answer is the only
    // difference.
    CompiledSubclass handled(MenuItemClass());
    handled.Handle(kMenuItemAction, (void*)ActionAnswersTrue);
    // The log tells the three routes apart: the pane alone, the Action alone, or neither for a
    // PrefsMenuItem.
    const struct {
        const char* what;
        RuntimeClass* cls;
        const char* log;
    } cases[] = {
        {"a plain item", LookupObjectDefinition(MenuItemClass()), "pane got Choice;"},
        {"an item whose Action answers True", handled.runtimeClass(), "Action;"},
        {"a PrefsMenuItem", LookupObjectDefinition(PrefsMenuItemClass()), ""},
    };
    for (const auto& c : cases) {
        RunMenuItem* item = static_cast<RunMenuItem*>(RuntimeNewObject(c.cls));
        item->mImp->SetName(string("Choice"));
        Log().clear();
        // The click answers 1 in all three cases, even for the PrefsMenuItem that leaves the log
        // empty, so the result alone would not show who handled the choice.
        EXPECT_EQ(1, RuntimeMenuItemClick(item, 0, window)) << c.what;
        EXPECT_EQ(c.log, Log()) << c.what;
        RuntimeUnlockObject(item);
    }
    // Has to be checked before the click on nil below, which adds an exception to the same
    // recorder.
    EXPECT_TRUE(raises.raised().empty());
    EXPECT_EQ(0, RuntimeMenuItemClick(nullptr, 0, window));
    EXPECT_EQ(std::vector<std::string>{"NilObjectException"}, raises.raised());
    InvalidateFocus();
    window->Close();
}

bool Visible(GtkWidget* widget)
{
    return widget && gtk_widget_get_visible(widget);
}

void HidingTwiceAndShowingOnceShowsTheBar()
{
    RunMenuItem* bar = static_cast<RunMenuItem*>(CreateInstance(MenuBarClass()));
    Item(Item(bar, "File"), "Open");
    NativeWindow* window = new NativeWindow("menu bar", R(100, 100, 400, 300));
    // The bar stays the master, and the window gets a copy of it. The caller owns a reference to
    // that copy and unlocks it near the end.
    RunMenuItem* copy = InstallMenuBarCopy(bar, window);
    ASSERT_NE(nullptr, copy);
    window->mHasMenuBar = 1;
    window->ShowWindow();
    Window::AboutToYield();
    Settle();
    GtkWidget* widget = GTKHelper::GetMenuBar(window);
    // The hide and show calls below take no window, so this window must be the current menu window
    // before its widget can show their effect.
    ASSERT_EQ(window, GTKHelper::GetMenuWindow());
    ASSERT_TRUE(Visible(widget));

    rmbHideMenuBar();
    rmbHideMenuBar();
    EXPECT_FALSE(Visible(widget)) << "hidden";
    rmbShowMenuBar();
    EXPECT_TRUE(Visible(widget)) << "one show undoes two hides";

    // Suspending shows the bar for a while; resuming hides it again only
    // when hiding was asked for.
    rmbHideMenuBar();
    rmbSuspendMenuBar();
    EXPECT_TRUE(Visible(widget)) << "suspended";
    rmbResumeMenuBar();
    EXPECT_FALSE(Visible(widget)) << "resumed";
    rmbShowMenuBar();
    rmbResumeMenuBar();
    EXPECT_TRUE(Visible(widget)) << "nothing to resume once shown";

    // While the bar is shown there is no task: the shutdown run leaves a
    // bar hidden by other means alone; while it is hidden the task shows
    // it at the end.
    gtk_widget_hide(widget);
    runShutdownAll();
    EXPECT_FALSE(Visible(widget)) << "no task while shown";
    // Undoes the direct hide, so that the next hide starts from a visible bar and the shutdown run
    // has to be what brings it back.
    gtk_widget_show(widget);
    rmbHideMenuBar();
    runShutdownAll();
    EXPECT_TRUE(Visible(widget)) << "the task shows the bar at program end";
    // Pairs with the last hide, so no request to hide is left over for the case that follows in
    // the same process.
    rmbShowMenuBar();

    // A copy that leaves its window no longer follows the master.
    Item(bar, "Edit");
    // The copy had File alone; the second child is the Edit just added to the master, which shows
    // that an installed copy follows it.
    EXPECT_EQ(2, copy->mImp->ChildCount());
    UninstallMenuBarCopy(copy);
    EXPECT_EQ(nullptr, GTKHelper::GetMenuBar(window));
    Item(bar, "Help");
    // Still two, although the master now has three titles: File, Edit and Help.
    EXPECT_EQ(2, copy->mImp->ChildCount());
    // The master must have dropped the copy from its list of clones before the copy is released on
    // the next line; an entry left there would point to a destroyed item.
    EXPECT_EQ(0u, static_cast<XMenuGTK*>(bar->mImp)->mClones.count);
    RuntimeUnlockObject(copy);
    // Set by hand above, so it is cleared by hand once the bar is gone and before the window
    // closes.
    window->mHasMenuBar = 0;
    window->Close();
    RuntimeUnlockObject(bar);
}

TEST(MenuItemClassDeathTest, MethodsInstallCloneTheBarsVisibilityAndTheFocusPane)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The fast style forks and runs the statement at once, instead of starting the test program
    // again for it.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The cases share one process and its state, so each has to leave the menu bar and the focus
    // usable for the next. Exit code 0 is what the parent takes as success.
    EXPECT_EXIT(RunGtkChecksInChild([] {
                    InsertAndRemoveCheckTheirIndex();
                    InstallCloneGoesAfterTheItemsOfItsName();
                    HidingTwiceAndShowingOnceShowsTheBar();
                    TheFocusPaneSeesWhatNothingElseHandled();
                }),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
