// PopupMenu and ComboBox on their GtkCombo pane, under X: rows from
// InitialValue, ListIndex set before and after the pane, Change once per
// choice (also of a row whose text another row shares), the re-selection
// after rows are inserted and removed, typed text in a combo box, row tags
// held while their row lives, BindList and the row-tag part, the work GTK
// is given as rows are added, inserted, changed and removed, and the cost
// of filling a list that was opened (with a press on its arrow through
// the X server) against filling one that never was.
#include "Common/Linux/PopupMenuGTK.h"
#include "Common/builtins/Variant.h"
#include "Common/controls/ComboBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/database/DataBindClasses.h"
#include "Common/framework/FakeButton.h"
#include "Common/framework/XQueries.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RuntimeMain.h"
#include "ControlFixtures.h"
#include "support/GtkChecks.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <gdk/gdkkeysyms.h>
#include <time.h>

#include <functional>
#include <string>
#include <vector>

using namespace controltest;
using namespace panetest;

namespace {

void Log(const std::string& line)
{
    Events() += line + ";";
}

std::string Text(stringStorage* text)
{
    std::string s = text ? string(text).GetUTF8String().CString() : "";
    stringStorage::RemoveReference(text);
    return s;
}

bool sSelectInsideChange;

void Change(RuntimeObject* control)
{
    const int32_t index = RuntimeComboBoxSelectionGetter(control, 0);
    Log("Change " + std::to_string(index) + " " + Text(RuntimeComboBoxTextGetter(control, 0)));
    if (sSelectInsideChange) RuntimeComboBoxSelectionSetter(control, 0, index == 0 ? 1 : 0);
}

int32_t MouseDown(RuntimeObject*, int32_t x, int32_t y)
{
    Log("MouseDown " + std::to_string(x) + "," + std::to_string(y));
    return 1;
}

std::vector<std::string> Rows(RuntimeObject* control)
{
    std::vector<std::string> rows;
    for (int32_t i = 0; i < RuntimeComboBoxCountGetter(control, 0); ++i)
        rows.push_back(Text(RuntimeComboBoxGetRow(control, i)));
    return rows;
}

// GTK's list selects the row, as its arrow keys do.
void SelectInList(GtkTreeView* list, int row)
{
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_set_cursor(list, path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

// A key pressed in the entry, as GTK hands it on from the window.
void KeyInEntry(GtkWidget* entry, guint key, guint state = 0)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(entry->window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = key;
    event->key.state = state;
    // GTK's key bindings go by the key, not the symbol.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), key, &keys, &count) && count)
        event->key.hardware_keycode = (guint16)keys[0].keycode;
    g_free(keys);
    gtk_widget_event(entry, event);
    gdk_event_free(event);
}

void AddRows(RuntimeObject* control, std::initializer_list<const char*> rows)
{
    for (const char* row : rows) {
        string text(row);
        RuntimeComboBoxAddRow(control, text.GetStringStorage());
    }
}

// A class of compiled objects that implement one interface with the
// methods given (name and function), as compiled code implements an
// interface.
class InterfaceClass {
public:
    struct Method {
        const char* name;
        void* function;
    };
    InterfaceClass(ObjectDefinition* interfaceDefinition, std::initializer_list<Method> methods,
                   int32_t extraBytes = 8)
    {
        mClass = RuntimeNewClass(nullptr, 0, 1, 0, 0, 0);
        mClass->instanceSize = sizeof(RuntimeObject) + extraBytes;
        RuntimeInterfaceEntry& entry = mClass->interfaces()[0];
        entry.interfaceClass = LookupObjectDefinition(interfaceDefinition);
        entry.methodCount = (int32_t)methods.size();
        entry.methodTable = RuntimeNewVtable((int32_t)methods.size());
        int32_t i = 0;
        for (const Method& method : methods) {
            entry.methodTable[i].function = method.function;
            entry.methodTable[i++].name = string(method.name).ExtractStringStorage();
        }
    }
    RuntimeObject* New() { return RuntimeNewObject(mClass); }

private:
    RuntimeClass* mClass;
};

// A row of the list provider: its two fields in the object's extra words
// (static texts), the second one null for a row of one field.
const char* const* FieldsOf(RuntimeObject* row)
{
    return reinterpret_cast<const char* const*>(row + 1);
}

int32_t FieldCount(RuntimeObject* row)
{
    return FieldsOf(row)[1] ? 2 : 1;
}

stringStorage* GetIndString(RuntimeObject* row, int32_t index)
{
    return string(FieldsOf(row)[index - 1]).ExtractStringStorage();
}

InterfaceClass* sTupleClass;
const char* const kProviderRows[3][2] = {{"Oslo", "NO"}, {"Lima", nullptr}, {"Rome", "IT"}};

int32_t ProviderCount(RuntimeObject*)
{
    return 3;
}

RuntimeObject* ProviderRow(RuntimeObject*, int32_t index)
{
    RuntimeObject* row = sTupleClass->New();
    const char** fields = reinterpret_cast<const char**>(row + 1);
    fields[0] = kProviderRows[index - 1][0];
    fields[1] = kProviderRows[index - 1][1];
    return row;
}

void Notified(RuntimeObject* receiver)
{
    Log(std::string("notified ") + ReceiverClass::NameOf(receiver));
}

void PopupMenus(NativeWindow* w, WindowObject* windowObject)
{
    RaiseRecorder raises;
    CompiledSubclass cls(PopupMenuClass());
    Handle(cls, PopupMenuHooks[kPopupChange], (void*)Change);
    Handle(cls, PopupMenuHooks[kPopupMouseDown], (void*)MouseDown);

    // Rows from InitialValue; ListIndex given before the pane: no Change.
    Events().clear();
    RuntimeControl* control = NewControl(cls, w, windowObject, "popup", R(10, 10, 160, 36), [](RuntimeObject* o) {
        string rows("Red\rGreen\r\rBlue");
        stringSetter(o, offsetof(ComboBoxControl, initialValue), rows.GetStringStorage());
        RuntimeComboBoxSelectionSetter(o, 0, 1);
    });
    RuntimeObject* o = &control->header;
    auto* pane = static_cast<PopupMenuGTK*>(control->mPane);
    GtkTreeView* list = pane->List().View();
    w->Show();
    EXPECT_EQ(Rows(o), (std::vector<std::string>{"Red", "Green", "", "Blue"}));
    EXPECT_EQ(reinterpret_cast<ComboBoxControl*>(o)->initialValue, nullptr) << "consumed";
    EXPECT_EQ(RuntimeComboBoxSelectionGetter(o, 0), 1);
    EXPECT_EQ(Text(RuntimeComboBoxTextGetter(o, 0)), "Green");
    EXPECT_EQ(Events(), "");

    // ListIndex now: Change once, none from inside it.
    sSelectInsideChange = true;
    RuntimeComboBoxSelectionSetter(o, 0, 3);
    sSelectInsideChange = false;
    EXPECT_EQ(Events(), "Change 3 Blue;");
    EXPECT_EQ(RuntimeComboBoxSelectionGetter(o, 0), 0) << "the handler's ListIndex took effect, silently";

    // A row chosen in GTK's list is reported once, as soon as GTK is done
    // with the choice.
    Events().clear();
    SelectInList(list, 2);
    EXPECT_EQ(Events(), "") << "not while GTK is still choosing";
    Settle();
    EXPECT_EQ(Events(), "Change 2 ;");
    EXPECT_EQ(reinterpret_cast<PopupMenu*>(pane)->mLastSelection, 2) << "remembered";
    Events().clear();
    reinterpret_cast<PopupMenu*>(pane)->HandleAction(2000);
    EXPECT_EQ(Events(), "") << "the selection has not changed since";

    // Rows that share a text: each is chosen as itself.
    RuntimeComboBoxEmpty(o);
    AddRows(o, {"A", "B", "A"});
    Events().clear();
    SelectInList(list, 2);
    Settle();
    SelectInList(list, 0);
    Settle();
    EXPECT_EQ(Events(), "Change 2 A;Change 0 A;");
    RuntimeComboBoxSelectionSetter(o, 0, 2);
    EXPECT_EQ(RuntimeComboBoxSelectionGetter(o, 0), 2);

    // Inserting before the selected row keeps its index; removing the
    // first of three while the second is selected selects the third.
    RuntimeComboBoxEmpty(o);
    AddRows(o, {"A", "B", "C"});
    RuntimeComboBoxSelectionSetter(o, 0, 1);
    Events().clear();
    string z("Z");
    RuntimeComboBoxInsertRow(o, 0, z.GetStringStorage());
    EXPECT_EQ(Events(), "Change 1 A;");
    EXPECT_EQ(Rows(o), (std::vector<std::string>{"Z", "A", "B", "C"}));
    RuntimeComboBoxRemoveRow(o, 0);
    RuntimeComboBoxSelectionSetter(o, 0, 1);
    Events().clear();
    RuntimeComboBoxRemoveRow(o, 0);
    EXPECT_EQ(Events(), "Change 1 C;");
    string past("Last");
    RuntimeComboBoxInsertRow(o, 99, past.GetStringStorage());
    EXPECT_EQ(Rows(o), (std::vector<std::string>{"B", "C", "Last"})) << "past the end: at the end";

    // Changing a row's text keeps the others in their order; a separator
    // is a row "-".
    string renamed("Beta");
    RuntimeComboBoxSetRow(o, 0, renamed.GetStringStorage());
    RuntimeComboBoxAddSeparator(o);
    EXPECT_EQ(Rows(o), (std::vector<std::string>{"Beta", "C", "Last", "-"}));

    // A pop-up menu's text is the selected row's, none while no row
    // matches; it cannot be set.
    pane->SetEditText(string("nothing"));
    EXPECT_EQ(RuntimeComboBoxSelectionGetter(o, 0), -1);
    EXPECT_EQ(Text(RuntimeComboBoxTextGetter(o, 0)), "");
    pane->SetText(string("Beta"));
    EXPECT_EQ(RuntimeComboBoxSelectionGetter(o, 0), -1) << "SetText does nothing";
    EXPECT_EQ(popupDataAvailable(o), 0);
    Events().clear();
    RuntimeComboBoxRemoveRow(o, 3);
    EXPECT_EQ(Events(), "Change -1 ;") << "no row matches: the re-selection selects nothing and still fires";

    // Indexes outside the rows raise OutOfBoundsException.
    EXPECT_EQ(RuntimeComboBoxGetRow(o, 3), nullptr);
    RuntimeComboBoxRemoveRow(o, -1);
    EXPECT_EQ(getPopupRowTag(o, 5), nullptr);
    EXPECT_EQ(raises.count("OutOfBoundsException"), 3);
    EXPECT_EQ(Rows(o).size(), 3u);

    // Row tags: held while their row lives, let go when it goes.
    CompiledSubclass objectClass(ObjectClass());
    RuntimeObject* tags[3] = {objectClass.New(), objectClass.New(), objectClass.New()};
    for (int32_t i = 0; i < 3; ++i) setPopupRowTag(o, i, tags[i]);
    RuntimeObject* tag = getPopupRowTag(o, 1);
    EXPECT_EQ(tag, tags[1]);
    RuntimeUnlockObject(tag);
    EXPECT_EQ((std::vector<int>{tags[0]->refCount, tags[1]->refCount, tags[2]->refCount}),
              (std::vector<int>{2, 2, 2}));
    RuntimeComboBoxRemoveRow(o, 1);
    EXPECT_EQ(tags[1]->refCount, 1) << "released with its row";
    setPopupRowTag(o, 1, tags[0]);
    EXPECT_EQ((std::vector<int>{tags[0]->refCount, tags[2]->refCount}), (std::vector<int>{3, 1}))
        << "a replaced tag is released";
    RuntimeComboBoxSetRowTag(o, 0, tags[2]);
    EXPECT_EQ((std::vector<int>{tags[0]->refCount, tags[2]->refCount}), (std::vector<int>{2, 2}));
    RuntimeComboBoxEmpty(o);
    EXPECT_EQ((std::vector<int>{tags[0]->refCount, tags[1]->refCount, tags[2]->refCount}),
              (std::vector<int>{1, 1, 1}))
        << "DeleteAllRows releases them";
    RuntimeComboBoxEmpty(o);  // no rows: nothing
    EXPECT_EQ(RuntimeComboBoxCountGetter(o, 0), 0);

    // BindList: rows from the first field, tags (Variant texts) from the
    // second; the row-tag part hands out the selected row's tag.
    InterfaceClass tupleClass(TupleInterfaceClass(),
                              {{"FieldCount", (void*)FieldCount}, {"getIndString", (void*)GetIndString}});
    sTupleClass = &tupleClass;
    InterfaceClass providerClass(ListDataProviderClass(),
                                 {{"GetCount", (void*)ProviderCount}, {"GetRow", (void*)ProviderRow}});
    RuntimeObject* provider = providerClass.New();
    popupBindList(o, provider);
    EXPECT_EQ(Rows(o), (std::vector<std::string>{"Oslo", "Lima", "Rome"}));
    EXPECT_EQ(getPopupRowTag(o, 1), nullptr) << "a row of one field gets no tag";
    string upper("rowtagprovider");
    RuntimeObject* part = popupGetBoundPart(o, upper.GetStringStorage());
    ASSERT_NE(part, nullptr);
    ReceiverClass receivers(DataNotificationReceiverClass(), "dataChanged", Notified);
    RuntimeObject* receiver = receivers.New("receiver");
    popupRowTagAddDNR(part, receiver);
    Events().clear();
    RuntimeComboBoxSelectionSetter(o, 0, 2);
    // The control's receivers hear of the change through the data-binding
    // interfaces (the part among them); the part passes it on, once.
    EXPECT_EQ(Events(), "Change 2 Rome;notified receiver;");
    EXPECT_EQ(Text(popupRowTagGetString(part)), "IT");
    EXPECT_EQ(popupRowTagDataAvailable(part), 1);
    popupRowTagRemoveDNR(part, receiver);
    RuntimeUnlockObject(receiver);

    // The font set on a live pane reaches the entry.
    RuntimeComboBoxTextSizeSetter(o, 0, 18);
    GtkWidget* entry = GTK_COMBO(pane->mWidget)->entry;
    EXPECT_EQ(pango_font_description_get_size(entry->style->font_desc) / PANGO_SCALE, 15);
    EXPECT_EQ(RuntimeComboBoxTextSizeGetter(o, 0), 18);

    // MouseDown relative to the pane; True holds the mouse.
    Events().clear();
    EXPECT_TRUE(pane->HandleClick(30, 20, 0));
    EXPECT_EQ(GetCaptureMouse(), static_cast<SubPane*>(pane));
    ReleaseMouse();
    EXPECT_EQ(Events(), "MouseDown 20,10;");
    int baseline = 0;
    EXPECT_TRUE(pane->GetBaseline(baseline));
    EXPECT_GT(baseline, 5);

    // The control goes while the pane stays: the pane fires nothing, and
    // lets the row tags go when it closes.
    RuntimeObject* kept = getPopupRowTag(o, 2);
    ASSERT_NE(kept, nullptr);
    const int before = kept->refCount;
    RuntimeUnlockObject(part);
    RuntimeUnlockObject(provider);
    ReleaseControl(control);
    Events().clear();
    SelectInList(list, 0);
    Settle();
    EXPECT_EQ(Events(), "");
    SelectInList(list, 1);
    pane->Close();  // with a choice yet to be reported
    Settle();
    EXPECT_EQ(kept->refCount, before - 1);
    RuntimeUnlockObject(kept);
    for (RuntimeObject* t : tags) RuntimeUnlockObject(t);
    sTupleClass = nullptr;
}

// Counts the rows GTK is handed, in either form a list takes them: a row
// inserted in or changed in a tree model, or an item (a widget made for
// the row) put in a GtkList; `items` counts the second form alone.
class RowsHanded {
public:
    RowsHanded()
        : mInserted(Lookup("row-inserted", GTK_TYPE_TREE_MODEL)), mChanged(Lookup("row-changed", GTK_TYPE_TREE_MODEL)),
          mParented(Lookup("parent-set", GTK_TYPE_WIDGET)),
          mInsertedHook(g_signal_add_emission_hook(mInserted, 0, CountRow, this, nullptr)),
          mChangedHook(g_signal_add_emission_hook(mChanged, 0, CountRow, this, nullptr)),
          mParentedHook(g_signal_add_emission_hook(mParented, 0, CountItem, this, nullptr))
    {
    }
    ~RowsHanded()
    {
        g_signal_remove_emission_hook(mInserted, mInsertedHook);
        g_signal_remove_emission_hook(mChanged, mChangedHook);
        g_signal_remove_emission_hook(mParented, mParentedHook);
    }
    RowsHanded(const RowsHanded&) = delete;
    RowsHanded& operator=(const RowsHanded&) = delete;

    long count = 0;
    long items = 0;

private:
    static guint Lookup(const char* name, GType type)
    {
        // An interface's signals exist once its first vtable does.
        g_type_default_interface_unref(g_type_default_interface_ref(GTK_TYPE_TREE_MODEL));
        return g_signal_lookup(name, type);
    }
    static gboolean CountRow(GSignalInvocationHint*, guint, const GValue*, gpointer data)
    {
        ++static_cast<RowsHanded*>(data)->count;
        return TRUE;
    }
    static gboolean CountItem(GSignalInvocationHint*, guint, const GValue* values, gpointer data)
    {
        GtkWidget* widget = GTK_WIDGET(g_value_get_object(&values[0]));
        if (GTK_IS_LIST_ITEM(widget) && widget->parent && GTK_IS_LIST(widget->parent)) {
            ++static_cast<RowsHanded*>(data)->count;
            ++static_cast<RowsHanded*>(data)->items;
        }
        return TRUE;
    }

    guint mInserted, mChanged, mParented;
    gulong mInsertedHook, mChangedHook, mParentedHook;
};

// The rows the drop-down list shows, in its order.
std::vector<std::string> ListRows(PopupMenuGTK* pane)
{
    std::vector<std::string> rows;
    GtkTreeModel* model = gtk_tree_view_get_model(pane->List().View());
    GtkTreeIter iter;
    for (gboolean on = gtk_tree_model_get_iter_first(model, &iter); on; on = gtk_tree_model_iter_next(model, &iter)) {
        gchar* text = nullptr;
        gtk_tree_model_get(model, &iter, 0, &text, -1);
        rows.push_back(text ? text : "");
        g_free(text);
    }
    return rows;
}

// AddRow in a loop: each row hands GTK that row alone, whatever the rows
// before it, so that filling costs in proportion to the rows, and as a row
// of a model, not as a widget (a list of widgets walks them all for every
// one it takes, and lays out every one of them to open); what the program
// reads back is right after every row. Then each change of a row
// of the long list (inserted or removed at its top or in its middle,
// renamed) hands GTK one row at most, and the list shows the rows the
// program reads.
void FilledRowByRow(NativeWindow* w, WindowObject* windowObject)
{
    CompiledSubclass cls(PopupMenuClass());
    Handle(cls, PopupMenuHooks[kPopupChange], (void*)Change);
    RuntimeControl* control = NewControl(cls, w, windowObject, "long", R(10, 90, 160, 116));
    RuntimeObject* o = &control->header;
    RuntimeComboBoxTextSizeSetter(o, 0, 18);
    auto* pane = static_cast<PopupMenuGTK*>(control->mPane);
    GtkWidget* entry = GTK_COMBO(pane->mWidget)->entry;
    RowsHanded handed;
    Events().clear();
    long rows = 0;
    for (long upTo : {10, 100, 1000, 2000}) {
        for (; rows < upTo; ++rows) {
            string text(("Row " + std::to_string(rows)).c_str());
            RuntimeComboBoxAddRow(o, text.GetStringStorage());
        }
        ASSERT_EQ(handed.count, upTo) << "one row handed per row";
        EXPECT_EQ(handed.items, 0) << "no widget made for a row";
        EXPECT_EQ(RuntimeComboBoxCountGetter(o, 0), upTo);
        EXPECT_EQ(Text(RuntimeComboBoxGetRow(o, (int32_t)upTo - 1)), "Row " + std::to_string(upTo - 1));
        EXPECT_EQ(RuntimeComboBoxSelectionGetter(o, 0), 0) << "the first row shows";
        EXPECT_EQ(Text(RuntimeComboBoxTextGetter(o, 0)), "Row 0");
    }
    EXPECT_EQ(ListRows(pane), Rows(o));
    GtkWidget* view = GTK_WIDGET(pane->List().View());
    gtk_widget_ensure_style(view);
    EXPECT_TRUE(pango_font_description_equal(view->style->font_desc, entry->style->font_desc))
        << "the rows in the pane's font";
    EXPECT_EQ(Events(), "") << "adding rows chooses none";

    string added("Added"), renamed("Renamed");
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"InsertRow at the top", [&] { RuntimeComboBoxInsertRow(o, 0, added.GetStringStorage()); }},
        {"InsertRow in the middle", [&] { RuntimeComboBoxInsertRow(o, 1000, added.GetStringStorage()); }},
        {"RemoveRow at the top", [&] { RuntimeComboBoxRemoveRow(o, 0); }},
        {"RemoveRow in the middle", [&] { RuntimeComboBoxRemoveRow(o, 999); }},
        {"a row renamed", [&] { RuntimeComboBoxSetRow(o, 1500, renamed.GetStringStorage()); }},
    };
    for (const auto& change : changes) {
        handed.count = 0;
        change.change();
        EXPECT_LE(handed.count, 1) << change.what;
        EXPECT_EQ(ListRows(pane), Rows(o)) << change.what;
    }
    ReleaseControl(control);
}

void ComboBoxes(NativeWindow* w, WindowObject* windowObject)
{
    CompiledSubclass cls(ComboBoxClass());
    Handle(cls, PopupMenuHooks[kPopupChange], (void*)Change);
    RuntimeControl* control = NewControl(cls, w, windowObject, "combo", R(10, 50, 160, 76));
    RuntimeObject* o = &control->header;
    auto* pane = static_cast<PopupMenuGTK*>(control->mPane);
    GtkWidget* entry = GTK_COMBO(pane->mWidget)->entry;
    EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(entry)));
    AddRows(o, {"Apple", "Blue", "Cherry"});
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "") << "rows added leave the typed text";

    // Typing a row's text, in any letter case, chooses it; other text not.
    Events().clear();
    gtk_entry_set_text(GTK_ENTRY(entry), "blu");
    gtk_entry_set_text(GTK_ENTRY(entry), "bLUe");
    EXPECT_EQ(Events(), "Change 1 bLUe;");
    Events().clear();
    string text("Cherry pie");
    RuntimeComboBoxTextSetter(o, 0, text.GetStringStorage());
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(Text(RuntimeComboBoxTextGetter(o, 0)), "Cherry pie");
    AddRows(o, {"Date"});
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "Cherry pie") << "kept when rows change";
    string apple("APPLE");
    RuntimeComboBoxTextSetter(o, 0, apple.GetStringStorage());
    EXPECT_EQ(Events(), "Change 0 APPLE;");

    // Up and Down in the entry choose the row before or after the selected
    // one, none past the ends.
    Events().clear();
    for (guint key : {GDK_Down, GDK_Down, GDK_Up, GDK_Up, GDK_Up}) {
        KeyInEntry(entry, key);
        Settle();
    }
    EXPECT_EQ(Events(), "Change 1 Blue;Change 2 Cherry;Change 1 Blue;Change 0 Apple;");

    // Alt+Tab completes the text before the cursor as far as the rows that
    // begin with it agree.
    AddRows(o, {"Chestnut"});
    const struct {
        const char* typed;
        const char* completed;
    } completions[] = {{"C", "Che"}, {"Cher", "Cherry"}, {"Cz", "Cz"}, {"", ""}};
    for (const auto& completion : completions) {
        gtk_entry_set_text(GTK_ENTRY(entry), completion.typed);
        gtk_editable_set_position(GTK_EDITABLE(entry), -1);
        KeyInEntry(entry, GDK_Tab, GDK_MOD1_MASK);
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), completion.completed) << completion.typed;
    }
    ReleaseControl(control);
}

