// The runtime's focus pane and GTK's focus widget are one, whichever way
// the focus moved, and every key reaches KeyDown first: a window with two
// edit fields, a push button, a check box, a radio button and a
// multi-line field of 100,000 lines, driven through the X server (XTest
// clicks and keys; unmapping, mapping and focusing the window from a
// connection of its own, as a window manager does). After each case a
// typed key must fire KeyDown in the field whose text it changes, or in
// none when a button holds the focus.
#include "Common/Linux/GTKHelper.h"
#include "Common/controls/CheckBox.h"
#include "Common/controls/EditControl.h"
#include "Common/controls/PushButton.h"
#include "Common/controls/RadioButton.h"
#include "Common/kernel/RuntimeMain.h"
#include "FakeButton.h"
#include "OutsideWindowManager.h"
#include "WindowFixtures.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>

using namespace panetest;

namespace {

// What the panes report, in order.
std::string& Events()
{
    static std::string log;
    return log;
}

struct Field : EditControlDelegate {
    explicit Field(const char* fieldName) : name(fieldName) {}
    bool EditControlHandleKeyPress(EditControl*, unsigned char key, unsigned char, short) override
    {
        Events() += name + " KeyDown " + std::to_string(key) + ";";
        return false;
    }
    void EditControlGainedFocus(EditControl*) override { Events() += name + " GotFocus;"; }
    void EditControlLostFocus(EditControl*) override { Events() += name + " LostFocus;"; }

    std::string Text() const
    {
        const string text = pane->GetText(kEncodingUTF8);
        return std::string(text.CString(), (size_t)text.Length());
    }

    std::string name;
    EditControl* pane = nullptr;
};

struct Buttons : PushButtonDelegate, CheckBoxDelegate, RadioButtonDelegate {
    void PushButtonClicked(PushButton*) override { Events() += "push Action;"; }
    void PushButtonGotFocus(PushButton*) override { Events() += "push GotFocus;"; }
    void PushButtonLostFocus(PushButton*) override { Events() += "push LostFocus;"; }
    void CheckBoxChanged(CheckBox*) override { Events() += "check Action;"; }
    void CheckBoxGotFocus(CheckBox*) override { Events() += "check GotFocus;"; }
    void CheckBoxLostFocus(CheckBox*) override { Events() += "check LostFocus;"; }
    void RadioButtonSet(RadioButton*) override { Events() += "radio Action;"; }
    void RadioButtonGotFocus(RadioButton*) override { Events() += "radio GotFocus;"; }
    void RadioButtonLostFocus(RadioButton*) override { Events() += "radio LostFocus;"; }
};

struct Fixture {
    NativeWindow* w;
    Field e1{"e1"}, e2{"e2"}, m{"m"};
    Buttons buttons;
    PushButton* push;
    CheckBox* check;
    RadioButton* radio;

    Field* fields[3] = {&e1, &e2, &m};
    GtkWidget* TextView() { return gtk_bin_get_child(GTK_BIN(m.pane->mWidget)); }
};

// Where (x, y) of the widget lies on the screen.
void ScreenPoint(GtkWidget* widget, int x, int y, int* screenX, int* screenY)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    gint inTop = 0, downTop = 0, originX = 0, originY = 0;
    gtk_widget_translate_coordinates(widget, top, x, y, &inTop, &downTop);
    gdk_window_get_origin(top->window, &originX, &originY);
    *screenX = originX + inTop;
    *screenY = originY + downTop;
}

void ClickWidget(GtkWidget* widget)
{
    int x = 0, y = 0;
    ScreenPoint(widget, 8, 8, &x, &y);
    FakeClickAt(x, y);
    Settle();
}

// The pane whose widget holds GTK's focus in the window, the window itself
// when no widget does, or null for a widget of no pane here.
SubPane* PaneOfGtkFocus(Fixture& f)
{
    GtkWidget* focus = gtk_window_get_focus(f.w->mGtkWindow);
    if (!focus) return f.w;
    SubPane* panes[] = {f.e1.pane, f.e2.pane, f.m.pane, f.push, f.check, f.radio};
    for (SubPane* pane : panes) {
        if (focus == pane->mWidget || gtk_widget_is_ancestor(focus, pane->mWidget)) return pane;
    }
    return nullptr;
}

