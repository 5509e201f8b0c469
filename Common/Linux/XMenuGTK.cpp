// Menu items on GTK widgets, their copies in every window's menu bar, the
// command keys and the road from "activate" to the language dispatch.
#include "Common/Linux/XMenuGTK.h"

#include <string.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Common/builtins/StringSearch.h"
#include "Common/framework/FontStructure.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/framework/Window.h"
#include "Common/kernel/CompiledCodeBarrier.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"

GtkAccelGroup* XMenuGTK::sAccelGroup = nullptr;
XMenuGTK::DispatchFunction XMenuGTK::sDispatch = RuntimeMenuItemClick;

namespace {

const char kXMenuFile[] = "../Common/XMenuGTK";
const char kCheckPrefix[] = "    ";

// Every implementation on this platform is an XMenuGTK.
XMenuGTK* Imp(RunMenuItem* item)
{
    return item ? static_cast<XMenuGTK*>(item->mImp) : nullptr;
}

// The widget is ours: we hold a reference besides whatever container holds
// it, so taking it out of a container never ends it.
GtkWidget* Own(GtkWidget* widget)
{
    g_object_ref_sink(widget);
    return widget;
}

void Drop(GtkWidget* widget)
{
    gtk_widget_destroy(widget);
    g_object_unref(widget);
}

// The enabling pass of a window's menus: what a menu shows and what a
// shortcut does are what the window's, the application's and the items'
// handlers decide at that moment.
void EnableWindowMenus(Window* window)
{
    // The pass's handlers run here on the runtime's own account.
    CompiledCodeBarrier barrier(__builtin_frame_address(0));
    window->Protect();
    EnableMenus(window->IsModal(), window);
    window->UnprotectCausesDeath();
}

// A menu of a window's bar is about to be shown, however it was opened: a
// click on its title, its mnemonic (Alt and a letter), F10 or the arrow
// keys. Its submenus open only while it is open, after the pass.
void MenuShowing(GtkWidget*, gpointer data)
{
    XMenuGTK* menu = static_cast<XMenuGTK*>(data);
    XMenuGTK* bar = menu->mParent;
    if (!bar || bar->mParent || !bar->mOwnerWindow) return;  // not the menu of a bar's title
    EnableWindowMenus(bar->mOwnerWindow);
}

// A shortcut of the window's bar has been pressed: the pass runs before
// the shortcut reaches its item, so that it does what the item's menu
// would show. Nothing is handled here; the item's accelerator comes next.
gboolean ShortcutPressed(GtkAccelGroup*, GObject* acceleratable, guint, GdkModifierType, gpointer)
{
    if (GTK_IS_WIDGET(acceleratable)) {
        if (Window* window = Window::WindowOfWidget(GTK_WIDGET(acceleratable))) EnableWindowMenus(window);
    }
    return FALSE;
}

// Takes the widget out of `a` or `b` when one of them holds it.
void TakeOutOf(GtkWidget* widget, GtkWidget* a, GtkWidget* b)
{
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (parent && (parent == a || parent == b)) gtk_container_remove(GTK_CONTAINER(parent), widget);
}

}  // namespace

Menu* NewMenuImplementation()
{
    return new XMenuGTK;
}

XMenuGTK::XMenuGTK()
    : mCustomAction(nullptr),
      mOwnerWindow(nullptr),
      mParent(nullptr),
      mIsSubMenu(0),
      mIsSeparator(0),
      mMaster(this),
      mAccelKey(0),
      mAccelMods((GdkModifierType)0)
{
    if (!sAccelGroup) {
        sAccelGroup = gtk_accel_group_new();
        // Connected before any item's accelerator, so it runs first.
        g_signal_connect(sAccelGroup, "accel-activate", G_CALLBACK(ShortcutPressed), nullptr);
    }
    mMenuBarWidget = Own(gtk_menu_bar_new());
    mMenuWidget = Own(gtk_menu_new());
    g_signal_connect(mMenuWidget, "show", G_CALLBACK(MenuShowing), this);
    mItemWidget = Own(gtk_menu_item_new_with_label(""));
    ConnectItemWidget();
    gtk_menu_set_accel_group(GTK_MENU(mMenuWidget), sAccelGroup);
}