// The centre of the pane's arrow on the screen.
void ArrowCentre(SubPane* pane, int* x, int* y)
{
    GtkWidget* arrow = GTK_COMBO(pane->mWidget)->button;
    gdk_window_get_origin(arrow->window, x, y);
    *x += arrow->allocation.x + arrow->allocation.width / 2;
    *y += arrow->allocation.y + arrow->allocation.height / 2;
}

// Presses the pane's arrow through the X server and lets go once the list
// is up, as a hand does; true, with the list's place, once it is.
bool PressOpensList(SubPane* pane, PopUpPlace* list)
{
    int x = 0, y = 0;
    ArrowCentre(pane, &x, &y);
    FakePointerTo(x, y);
    FakeButton1(true);
    const bool opened = WaitFor([&] { return FindShownPopUp(list); });
    FakeButton1(false);
    Settle();
    return opened;
}

// Whether a list is shown once GTK is done with what came before.
bool ListShown()
{
    Settle();
    PopUpPlace list = {};
    return FindShownPopUp(&list);
}

// The tree view of the list shown, or nil.
GtkWidget* ShownListView()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item && !found; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (gtk_widget_get_visible(window) && GTK_WINDOW(window)->type == GTK_WINDOW_POPUP) {
            std::vector<GtkWidget*> widgets{window};
            while (!widgets.empty() && !found) {
                GtkWidget* widget = widgets.back();
                widgets.pop_back();
                if (GTK_IS_TREE_VIEW(widget)) found = widget;
                else if (GTK_IS_CONTAINER(widget))
                    gtk_container_forall(GTK_CONTAINER(widget),
                                         [](GtkWidget* child, gpointer list) {
                                             static_cast<std::vector<GtkWidget*>*>(list)->push_back(child);
                                         },
                                         &widgets);
            }
        }
    }
    g_list_free(windows);
    return found;
}

