// GTK menus under X: a master menu bar with a copy in each window, the
// command keys through the accelerator group, enabling, separators, check
// prefixes, the widgets' lifetime and the road to the dispatch (recorded
// in place of the language dispatch). One child process starts GTK once
// and goes through every case.
#include "Common/Linux/XMenuGTK.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/MenuFixtures.h"
#include "Common/framework/WindowFixtures.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

using namespace panetest;

namespace {

XMenuGTK* Imp(RunMenuItem* item) { return static_cast<XMenuGTK*>(item->mImp); }

RunMenuItem* NewItem(const char* name, const char* text = nullptr)
{
    return menutest::NewItem<XMenuGTK>(name, text);
}

RunMenuItem* Append(RunMenuItem* parent, const char* name, const char* text = nullptr)
{
    return menutest::Append<XMenuGTK>(parent, name, text);
}

RunMenuItem* Find(RunMenuItem* root, const char* name)
{
    string text(name);
    RunMenuItem* found = RuntimeMenuItemLookup(root, text.GetStringStorage());
    RuntimeUnlockObject(found);  // the tree holds it
    return found;
}

// What the dispatch saw: the item's name, whether it was the expected
// object, and its class.
struct Dispatched {
    RunMenuItem* item;
    std::string name;
    RuntimeClass* cls;
};
std::vector<Dispatched> sDispatched;

int32_t RecordDispatch(RunMenuItem* item, int32_t, Window*)
{
    sDispatched.push_back({item, item->mImp->mName.CString(), item->objectClass});
    return 1;
}

std::string LabelText(GtkWidget* item)
{
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return "-";
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    return label && GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label)) : "?";
}

// What a menu shell shows: "Title[Item,Item]" for each child, recursively;
// hidden items are marked "~".
std::string Shown(GtkWidget* shell)
{
    std::string out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* c = children; c; c = c->next) {
        GtkWidget* item = GTK_WIDGET(c->data);
        if (!out.empty()) out += ",";
        if (!gtk_widget_get_visible(item)) out += "~";
        out += LabelText(item);
        GtkWidget* sub = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
        if (sub) out += "[" + Shown(sub) + "]";
    }
    g_list_free(children);
    return out;
}

// A window with its own copy of a master bar, installed the way windows
// install one: a MenuItem object holding the copy, the accelerator group
// on the window, the copy's bar above the GtkFixed.
struct MenuWindow {
    MenuWindow(RunMenuItem* master, const char* title, int left)
    {
        window = new NativeWindow(title, R(left, 100, left + 300, 300));
        holder = static_cast<RunMenuItem*>(RuntimeNewObject(menutest::ItemClass<XMenuGTK>()));
        delete holder->mImp;
        copy = Imp(master)->Clone();
        holder->mImp = copy;
        copy->SetOwnerWindow(window);
        gtk_box_pack_start(GTK_BOX(window->mGtkBox), copy->mMenuBarWidget, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(window->mGtkBox), copy->mMenuBarWidget, 0);
        gtk_widget_show(copy->mMenuBarWidget);
        window->mHasMenuBar = 1;
    }
    ~MenuWindow()
    {
        RuntimeUnlockObject(holder);
        window->mHasMenuBar = 0;
        window->Close();
    }
    std::string Shows() { return Shown(GTKHelper::GetMenuBar(window)); }
    // The copy of the master item named `name` in this window.
    RunMenuItem* Item(const char* name) { return Find(holder, name); }
    GtkWidget* Widget(const char* name) { return Imp(Item(name))->mItemWidget; }
    bool Accelerate(guint key, guint mods)
    {
        return gtk_accel_groups_activate(G_OBJECT(window->mGtkWindow), key, (GdkModifierType)mods);
    }

    NativeWindow* window;
    RunMenuItem* holder;
    XMenuGTK* copy;
};

const guint kCtrl = GDK_CONTROL_MASK;
const guint kShift = GDK_SHIFT_MASK;

