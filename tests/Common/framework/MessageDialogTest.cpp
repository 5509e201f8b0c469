// The message dialog the runtime shows, for real under X: each case finds
// the dialog from a GTK timeout while it runs, reads it through the GTK API
// and answers it the way a user would. One child process starts GTK once
// and goes through every case.
#include "Common/framework/MessageDialog.h"

#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct Seen {
    bool found = false;
    int width = 0, height = 0;
    std::map<std::string, std::string> texts;  // label name -> text
    std::map<std::string, GtkWidget*> widgets;  // name -> widget
    std::map<std::string, int> x, y, w;         // position and width in the window
    std::string defaultButton, focus;
};

Seen sSeen;
std::function<void(GtkWidget* dialog)> sAnswer;

gboolean ReadAndAnswer(gpointer)
{
    GtkWidget* dialog = FindVisibleMessageDialog();
    if (!dialog) return TRUE;
    sSeen.found = true;
    gtk_widget_get_size_request(dialog, &sSeen.width, &sSeen.height);
    GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(dialog));
    GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
    for (GList* c = children; c; c = c->next) {
        GtkWidget* child = GTK_WIDGET(c->data);
        const std::string name = gtk_widget_get_name(child);
        sSeen.widgets[name] = child;
        gint x = 0, y = 0, w = 0, h = 0;
        gtk_container_child_get(GTK_CONTAINER(fixed), child, "x", &x, "y", &y, nullptr);
        gtk_widget_get_size_request(child, &w, &h);
        sSeen.x[name] = x;
        sSeen.y[name] = y;
        sSeen.w[name] = w;
        if (GTK_IS_LABEL(child)) sSeen.texts[name] = gtk_label_get_text(GTK_LABEL(child));
        if (GTK_IS_BUTTON(child)) sSeen.texts[name] = gtk_button_get_label(GTK_BUTTON(child));
    }
    g_list_free(children);
    GtkWidget* defaultWidget = gtk_window_get_default_widget(GTK_WINDOW(dialog));
    sSeen.defaultButton = defaultWidget ? gtk_widget_get_name(defaultWidget) : "";
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    sSeen.focus = focus ? gtk_widget_get_name(focus) : "";
    sAnswer(dialog);
    return FALSE;
}

int32_t Show(MessageDialog& dialog, std::function<void(GtkWidget*)> answer)
{
    sSeen = Seen();
    sAnswer = answer;
    g_timeout_add(20, ReadAndAnswer, nullptr);
    const int32_t response = dialog.ShowModal();
    EXPECT_TRUE(sSeen.found);
    EXPECT_EQ(FindVisibleMessageDialog(), nullptr) << "the dialog is gone after the show";
    return response;
}

std::function<void(GtkWidget*)> Click(const char* button)
{
    return [button](GtkWidget*) { gtk_button_clicked(GTK_BUTTON(sSeen.widgets[button])); };
}