bool ListClosed()
{
    return WaitFor([] { return !ListShown(); });
}

// The list of a pop-up menu under the pointer and the keys, through the X
// server: a press on the arrow dragged to a row and let go there chooses
// that row; a click on the arrow leaves the list open, and a press outside
// it closes it, choosing nothing; Alt+Down in the entry opens it, Down in
// it chooses the next row at once and Return closes it; Return in the
// entry opens it and Escape closes it.
void ChosenWithThePointerAndKeys(NativeWindow* w, WindowObject* windowObject)
{
    CompiledSubclass cls(PopupMenuClass());
    Handle(cls, PopupMenuHooks[kPopupChange], (void*)Change);
    RuntimeControl* control = NewControl(cls, w, windowObject, "pointer", R(10, 130, 160, 156));
    RuntimeObject* o = &control->header;
    auto* pane = static_cast<PopupMenuGTK*>(control->mPane);
    GtkWidget* entry = GTK_COMBO(pane->mWidget)->entry;
    AddRows(o, {"A", "B", "C", "D", "E"});
    Settle();
    Events().clear();

    int x = 0, y = 0;
    ArrowCentre(pane, &x, &y);
    FakePointerTo(x, y);
    FakeButton1(true);
    PopUpPlace list = {};
    ASSERT_TRUE(WaitFor([&] { return FindShownPopUp(&list); })) << "the press opened the list";
    FakePointerTo(list.x + list.width / 2, list.y + list.height / 2);
    Settle();
    FakeButton1(false);
    EXPECT_TRUE(ListClosed()) << "the release over a row closed the list";
    Settle();
    EXPECT_EQ(Events(), "Change 2 C;");

    Events().clear();
    ASSERT_TRUE(PressOpensList(pane, &list));
    EXPECT_TRUE(ListShown()) << "a click on the arrow leaves the list open";
    FakeClickAt(list.x + list.width + 40, list.y - 20);
    EXPECT_TRUE(ListClosed()) << "a press outside the list closed it";
    Settle();
    EXPECT_EQ(Events(), "");

    KeyInEntry(entry, GDK_Down, GDK_MOD1_MASK);
    EXPECT_TRUE(ListShown()) << "Alt+Down opened the list";
    FakeKey(XK_Down);
    EXPECT_TRUE(WaitFor([&] { return Events() == "Change 3 D;"; })) << Events();
    FakeKey(XK_Return);
    EXPECT_TRUE(ListClosed()) << "Return closed the list";
    Settle();
    EXPECT_EQ(Events(), "Change 3 D;") << "the row chosen once";

    for (int i = 0; i < 200; ++i) {
        string row(("Row " + std::to_string(i)).c_str());
        RuntimeComboBoxInsertRow(o, 0, row.GetStringStorage());
    }
    RuntimeComboBoxSelectionSetter(o, 0, 0);
    Settle();
    Events().clear();
    KeyInEntry(entry, GDK_Return);
    EXPECT_TRUE(ListShown()) << "Return in the entry opened the list";
    // Rows that change while the list is shown are drawn when the main loop
    // next draws, not each as it changes: with rows inserted above those
    // shown, GtkTreeView drew its whole list at once (twice) for every
    // chosen row removed (some 50 ms a row where programs run emulated).
    GtkWidget* view = ShownListView();
    ASSERT_NE(view, nullptr);
    static int sDrawings;
    sDrawings = 0;
    const gulong drawing = g_signal_connect(view, "expose-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                                                ++sDrawings;
                                                return FALSE;
                                            }),
                                            nullptr);
    for (int i = 0; i < 20; ++i) {
        string row(("New " + std::to_string(i)).c_str());
        RuntimeComboBoxInsertRow(o, 0, row.GetStringStorage());
    }
    Settle();
    sDrawings = 0;
    for (int i = 0; i < 20; ++i) RuntimeComboBoxRemoveRow(o, 0);
    EXPECT_EQ(sDrawings, 0) << "drawings while the chosen row was removed 20 times";
    Settle();
    EXPECT_GT(sDrawings, 0) << "the list drawn once the main loop ran";
    g_signal_handler_disconnect(view, drawing);
    EXPECT_TRUE(ListShown()) << "the list stays open";
    FakeKey(XK_Escape);
    EXPECT_TRUE(ListClosed()) << "Escape closed the list";
    ReleaseControl(control);
}

