// The GTK implementation of a menu item. Each item owns three widgets: the
// GtkMenuItem that shows it in its parent, the GtkMenu that holds its
// children when it is a menu title, a submenu or a contextual menu, and the
// GtkMenuBar that holds them when it is the root of a menu bar (empty
// text). All items share one accelerator group for their command keys,
// attached to every window that shows a menu bar.
//
// A menu bar shows in several windows at once through copies: every window
// shows a copy of the bar, and each item of a copy follows its master item.
// A change made on any item goes to its master, which applies it to itself
// and then to each of its copies.
#pragma once

#include <gtk/gtk.h>

#include "Common/framework/Menu.h"

class XMenuGTK : public Menu {
public:
    typedef void (*CustomActionFunction)(XMenuGTK* item);
    // What activation calls to dispatch a chosen item; tests record it.
    typedef int32_t (*DispatchFunction)(RunMenuItem* item, int32_t unused, Window* window);

    XMenuGTK();
    // A copy first leaves its master; the copies of a master that goes
    // become their own masters. The widgets go with the item.
    ~XMenuGTK() override;

    void Enable() override;
    void Disable() override;
    void SetText(const string& text) override;
    void SetCheck(unsigned char value) override;
    void SetVisible(unsigned char value) override;
    void SetCommandKey(const string& key) override;
    void SetBold(unsigned char value) override;
    void SetItalic(unsigned char value) override;
    void SetUnderline(unsigned char value) override;
    void AddChild(RunMenuItem* item) override;
    void InsertChild(RunMenuItem* item, long index) override;
    void RemoveChild(RunMenuItem* item) override;
    void RemoveChild(long index) override;

    // A new root that copies this item's children and follows this item.
    virtual XMenuGTK* Clone();
    // Copies the children of this item into `copy`, recursively; each new
    // item follows the one it copies.
    virtual void CloneHelper(XMenuGTK* copy);
    virtual Window* GetOwnerWindow();
    virtual XMenuGTK* GetParent();
    virtual bool IsSeparator();
    virtual bool IsSubMenu();
    // The bar and its titles: no parent, or a parent without one.
    virtual bool IsTopLevel();
    using Menu::LookupMenuCommand;
    // The descendant whose implementation is `key` (an XMenuGTK*), with a
    // reference for the caller; depth-first, first hit; none if absent.
    virtual RunMenuItem* LookupMenuCommand(long key);
    virtual void RemoveChildHelper(long index);
    // A copy asks its master to forget it.
    virtual void RemoveClonedSelf();
    virtual void SetCustomMenuActionFunction(CustomActionFunction function);
    virtual CustomActionFunction GetCustomMenuActionFunction();
    // Stores the window and attaches the shared accelerator group to it.
    virtual void SetOwnerWindow(Window* window);

    // A copy of `source` (same class, method and event tables) made and
    // added under this item at `index` (-1: appended); the parent holds it.
    RunMenuItem* CloneAndAdd(RunMenuItem* source, long index);
    // Forgets `p` as a copy, and the copies below it.
    void RemoveClonedMenu(XMenuGTK* p);

    // The GDK modifiers of a command-key text: 0 for none, else Control,
    // plus Shift for "shift"/"shft", plus Alt for "option"/"alt".
    static GdkModifierType CommandKeyModifiers(const string& key);
    // The key value of a command-key text: its last character.
    static guint CommandKeyValue(const string& key);

    static void ActivateCallBack(GtkMenuItem* menuItem, gpointer item);
    static gboolean PaintCallBack(GtkWidget* widget, GdkEventExpose* event, gpointer item);

    static GtkAccelGroup* sAccelGroup;
    static DispatchFunction sDispatch;

    CustomActionFunction mCustomAction;
    Window* mOwnerWindow;
    XMenuGTK* mParent;
    uint8_t mIsSubMenu;
    uint8_t mIsSeparator;
    XMenuGTK* mMaster;
    SimpleVector<XMenuGTK*> mClones;
    GtkWidget* mMenuBarWidget;
    GtkWidget* mMenuWidget;
    GtkWidget* mItemWidget;

private:
    // The accelerator installed on the item widget (key 0: none).
    guint mAccelKey;
    GdkModifierType mAccelMods;

    // The operations a master applies to itself and then to its copies.
    void AddChildHelper(RunMenuItem* item);
    void InsertChildHelper(RunMenuItem* item, long index);
    void SetEnableHelper(bool enable);
    void SetTextHelper(const string& text);
    void SetCommandKeyHelper(const string& key);
    void SetCheckHelper(unsigned char value);
    void SetVisibleHelper(unsigned char value);
    void SetStyleHelper(uint8_t Menu::*flag, unsigned char value);

    // Whether `item` may come below this item: neither this item nor a copy
    // of it is in the item's tree.
    bool CanAdoptHere(RunMenuItem* item);
    // Shared by adding and inserting: puts the child's widget into this
    // item's menu or bar at `index` (-1: at the end), then copies it into
    // every copy of this item.
    void AdoptChild(RunMenuItem* item, long index);
    // The caption from `prefix` and the text ("-": a separator), the style,
    // and the accelerator of the current command key in place of the one
    // installed before.
    void UpdateMenuCaption(const string& prefix);
    void UpdateMenuStyle();
    // "    " when any item of this item's menu is checked (this item's own
    // check without a parent), so that the captions line up.
    string CheckPrefix();
    // "    " when any child of this item is checked.
    string ChildrenPrefix();
    // The container the children's widgets go in.
    GtkWidget* ChildContainer();
    // Gives the item a new item widget, put where the old one was.
    void ReplaceItemWidget(GtkWidget* widget);
    void ConnectItemWidget();
    GtkWidget* Label();
};