XMenuGTK::~XMenuGTK()
{
    if (mMaster != this) RemoveClonedSelf();
    for (unsigned long i = 0; i < mClones.count; ++i) mClones.items[i]->mMaster = mClones.items[i];
    mClones.resize(0);
    // Children that live on keep their widgets and forget this parent.
    for (unsigned long i = 0; i < mChildren.count; ++i) {
        XMenuGTK* child = Imp(mChildren.items[i]);
        if (!child) continue;
        if (child->mParent == this) child->mParent = nullptr;
        TakeOutOf(child->mItemWidget, mMenuWidget, mMenuBarWidget);
    }
    if (GTK_IS_MENU_ITEM(mItemWidget) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(mItemWidget)))
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(mItemWidget), nullptr);
    Drop(mItemWidget);
    Drop(mMenuWidget);
    Drop(mMenuBarWidget);
}

// --- Forwarding to the master ----------------------------------------------

void XMenuGTK::Enable()
{
    mMaster->SetEnableHelper(true);
}

void XMenuGTK::Disable()
{
    mMaster->SetEnableHelper(false);
}

void XMenuGTK::SetText(const string& text)
{
    mMaster->SetTextHelper(text);
}

void XMenuGTK::SetCheck(unsigned char value)
{
    mMaster->SetCheckHelper(value);
}

void XMenuGTK::SetVisible(unsigned char value)
{
    mMaster->SetVisibleHelper(value);
}

void XMenuGTK::SetCommandKey(const string& key)
{
    mMaster->SetCommandKeyHelper(key);
}

void XMenuGTK::SetBold(unsigned char value)
{
    mMaster->SetStyleHelper(&Menu::mBold, value);
}

void XMenuGTK::SetItalic(unsigned char value)
{
    mMaster->SetStyleHelper(&Menu::mItalic, value);
}

void XMenuGTK::SetUnderline(unsigned char value)
{
    mMaster->SetStyleHelper(&Menu::mUnderline, value);
}

void XMenuGTK::AddChild(RunMenuItem* item)
{
    mMaster->AddChildHelper(item);
}

void XMenuGTK::InsertChild(RunMenuItem* item, long index)
{
    mMaster->InsertChildHelper(item, index);
}

void XMenuGTK::RemoveChild(long index)
{
    mMaster->RemoveChildHelper(index);
}

void XMenuGTK::RemoveChild(RunMenuItem* item)
{
    for (unsigned long i = 0; i < mChildren.count; ++i) {
        if (mChildren.items[i] == item) {
            RemoveChild((long)i);
            return;
        }
    }
}

// --- Children ----------------------------------------------------------------

bool XMenuGTK::CanAdoptHere(RunMenuItem* item)
{
    // Neither this item nor a copy of it may end up below itself: a copy of
    // an ancestor holds a copy of this item, which would have to hold a
    // copy of the new child in turn, without end.
    return item && !AnyInTree(item,
                              [](const Menu* menu, const void* self) {
                                  const XMenuGTK* x = static_cast<const XMenuGTK*>(menu);
                                  return x == self || x->mMaster == self;
                              },
                              this);
}

void XMenuGTK::AddChildHelper(RunMenuItem* item)
{
    if (!CanAdoptHere(item)) return;
    Menu::AddChild(item);
    AdoptChild(item, -1);
}

void XMenuGTK::InsertChildHelper(RunMenuItem* item, long index)
{
    if (!CanAdoptHere(item)) return;
    if (index < 0) index = 0;
    if (index > ChildCount()) index = ChildCount();
    Menu::InsertChild(item, index);
    AdoptChild(item, index);
}

GtkWidget* XMenuGTK::ChildContainer()
{
    return mText.IsEmpty() ? mMenuBarWidget : mMenuWidget;
}

