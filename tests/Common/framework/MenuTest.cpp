// The menu item model without a display: children, lookups and walks.
#include "Common/framework/Menu.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/framework/MenuFixtures.h"
#include "support/AlertRecorder.h"
#include "support/RaiseRecorder.h"

using menutest::Append;

namespace {

// The caller owns the one reference and must unlock it, unlike the result of Append, which its
// parent holds.
RunMenuItem* New(const char* name) { return menutest::NewItem<Menu>(name); }

// Accepts null so that a failed lookup can still be printed in a message.
std::string NameOf(RunMenuItem* item) { return item ? item->mImp->mName.CString() : "(none)"; }

// A bar with titles File, Edit (Cut, More > Copy) and Tools (Copy, Copy(0)).
struct Bar {
    // Only root carries a reference of its own. The other members are borrowed from the tree and
    // are valid until the destructor releases root, which takes the whole tree with it.
    Bar()
    {
        root = New("");
        Append<Menu>(root, "File");
        edit = Append<Menu>(root, "Edit");
        Append<Menu>(edit, "Cut");
        more = Append<Menu>(edit, "More");
        innerCopy = Append<Menu>(more, "Copy");
        RunMenuItem* tools = Append<Menu>(root, "Tools");
        Append<Menu>(tools, "Copy");
        arrayCopy = Append<Menu>(tools, "COPY");
        // The index is what sets this item apart from its sibling, since "COPY" and "Copy" are the
        // same name to a lookup.
        arrayCopy->mImp->SetIndex(0);
    }
    ~Bar() { RuntimeUnlockObject(root); }
    RunMenuItem* root;
    RunMenuItem* edit;
    RunMenuItem* more;
    RunMenuItem* innerCopy;
    RunMenuItem* arrayCopy;
};

// A found item comes with a reference that the caller must unlock. The default index asks for
// items that are not control-array elements.
RunMenuItem* Lookup(RunMenuItem* root, const char* name, int32_t index = kNoMenuIndex)
{
    string text(name);
    return RuntimeMenuItemLookupArray(root, text.GetStringStorage(), index);
}

TEST(MenuModel, NewItemDefaults)
{
    Menu menu;
    EXPECT_EQ(kNoMenuIndex, menu.mIndex);
    EXPECT_EQ(1, menu.mEnabled);
    EXPECT_EQ(1, menu.mVisible);
    EXPECT_EQ(1, menu.mAutoEnable);
    EXPECT_EQ(0, menu.mChecked + menu.mBold + menu.mItalic + menu.mUnderline);
    EXPECT_EQ(0, menu.ChildCount());
    EXPECT_EQ(nullptr, menu.LookupMenuCommand(1));
}

TEST(MenuModel, ItemOutsideTheChildrenRaisesAndYieldsNone)
{
    RaiseRecorder raises;
    RunMenuItem* menu = New("M");
    Append<Menu>(menu, "A");
    Append<Menu>(menu, "B");
    // With two children the valid indexes are 0 and 1, so 2 is the first one past the end.
    for (long index : {-1L, 2L, 100L}) {
        raises.clear();
        EXPECT_EQ(nullptr, menu->mImp->Item(index)) << index;
        EXPECT_EQ(1, raises.count("OutOfBoundsException")) << index;
        // Item and RemoveChild raise the same exception, so the recorder is cleared between them
        // to count one for each.
        raises.clear();
        menu->mImp->RemoveChild(index);
        EXPECT_EQ(1, raises.count("OutOfBoundsException")) << index;
        EXPECT_EQ(2, menu->mImp->ChildCount());
    }
    raises.clear();
    RunMenuItem* b = menu->mImp->Item(1);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("B", NameOf(b));
    EXPECT_EQ(2, b->refCount);  // the menu's and ours
    RuntimeUnlockObject(b);
    // The suffix picks the overload that takes an index; a plain 0 could also be read as a null
    // item pointer.
    menu->mImp->RemoveChild(0L);
    ASSERT_EQ(1, menu->mImp->ChildCount());
    // Our reference is gone by now, but the menu's own keeps the item alive, so the pointer may
    // still be compared. Removing A moved B from index 1 to 0.
    EXPECT_EQ(b, menu->mImp->mChildren.items[0]);
    EXPECT_TRUE(raises.raised().empty());
    RuntimeUnlockObject(menu);
}

TEST(MenuModel, ChildByNameIgnoresCase)
{
    RunMenuItem* bar = New("");
    EXPECT_EQ(nullptr, bar->mImp->Child(string("file")));
    Append<Menu>(bar, "Edit");
    // Both this item and the FILE after it match "file"; the first in child order must win. A mere
    // prefix such as "Fil" matches neither.
    RunMenuItem* file = Append<Menu>(bar, "File");
    Append<Menu>(bar, "FILE");
    RunMenuItem* found = bar->mImp->Child(string("file"));
    EXPECT_EQ(file, found);
    RuntimeUnlockObject(found);
    EXPECT_EQ(nullptr, bar->mImp->Child(string("Fil")));
    RuntimeUnlockObject(bar);
}

TEST(MenuModel, ChildWithoutImplementationIsReportedAndSkipped)
{
    AlertRecorder alerts;
    RunMenuItem* bar = New("");
    RunMenuItem* broken = Append<Menu>(bar, "Broken");
    RunMenuItem* file = Append<Menu>(bar, "File");
    Menu* imp = broken->mImp;
    broken->mImp = nullptr;
    RunMenuItem* found = bar->mImp->Child(string("file"));
    EXPECT_EQ(file, found);
    EXPECT_TRUE(alerts.firedOnce("../Common/Menu", 226, "m"));
    RuntimeUnlockObject(found);
    // Put back before the bar goes, because the destroy hook deletes whatever mImp points to. With
    // null there, the saved implementation would leak.
    broken->mImp = imp;
    RuntimeUnlockObject(bar);
}

TEST(MenuModel, RemovingAnItemTakesEveryEntryAndReference)
{
    RunMenuItem* menu = New("M");
    RunMenuItem* item = New("Twice");
    menu->mImp->AddChild(item);
    Append<Menu>(menu, "Other");
    menu->mImp->InsertChild(item, 0);
    // One reference is the test's, and each of the two entries in the menu holds another. Removing
    // by item must drop both entries, which brings the count down to 1.
    EXPECT_EQ(3, item->refCount);
    ASSERT_EQ(3, menu->mImp->ChildCount());
    menu->mImp->RemoveChild(item);
    EXPECT_EQ(1, item->refCount);
    ASSERT_EQ(1, menu->mImp->ChildCount());
    EXPECT_EQ("Other", NameOf(menu->mImp->mChildren.items[0]));
    RuntimeUnlockObject(item);
    RuntimeUnlockObject(menu);
}

TEST(MenuModel, DestroyingAMenuReleasesChildrenAndTag)
{
    const long before = CountAllocatedObjects();
    RunMenuItem* menu = New("M");
    RunMenuItem* sub = Append<Menu>(menu, "Sub");
    Append<Menu>(sub, "Leaf");
    RunMenuItem* tag = New("Tag");
    menu->mImp->SetTag(tag);
    // Setting the same tag again must neither add a reference nor lose one: the count stays at 2,
    // the test's and the menu's.
    menu->mImp->SetTag(tag);
    EXPECT_EQ(2, tag->refCount);
    RuntimeUnlockObject(tag);
    // The four objects are the menu, Sub, Leaf and the tag. The test holds only the menu by now,
    // so its unlock must free them all.
    EXPECT_EQ(before + 4, CountAllocatedObjects());
    RuntimeUnlockObject(menu);
    EXPECT_EQ(before, CountAllocatedObjects());
}

TEST(MenuModel, AnAncestorCannotBecomeAChild)
{
    AlertRecorder alerts;
    RunMenuItem* bar = New("");
    RunMenuItem* title = Append<Menu>(bar, "Title");
    RunMenuItem* sub = Append<Menu>(title, "Sub");
    RunMenuItem* leaf = Append<Menu>(sub, "Leaf");
    // The sum is compared again after the refused calls, to show that none of them kept a
    // reference on an ancestor.
    const int32_t references = bar->refCount + title->refCount + sub->refCount;
    // Covers the item itself, the root, a direct parent and null. Accepting an ancestor would
    // close a ring of items that hold each other: their counts would never reach zero, and a walk
    // down the children would not end.
    leaf->mImp->AddChild(leaf);
    leaf->mImp->AddChild(bar);
    sub->mImp->InsertChild(title, 0);
    leaf->mImp->AddChild(nullptr);
    EXPECT_EQ(0, leaf->mImp->ChildCount());
    EXPECT_EQ(1, sub->mImp->ChildCount());
    EXPECT_EQ(references, bar->refCount + title->refCount + sub->refCount);
    // Another branch of the same tree is no ancestor.
    RunMenuItem* other = Append<Menu>(bar, "Other");
    // The item now has two parents, the bar and the leaf, which is allowed because no ring arises.
    // The failed lookup that follows has to get through this shape and come back.
    leaf->mImp->AddChild(other);
    EXPECT_EQ(1, leaf->mImp->ChildCount());
    RunMenuItem* missing = Lookup(bar, "Nothing");
    EXPECT_EQ(nullptr, missing);
    EXPECT_EQ(0u, alerts.count());
    RuntimeUnlockObject(bar);
}

TEST(MenuLookup, DepthFirstByNameAndIndex)
{
    Bar bar;
    struct Case {
        const char* name;
        int32_t index;
        RunMenuItem* expected;
    };
    // Depth first means that all of Edit, down to More's Copy, is searched before Tools. A
    // breadth-first search would meet the Copy in Tools first, as it lies one level higher.
    const Case cases[] = {
        {"copy", kNoMenuIndex, bar.innerCopy},  // inside Edit before Tools' Copy
        {"Copy", 0, bar.arrayCopy},             // only the control-array element
        {"more", kNoMenuIndex, bar.more},
        {"Copy", 1, nullptr},
        {"Paste", kNoMenuIndex, nullptr},
        {"", kNoMenuIndex, nullptr},
    };
    for (const Case& c : cases) {
        RunMenuItem* found = Lookup(bar.root, c.name, c.index);
        EXPECT_EQ(c.expected, found) << c.name << " " << c.index << ": " << NameOf(found);
        if (found) {
            // One reference is the parent's and one came with the lookup; the unlock gives back
            // the second.
            EXPECT_EQ(2, found->refCount) << c.name;
            RuntimeUnlockObject(found);
        }
    }
    string copy("Copy");
    RunMenuItem* plain = RuntimeMenuItemLookup(bar.root, copy.GetStringStorage());
    EXPECT_EQ(bar.innerCopy, plain);
    RuntimeUnlockObject(plain);
    EXPECT_EQ(nullptr, RuntimeMenuItemLookup(nullptr, copy.GetStringStorage()));
    EXPECT_EQ(nullptr, RuntimeMenuItemLookup(bar.root, nullptr));
    // The root itself is not among the candidates.
    bar.root->mImp->SetName(string("Root"));
    EXPECT_EQ(nullptr, Lookup(bar.root, "Root"));
    EXPECT_EQ(1, bar.root->refCount);
}

std::string gVisited;
int32_t gStopAfter;

int32_t Visit(RunMenuItem* item, long refcon)
{
    gVisited += NameOf(item) + std::to_string(refcon) + " ";
    // The item is logged before the count is tested, so 3 stops after the third visit, and 0 is
    // the answer that ends the walk. Starting from -1 the count only moves away from zero, so the
    // walk runs to its end.
    return --gStopAfter != 0;
}

TEST(MenuLookup, IterationIsBreadthFirst)
{
    const long before = CountAllocatedObjects();
    RunMenuItem* bar = New("");
    RunMenuItem* a = Append<Menu>(bar, "A");
    RunMenuItem* b = Append<Menu>(bar, "B");
    RunMenuItem* a1 = Append<Menu>(a, "A1");
    Append<Menu>(b, "B1");
    Append<Menu>(a1, "A1a");
    // The 7 after each name is the refcon, so "A17" is item A1. Level by level the order is A, B,
    // A1, B1, A1a; depth first would put A1 straight after A.
    const struct {
        int32_t stopAfter;
        const char* expected;
    } cases[] = {
        {-1, "A7 B7 A17 B17 A1a7 "},
        {3, "A7 B7 A17 "},
        {1, "A7 "},
    };
    for (const auto& c : cases) {
        gVisited.clear();
        gStopAfter = c.stopAfter;
        IterateOverRunMenuItems(bar, Visit, 7);
        EXPECT_EQ(c.expected, gVisited);
        // The counts must be back at one even when the walk stopped early, with items still
        // waiting to be visited.
        EXPECT_EQ(1, bar->refCount);
        EXPECT_EQ(1, a->refCount);
        EXPECT_EQ(1, a1->refCount);
    }
    gVisited.clear();
    IterateOverRunMenuItems(nullptr, Visit, 0);
    EXPECT_EQ("", gVisited);
    RuntimeUnlockObject(bar);
    EXPECT_EQ(before, CountAllocatedObjects());
}

TEST(MenuLookup, IterationWithoutCallbackIsReported)
{
    AlertRecorder alerts;
    RunMenuItem* bar = New("");
    // The bar has no children, so the report must come from checking the callback itself and not
    // from trying to call it.
    IterateOverRunMenuItems(bar, nullptr, 0);
    EXPECT_TRUE(alerts.firedOnce("../Common/Menu", 312, "callback",
                                 "You didn't specify a callback to call for iterating over menu items"));
    RuntimeUnlockObject(bar);
}

}  // namespace