void CommandKeyTexts()
{
    const struct {
        const char* text;
        guint mods;
        guint key;
    } cases[] = {
        {"", 0, 0},
        {"N", kCtrl, 'N'},
        {"shift-N", kCtrl | kShift, 'N'},
        {"Shft+n", kCtrl | kShift, 'n'},
        {"option-N", kCtrl | GDK_MOD1_MASK, 'N'},
        {"ALT-Shift-x", kCtrl | kShift | GDK_MOD1_MASK, 'x'},
        {"shift-\xc3\xa9", kCtrl | kShift, GDK_eacute},     // é in UTF-8: the character
        {"\xe2\x82\xac", kCtrl, gdk_unicode_to_keyval(0x20ac)},  // €
    };
    for (const auto& c : cases) {
        const string text(c.text);
        EXPECT_EQ(c.mods, (guint)XMenuGTK::CommandKeyModifiers(text)) << c.text;
        EXPECT_EQ(c.key, XMenuGTK::CommandKeyValue(text)) << c.text;
        EXPECT_LT(XMenuGTK::CommandKeyValue(text), 0x80000000u) << c.text;
    }
    // Bytes that are no UTF-8: the last byte, never a negative value.
    const char latin1[] = {'s', 'h', 'i', 'f', 't', '-', (char)0xe9, 0};
    EXPECT_EQ(0xe9u, XMenuGTK::CommandKeyValue(string(latin1)) & 0xffu);
    EXPECT_LT(XMenuGTK::CommandKeyValue(string(latin1)), 0x80000000u);
}

// File[New, Open, Sep, Mid, Recent[One]], Edit[Copy] under a master bar.
RunMenuItem* BuildFileMenu()
{
    RunMenuItem* file = NewItem("File", "&File");
    Append(file, "New", "&New")->mImp->SetCommandKey(string("shift-N"));
    Append(file, "Open", "Open");
    RunMenuItem* sep = NewItem("Sep", "-");
    file->mImp->AddChild(sep);
    RuntimeUnlockObject(sep);
    Append(file, "Mid", "Mid");
    RunMenuItem* recent = Append(file, "Recent", "Recent");
    recent->mImp->SetCommandKey(string("R"));
    Append(recent, "One", "One");
    return file;
}

// A master bar (one reference for the caller) holding the File menu.
RunMenuItem* BuildBar()
{
    RunMenuItem* bar = NewItem("", "");
    RunMenuItem* file = BuildFileMenu();
    bar->mImp->AddChild(file);
    RuntimeUnlockObject(file);
    return bar;
}

void CopiesFollowTheirMaster()
{
    RunMenuItem* bar = NewItem("", "");
    {
        MenuWindow w1(bar, "W1", 50), w2(bar, "W2", 400);
        EXPECT_NE(GTKHelper::GetMenuBar(w1.window), GTKHelper::GetMenuBar(w2.window));
        EXPECT_NE(GTKHelper::GetMenuBar(w1.window), Imp(bar)->mMenuBarWidget);
        // A title built with its items, then appended: every copy gets all.
        RunMenuItem* file = BuildFileMenu();
        bar->mImp->AddChild(file);
        RuntimeUnlockObject(file);
        RunMenuItem* edit = Append(bar, "Edit", "Edit");
        Append(edit, "Copy", "Copy");
        const char* full = "File[New,Open,-,Mid,Recent[One]],Edit[Copy]";
        EXPECT_EQ(full, Shown(Imp(bar)->mMenuBarWidget));
        EXPECT_EQ(full, w1.Shows());
        EXPECT_EQ(full, w2.Shows());
        // Appending, inserting and removing on the master show everywhere.
        Append(file, "Close", "Close");
        RunMenuItem* first = NewItem("First", "First");
        file->mImp->InsertChild(first, 0);
        RuntimeUnlockObject(first);
        bar->mImp->RemoveChild(1L);
        const char* changed = "File[First,New,Open,-,Mid,Recent[One],Close]";
        EXPECT_EQ(changed, w1.Shows());
        EXPECT_EQ(changed, w2.Shows());
        // A change made on a copy goes to the master and every copy.
        w1.Item("Open")->mImp->SetText(string("Open..."));
        Imp(w2.Item("First"))->RemoveChild(w2.Item("First"));  // not its child: nothing
        w2.Item("File")->mImp->RemoveChild(w2.Item("First"));
        w2.Item("Close")->mImp->SetVisible(0);
        const char* fromCopies = "File[New,Open...,-,Mid,Recent[One],~Close]";
        EXPECT_EQ(fromCopies, Shown(Imp(bar)->mMenuBarWidget));
        EXPECT_EQ(fromCopies, w1.Shows());
        EXPECT_EQ(fromCopies, w2.Shows());
        // A copy is an object of the master's class with its name and index.
        RunMenuItem* master = Find(bar, "Open");
        RunMenuItem* copy = w1.Item("Open");
        EXPECT_NE(master, copy);
        EXPECT_EQ(master->objectClass, copy->objectClass);
        EXPECT_EQ(master->mImp->mIndex, copy->mImp->mIndex);
        EXPECT_EQ(Imp(master), Imp(copy)->mMaster);
        EXPECT_EQ(2u, Imp(master)->mClones.count);
        // A window that goes takes its copies out of the masters.
        {
            MenuWindow w3(bar, "W3", 750);
            EXPECT_EQ(fromCopies, w3.Shows());
            EXPECT_EQ(3u, Imp(master)->mClones.count);
        }
        EXPECT_EQ(2u, Imp(master)->mClones.count);
        EXPECT_EQ(2u, Imp(bar)->mClones.count);
    }
    EXPECT_EQ(0u, Imp(bar)->mClones.count);
    RuntimeUnlockObject(bar);
}