void XMenuGTK::AdoptChild(RunMenuItem* item, long index)
{
    XMenuGTK* child = Imp(item);
    if (!mIsSubMenu && mParent) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(mItemWidget), mMenuWidget);
        // An item with a submenu carries no shortcut.
        SetCommandKey(string());
    }
    mIsSubMenu = 1;
    child->mParent = this;
    // A menu built before it was added shows its items from now on.
    if (child->mIsSubMenu && !child->mIsSeparator && !gtk_menu_item_get_submenu(GTK_MENU_ITEM(child->mItemWidget)))
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(child->mItemWidget), child->mMenuWidget);
    // A widget shows in one place only: an item listed twice shows once.
    if (!gtk_widget_get_parent(child->mItemWidget)) {
        GtkWidget* container = ChildContainer();
        if (index < 0)
            gtk_menu_shell_append(GTK_MENU_SHELL(container), child->mItemWidget);
        else
            gtk_menu_shell_insert(GTK_MENU_SHELL(container), child->mItemWidget, (gint)index);
        if (child->mVisible) gtk_widget_show(child->mItemWidget);
    }
    // The new caption lines up with the checked items around it.
    if (!ChildrenPrefix().IsEmpty()) {
        for (unsigned long i = 0; i < mChildren.count; ++i) Imp(mChildren.items[i])->UpdateMenuCaption(kCheckPrefix);
    }
    for (unsigned long i = 0; i < mClones.count; ++i) {
        RunMenuItem* copy = mClones.items[i]->CloneAndAdd(item, index);
        XMenuGTK* copyImp = Imp(copy);
        if (!copyImp) continue;
        // The copy also gets the items already below the new child.
        child->CloneHelper(copyImp);
        copyImp->mMaster = child;
        child->mClones.push_back(copyImp);
    }
}

RunMenuItem* XMenuGTK::CloneAndAdd(RunMenuItem* source, long index)
{
    if (!source || !source->mImp) return nullptr;
    RunMenuItem* item = static_cast<RunMenuItem*>(RuntimeNewObject(source->objectClass));
    if (!item) return nullptr;
    // The same handlers fire for the copy: its method table, and a private
    // event table of its own when the source has one.
    item->methodTable = source->methodTable;
    const RuntimeClass* cls = source->objectClass;
    if (source->eventTable != cls->eventTable && cls->eventCount > 0) {
        const size_t size = (size_t)cls->eventCount * sizeof(RuntimeTableEntry);
        RuntimeTableEntry* own = static_cast<RuntimeTableEntry*>(::operator new(size));
        memcpy(own, source->eventTable, size);
        item->eventTable = own;
    }
    const Menu* from = source->mImp;
    XMenuGTK* to = Imp(item);
    to->SetIndex(from->mIndex);
    to->SetName(from->mName);
    to->SetText(from->mText);
    to->SetBold(from->mBold);
    to->SetItalic(from->mItalic);
    to->SetUnderline(from->mUnderline);
    to->SetCheck(from->mChecked);
    to->SetCommandKey(from->mCommandKey);
    to->mAutoEnable = from->mAutoEnable;
    // A hidden item stays hidden in the copies.
    if (!from->mVisible) to->SetVisible(0);
    if (index == -1)
        AddChildHelper(item);
    else
        InsertChildHelper(item, index);
    // Disabled once it has a parent: an item without one counts as a title,
    // whose label stays sensitive.
    if (!from->mEnabled) to->Disable();
    const bool held = item->refCount > 1;
    RuntimeUnlockObject(item);
    return held ? item : nullptr;
}

XMenuGTK* XMenuGTK::Clone()
{
    XMenuGTK* copy = new XMenuGTK;
    copy->mMaster = this;
    CloneHelper(copy);
    mClones.push_back(copy);
    return copy;
}