// The processor time the process used, which a busy machine disturbs less
// than the clock.
double ProcessorSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Fills the pop-up menu with `rows` rows and empties it again, GTK done
// with what that asked of it: the processor time that took.
double FillAndEmpty(RuntimeObject* o, long rows)
{
    Settle();
    const double start = ProcessorSeconds();
    for (long i = 0; i < rows; ++i) {
        string text(("Row " + std::to_string(i)).c_str());
        RuntimeComboBoxAddRow(o, text.GetStringStorage());
    }
    Settle();
    RuntimeComboBoxEmpty(o);
    Settle();
    return ProcessorSeconds() - start;
}

// A list the user opened once (a press on its arrow through the X server,
// closed with Escape) costs what a list never opened costs to fill and to
// empty: a cost that grew with the square of the rows would take many
// times longer at this size.
void RefilledAfterAnOpening(NativeWindow* w, WindowObject* windowObject)
{
    const long kRows = 2000;
    CompiledSubclass cls(PopupMenuClass());
    Handle(cls, PopupMenuHooks[kPopupChange], (void*)Change);
    RuntimeControl* control = NewControl(cls, w, windowObject, "opened", R(10, 130, 160, 156));
    RuntimeObject* o = &control->header;
    const double fresh = FillAndEmpty(o, kRows);

    AddRows(o, {"One", "Two", "Three"});
    PopUpPlace list = {};
    ASSERT_TRUE(PressOpensList(control->mPane, &list)) << "the list opened";
    FakeKey(XK_Escape);
    ASSERT_TRUE(ListClosed()) << "Escape closed the list";
    Events().clear();
    RuntimeComboBoxEmpty(o);
    const double opened = FillAndEmpty(o, kRows);
    EXPECT_EQ(Events(), "Change -1 ;Change -1 ;")
        << "Escape chose nothing, nor did filling; emptying rows of which one was shown left none chosen";
    EXPECT_LT(opened, 3 * fresh) << kRows << " rows added and removed in " << opened
                                 << " s after the list was opened, " << fresh << " s before";
    ReleaseControl(control);
}

void ListChoiceUnderX()
{
    GTKHelper::Init();
    auto* w = new NativeWindow("rows", R(100, 100, 400, 300));
    WindowObject windowObject;
    PopupMenus(w, &windowObject);
    FilledRowByRow(w, &windowObject);
    ComboBoxes(w, &windowObject);
    ChosenWithThePointerAndKeys(w, &windowObject);
    RefilledAfterAnOpening(w, &windowObject);
    w->Close();
    Settle();
    EXPECT_EQ(gWindowList, nullptr);
}

TEST(ListChoiceDeathTest, PopupMenusAndComboBoxesUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(ListChoiceUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