void SendKey(GtkWidget* dialog, guint key)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(dialog->window));
    event->key.send_event = TRUE;
    event->key.keyval = key;
    event->key.time = GDK_CURRENT_TIME;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void CloseBox(GtkWidget* dialog)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(dialog->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void OneButtonDialog()
{
    MessageDialog dialog;
    dialog.message = string("Disk full.");
    EXPECT_EQ(Show(dialog, Click("ActionButton")), MessageDialog::kActionButton);
    EXPECT_EQ(sSeen.texts["Message"], "Disk full.");
    EXPECT_EQ(sSeen.texts["Explanation"], "");
    EXPECT_EQ(sSeen.texts["ActionButton"], "OK");
    EXPECT_EQ(dialog.actionCaption, string("OK")) << "the default caption stays in the dialog";
    EXPECT_EQ(sSeen.widgets.count("CancelButton"), 0u);
    EXPECT_EQ(sSeen.widgets.count("AlternateActionButton"), 0u);
    EXPECT_EQ(sSeen.widgets.count("Icon"), 1u) << "icon 0 is the note icon";
    EXPECT_GE(sSeen.width, 137);
    EXPECT_EQ(sSeen.w["ActionButton"], 69);
    EXPECT_EQ(sSeen.x["ActionButton"], sSeen.width / 2 - 69 / 2) << "centred";
    EXPECT_EQ(sSeen.y["ActionButton"], sSeen.height - 35);
    EXPECT_EQ(sSeen.x["Message"], 32 + 26);
    EXPECT_EQ(sSeen.y["Message"], 12);
    EXPECT_EQ(sSeen.defaultButton, "ActionButton");
    EXPECT_EQ(sSeen.focus, "ActionButton");
}

void ThreeButtonDialog()
{
    MessageDialog dialog;
    dialog.icon = MessageDialog::kIconStop;
    dialog.message = string("Save changes?");
    dialog.explanation = string("They are lost otherwise.");
    dialog.cancelButtonVisible = 1;
    dialog.alternateActionButtonVisible = 1;
    dialog.actionCaption = string("&Save");
    dialog.alternateCaption = string("Don't Save");
    EXPECT_EQ(Show(dialog, Click("AlternateActionButton")), MessageDialog::kAlternateButton);
    EXPECT_EQ(sSeen.texts["ActionButton"], "_Save") << "the mnemonic as GTK writes it";
    EXPECT_EQ(sSeen.texts["Explanation"], "They are lost otherwise.");
    EXPECT_GT(sSeen.y["Explanation"], sSeen.y["Message"]);
    // Action, alternate, cancel, 8 pixels apart, centred as a group.
    const int B = sSeen.w["ActionButton"] + 8 + sSeen.w["AlternateActionButton"] + 8 + sSeen.w["CancelButton"];
    EXPECT_EQ(sSeen.x["ActionButton"], sSeen.width / 2 - B / 2);
    EXPECT_EQ(sSeen.x["AlternateActionButton"], sSeen.x["ActionButton"] + sSeen.w["ActionButton"] + 8);
    EXPECT_EQ(sSeen.x["CancelButton"], sSeen.x["AlternateActionButton"] + sSeen.w["AlternateActionButton"] + 8);
    EXPECT_EQ(Show(dialog, [](GtkWidget* d) { SendKey(d, GDK_KEY_Escape); }), MessageDialog::kCancelButton)
        << "Escape presses the cancel button";
}

void CloseBoxAndButtonBehaviour()
{
    MessageDialog dialog;
    dialog.message = string("Closed by the window manager");
    EXPECT_EQ(Show(dialog, CloseBox), MessageDialog::kCancelButton) << "even without a visible cancel button";

    dialog.defaultButtonIndex = MessageDialog::kNoButton;
    dialog.icon = MessageDialog::kIconNone;
    EXPECT_EQ(Show(dialog, Click("ActionButton")), MessageDialog::kActionButton);
    EXPECT_EQ(sSeen.defaultButton, "");
    EXPECT_EQ(sSeen.widgets.count("Icon"), 0u);
    EXPECT_EQ(sSeen.x["Message"], 32 + 26) << "the icon column stays";

    dialog.defaultButtonIndex = 5;
    dialog.cancelButtonIndex = 7;
    AlertRecorder alerts;
    EXPECT_EQ(Show(dialog, Click("ActionButton")), MessageDialog::kActionButton);
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.alerts()[0].line, 1453);
    EXPECT_EQ(alerts.alerts()[0].message,
              "The MessageDialog's default button behavior was assigned to an invalid button index");
    EXPECT_EQ(alerts.alerts()[1].line, 1473);
    EXPECT_EQ(alerts.alerts()[1].file, "../Common/MessageDialog");
}

void RunAll()
{
    if (!gtk_init_check(nullptr, nullptr)) exit(3);
    RunChecksInChild([] {
        OneButtonDialog();
        ThreeButtonDialog();
        CloseBoxAndButtonBehaviour();
    });
}

TEST(MessageDialogDeathTest, LayoutButtonsAndAnswers)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAll(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