void XMenuGTK::CloneHelper(XMenuGTK* copy)
{
    for (unsigned long i = 0; i < mChildren.count; ++i) {
        XMenuGTK* child = Imp(mChildren.items[i]);
        XMenuGTK* childCopy = Imp(copy->CloneAndAdd(mChildren.items[i], -1));
        if (!child || !childCopy) continue;
        child->CloneHelper(childCopy);
        childCopy->mMaster = child;
        child->mClones.push_back(childCopy);
    }
}

void XMenuGTK::RemoveChildHelper(long index)
{
    RunMenuItem* item = Item(index);
    if (!item) return;
    XMenuGTK* child = Imp(item);
    TakeOutOf(child->mItemWidget, mMenuWidget, mMenuBarWidget);
    for (unsigned long i = 0; i < mClones.count; ++i) mClones.items[i]->RemoveChildHelper(index);
    Menu::RemoveChild(item);
    if (child->mParent == this) child->mParent = nullptr;
    // Before our reference goes: it may be the last one.
    RemoveClonedMenu(child);
    RuntimeUnlockObject(item);
}

void XMenuGTK::RemoveClonedSelf()
{
    if (mMaster != this) mMaster->mClones.deleteItem(this, true);
    mMaster = this;
}

void XMenuGTK::RemoveClonedMenu(XMenuGTK* p)
{
    mClones.deleteItem(p, true);
    for (unsigned long i = 0; i < p->mChildren.count; ++i) {
        XMenuGTK* child = Imp(p->mChildren.items[i]);
        if (child) child->mMaster->RemoveClonedMenu(child);
    }
}

// --- Queries -----------------------------------------------------------------

Window* XMenuGTK::GetOwnerWindow()
{
    return mOwnerWindow;
}

XMenuGTK* XMenuGTK::GetParent()
{
    return mParent;
}

bool XMenuGTK::IsSeparator()
{
    return mIsSeparator != 0;
}

bool XMenuGTK::IsSubMenu()
{
    return mIsSubMenu != 0;
}

bool XMenuGTK::IsTopLevel()
{
    return !mParent || !mParent->mParent;
}

RunMenuItem* XMenuGTK::LookupMenuCommand(long key)
{
    for (unsigned long i = 0; i < mChildren.count; ++i) {
        RunMenuItem* child = mChildren.items[i];
        if (child->mImp == reinterpret_cast<Menu*>(key)) {
            RuntimeLockObject(child);
            return child;
        }
        XMenuGTK* imp = Imp(child);
        RunMenuItem* found = imp ? imp->LookupMenuCommand(key) : nullptr;
        if (found) return found;
    }
    return nullptr;
}

void XMenuGTK::SetCustomMenuActionFunction(CustomActionFunction function)
{
    mCustomAction = function;
}

XMenuGTK::CustomActionFunction XMenuGTK::GetCustomMenuActionFunction()
{
    return mCustomAction;
}

void XMenuGTK::SetOwnerWindow(Window* window)
{
    mOwnerWindow = window;
    if (window && window->mGtkWindow) gtk_window_add_accel_group(window->mGtkWindow, sAccelGroup);
}

// --- State that the copies follow -------------------------------------------

GtkWidget* XMenuGTK::Label()
{
    GtkWidget* child = GTK_IS_BIN(mItemWidget) ? gtk_bin_get_child(GTK_BIN(mItemWidget)) : nullptr;
    return child && GTK_IS_LABEL(child) ? child : nullptr;
}

void XMenuGTK::SetEnableHelper(bool enable)
{
    mEnabled = enable ? 1 : 0;
    GtkWidget* label = Label();
    if (enable) {
        if (!mIsSeparator) {
            if (mParent) mParent->Enable();
            if (label) gtk_widget_set_sensitive(label, TRUE);
        }
    } else if (!IsTopLevel() && !mIsSeparator && label) {
        // The label, not the item: activation checks it, and a greyed
        // title would still open its menu.
        gtk_widget_set_sensitive(label, FALSE);
    }
    for (unsigned long i = 0; i < mClones.count; ++i) mClones.items[i]->SetEnableHelper(enable);
}

