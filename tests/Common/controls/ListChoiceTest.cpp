// PopupMenu and ComboBox on their GtkCombo pane, under X: rows from
// InitialValue, ListIndex set before and after the pane, Change once per
// choice (also of a row whose text another row shares), the re-selection
// after rows are inserted and removed, typed text in a combo box, row tags
// held while their row lives, BindList and the row-tag part, the work of
// filling a list row by row.
#include "Common/Linux/PopupMenuGTK.h"
#include "Common/builtins/Variant.h"
#include "Common/controls/ComboBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/database/DataBindClasses.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RuntimeMain.h"
#include "ControlFixtures.h"
#include "support/GtkChecks.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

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
    GtkList* list = GTK_LIST(GTK_COMBO(pane->mWidget)->list);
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
    gtk_list_select_item(list, 2);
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
    gtk_list_select_item(list, 2);
    Settle();
    gtk_list_select_item(list, 0);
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
    gtk_list_select_item(list, 0);
    Settle();
    EXPECT_EQ(Events(), "");
    gtk_list_select_item(list, 1);
    pane->Close();  // with a choice yet to be reported
    Settle();
    EXPECT_EQ(kept->refCount, before - 1);
    RuntimeUnlockObject(kept);
    for (RuntimeObject* t : tags) RuntimeUnlockObject(t);
    sTupleClass = nullptr;
}

// Counts the items GTK's list of a combo takes, each made for a row: the
// work of filling it.
class ItemsAdded {
public:
    explicit ItemsAdded(GtkWidget* list)
        : mList(list), mSignal(g_signal_lookup("parent-set", GTK_TYPE_WIDGET)),
          mHook(g_signal_add_emission_hook(mSignal, 0, Count, this, nullptr))
    {
    }
    ~ItemsAdded() { g_signal_remove_emission_hook(mSignal, mHook); }
    ItemsAdded(const ItemsAdded&) = delete;
    ItemsAdded& operator=(const ItemsAdded&) = delete;

    long count = 0;

private:
    static gboolean Count(GSignalInvocationHint*, guint, const GValue* values, gpointer data)
    {
        ItemsAdded* self = static_cast<ItemsAdded*>(data);
        GtkWidget* widget = GTK_WIDGET(g_value_get_object(&values[0]));
        if (GTK_IS_LIST_ITEM(widget) && widget->parent == self->mList) ++self->count;
        return TRUE;
    }

    GtkWidget* mList;
    guint mSignal;
    gulong mHook;
};

// AddRow in a loop: each row makes one item of GTK's list, whatever the
// rows before it, so that filling costs in proportion to the rows; what
// the program reads back is right after every row.
void FilledRowByRow(NativeWindow* w, WindowObject* windowObject)
{
    CompiledSubclass cls(PopupMenuClass());
    Handle(cls, PopupMenuHooks[kPopupChange], (void*)Change);
    RuntimeControl* control = NewControl(cls, w, windowObject, "long", R(10, 90, 160, 116));
    RuntimeObject* o = &control->header;
    RuntimeComboBoxTextSizeSetter(o, 0, 18);
    auto* pane = static_cast<PopupMenuGTK*>(control->mPane);
    GtkWidget* list = GTK_COMBO(pane->mWidget)->list;
    GtkWidget* entry = GTK_COMBO(pane->mWidget)->entry;
    ItemsAdded items(list);
    Events().clear();
    long rows = 0;
    for (long upTo : {10, 100, 1000, 2000}) {
        for (; rows < upTo; ++rows) {
            string text(("Row " + std::to_string(rows)).c_str());
            RuntimeComboBoxAddRow(o, text.GetStringStorage());
        }
        ASSERT_EQ(items.count, upTo) << "one item made per row";
        EXPECT_EQ(g_list_length(GTK_LIST(list)->children), (guint)upTo);
        EXPECT_EQ(RuntimeComboBoxCountGetter(o, 0), upTo);
        EXPECT_EQ(Text(RuntimeComboBoxGetRow(o, (int32_t)upTo - 1)), "Row " + std::to_string(upTo - 1));
        EXPECT_EQ(RuntimeComboBoxSelectionGetter(o, 0), 0) << "the first row shows";
        EXPECT_EQ(Text(RuntimeComboBoxTextGetter(o, 0)), "Row 0");
    }
    GtkWidget* last = gtk_bin_get_child(GTK_BIN(g_list_last(GTK_LIST(list)->children)->data));
    gtk_widget_ensure_style(last);
    EXPECT_TRUE(pango_font_description_equal(last->style->font_desc, entry->style->font_desc))
        << "the last row in the pane's font";
    EXPECT_EQ(Events(), "") << "adding rows chooses none";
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
