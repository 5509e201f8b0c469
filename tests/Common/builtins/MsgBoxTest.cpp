// MsgBox for real under X: each case finds the message dialog from a GTK
// timeout while it runs, reads its buttons and default through the GTK API
// (its drawn icon and texts from the dialog record it shows), answers it like a user and checks the result code. One
// child process starts GTK once and goes through every case.
#include "Common/builtins/MsgBox.h"

#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>

namespace {

struct Seen {
    // Stays false if the call under test returned without a dialog ever being found.
    bool found = false;
    std::string title, defaultButton;
    int32_t icon = -2;
    // Also has the entries "Message" and "Explanation", which have no widget because those texts
    // are drawn.
    std::map<std::string, std::string> texts;   // widget name -> label or caption
    // Borrowed pointers, usable only while the dialog is up. Afterwards the tests just ask whether
    // a name is present.
    std::map<std::string, GtkWidget*> widgets;  // widget name -> widget
};

// Filled by the timeout callback and read by the checks once the dialog has returned; Expect
// empties it for each dialog.
Seen sSeen;
std::string sAnswer;  // the button to click, or "close" for the close box
// A file name for the next dialog only: it is cleared after saving.
std::string sScreenshot;

// Runs inside the main loop of the dialog under test. TRUE keeps the timeout going until a dialog
// is visible, FALSE ends it after one answer. Everything is read before the answer, because
// answering takes the dialog away.
gboolean ReadAndAnswer(gpointer)
{
    GtkWidget* dialog = FindVisibleMessageDialog();
    if (!dialog) return TRUE;
    sSeen.found = true;
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
    sSeen.title = title ? title : "";
    GList* children = gtk_container_get_children(GTK_CONTAINER(WindowFixed(dialog)));
    for (GList* c = children; c; c = c->next) {
        GtkWidget* child = GTK_WIDGET(c->data);
        const std::string name = gtk_widget_get_name(child);
        sSeen.widgets[name] = child;
        if (GTK_IS_BUTTON(child)) sSeen.texts[name] = gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(child))));
    }
    // Frees the list alone; the widgets in it belong to the container.
    g_list_free(children);
    // The texts and the icon are drawn: read them from the dialog shown.
    const MessageDialog* shown = ShownMessageDialog(dialog);
    sSeen.texts["Message"] = shown->message.CString();
    sSeen.texts["Explanation"] = shown->explanation.CString();
    sSeen.icon = shown->icon;
    GtkWidget* defaultWidget = gtk_window_get_default_widget(GTK_WINDOW(dialog));
    sSeen.defaultButton = defaultWidget ? gtk_widget_get_name(defaultWidget) : "";
    if (!sScreenshot.empty()) {
        EXPECT_TRUE(SaveWindowPNG(dialog, std::string(QZ_SCREENSHOT_DIR) + "/" + sScreenshot));
        sScreenshot.clear();
    }
    if (sAnswer == "close") {
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        // gdk_event_free drops a reference to the event's window, so the event needs one of its
        // own.
        event->any.window = GDK_WINDOW(g_object_ref(dialog->window));
        event->any.send_event = TRUE;
        gtk_main_do_event(event);
        gdk_event_free(event);
    } else if (sSeen.widgets.count(sAnswer)) {
        gtk_widget_activate(sSeen.widgets[sAnswer]);
    } else {
        ADD_FAILURE() << "no " << sAnswer << " to press";
        // Some button must be pressed even after a failure, or the dialog would keep waiting and
        // the whole run would hang.
        gtk_widget_activate(sSeen.widgets["ActionButton"]);
    }
    return FALSE;
}

// Must come before the call that shows the dialog, since that call blocks until the answer. The
// timeout set here fires from within it.
void Expect(const std::string& answer)
{
    sSeen = Seen();
    sAnswer = answer;
    g_timeout_add(20, ReadAndAnswer, nullptr);
}

int32_t Show(const char* message, int32_t buttons, const char* title, const std::string& answer)
{
    Expect(answer);
    // Named variables keep both string records alive for as long as the dialog uses them.
    const string text(message), caption(title);
    const int32_t result = VB_RuntimeMsgBox(text.GetStringStorage(), buttons, caption.GetStringStorage());
    EXPECT_TRUE(sSeen.found);
    EXPECT_EQ(FindVisibleMessageDialog(), nullptr) << "the dialog is gone after the answer";
    return result;
}

// Asks the widget map first, so a missing button gives "-" and differs from a button with an empty
// caption.
std::string Shown(const char* name)
{
    return sSeen.widgets.count(name) ? sSeen.texts[name] : "-";
}

