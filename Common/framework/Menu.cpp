// The state of one menu item and its children.
#include "Common/framework/Menu.h"

#include "Common/kernel/ExceptionRaising.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kMenuFile[] = "../Common/Menu";

}  // namespace

// A new item is enabled, visible and unchecked. Its index starts at kNoMenuIndex rather than 0,
// since 0 is a valid position in a control array.
Menu::Menu()
    : mIndex(kNoMenuIndex),
      mTag(nullptr),
      mEnabled(1),
      mChecked(0),
      mVisible(1),
      mBold(0),
      mItalic(0),
      mUnderline(0),
      mAutoEnable(1)
{
}

Menu::~Menu()
{
    // Releasing a child may run its destroy hooks; take each one off the
    // list first so nothing sees a released entry.
    while (mChildren.count > 0) RuntimeUnlockObject(mChildren.pop_back());
    // The field is cleared before the release, so code that runs when the tag is destroyed can't
    // reach it through this menu.
    RuntimeObject* tag = mTag;
    mTag = nullptr;
    RuntimeUnlockObject(tag);
}

RunMenuItem* Menu::LookupMenuCommand(unsigned long)
{
    return nullptr;
}

void Menu::Enable()
{
    mEnabled = 1;
}

void Menu::Disable()
{
    mEnabled = 0;
}

void Menu::SetText(const string& text)
{
    mText = text;
}

void Menu::SetName(const string& name)
{
    mName = name;
}

void Menu::SetIndex(int index)
{
    mIndex = index;
}

void Menu::SetTag(RuntimeObject* tag)
{
    // Taking the new reference first matters when the same tag is set again: if the menu held the
    // last reference, releasing first would destroy the object about to be kept.
    RuntimeLockUnlockObjects(tag, mTag);
    mTag = tag;
}

void Menu::SetHelp(const string& text)
{
    mHelp = text;
}

void Menu::SetDisabledHelp(const string& text)
{
    mDisabledHelp = text;
}

void Menu::SetCheck(unsigned char value)
{
    mChecked = value;
}

void Menu::SetVisible(unsigned char value)
{
    mVisible = value;
}

void Menu::SetCommandKey(const string& key)
{
    mCommandKey = key;
}

void Menu::SetBold(unsigned char value)
{
    mBold = value;
}

void Menu::SetItalic(unsigned char value)
{
    mItalic = value;
}

void Menu::SetUnderline(unsigned char value)
{
    mUnderline = value;
}

bool Menu::AnyInTree(RunMenuItem* item, bool (*match)(const Menu* menu, const void* data), const void* data)
{
    // Every tree is free of cycles (adding refuses to make one), so this
    // walk ends.
    SimpleVector<RunMenuItem*> pending;
    if (item) pending.push_back(item);
    while (pending.count > 0) {
        Menu* menu = pending.pop_back()->mImp;
        // An item without an implementation has no children to follow, so the walk passes over it.
        if (!menu) continue;
        if (match(menu, data)) return true;
        for (unsigned long i = 0; i < menu->mChildren.count; ++i) pending.push_back(menu->mChildren.items[i]);
    }
    return false;
}

bool Menu::CanAdopt(RunMenuItem* item) const
{
    // The lambda captures nothing so that it converts to a plain function pointer; this menu
    // travels through the data argument instead. Example: if File contains Recent, adding File to
    // Recent walks down from File, meets Recent and is refused.
    return item && !AnyInTree(item, [](const Menu* menu, const void* self) { return menu == self; }, this);
}

void Menu::AddChild(RunMenuItem* item)
{
    if (!CanAdopt(item)) return;
    RuntimeLockObject(item);
    mChildren.push_back(item);
}

void Menu::InsertChild(RunMenuItem* item, long index)
{
    if (!CanAdopt(item)) return;
    // Positions outside the list are clamped, not reported: among three children, -1 becomes 0 and
    // 9 becomes 3, which appends.
    if (index < 0) index = 0;
    if ((unsigned long)index > mChildren.count) index = (long)mChildren.count;
    RuntimeLockObject(item);
    mChildren.insert(item, (unsigned long)index);
}

void Menu::RemoveChild(RunMenuItem* item)
{
    // Walking backwards means a deletion shifts only entries already visited: [A, B, A] loses
    // index 2, then index 0, and leaves [B].
    for (unsigned long i = mChildren.count; i-- > 0;) {
        // Releasing the item may run destroy hooks that shorten the list, so the index is checked
        // against the current count on every pass.
        if (i >= mChildren.count || mChildren.items[i] != item) continue;
        mChildren.deleteIdx(i);
        RuntimeUnlockObject(item);
    }
}

void Menu::RemoveChild(long index)
{
    if (index < 0 || (unsigned long)index >= mChildren.count) {
        RaiseOutOfBoundsException();
        return;
    }
    // The pointer is read before the entry goes, and released only once the list no longer holds
    // it.
    RunMenuItem* child = mChildren.items[index];
    mChildren.deleteIdx((unsigned long)index);
    RuntimeUnlockObject(child);
}

RunMenuItem* Menu::Item(long index)
{
    if (index < 0 || (unsigned long)index >= mChildren.count) {
        RaiseOutOfBoundsException();
        return nullptr;
    }
    RunMenuItem* child = mChildren.items[index];
    RuntimeLockObject(child);
    return child;
}

RunMenuItem* Menu::Child(const string& name)
{
    for (unsigned long i = 0; i < mChildren.count; ++i) {
        RunMenuItem* child = mChildren.items[i];
        // A child without an implementation has no name to compare; it is reported and the search
        // goes on.
        if (!child->mImp) {
            DisplayRuntimeError(4, kMenuFile, 226, "m", nullptr);
            continue;
        }
        if (child->mImp->mName == name) {
            RuntimeLockObject(child);
            return child;
        }
    }
    return nullptr;
}