void XMenuGTK::SetTextHelper(const string& text)
{
    mText = text;
    UpdateMenuCaption(CheckPrefix());
    for (unsigned long i = 0; i < mClones.count; ++i) mClones.items[i]->SetTextHelper(text);
}

void XMenuGTK::SetCommandKeyHelper(const string& key)
{
    mCommandKey = key;
    UpdateMenuCaption(CheckPrefix());
    for (unsigned long i = 0; i < mClones.count; ++i) mClones.items[i]->SetCommandKeyHelper(key);
}

void XMenuGTK::SetCheckHelper(unsigned char value)
{
    mChecked = value;
    if (!mIsSubMenu) {
        UpdateMenuCaption(value ? kCheckPrefix : "");
        if (mParent) {
            // Every caption of the menu gets the room of a check mark while
            // any of its items is checked, so that they line up.
            const string prefix = mParent->ChildrenPrefix();
            for (unsigned long i = 0; i < mParent->mChildren.count; ++i) {
                XMenuGTK* sibling = Imp(mParent->mChildren.items[i]);
                if (sibling) sibling->UpdateMenuCaption(prefix);
            }
        }
    }
    for (unsigned long i = 0; i < mClones.count; ++i) mClones.items[i]->SetCheckHelper(value);
}

void XMenuGTK::SetVisibleHelper(unsigned char value)
{
    mVisible = value;
    if (value)
        gtk_widget_show(mItemWidget);
    else
        gtk_widget_hide(mItemWidget);
    for (unsigned long i = 0; i < mClones.count; ++i) mClones.items[i]->SetVisibleHelper(value);
}

void XMenuGTK::SetStyleHelper(uint8_t Menu::*flag, unsigned char value)
{
    this->*flag = value;
    UpdateMenuStyle();
    for (unsigned long i = 0; i < mClones.count; ++i) mClones.items[i]->SetStyleHelper(flag, value);
}

string XMenuGTK::ChildrenPrefix()
{
    for (unsigned long i = 0; i < mChildren.count; ++i) {
        const Menu* child = mChildren.items[i]->mImp;
        if (child && child->mChecked) return string(kCheckPrefix);
    }
    return string();
}

string XMenuGTK::CheckPrefix()
{
    if (mParent) return mParent->ChildrenPrefix();
    return string(mChecked ? kCheckPrefix : "");
}

void XMenuGTK::UpdateMenuStyle()
{
    GtkWidget* label = Label();
    if (mIsSeparator || !label) return;
    FontStructure font;
    font.bold = mBold;
    font.italic = mItalic;
    font.underline = mUnderline;
    GTKHelper::SetupFont(label, font);
}

void XMenuGTK::UpdateMenuCaption(const string& prefix)
{
    if (mText == string("-")) {
        if (!mIsSeparator) {
            mIsSeparator = 1;
            ReplaceItemWidget(gtk_separator_menu_item_new());
        }
        return;
    }
    if (mIsSeparator) {
        mIsSeparator = 0;
        ReplaceItemWidget(gtk_menu_item_new_with_label(""));
        ConnectItemWidget();
        if (!mEnabled && !IsTopLevel()) gtk_widget_set_sensitive(Label(), FALSE);
    }
    GTKHelper::SetCaption(Label(), prefix + mText, nullptr);
    UpdateMenuStyle();
    // The shortcut installed on the widget goes; the current one comes.
    if (mAccelKey) gtk_widget_remove_accelerator(mItemWidget, sAccelGroup, mAccelKey, mAccelMods);
    mAccelKey = 0;
    const GdkModifierType mods = CommandKeyModifiers(mCommandKey);
    if (mods) {
        mAccelKey = CommandKeyValue(mCommandKey);
        mAccelMods = mods;
        gtk_widget_add_accelerator(mItemWidget, "activate", sAccelGroup, mAccelKey, mAccelMods, GTK_ACCEL_VISIBLE);
    }
}

