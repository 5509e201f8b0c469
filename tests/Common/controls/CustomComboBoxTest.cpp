// The own-drawn combo box pane serving a ComboBox control record, under X:
// its layout, the rows, text and ListIndex through the control's
// accessors, Change once per new selection, and the drop-down list in its
// own window opened by the disclosure button or the down arrow, driven by
// keys and clicks, and closed again: with the pointer away from the
// windows, and resting where the list opens while the X server's focus
// follows the pointer.
#include "Common/controls/ComboBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/CustomComboBox.h"
#include "Common/framework/FakeButton.h"
#include "Common/framework/OutsideWindowManager.h"
#include "Common/kernel/RuntimeMain.h"
#include "ControlFixtures.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace controltest;
using namespace panetest;

namespace {

std::string Text(stringStorage* text)
{
    std::string s = text ? string(text).GetUTF8String().CString() : "";
    stringStorage::RemoveReference(text);
    return s;
}

void Change(RuntimeObject* control)
{
    Events() += "Change " + std::to_string(RuntimeComboBoxSelectionGetter(control, 0)) + " " +
                Text(RuntimeComboBoxTextGetter(control, 0)) + ";";
}

void TextChanged(RuntimeObject*)
{
    Events() += "TextChanged;";
}

std::vector<int> Edges(const QZ::Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// A ComboBox control record with the pane made for it.
struct ComboFixture {
    ComboFixture(NativeWindow* w, QZ::Rect bounds, int fontSize) : cls(ComboBoxClass())
    {
        Handle(cls, PopupMenuHooks[kPopupChange], (void*)Change);
        Handle(cls, ComboBoxHooks[0], (void*)TextChanged);
        object = cls.New();
        auto* control = reinterpret_cast<RuntimeControl*>(object);
        control->mBounds = bounds;
        control->mVisible = 1;
        control->mEnabled = 1;
        control->mWindowPane = w;
        record = reinterpret_cast<ComboBoxControl*>(object);
        pane = newCustomComboBox(record, FontStructure("System", (int16_t)fontSize), w, 0, bounds);
        record->pane = pane;
        control->mPane = pane;
    }
    ~ComboFixture()
    {
        pane->Close();
        record->pane = nullptr;
        record->control.mPane = nullptr;
        RuntimeUnlockObject(object);
    }
    CompiledSubclass cls;
    RuntimeObject* object;
    ComboBoxControl* record;
    CustomComboBox* pane;
};

void Layout(NativeWindow* w)
{
    // Font size, then the edit field's and the button's edges.
    struct Case {
        int size;
        std::vector<int> edit;
    };
    for (const Case& c : {Case{12, {20, 20, 162, 42}}, Case{20, {20, 20, 162, 49}}}) {
        ComboFixture combo(w, R(20, 20, 180, 42), c.size);
        EXPECT_EQ(Edges(combo.pane->mEdit->mBounds), c.edit) << "size " << c.size;
        EXPECT_EQ(Edges(combo.pane->mButton->mBounds), (std::vector<int>{158, 20, 180, 42}));
        QZ::Rect grown = R(20, 20, 180, 42);
        EXPECT_TRUE(combo.pane->UpdateBounds(&grown));
        EXPECT_EQ(Edges(grown), (std::vector<int>{16, 16, 184, 46})) << "room for the focus ring";
    }
}

void AddRows(RuntimeObject* control, std::initializer_list<const char*> rows)
{
    for (const char* row : rows) {
        string text(row);
        RuntimeComboBoxAddRow(control, text.GetStringStorage());
    }
}

// The list window on screen, at its place.
bool ListShown(CustomComboBox* pane)
{
    GtkWidget* window = GTK_WIDGET(pane->mListWindow->mGtkWindow);
    return WaitFor([&] { return GTK_WIDGET_VISIBLE(window) && window->window && gdk_window_is_viewable(window->window); });
}

bool ListHidden(CustomComboBox* pane)
{
    GtkWidget* window = GTK_WIDGET(pane->mListWindow->mGtkWindow);
    return !pane->ListIsOpen() && !GTK_WIDGET_VISIBLE(window);
}

// The focus in the edit field once the list has gone. Where the X server
// gave the list's window the focus, the control's window is inactive until
// the server gives the focus back: the edit field takes it then.
bool FocusBackInEdit(CustomComboBox* pane)
{
    return WaitFor([&] { return GetFocusPane() == pane->mEdit; });
}

void RowsTextAndChange(NativeWindow* w)
{
    ComboFixture combo(w, R(20, 60, 180, 82), 12);
    RuntimeObject* o = combo.object;
    CustomComboBox* pane = combo.pane;
    AddRows(o, {"Red", "Green", "Blue"});
    RuntimeComboBoxAddSeparator(o);
    RuntimeObject* tag = RuntimeNewObject(combo.cls.runtimeClass());
    pane->InsertItem(1, string("Amber"), tag);
    EXPECT_EQ(tag->refCount, 2) << "the row holds its data";
    pane->ChangeItem(3, string("Navy"));
    std::vector<std::string> rows;
    for (int32_t i = 0; i < RuntimeComboBoxCountGetter(o, 0); ++i) rows.push_back(Text(RuntimeComboBoxGetRow(o, i)));
    EXPECT_EQ(rows, (std::vector<std::string>{"Red", "Amber", "Green", "Navy", "-"}));
    EXPECT_EQ(pane->FindRowByData(tag), 1);
    EXPECT_EQ(pane->GetItemData(0), nullptr);
    EXPECT_EQ(RuntimeComboBoxSelectionGetter(o, 0), -1);

    // ListIndex: Change once per new selection, the text following it.
    Events().clear();
    RuntimeComboBoxSelectionSetter(o, 0, 2);
    RuntimeComboBoxSelectionSetter(o, 0, 2);
    RuntimeComboBoxSelectionSetter(o, 0, 0);
    EXPECT_EQ(Events(), "TextChanged;Change 2 Green;TextChanged;Change 0 Red;");
    // Without notification: the text follows, no event.
    Events().clear();
    pane->SetSelection(3, false);
    EXPECT_EQ((std::vector<std::string>{Events(), Text(RuntimeComboBoxTextGetter(o, 0))}),
              (std::vector<std::string>{"", "Navy"}));
    string typed("Teal");
    RuntimeComboBoxTextSetter(o, 0, typed.GetStringStorage());
    EXPECT_EQ(Events(), "TextChanged;");
    EXPECT_EQ(Text(RuntimeComboBoxTextGetter(o, 0)), "Teal");

    // Removing rows lets their data go.
    RuntimeComboBoxRemoveRow(o, 1);
    EXPECT_EQ(tag->refCount, 1);
    EXPECT_EQ(pane->FindRowByData(tag), -1);
    RuntimeComboBoxEmpty(o);
    EXPECT_EQ(RuntimeComboBoxCountGetter(o, 0), 0);
    RuntimeUnlockObject(tag);
}

// Where the pointer rests while the list is used.
enum class Pointer { AwayFromTheWindows, WhereTheListOpens };

void DropDownList(NativeWindow* w, Pointer pointer)
{
    ComboFixture combo(w, R(20, 110, 180, 132), 12);
    RuntimeObject* o = combo.object;
    CustomComboBox* pane = combo.pane;
    AddRows(o, {"Oslo", "Lima", "Rome", "Kyiv"});
    QZ::Rect content, list;
    w->GetWindowBounds(content);
    const long rowHeight = pane->mList->GetRowHeight(-1);
    if (pointer == Pointer::WhereTheListOpens) {
        // The list's window takes the server's focus as it appears under
        // the pointer, and gives it back as it goes.
        OutsideFocusFollowsPointer();
        FakePointerTo(content.left + 100, (int)(content.top + 132 + rowHeight * 2));
    } else {
        FakePointerTo(gdk_screen_width() - 1, gdk_screen_height() - 1);
    }
    Settle();

    // A click on the disclosure button opens the list below the control.
    Events().clear();
    ASSERT_TRUE(w->HandleClick(170, 120, 0));
    pane->mButton->HandleMouseUp(170, 120);
    ASSERT_TRUE(ListShown(pane));
    EXPECT_TRUE(pane->ListIsOpen());
    const std::vector<int> below = {content.left + 20, content.top + 132, content.left + 180,
                                    (int)(content.top + 132 + rowHeight * 4 + 2)};
    WaitFor([&] {
        pane->mListWindow->GetWindowBounds(list);
        return Edges(list) == below;
    });
    EXPECT_EQ(Edges(list), below) << "below the control, four rows high";
    EXPECT_EQ(GetFocusPane(), pane->mList);
    SaveScreenOverWindowPNG(GTK_WIDGET(w->mGtkWindow), QZ_SCREENSHOT_DIR "/custom_combo_box_open.png");

    // Arrow keys move through the rows without Change; Return chooses.
    EXPECT_TRUE(pane->mList->HandleKeyPress(31, 0, 0));
    EXPECT_TRUE(pane->mList->HandleKeyPress(31, 0, 0));
    EXPECT_EQ((std::vector<std::string>{Events(), Text(RuntimeComboBoxTextGetter(o, 0))}),
              (std::vector<std::string>{"", "Lima"}));
    EXPECT_TRUE(pane->mList->HandleKeyPress(13, 0, 0));
    EXPECT_EQ(Events(), "Change 1 Lima;");
    EXPECT_TRUE(ListHidden(pane));
    EXPECT_TRUE(FocusBackInEdit(pane));

    // The down arrow in the edit field opens it; Escape closes it unchanged.
    Events().clear();
    pane->EditControlHandleKeyPress(pane->mEdit, 31, 0, 0);
    ASSERT_TRUE(ListShown(pane));
    EXPECT_EQ(GetFocusPane(), pane->mList) << "the keys go to the list each time it opens";
    EXPECT_TRUE(pane->mList->HandleKeyPress(27, 0, 0));
    EXPECT_TRUE(ListHidden(pane));
    EXPECT_EQ(Events(), "");

    // A click on a row chooses it and closes the list.
    ASSERT_TRUE(w->HandleClick(170, 120, 0));
    pane->mButton->HandleMouseUp(170, 120);
    ASSERT_TRUE(ListShown(pane));
    const QZ::Rect rome = pane->mList->GetCellBounds(2, 0);
    pane->mList->HandleClick(rome.left + 5, (rome.top + rome.bottom) / 2, 0);
    pane->mList->HandleMouseUp(rome.left + 5, (rome.top + rome.bottom) / 2);
    EXPECT_EQ(Events(), "TextChanged;Change 2 Rome;");
    EXPECT_TRUE(ListHidden(pane));

    // The button opens and closes it again; the same row chosen again says
    // nothing.
    Events().clear();
    ASSERT_TRUE(w->HandleClick(170, 120, 0));
    pane->mButton->HandleMouseUp(170, 120);
    ASSERT_TRUE(ListShown(pane));
    ASSERT_TRUE(w->HandleClick(170, 120, 0));
    pane->mButton->HandleMouseUp(170, 120);
    EXPECT_TRUE(ListHidden(pane));
    pane->OpenList();
    ASSERT_TRUE(ListShown(pane));
    EXPECT_TRUE(pane->mList->HandleKeyPress(13, 0, 0));
    EXPECT_TRUE(ListHidden(pane));
    EXPECT_EQ(Events(), "");

    // A drag from the button into the open list chooses the row under it.
    pane->OpenList();
    ASSERT_TRUE(ListShown(pane));
    WaitFor([&] {
        pane->mListWindow->GetWindowBounds(list);
        return Edges(list) == below;
    });
    const QZ::Rect kyiv = pane->mList->GetCellBounds(3, 0);
    pane->BevelMouseDrag(pane->mButton, kyiv.left + 5 + list.left - content.left,
                         (kyiv.top + kyiv.bottom) / 2 + list.top - content.top);
    pane->mList->HandleMouseUp(kyiv.left + 5, (kyiv.top + kyiv.bottom) / 2);
    EXPECT_EQ(Events(), "TextChanged;Change 3 Kyiv;");
    EXPECT_TRUE(ListHidden(pane));
}

void CustomComboBoxUnderX()
{
    GTKHelper::Init();
    auto* w = new NativeWindow("combo", R(100, 100, 400, 400));
    w->Show();
    Layout(w);
    RowsTextAndChange(w);
    for (Pointer pointer : {Pointer::AwayFromTheWindows, Pointer::WhereTheListOpens}) {
        SCOPED_TRACE(pointer == Pointer::AwayFromTheWindows ? "pointer away" : "pointer where the list opens");
        DropDownList(w, pointer);
    }
    w->Close();
    Settle();
    EXPECT_EQ(gWindowList, nullptr) << "the list windows closed with their panes";
}

TEST(CustomComboBoxDeathTest, UnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(CustomComboBoxUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