void CommandKeysAndActivation()
{
    XMenuGTK::sDispatch = RecordDispatch;
    RunMenuItem* bar = BuildBar();
    MenuWindow w1(bar, "Keys", 50);
    w1.window->Show();

    // An item that gets a submenu loses its command key.
    EXPECT_TRUE(Find(bar, "Recent")->mImp->mCommandKey.IsEmpty());
    EXPECT_FALSE(w1.Accelerate(GDK_R, kCtrl));

    sDispatched.clear();
    EXPECT_TRUE(w1.Accelerate(GDK_N, kCtrl | kShift));
    ASSERT_EQ(1u, sDispatched.size());
    EXPECT_EQ("New", sDispatched[0].name);
    EXPECT_EQ(w1.Item("New"), sDispatched[0].item) << "the window's own copy";
    EXPECT_EQ(Find(bar, "New")->objectClass, sDispatched[0].cls);
    EXPECT_FALSE(w1.Accelerate(GDK_N, kCtrl)) << "Shift belongs to the key";

    // Changing the key takes the old accelerator away.
    Find(bar, "New")->mImp->SetCommandKey(string("X"));
    Find(bar, "New")->mImp->SetCommandKey(string("shift-Y"));
    sDispatched.clear();
    EXPECT_FALSE(w1.Accelerate(GDK_X, kCtrl));
    EXPECT_FALSE(w1.Accelerate(GDK_N, kCtrl | kShift));
    EXPECT_TRUE(w1.Accelerate(GDK_Y, kCtrl | kShift));
    EXPECT_EQ(1u, sDispatched.size());
    Find(bar, "New")->mImp->SetCommandKey(string());
    EXPECT_FALSE(w1.Accelerate(GDK_Y, kCtrl | kShift));
    // A key beyond ASCII.
    Find(bar, "Open")->mImp->SetCommandKey(string("option-\xc3\xa9"));
    sDispatched.clear();
    EXPECT_TRUE(w1.Accelerate(GDK_eacute, kCtrl | GDK_MOD1_MASK));
    ASSERT_EQ(1u, sDispatched.size());
    EXPECT_EQ("Open", sDispatched[0].name);

    // A click on an item of a copy dispatches that copy.
    sDispatched.clear();
    gtk_menu_item_activate(GTK_MENU_ITEM(w1.Widget("Mid")));
    gtk_menu_item_activate(GTK_MENU_ITEM(w1.Widget("Recent")));  // a submenu: nothing
    gtk_menu_item_activate(GTK_MENU_ITEM(w1.Widget("Sep")));     // a separator: nothing
    ASSERT_EQ(1u, sDispatched.size());
    EXPECT_EQ(w1.Item("Mid"), sDispatched[0].item);
    EXPECT_EQ("Mid", sDispatched[0].name);

    // Disabled items: the label greys, activation is ignored; a title keeps
    // its label sensitive.
    Find(bar, "Open")->mImp->Disable();
    GtkWidget* openLabel = gtk_bin_get_child(GTK_BIN(w1.Widget("Open")));
    EXPECT_FALSE(gtk_widget_is_sensitive(openLabel));
    sDispatched.clear();
    w1.Accelerate(GDK_eacute, kCtrl | GDK_MOD1_MASK);
    gtk_menu_item_activate(GTK_MENU_ITEM(w1.Widget("Open")));
    EXPECT_TRUE(sDispatched.empty());
    Find(bar, "File")->mImp->Disable();
    EXPECT_EQ(0, w1.Item("File")->mImp->mEnabled);
    EXPECT_TRUE(gtk_widget_is_sensitive(gtk_bin_get_child(GTK_BIN(w1.Widget("File")))));
    // Enabling an item inside a disabled submenu enables its parents.
    Find(bar, "Recent")->mImp->Disable();
    w1.Item("One")->mImp->Enable();
    EXPECT_EQ(1, Find(bar, "Recent")->mImp->mEnabled);
    EXPECT_EQ(1, Find(bar, "File")->mImp->mEnabled);
    EXPECT_EQ(1, w1.Item("Recent")->mImp->mEnabled);
    EXPECT_TRUE(gtk_widget_is_sensitive(gtk_bin_get_child(GTK_BIN(w1.Widget("Recent")))));
    // A copy made later keeps the item disabled.
    {
        MenuWindow w2(bar, "Later", 400);
        EXPECT_EQ(0, w2.Item("Open")->mImp->mEnabled);
        EXPECT_FALSE(gtk_widget_is_sensitive(gtk_bin_get_child(GTK_BIN(w2.Widget("Open")))));
    }
    Find(bar, "Open")->mImp->Enable();
    EXPECT_TRUE(gtk_widget_is_sensitive(openLabel));

    // A custom action of an item or a parent takes the activation.
    static XMenuGTK* customSeen;
    customSeen = nullptr;
    Imp(w1.Item("File"))->SetCustomMenuActionFunction([](XMenuGTK* item) { customSeen = item; });
    sDispatched.clear();
    gtk_menu_item_activate(GTK_MENU_ITEM(w1.Widget("Mid")));
    EXPECT_EQ(Imp(w1.Item("Mid")), customSeen);
    EXPECT_TRUE(sDispatched.empty());
    Imp(w1.Item("File"))->SetCustomMenuActionFunction(nullptr);

    RuntimeUnlockObject(bar);
    XMenuGTK::sDispatch = RuntimeMenuItemClick;
}

