// The real alert dialog under X: found from a GTK timeout while it runs, read
// through the GTK API and answered like a user would. GTK starts once, in one
// child process that goes through every answer; Cancel ends it last.
#include "Universal/FailedAssertion.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

enum class Answer { Ok, Close, Cancel };

struct Seen {
    bool found = false;
    std::string text;
    bool modal = false;
    bool hasParent = true;
    GtkMessageType type = GTK_MESSAGE_INFO;
    std::string okLabel, cancelLabel;
};

Answer sAnswer;
Seen sSeen;

GtkWidget* FindAlert()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    }
    g_list_free(windows);
    return found;
}

std::string ButtonLabel(GtkWidget* dialog, gint response)
{
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (!button || !GTK_IS_BUTTON(button)) return "";
    const char* label = gtk_button_get_label(GTK_BUTTON(button));
    return label ? label : "";
}

gboolean AnswerAlert(gpointer)
{
    GtkWidget* dialog = FindAlert();
    if (!dialog) return TRUE;  // not up yet: look again
    gchar* text = nullptr;
    GtkMessageType type;
    g_object_get(dialog, "text", &text, "message-type", &type, nullptr);
    sSeen.found = true;
    sSeen.text = text ? text : "";
    g_free(text);
    sSeen.type = type;
    sSeen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    sSeen.hasParent = gtk_window_get_transient_for(GTK_WINDOW(dialog)) != nullptr;
    sSeen.okLabel = ButtonLabel(dialog, GTK_RESPONSE_OK);
    sSeen.cancelLabel = ButtonLabel(dialog, GTK_RESPONSE_CANCEL);

    switch (sAnswer) {
    case Answer::Ok:
        gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)));
        break;
    case Answer::Cancel:
        fputs("cancel pressed\n", stderr);
        gtk_button_clicked(
            GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL)));
        break;
    case Answer::Close: {
        // What the window manager's close button sends.
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window = GDK_WINDOW(g_object_ref(dialog->window));
        event->any.send_event = TRUE;
        gtk_main_do_event(event);
        gdk_event_free(event);
        break;
    }
    }
    return FALSE;
}

// Shows the alert, answers it, and ends the process with status 2 and a
// description when the dialog was not what it should be.
void ShowAndAnswer(Answer answer, short number, const char* file, long line, const char* condition,
                   const char* message, const std::string& expectedText)
{
    sAnswer = answer;
    sSeen = Seen();
    g_timeout_add(20, AnswerAlert, nullptr);
    DisplayRuntimeError(number, file, line, condition, message);
    std::string problem;
    if (!sSeen.found) problem += "no dialog found; ";
    if (sSeen.text != expectedText) problem += "text was [" + sSeen.text + "]; ";
    if (!sSeen.modal) problem += "not modal; ";
    if (sSeen.hasParent) problem += "has a parent; ";
    if (sSeen.type != GTK_MESSAGE_ERROR) problem += "not an error dialog; ";
    if (sSeen.okLabel != GTK_STOCK_OK || sSeen.cancelLabel != GTK_STOCK_CANCEL)
        problem += "buttons [" + sSeen.okLabel + "] [" + sSeen.cancelLabel + "]; ";
    if (FindAlert()) problem += "dialog still up; ";
    if (!problem.empty()) {
        fprintf(stderr, "alert problem: %s\n", problem.c_str());
        exit(2);
    }
}

gboolean FailWhileModal(gpointer)
{
    g_timeout_add(20, AnswerAlert, nullptr);
    DisplayRuntimeError(4, "../Common/loaderX86", 12, "p", nullptr);
    fputs("returned after cancel\n", stderr);
    return FALSE;
}

void RunEveryAnswer()
{
    if (!gtk_init_check(nullptr, nullptr)) {
        fputs("no display\n", stderr);
        exit(3);
    }
    gFailedAssertionSeam = nullptr;  // the real dialog from here on

    ShowAndAnswer(Answer::Ok, 4, "../Universal/SimpleVector", 264, "0", nullptr,
                  "Failed Assertion: 4\nPress OK to Continue\nPress Cancel to Quit.\n\n"
                  "Please report what caused this error\nalong with the information below.\n\n"
                  "../Universal/SimpleVector: 264\nFailure Condition: 0\n");
    fputs("ok continued\n", stderr);

    ShowAndAnswer(Answer::Close, -3, "../Common/dump", 99, "0", "overwrote start of block",
                  "Failed Assertion: -3\nPress OK to Continue\nPress Cancel to Quit.\n\n"
                  "Please report what caused this error\nalong with the information below.\n\n"
                  "../Common/dump: 99\nFailure Condition: 0\noverwrote start of block");
    fputs("close continued\n", stderr);

    // Cancel ends the program even while a modal dialog of the application
    // runs its own loop.
    GtkWidget* modal = gtk_dialog_new_with_buttons("Application", nullptr, GTK_DIALOG_MODAL,
                                                   GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE, nullptr);
    sAnswer = Answer::Cancel;
    g_timeout_add(20, FailWhileModal, nullptr);
    gtk_dialog_run(GTK_DIALOG(modal));
    fputs("application dialog ended\n", stderr);
    exit(0);
}

}  // namespace

TEST(FailedAssertionAlertDeathTest, RealDialogContinuesOnOkAndCloseAndQuitsOnCancel)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // A fresh process, so that GTK starts there and nowhere else.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunEveryAnswer(), ::testing::ExitedWithCode(1),
                "ok continued\n.*close continued\n.*cancel pressed\n$");
}
