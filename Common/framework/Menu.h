// The portable model of a menu item and, through its children, of a whole
// menu tree: a menu bar is a Menu whose children are the menu titles, a
// title's children are its items, and an item with children is a submenu.
//
// Every language MenuItem object (a RunMenuItem) owns exactly one Menu, its
// implementation. Menu only keeps the state; the platform subclass
// overrides the virtual setters to keep its widgets in step, so the state
// changes only through them.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

class Menu;
class Window;

// A language MenuItem object: the object header and its implementation.
class RunMenuItem : public RuntimeObject {
public:
    Menu* mImp;
};
static_assert(sizeof(RunMenuItem) == 28, "a menu item object is the header and one field");

// The index of an item that is no element of a control array.
const int32_t kNoMenuIndex = INT32_MIN;

class Menu {
public:
    Menu();
    // Releases every child, then the tag.
    virtual ~Menu();

    // No command numbers on this platform: none.
    virtual RunMenuItem* LookupMenuCommand(unsigned long command);
    virtual void Enable();
    virtual void Disable();
    virtual void SetText(const string& text);
    virtual void SetName(const string& name);
    virtual void SetIndex(int index);
    // References the new tag, then releases the old one.
    virtual void SetTag(RuntimeObject* tag);
    virtual void SetHelp(const string& text);
    virtual void SetDisabledHelp(const string& text);
    virtual void SetCheck(unsigned char value);
    virtual void SetVisible(unsigned char value);
    virtual void SetCommandKey(const string& key);
    virtual void SetBold(unsigned char value);
    virtual void SetItalic(unsigned char value);
    virtual void SetUnderline(unsigned char value);
    // Both take a reference on the item. An item that is this menu's own
    // or one of its ancestors is refused: it would make the tree a cycle.
    virtual void AddChild(RunMenuItem* item);
    virtual void InsertChild(RunMenuItem* item, long index);
    // Removes every entry that is the item, releasing one reference each.
    virtual void RemoveChild(RunMenuItem* item);
    // OutOfBoundsException (and no change) for an index outside the children.
    virtual void RemoveChild(long index);

    // The child at the index with a reference for the caller; outside the
    // children OutOfBoundsException and none.
    RunMenuItem* Item(long index);
    // The first child whose name equals `name` (case ignored), with a
    // reference for the caller; none when there is none.
    RunMenuItem* Child(const string& name);
    long ChildCount() const { return (long)mChildren.count; }
    // Whether `item` may become a child: not null, and this menu is not the
    // item's implementation nor one below it.
    bool CanAdopt(RunMenuItem* item) const;
    // Whether `match(menu, data)` holds for the implementation of `item` or
    // of an item below it.
    static bool AnyInTree(RunMenuItem* item, bool (*match)(const Menu* menu, const void* data),
                          const void* data);

    SimpleVector<RunMenuItem*> mChildren;
    int32_t mIndex;
    string mText;
    string mName;
    string mCommandKey;
    RuntimeObject* mTag;
    string mHelp;
    string mDisabledHelp;
    uint8_t mEnabled;
    uint8_t mChecked;
    uint8_t mVisible;
    uint8_t mBold;
    uint8_t mItalic;
    uint8_t mUnderline;
    uint8_t mAutoEnable;
};

// Walks over a tree of menu items.
extern "C" {
// The first descendant of `root` (depth-first, pre-order, children in menu
// order) whose name equals `name` (case ignored) and whose index equals
// `index`, with a reference for the caller; none for a nil root, an empty
// name or no match.
RunMenuItem* RuntimeMenuItemLookupArray(RunMenuItem* root, stringStorage* name, int32_t index);
// The same for items that are no elements of a control array.
RunMenuItem* RuntimeMenuItemLookup(RunMenuItem* root, stringStorage* name);
// Calls `callback(item, refcon)` for every descendant of `root`,
// breadth-first, until it answers false.
typedef int32_t (*MenuItemCallback)(RunMenuItem* item, long refcon);
void IterateOverRunMenuItems(RunMenuItem* root, MenuItemCallback callback, long refcon);

// The dispatch of a chosen item to the language (the focus control, the
// window, the application, the item's Action).
int32_t RuntimeMenuItemClick(RunMenuItem* item, int32_t unused, Window* window);
}