// The position of an item's widget in its menu.
int PositionOf(GtkWidget* widget)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(widget)));
    const int position = g_list_index(children, widget);
    g_list_free(children);
    return position;
}

void SeparatorsAndCheckPrefixes()
{
    XMenuGTK::sDispatch = RecordDispatch;
    RunMenuItem* bar = BuildBar();
    MenuWindow w1(bar, "Checks", 50);

    // Turning an item in a menu into a separator and back keeps its place.
    RunMenuItem* mid = Find(bar, "Mid");
    mid->mImp->SetCommandKey(string("M"));
    mid->mImp->SetText(string("-"));
    EXPECT_EQ("File[New,Open,-,-,Recent[One]]", w1.Shows());
    EXPECT_TRUE(Imp(w1.Item("Mid"))->IsSeparator());
    mid->mImp->SetText(string("Middle"));
    EXPECT_EQ("File[New,Open,-,Middle,Recent[One]]", w1.Shows());
    EXPECT_EQ(3, PositionOf(w1.Widget("Mid")));
    EXPECT_EQ(3, PositionOf(Imp(mid)->mItemWidget));
    w1.window->Show();
    sDispatched.clear();
    EXPECT_TRUE(w1.Accelerate(GDK_M, kCtrl)) << "the new widget carries the key";
    gtk_menu_item_activate(GTK_MENU_ITEM(w1.Widget("Mid")));
    EXPECT_EQ(2u, sDispatched.size());

    // Checking one item makes room for the mark in every caption of its
    // menu; unchecking the last checked item takes it away.
    const std::string room = "    ";
    Find(bar, "New")->mImp->SetCheck(1);
    const std::string checked = "File[" + room + "New," + room + "Open,-," + room + "Middle," + room +
                                "Recent[One]]";
    EXPECT_EQ(checked, w1.Shows());
    EXPECT_EQ(checked, Shown(Imp(bar)->mMenuBarWidget));
    // Rebuilding a caption keeps the room; so does a new item.
    Find(bar, "Open")->mImp->SetText(string("Open..."));
    Find(bar, "Open")->mImp->SetCommandKey(string("O"));
    Append(Find(bar, "File"), "Close", "Close");
    EXPECT_EQ("File[" + room + "New," + room + "Open...,-," + room + "Middle," + room + "Recent[One]," +
                  room + "Close]",
              w1.Shows());
    Find(bar, "New")->mImp->SetCheck(0);
    EXPECT_EQ("File[New,Open...,-,Middle,Recent[One],Close]", w1.Shows());

    RuntimeUnlockObject(bar);
    XMenuGTK::sDispatch = RuntimeMenuItemClick;
}

void RefusedCycles()
{
    RunMenuItem* bar = BuildBar();
    MenuWindow w1(bar, "Cycles", 50);
    const std::string before = w1.Shows();
    RunMenuItem* recent = Find(bar, "Recent");
    RunMenuItem* file = Find(bar, "File");
    recent->mImp->AddChild(bar);                 // the root under a submenu
    recent->mImp->InsertChild(file, 0);          // its own title
    w1.Item("One")->mImp->AddChild(w1.holder);   // a copy's root, through the copy
    file->mImp->AddChild(w1.holder);             // a copy of the bar under the master
    EXPECT_EQ(before, w1.Shows());
    EXPECT_EQ(1, recent->mImp->ChildCount());
    EXPECT_EQ(nullptr, Find(bar, "Nothing")) << "the walks end";
    RuntimeUnlockObject(bar);
}

