// The pane tree without a display: how a new pane finds its parent, the
// close protocol and its order, protection, weak references, moving panes
// between parents, radio groups and the mouse-move dispatch.
#include "Common/framework/SubPaneWatcher.h"
#include "Common/kernel/RuntimeMain.h"
#include "support/AlertRecorder.h"
#include "support/PaneFixtures.h"

#include <gtest/gtest.h>

using namespace panetest;

namespace {

class RefusingPane : public LogPane {
public:
    using LogPane::LogPane;
    // Refuses every child, so a pane that lies inside this one has to end up with the window
    // instead.
    bool AddChild(SubPane*) override { return false; }
};

TEST(PaneTreeTest, ANewPaneTakesTheLastEnclosingPaneOfTheFlatList)
{
    auto* w = new TestWindow;
    auto* group = new LogPane(w, "group", R(10, 10, 200, 200));
    auto* canvas = new LogPane(w, "canvas", R(0, 0, 300, 250));
    auto* inner = new LogPane(w, "inner", R(20, 20, 50, 50));
    // Both the group and the canvas enclose this pane. The canvas is larger but was made later,
    // and that decides.
    EXPECT_EQ(inner->GetParent(), canvas) << "the later-created enclosing pane wins over the smaller";
    EXPECT_EQ(canvas->GetParent(), w) << "a pane made later takes in no earlier one";
    EXPECT_EQ(group->GetParent(), w);
    // Lies inside the canvas by its rectangle, but the canvas is on another page, so it is passed
    // over.
    auto* otherPage = new LogPane(w, "page1", R(20, 60, 50, 90), 1);
    EXPECT_EQ(otherPage->GetParent(), w) << "a pane on another tab page goes to the window";
    auto* edge = new LogPane(w, "edge", R(0, 0, 300, 250));
    EXPECT_EQ(edge->GetParent(), canvas) << "edges may coincide";

    auto* placed = new LogPane(group, "placed", R(100, 100, 150, 150));
    EXPECT_EQ(placed->GetParent(), group) << "an explicit parent holds";
    // Lies inside the pane placed above, from 100 to 150. That one was given its parent explicitly
    // and is not in the flat list, so the last enclosing pane in the list is taken.
    auto* later = new LogPane(w, "later", R(110, 110, 120, 120));
    EXPECT_EQ(later->GetParent(), edge) << "a pane off the flat list is never chosen";

    auto* refusing = new RefusingPane(w, "refusing", R(300, 0, 400, 100));
    auto* refused = new LogPane(w, "refused", R(310, 10, 320, 20));
    EXPECT_EQ(refused->GetParent(), w) << "a parent refusing the child hands it to the window";
    EXPECT_TRUE(w->Contains(refused, false));
    EXPECT_FALSE(refusing->Contains(refused, true));

    // In order of creation. The pane with an explicit parent is absent, while the refused one
    // keeps its place although its parent changed.
    const SubPane* flat[] = {group, canvas, inner, otherPage, edge, later, refusing, refused};
    ASSERT_EQ(w->FlatCount(), 8);
    for (long i = 0; i < 8; ++i) EXPECT_EQ(w->Flat(i), flat[i]) << i;
    EXPECT_EQ(GetSubPaneWindow(placed), w);
    EXPECT_EQ(placed->GetWindow(), w);
    EXPECT_EQ(GetSubPaneWindow(nullptr), nullptr);
    EXPECT_TRUE(w->Contains(placed, true));
    EXPECT_FALSE(w->Contains(placed, false)) << "not a direct child";
    w->Close();
}

TEST(PaneTreeTest, CloseDeletesTheSubtreeLastChildFirst)
{
    auto* w = new TestWindow;
    auto* a = new LogPane(w, "a", R(0, 0, 100, 100));
    auto* a1 = new LogPane(w, "a1", R(10, 10, 20, 20));
    auto* a2 = new LogPane(w, "a2", R(30, 30, 40, 40));
    new LogPane(a2, "a2x", R(31, 31, 32, 32));
    auto* b = new LogPane(w, "b", R(200, 0, 300, 100));
    // The watchers are the way to ask about a pane after it may have been deleted; the plain
    // pointers must not be followed then.
    SubPaneWatcher watchA1(a1), watchB(b);
    Log().clear();
    a->Close();
    // Children go before their parent and later ones before earlier ones: a2 is the last child of
    // a, but a2x inside it has to go first.
    EXPECT_EQ(Log(), "~a2x;~a2;~a1;~a;") << "deleted before Close returns, last child first";
    EXPECT_EQ(watchA1.GetPane(), nullptr);
    EXPECT_EQ(watchB.GetPane(), b) << "a watcher of another pane is untouched";
    ASSERT_EQ(w->FlatCount(), 1);
    EXPECT_EQ(w->Flat(0), b);
    ASSERT_EQ(w->GetChildCount(), 1);
    EXPECT_EQ(w->GetChild(0), b);

    Log().clear();
    w->Close();
    EXPECT_EQ(Log(), "~b;~W;");
    EXPECT_EQ(watchB.GetPane(), nullptr);
}

TEST(PaneTreeTest, AProtectedPaneOutlivesItsCloseUntilTheLastUnprotect)
{
    auto* w = new TestWindow;
    auto* p = new LogPane(w, "p", R(0, 0, 100, 100));
    new LogPane(w, "q", R(10, 10, 20, 20));
    SubPaneWatcher watch(p);
    Log().clear();
    p->Protect();
    // Closing marks the pane and leaves the deletion to the matching unprotect, so an event
    // handler can close its own pane and return through it.
    p->Close();
    EXPECT_EQ(Log(), "") << "closed while protected: alive";
    EXPECT_EQ(watch.GetPane(), p);
    EXPECT_TRUE(p->mClosing);
    // The pane and its child are deleted inside this call. From here on p may be compared but not
    // followed.
    EXPECT_TRUE(p->UnprotectCausesDeath());
    EXPECT_EQ(Log(), "~q;~p;");
    EXPECT_EQ(watch.GetPane(), nullptr);
    // Protecting a pane also locks the window above it, and that lock has to be gone or the window
    // could not be deleted later.
    EXPECT_EQ(w->mLockCount, 0) << "the ancestors were unlocked too";

    // Protected twice: the first unprotect already answers true (the
    // closing flag), although the pane still lives.
    auto* r = new LogPane(w, "r", R(0, 0, 10, 10));
    SubPaneWatcher watchR(r);
    r->Protect();
    r->Protect();
    r->Close();
    // True means that the caller must leave the pane alone, not that it is already deleted. Here
    // one protection is still held, and the watcher shows the pane alive.
    EXPECT_TRUE(r->UnprotectCausesDeath());
    EXPECT_EQ(watchR.GetPane(), r);
    EXPECT_TRUE(r->UnprotectCausesDeath());
    EXPECT_EQ(watchR.GetPane(), nullptr);

    // A pane not closed: unprotecting answers false and nothing goes.
    auto* s = new LogPane(w, "s", R(0, 0, 10, 10));
    s->Protect();
    EXPECT_FALSE(s->UnprotectCausesDeath());
    Log().clear();
    w->Close();
    EXPECT_EQ(Log(), "~s;~W;");
}

TEST(PaneTreeTest, ASecondCloseOfAProtectedPaneDoesNotEndIt)
{
    auto* w = new TestWindow;
    auto* p = new LogPane(w, "p", R(0, 0, 100, 100));
    SubPaneWatcher watch(p);
    p->Protect();
    p->Close();
    // The second close must not use up the protection, or the pane would vanish under the handler
    // that still runs in it.
    p->Close();  // a handler closes it again
    EXPECT_EQ(watch.GetPane(), p) << "still protected";
    EXPECT_TRUE(p->UnprotectCausesDeath());
    EXPECT_EQ(watch.GetPane(), nullptr);
    w->Close();
}

TEST(PaneTreeTest, AWindowClosedDuringItsPanesEventGoesWhenTheEventEnds)
{
    auto* w = new TestWindow;
    auto* p = new LogPane(w, "p", R(0, 0, 100, 100));
    SubPaneWatcher watchW(w), watchP(p);
    Log().clear();
    p->Protect();
    // The window survives its own close because protecting p locked it too. The unprotect below
    // then deletes the pane first and the window after it.
    w->Close();  // the pane's handler closes its window
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(watchW.GetPane(), w);
    EXPECT_TRUE(p->UnprotectCausesDeath()) << "the caller must not touch the pane any more";
    EXPECT_EQ(Log(), "~p;~W;");
    EXPECT_EQ(watchP.GetPane(), nullptr);
    EXPECT_EQ(watchW.GetPane(), nullptr);
}

TEST(PaneTreeTest, AChildHeldByALockOutlivesItsClosedWindow)
{
    auto* w = new TestWindow;
    auto* p = new LogPane(w, "p", R(0, 0, 100, 100));
    SubPaneWatcher watch(p);
    Log().clear();
    // Unlike Protect, this holds the pane alone. The window can go first, and the pane must then
    // lose its parent pointer so as not to follow it later.
    p->Lock();  // held, but not its ancestors
    w->Close();
    EXPECT_EQ(Log(), "~W;");
    ASSERT_EQ(watch.GetPane(), p);
    EXPECT_TRUE(p->mClosing);
    EXPECT_EQ(p->GetParent(), nullptr) << "it no longer points at the deleted window";
    // The last lock of a closed pane: the unlock deletes it and answers true.
    EXPECT_TRUE(p->Unlock());
    EXPECT_EQ(Log(), "~W;~p;");
}

TEST(PaneTreeTest, HandlersClosingSiblingsWhileAPaneIsTornDown)
{
    auto* w = new TestWindow;
    auto* a = new LogPane(w, "a", R(0, 0, 10, 10));
    new LogPane(w, "b", R(20, 0, 30, 10));
    auto* c = new LogPane(w, "c", R(40, 0, 50, 10));
    ClosingDelegate delegate;
    // The window tears down its children from the last one, c, whose delegate then closes a while
    // the window is still working through them. The log shows that a is neither skipped nor
    // deleted twice.
    delegate.alsoClose = a;
    c->addDelegate(&delegate);
    Log().clear();
    w->Close();
    EXPECT_EQ(Log(), "closing c;~c;~b;~a;~W;");
}

class DeathLog : public PaneDeathNotificationReceiver {
public:
    void PaneImpendingDeath(Pane*) override { Log() += "death;"; }
};

TEST(PaneTreeTest, CloseLetsGoOfFocusCaptureAndDrawingThenTellsTheDelegate)
{
    auto* w = new TestWindow;
    auto* p = new LogPane(w, "p", R(0, 0, 100, 100));
    ClosingDelegate delegate;
    p->addDelegate(&delegate);
    // Everything that could still point at the pane is set up here: the global focus, the mouse
    // capture, the window's focus record and, below, the current pane.
    SetFocusPane(p);
    CaptureMouse(p);
    w->mFocusPane = p;
    p->SelectPane();
    EXPECT_EQ(Pane::currentPane, p);
    DeathLog receiver;
    Pane::AddPaneDeathNotificationReceiver(&receiver);
    Log().clear();
    p->Close();
    // The log was cleared after the set-up, so this is the order within Close: receivers, loss of
    // focus, delegate, deletion, and the receivers once more from the deletion.
    EXPECT_EQ(Log(), "death;lost p;closing p;~p;death;") << "told at close and at deletion";
    EXPECT_EQ(GetFocusPane(), nullptr);
    EXPECT_EQ(GetCaptureMouse(), nullptr);
    EXPECT_EQ(w->mFocusPane, nullptr);
    EXPECT_EQ(Pane::currentPane, nullptr);
    Pane::RemovePaneDeathNotificationReceiver(&receiver, true);
    w->Close();
}

// Gets its string as a long, which works where a long is as wide as a pointer, as on 64-bit Linux.
// Returning false ends the iteration; that happens when the names collected are exactly "ab".
unsigned char CollectLeaf(SubPane* pane, long data)
{
    std::string* names = reinterpret_cast<std::string*>(data);
    *names += static_cast<LogPane*>(pane)->name;
    return *names != "ab";  // stops after the second leaf
}

class DefaultPane : public LogPane {
public:
    using LogPane::LogPane;
    SubPane* getDefaultPane() override { return this; }
    bool IsTabPanel() override { return true; }
};

TEST(PaneTreeTest, IterationOverLeavesDefaultPanesAndTabPanels)
{
    auto* w = new TestWindow;
    auto* top = new LogPane(w, "top", R(0, 0, 100, 100));
    new LogPane(w, "a", R(10, 10, 20, 20));
    // Encloses the next pane, b, and so is not a leaf: iterating from the top visits a and b but
    // not d.
    auto* d = new DefaultPane(w, "d", R(30, 30, 60, 60));
    auto* b = new LogPane(w, "b", R(40, 40, 50, 50));
    new LogPane(w, "c", R(70, 70, 80, 80));
    std::string names;
    EXPECT_TRUE(b->IterateChildren(CollectLeaf, (long)&names)) << "a leaf iterates itself";
    EXPECT_EQ(names, "b");
    names.clear();
    EXPECT_FALSE(top->IterateChildren(CollectLeaf, (long)&names));
    EXPECT_EQ(names, "ab") << "only leaves, stopped at false";
    EXPECT_EQ(w->getDefaultPane(), d);
    EXPECT_EQ(w->getCancelPane(), nullptr);
    // The question looks at the panes above: b lies in d, which is a tab panel, while d itself is
    // in none.
    EXPECT_TRUE(b->IsOnTabPanel());
    EXPECT_FALSE(d->IsOnTabPanel());
    w->Close();
}

TEST(PaneTreeTest, TabPagesAndOrphansFindNewEmbedders)
{
    auto* w = new TestWindow;
    auto* big = new LogPane(w, "big", R(0, 0, 300, 300));
    auto* group = new LogPane(w, "group", R(0, 0, 200, 200));
    auto* p = new LogPane(w, "p", R(10, 10, 50, 50));
    auto* inside = new LogPane(p, "inside", R(20, 20, 30, 30));
    ASSERT_EQ(p->GetParent(), group);
    // The group and the larger pane are both on page 0, so on page 1 the window is the one left to
    // hold this pane.
    p->SetTabPanelIndex(1);
    EXPECT_EQ(p->GetParent(), w) << "no pane on page 1 encloses it";
    EXPECT_EQ(inside->mTabPanelIndex, 1) << "the page goes to the children";
    p->SetTabPanelIndex(0);
    EXPECT_EQ(p->GetParent(), group);

    group->OrphanChildren();
    // The group is left out of the search, and the next pane around 10..50 is the larger one.
    // Otherwise the orphan would go straight back to the group.
    EXPECT_EQ(p->GetParent(), big) << "as if the group were not there";
    EXPECT_EQ(group->GetChildCount(), 0);
    ASSERT_EQ(w->FlatCount(), 3);
    EXPECT_EQ(w->Flat(1), group) << "back at its place in the flat list";

    AlertRecorder alerts;
    // A null parent is reported and the pane stays where it was.
    p->ReassignParent(nullptr);
    EXPECT_TRUE(alerts.firedOnce("../Common/SubPane", 2952, "newParent"));
    EXPECT_EQ(p->GetParent(), big);
    w->Close();
}

TEST(PaneTreeTest, RadioBehaviourResetsTheGroupOfThePane)
{
    auto* w = new TestWindow;
    auto* r1 = new LogPane(w, "r1", R(10, 10, 20, 20));
    auto* r2 = new LogPane(w, "r2", R(30, 10, 40, 20));
    auto* r3 = new LogPane(w, "r3", R(200, 10, 210, 20));
    // Inside the large sibling g made below, but on another page, so none of the resets reaches
    // it.
    new LogPane(w, "r4", R(50, 10, 60, 20), 1);
    // Made after the buttons: siblings that enclose some of them.
    new LogPane(w, "small", R(5, 5, 25, 25));
    new LogPane(w, "g", R(0, 0, 100, 100));
    Log().clear();
    RadioBehaviour(r1);
    // Both small, 5 to 25, and g, 0 to 100, enclose r1. The smaller decides the group, and r1
    // itself is not reset.
    EXPECT_EQ(Log(), "reset small;") << "inside the smallest enclosing sibling";
    Log().clear();
    RadioBehaviour(r2);
    // r2 starts at 30, outside small, so g sets the group. r3 at 200 lies outside g and is left
    // out.
    EXPECT_EQ(Log(), "reset r1;reset small;reset g;") << "the same page inside the enclosing sibling";
    Log().clear();
    RadioBehaviour(r3);
    EXPECT_EQ(Log(), "reset r1;reset r2;reset small;reset g;") << "nothing encloses it: the whole page";
    w->Close();
}

// Hit tests shrink a pane to this rectangle.
class ClipDelegate : public PaneDelegate {
public:
    void PaneClipToBounds(Pane*, QZ::Rect* rect) override { rect->right = rect->left + 10; }
};

TEST(PaneTreeTest, MouseMovesReachEveryChildUnderThePoint)
{
    auto* w = new TestWindow;
    auto* a = new LogPane(w, "a", R(5, 5, 55, 55));
    new LogPane(w, "a1", R(10, 10, 20, 20));
    auto* b = new LogPane(w, "b", R(25, 5, 75, 55));
    Log().clear();
    w->HandleMouseMove(10, 10);
    // Positions are relative to each pane: 10 - 5 is 5 in a, and 10 - 10 is 0 in a1. The parent
    // hears of the move before its child, and an enter comes before the first move.
    EXPECT_EQ(Log(), "enter a;move a 5,5;enter a1;move a1 0,0;");
    Log().clear();
    w->HandleMouseMove(30, 10);
    // 30 is past the right edge of a1 at 20 but inside both a, up to 55, and b, from 25.
    EXPECT_EQ(Log(), "move a 25,5;exit a1;enter b;move b 5,5;") << "overlapping siblings both move";
    Log().clear();
    w->HandleMouseMove(55, 10);
    EXPECT_EQ(Log(), "exit a;move b 30,5;") << "the right edge is outside";
    Log().clear();
    b->ShowPane(false);
    w->HandleMouseMove(55, 10);
    EXPECT_EQ(Log(), "exit b;") << "a hidden pane is left";

    b->ShowPane(true);
    ClipDelegate clip;
    // The delegate narrows b from 25..75 to 25..35. A point at 40 now misses it and reaches a
    // alone, while 30 below still hits both.
    b->addDelegate(&clip);
    Log().clear();
    w->HandleMouseMove(40, 10);
    EXPECT_EQ(Log(), "enter a;move a 35,5;") << "outside b's clipped bounds";
    Log().clear();
    w->HandleMouseMove(30, 10);
    EXPECT_EQ(Log(), "move a 25,5;enter b;move b 5,5;");
    (void)a;
    w->Close();
}

class ContextPane : public LogPane {
public:
    using LogPane::LogPane;
    // Logs the click before answering, so the log also shows the panes that were asked and
    // declined.
    bool HandleCMMClick(int, int, int) override
    {
        Log() += "cmm " + name + ";";
        return takes;
    }
    bool takes = true;
};

TEST(PaneTreeTest, ContextualClicksAndDropsGoToTheTopmostPaneThatTakesThem)
{
    auto* w = new TestWindow;
    auto* under = new ContextPane(w, "under", R(0, 0, 100, 100));
    auto* over = new ContextPane(w, "over", R(200, 0, 300, 100));
    // Overlaps the pane before it from 250 to 300 without enclosing it, so the two are siblings
    // and the later one is asked first.
    auto* top = new ContextPane(w, "top", R(250, 0, 350, 100));
    Log().clear();
    EXPECT_TRUE(w->HandleCMMClick(260, 10, 0));
    EXPECT_EQ(Log(), "cmm top;");
    top->takes = false;
    Log().clear();
    EXPECT_TRUE(w->HandleCMMClick(260, 10, 0));
    EXPECT_EQ(Log(), "cmm top;cmm over;") << "the one below gets its turn";
    Log().clear();
    // Between the first pane, which ends at 100, and the second, which starts at 200: no pane is
    // asked and the answer is false.
    EXPECT_FALSE(w->HandleCMMClick(150, 10, 0));
    EXPECT_EQ(Log(), "");

    under->acceptTypeDrop(string("PICT"));
    under->acceptTypeDrop(string("PICT"));
    EXPECT_EQ(under->mDropTypes.count, 1u) << "a listed type changes nothing";
    EXPECT_TRUE(under->SupportsDropType(string("PICT")));
    EXPECT_FALSE(under->SupportsDropType(string("pict"))) << "types compare exactly";
    // Becomes a child of the pane with the drop type. The point 15, 15 hits it first, but as it
    // lists no types the search falls back to its parent.
    auto* inner = new LogPane(w, "inner", R(10, 10, 20, 20));
    EXPECT_EQ(w->FindDropRecipient(15, 15, nullptr), under) << "a child without drop types passes";
    EXPECT_EQ(w->FindDropRecipient(150, 10, nullptr), nullptr);
    under->ShowPane(false);
    EXPECT_EQ(w->FindDropRecipient(50, 50, nullptr), nullptr) << "hidden panes take no drops";
    (void)inner;
    (void)over;
    w->Close();
}

}  // namespace