void ButtonSets()
{
    // The low digit chooses the buttons and each 0x100 moves the default one further. The default
    // follows the set's own order: for 2 it is Abort, Retry, Ignore, so 2 + 0x200 lands on
    // AlternateActionButton, while for 3 it is Yes, No, Cancel. A position past the last button
    // leaves no default, as with 0x100 for a lone OK. The unknown set 9 falls back to OK, even
    // with 0x300.
    const struct {
        int32_t buttons;
        const char *action, *cancel, *alternate;  // "-": not shown
        const char* defaultButton;
        const char* press;
        // The code follows the caption and not the position: ActionButton gives 1 as OK, 4 as
        // Retry and 6 as Yes. The close box gives 2 in sets 0 and 3, but 3, the code of Abort, in
        // set 2.
        int32_t result;
    } cases[] = {
        {0, "OK", "-", "-", "ActionButton", "ActionButton", 1},
        {0x100, "OK", "-", "-", "", "close", 2},
        {1, "OK", "Cancel", "-", "ActionButton", "CancelButton", 2},
        {1 + 0x100, "OK", "Cancel", "-", "CancelButton", "ActionButton", 1},
        {2, "Retry", "Abort", "Ignore", "CancelButton", "CancelButton", 3},
        {2 + 0x100, "Retry", "Abort", "Ignore", "ActionButton", "ActionButton", 4},
        {2 + 0x200, "Retry", "Abort", "Ignore", "AlternateActionButton", "AlternateActionButton", 5},
        {2 + 0x300, "Retry", "Abort", "Ignore", "", "close", 3},
        {3, "Yes", "Cancel", "No", "ActionButton", "ActionButton", 6},
        {3 + 0x100, "Yes", "Cancel", "No", "AlternateActionButton", "AlternateActionButton", 7},
        {3 + 0x200, "Yes", "Cancel", "No", "CancelButton", "close", 2},
        {4, "Yes", "-", "No", "ActionButton", "AlternateActionButton", 7},
        {4 + 0x100, "Yes", "-", "No", "AlternateActionButton", "ActionButton", 6},
        {5, "Retry", "Cancel", "-", "ActionButton", "ActionButton", 4},
        {5 + 0x100, "Retry", "Cancel", "-", "CancelButton", "CancelButton", 2},
        {9 + 0x300, "OK", "-", "-", "ActionButton", "ActionButton", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Show("Question", c.buttons, "Title", c.press), c.result) << c.buttons;
        EXPECT_EQ(Shown("ActionButton"), c.action) << c.buttons;
        EXPECT_EQ(Shown("CancelButton"), c.cancel) << c.buttons;
        EXPECT_EQ(Shown("AlternateActionButton"), c.alternate) << c.buttons;
        EXPECT_EQ(sSeen.defaultButton, c.defaultButton) << c.buttons;
        EXPECT_EQ(sSeen.title, "Title");
    }
}

void IconsAndTexts()
{
    // 0x50 and 0x70 are not defined icons of their own and show the note icon, like 0x40.
    const struct {
        int32_t bits;
        int32_t icon;
    } icons[] = {{0x00, MessageDialog::kIconNone},     {0x10, MessageDialog::kIconStop},
                 {0x20, MessageDialog::kIconQuestion}, {0x30, MessageDialog::kIconCaution},
                 {0x40, MessageDialog::kIconNote},     {0x50, MessageDialog::kIconNote},
                 {0x70, MessageDialog::kIconNote}};
    for (const auto& i : icons) {
        EXPECT_EQ(Show("Icon", i.bits, "", "ActionButton"), 1);
        EXPECT_EQ(sSeen.icon, i.icon) << i.bits;
    }

    // Yes, No and Cancel with No as the default and the question icon.
    sScreenshot = "msgbox_yes_no_cancel.png";
    // 3 + 0x100 + 0x20 is 0x123: set 3, its second button No as the default, and the question
    // icon. The first empty line divides the text into message and explanation.
    EXPECT_EQ(Show("Save changes?\n\nThey are lost otherwise.", 3 + 0x100 + 0x20, "Editor", "AlternateActionButton"),
              7);
    EXPECT_EQ(sSeen.texts["Message"], "Save changes?");
    EXPECT_EQ(sSeen.texts["Explanation"], "They are lost otherwise.");
    EXPECT_EQ(sSeen.defaultButton, "AlternateActionButton");
    EXPECT_EQ(sSeen.icon, MessageDialog::kIconQuestion);
    EXPECT_EQ(Show("Save changes?", 3 + 0x100 + 0x20, "Editor", "close"), 2);

    // The one-argument form: one OK button, the note icon, the split.
    const struct {
        const char *text, *message, *explanation;
    } splits[] = {
        {"Title line\n\ndetails", "Title line", "details"},
        {"\n\nstarts with two", "\n\nstarts with two", ""},
        {"one\nline\n\n\nthree", "one\nline", "\nthree"},
        {"", "", ""},
    };
    for (const auto& s : splits) {
        Expect("ActionButton");
        RuntimeMsgBox(string(s.text).GetStringStorage());
        EXPECT_TRUE(sSeen.found);
        EXPECT_EQ(sSeen.texts["Message"], s.message);
        EXPECT_EQ(sSeen.texts["Explanation"], s.explanation);
        EXPECT_EQ(Shown("ActionButton"), "OK");
        EXPECT_EQ(Shown("CancelButton"), "-");
        EXPECT_EQ(sSeen.icon, MessageDialog::kIconNote);
    }
    Expect("close");
    // A nil text must still bring up a dialog that can be closed.
    RuntimeMsgBox(nullptr);
    EXPECT_TRUE(sSeen.found);
}

void RunAll()
{
    // Any status but 0 fails the test, so a GTK that cannot start is not mistaken for a pass.
    if (!gtk_init_check(nullptr, nullptr)) exit(3);
    RunChecksInChild([] {
        ButtonSets();
        IconsAndTexts();
    });
}

TEST(MsgBoxDeathTest, ButtonSetsDefaultsIconsAndAnswers)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // In this style the child runs the test program afresh instead of continuing from a fork, so
    // GTK starts in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAll(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