// The pop-up windows that hold a GtkMenu.
int CountMenuPopups()
{
    int count = 0;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* t = toplevels; t; t = t->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(t->data));
        count += child && GTK_IS_MENU(child);
    }
    g_list_free(toplevels);
    return count;
}

void WidgetsGoWithTheirItems()
{
    GtkWidget* widgets[3];
    auto watch = [&](RunMenuItem* item) {
        widgets[0] = Imp(item)->mItemWidget;
        widgets[1] = Imp(item)->mMenuWidget;
        widgets[2] = Imp(item)->mMenuBarWidget;
        for (GtkWidget*& w : widgets) g_object_add_weak_pointer(G_OBJECT(w), (gpointer*)&w);
    };
    auto gone = [&] { return !widgets[0] && !widgets[1] && !widgets[2]; };
    const int popupsBefore = CountMenuPopups();

    // A leaf that was in a menu and was removed.
    RunMenuItem* menu = NewItem("Menu", "Menu");
    RunMenuItem* leaf = Append(menu, "Leaf", "Leaf");
    watch(leaf);
    RuntimeLockObject(leaf);
    menu->mImp->RemoveChild(0L);
    EXPECT_FALSE(gone()) << "the item lives on";
    menu->mImp->AddChild(leaf);  // and can come back
    EXPECT_EQ("Leaf", Shown(Imp(menu)->mMenuWidget));
    RuntimeUnlockObject(leaf);
    menu->mImp->RemoveChild(leaf);
    EXPECT_TRUE(gone());

    // A submenu and its items, with a copy, all released.
    RunMenuItem* bar = BuildBar();
    {
        MenuWindow w1(bar, "Leaks", 50);
        watch(w1.Item("Recent"));
    }
    EXPECT_TRUE(gone()) << "the copy's widgets";
    watch(Find(bar, "Recent"));
    RuntimeUnlockObject(bar);
    EXPECT_TRUE(gone()) << "the master's widgets";
    RuntimeUnlockObject(menu);
    EXPECT_EQ(popupsBefore, CountMenuPopups()) << "no menu's pop-up window is left";
}

void PlaceBelow(GtkMenu*, gint* x, gint* y, gboolean* pushIn, gpointer title)
{
    GtkWidget* widget = GTK_WIDGET(title);
    gdk_window_get_origin(widget->window, x, y);
    *x += widget->allocation.x;
    *y += widget->allocation.y + widget->allocation.height;
    *pushIn = TRUE;
}

void SaveOpenMenu()
{
    RunMenuItem* bar = BuildBar();
    Append(bar, "Edit", "&Edit");
    Find(bar, "Open")->mImp->SetCheck(1);
    Find(bar, "Open")->mImp->SetCommandKey(string("O"));
    Find(bar, "Mid")->mImp->SetBold(1);
    Find(bar, "Mid")->mImp->Disable();
    MenuWindow w1(bar, "Menus", 100);
    w1.window->Show();
    GtkWidget* title = w1.Widget("File");
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title));
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, PlaceBelow, title, 0, GDK_CURRENT_TIME);
    EXPECT_TRUE(WaitFor([&] { return menu->window && gdk_window_is_viewable(menu->window); }));
    Settle();
    EXPECT_TRUE(SaveScreenOverWindowPNG(GTK_WIDGET(w1.window->mGtkWindow),
                                        std::string(QZ_SCREENSHOT_DIR) + "/menu_bar_open.png"));
    // The open menu's rows are drawn: the enabled ones' text in the normal
    // colour, the disabled row's greyed.
    GdkPixbuf* menuShown = WindowPicture(menu, true);
    EXPECT_GT(DarkPixels(PixelsOver(menuShown, w1.Widget("Open"))), 10) << "the row Open";
    EXPECT_EQ(DarkPixels(PixelsOver(menuShown, w1.Widget("Mid"))), 0) << "the disabled row";
    if (menuShown) g_object_unref(menuShown);
    gtk_menu_popdown(GTK_MENU(menu));
    Settle();
    RuntimeUnlockObject(bar);
}

void MenusUnderX()
{
    GTKHelper::Init();
    CommandKeyTexts();
    CopiesFollowTheirMaster();
    CommandKeysAndActivation();
    SeparatorsAndCheckPrefixes();
    RefusedCycles();
    WidgetsGoWithTheirItems();
    SaveOpenMenu();
    EXPECT_EQ(gWindowList, nullptr) << "every window went";
}

TEST(XMenuGTKDeathTest, MenusUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(MenusUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