void XMenuGTK::ReplaceItemWidget(GtkWidget* widget)
{
    GtkWidget* old = mItemWidget;
    GtkWidget* parent = gtk_widget_get_parent(old);
    gint position = -1;
    if (parent) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(parent));
        position = g_list_index(children, old);
        g_list_free(children);
    }
    // The submenu is this item's own and outlives the widget.
    if (GTK_IS_MENU_ITEM(old) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(old)))
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(old), nullptr);
    Drop(old);
    mAccelKey = 0;  // went with the old widget
    mItemWidget = Own(widget);
    if (parent) gtk_menu_shell_insert(GTK_MENU_SHELL(parent), widget, position);
    if (mVisible) gtk_widget_show(widget);
    if (!mIsSeparator && mIsSubMenu && mParent) gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), mMenuWidget);
}

void XMenuGTK::ConnectItemWidget()
{
    g_signal_connect(mItemWidget, "activate", G_CALLBACK(ActivateCallBack), this);
    g_signal_connect(mItemWidget, "expose-event", G_CALLBACK(PaintCallBack), this);
}

// --- Command keys ------------------------------------------------------------

GdkModifierType XMenuGTK::CommandKeyModifiers(const string& key)
{
    if (key.IsEmpty()) return (GdkModifierType)0;
    int mods = GDK_CONTROL_MASK;
    if (InStrCore(1, key, string("shift"), false) > 0 || InStrCore(1, key, string("shft"), false) > 0)
        mods |= GDK_SHIFT_MASK;
    if (InStrCore(1, key, string("option"), false) > 0 || InStrCore(1, key, string("alt"), false) > 0)
        mods |= GDK_MOD1_MASK;
    return (GdkModifierType)mods;
}

guint XMenuGTK::CommandKeyValue(const string& key)
{
    const long length = key.Length();
    if (length == 0) return 0;
    // The last character, not its last byte: a byte above 127 taken as a
    // signed character would be a negative key value.
    gchar* text = GtkText(key);
    const size_t bytes = strlen(text);
    guint value = 0;
    if (bytes > 0 && g_utf8_validate(text, (gssize)bytes, nullptr))
        value = gdk_unicode_to_keyval(g_utf8_get_char(g_utf8_prev_char(text + bytes)));
    g_free(text);
    return value ? value : (guint)(unsigned char)key.CString()[length - 1];
}

// --- Signals -------------------------------------------------------------------

void XMenuGTK::ActivateCallBack(GtkMenuItem*, gpointer data)
{
    // The handlers of the choice run on the runtime's own account.
    CompiledCodeBarrier barrier(__builtin_frame_address(0));
    XMenuGTK* item = static_cast<XMenuGTK*>(data);
    if (!item) {
        DisplayRuntimeError(4, kXMenuFile, 612, "parent", nullptr);
        return;
    }
    if (item->mIsSubMenu) return;
    // Disabled items have an insensitive label (their own or a parent's).
    GtkWidget* label = item->Label();
    if (!label || !gtk_widget_is_sensitive(label)) return;
    for (XMenuGTK* p = item; p; p = p->GetParent()) {
        if (p->mCustomAction) {
            p->mCustomAction(item);
            return;
        }
    }
    XMenuGTK* root = item;
    while (root->GetParent()) root = root->GetParent();
    RunMenuItem* chosen = root->LookupMenuCommand(reinterpret_cast<long>(item));
    if (!chosen) return;
    sDispatch(chosen, 0, GTKHelper::GetMenuWindow());
    RuntimeUnlockObject(chosen);
}

gboolean XMenuGTK::PaintCallBack(GtkWidget* widget, GdkEventExpose* event, gpointer data)
{
    XMenuGTK* item = static_cast<XMenuGTK*>(data);
    if (!item || !item->mChecked || item->mIsSubMenu) return FALSE;
    GTK_WIDGET_GET_CLASS(widget)->expose_event(widget, event);
    gtk_paint_check(widget->style, widget->window, (GtkStateType)GTK_WIDGET_STATE(widget), GTK_SHADOW_IN,
                    &event->area, widget, "check", event->area.x, event->area.y, 20, event->area.height);
    return TRUE;
}