const char* NameOf(Fixture& f, SubPane* pane)
{
    if (!pane) return "none";
    if (pane == f.w) return "the window";
    for (Field* field : f.fields)
        if (pane == field->pane) return field->name.c_str();
    return pane == f.push ? "push" : pane == f.check ? "check" : pane == f.radio ? "radio" : "another pane";
}

// The runtime's focus pane is `expected`, and it holds GTK's focus.
void ExpectFocus(Fixture& f, SubPane* expected, const char* when)
{
    EXPECT_STREQ(NameOf(f, GetFocusPane()), NameOf(f, expected)) << when << ": the runtime's focus pane";
    EXPECT_STREQ(NameOf(f, PaneOfGtkFocus(f)), NameOf(f, expected)) << when << ": GTK's focus widget";
}

// Types x: the field whose KeyDown fires is the one whose text changes;
// `expected` names it, or is null when no field has the focus.
void TypeAndExpectOneField(Fixture& f, Field* expected, const char* when)
{
    std::string before[3];
    for (int i = 0; i < 3; ++i) before[i] = f.fields[i]->Text();
    Events().clear();
    FakeKey(GDK_KEY_x);
    Settle();
    for (int i = 0; i < 3; ++i) {
        Field* field = f.fields[i];
        const bool keyDown = Events().find(field->name + " KeyDown 120;") != std::string::npos;
        const bool changed = field->Text() != before[i];
        EXPECT_EQ(keyDown, field == expected) << when << ": KeyDown of " << field->name << " (" << Events() << ")";
        EXPECT_EQ(changed, field == expected) << when << ": the text of " << field->name;
        if (changed) {
            EXPECT_EQ(field->Text().size(), before[i].size() + 1) << when << ": one character typed";
        }
    }
}

// Waits until a button activated from the keyboard has let the keyboard
// go, and everything the X server says about that has been handled.
void WaitForActivation(GtkWidget* button)
{
    EXPECT_TRUE(WaitFor([&] { return GTK_BUTTON(button)->activate_timeout == 0; }));
    Settle();
}

// Unmapped from outside, as GDK learnt it from the X server (which it
// takes for minimised).
bool Minimised(Fixture& f)
{
    return (gdk_window_get_state(f.w->TopGdkWindow()) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

struct FocusCase {
    const char* name;
    // Not logged: what leads up to the case.
    void (*prepare)(Fixture& f);
    // Logged: what the user does.
    void (*act)(Fixture& f);
    SubPane* (*focusAfter)(Fixture& f);
    // Reported while the user acted, and never reported then.
    const char* reported;
    const char* neverReported;
};

void ClickButtonAfterField(Fixture& f, SubPane* button)
{
    ClickWidget(f.e1.pane->mWidget);
    ClickWidget(button->mWidget);
}

void PressSpace(SubPane* button)
{
    FakeKey(GDK_KEY_space);
    Settle();
    WaitForActivation(button->mWidget);
}

const FocusCase kCases[] = {
    {"unmap and map with the second field focused", [](Fixture& f) { ClickWidget(f.e2.pane->mWidget); },
     [](Fixture& f) {
         OutsideUnmap(f.w->TopGdkWindow());
         EXPECT_TRUE(WaitFor([&] { return Minimised(f) && !GetFocusPane(); })) << "the window lost the focus";
         OutsideMapAndFocus(f.w->TopGdkWindow());
         EXPECT_TRUE(WaitFor([&] { return !Minimised(f); }));
         EXPECT_TRUE(WaitFor([&] { return gtk_window_has_toplevel_focus(f.w->mGtkWindow) != FALSE; }));
         Settle();
     },
     [](Fixture& f) -> SubPane* { return f.e2.pane; }, "e2 GotFocus;", "e1 GotFocus;"},
    {"Space on a clicked push button", [](Fixture& f) { ClickButtonAfterField(f, f.push); },
     [](Fixture& f) { PressSpace(f.push); }, [](Fixture& f) -> SubPane* { return f.push; }, "push Action;", "Focus"},
    {"Space on a clicked check box", [](Fixture& f) { ClickButtonAfterField(f, f.check); },
     [](Fixture& f) { PressSpace(f.check); }, [](Fixture& f) -> SubPane* { return f.check; }, "check Action;",
     "Focus"},
    // The click selects the radio button already: Space changes nothing.
    {"Space on a clicked radio button", [](Fixture& f) { ClickButtonAfterField(f, f.radio); },
     [](Fixture& f) { PressSpace(f.radio); }, [](Fixture& f) -> SubPane* { return f.radio; }, "", "Focus"},
    {"Control-Tab in the first field", [](Fixture& f) { ClickWidget(f.e1.pane->mWidget); },
     [](Fixture&) {
         FakeKeyWith(GDK_KEY_Control_L, GDK_KEY_Tab);
         Settle();
     },
     [](Fixture& f) -> SubPane* { return f.e1.pane; }, "e1 KeyDown 9;", "Focus"},
    // While the mouse button is down the text view holds GTK's grab (as
    // it still does right after a click that a long text makes slow):
    // the key comes to the grab widget before the window.
    {"Control-End in 100,000 lines while the click holds the grab",
     [](Fixture& f) { ClickWidget(f.TextView()); },
     [](Fixture& f) {
         int x = 0, y = 0;
         ScreenPoint(f.TextView(), 30, 30, &x, &y);
         FakePointerTo(x, y);
         FakeButton1(true);
         EXPECT_TRUE(WaitFor([&] { return gtk_grab_get_current() == f.TextView(); }));
         FakeKeyWith(GDK_KEY_Control_L, GDK_KEY_End);
         Settle();
         FakeButton1(false);
         EXPECT_TRUE(WaitFor([&] { return gtk_grab_get_current() == nullptr; }));
         Settle();
         EXPECT_EQ(f.m.pane->GetSelStart(), f.m.pane->GetTextLength()) << "the caret went to the end";
     },
     [](Fixture& f) -> SubPane* { return f.m.pane; }, "m KeyDown 4;", "Focus"},
};

void FocusCases()
{
    GTKHelper::Init();
    Fixture f;
    f.w = new NativeWindow("Focus", R(100, 100, 560, 500));
    const FontStructure font;
    f.e1.pane = newEditControl(&f.e1, f.w, 0, R(10, 10, 200, 34), true, font);
    f.e2.pane = newEditControl(&f.e2, f.w, 0, R(10, 50, 200, 74), true, font);
    f.push = newPushButton(&f.buttons, font, f.w, 0, R(10, 90, 200, 114), string("Push"));
    f.check = newCheckBox(&f.buttons, font, f.w, 0, R(10, 130, 200, 154), string("Check"), 0);
    f.radio = newRadioButton(&f.buttons, font, f.w, 0, R(10, 170, 200, 194), string("Radio"), 0);
    f.m.pane = newMultiLineEditControl(&f.m, f.w, 0, R(220, 10, 450, 380), true, font, true, false);
    std::string lines;
    for (int i = 1; i <= 100000; ++i) lines += "line " + std::to_string(i) + "\n";
    f.m.pane->SetText(string(lines.c_str()));
    f.w->Show();
    OutsideFocus(f.w->TopGdkWindow());
    ASSERT_TRUE(WaitFor([&] { return gtk_window_has_toplevel_focus(f.w->mGtkWindow) != FALSE; }));
    Settle();

    for (const FocusCase& c : kCases) {
        c.prepare(f);
        Events().clear();
        c.act(f);
        const std::string reported = Events();
        EXPECT_NE(reported.find(c.reported), std::string::npos) << c.name << ": " << reported;
        EXPECT_EQ(reported.find(c.neverReported), std::string::npos) << c.name << ": " << reported;
        SubPane* focus = c.focusAfter(f);
        ExpectFocus(f, focus, c.name);
        Field* typedInto = nullptr;
        for (Field* field : f.fields)
            if (field->pane == focus) typedInto = field;
        TypeAndExpectOneField(f, typedInto, c.name);
        ExpectFocus(f, focus, c.name);
    }
    EXPECT_TRUE(SaveWindowPNG(GTK_WIDGET(f.w->mGtkWindow), std::string(QZ_SCREENSHOT_DIR) + "/window_focus.png"));
    f.w->Close();
    Settle();
}

TEST(WindowFocusDeathTest, RuntimeAndGtkFocusAreOneAndKeysPassKeyDown)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(FocusCases), ::testing::ExitedWithCode(0), "");
}

}  // namespace
