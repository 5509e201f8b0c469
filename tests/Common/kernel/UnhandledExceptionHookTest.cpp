// What happens to an exception no compiled handler takes: the texts of the
// fatal dialog, and (for real, under X, in a child process) the dialog, the
// shutdown tasks and the exit status that follow it.
#include "Common/kernel/UnhandledExceptionHook.h"

#include "Common/kernel/Application.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/ShutdownTask.h"
#include "support/ChildChecks.h"
#include "support/GtkChecks.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>

namespace {

// Checks the texts for an unhandled exception in this process, and the hook itself in death test
// children, because it can end the process. In Fatal the hook's dialog waits in a main loop, where
// the timeout set beforehand calls ReadAndPressOK; that prints what the dialog shows and presses
// OK. The shutdown then destroys the Announcer, which prints its own line. The parent compares
// exit status and standard error, and so the order of these steps. NewException leaves the message
// unset when it is given null.
RuntimeObject* NewException(ObjectDefinition* cls, const char* message, int32_t number)
{
    RuntimeObject* exception = CreateInstance(cls);
    if (message) stringSetter(exception, 28, string(message).GetStringStorage());
    intSetter(exception, 24, number);
    return exception;
}

// Built from pointer and length, so a zero byte inside the text would not cut the comparison
// short.
std::string Text(const string& s)
{
    return std::string(s.CString(), (size_t)s.Length());
}

TEST(UnhandledExceptionHookTest, TheDialogNamesTheClassAndExplainsWithMessageAndNumber)
{
    // A message brings its trailing \r even when no number follows, and an error number of 0 is
    // left out: "disk full" with 0 ends in \r, null with 0 gives an empty text.
    struct Case {
        const char* message;
        int32_t number;
        const char* explanation;
    } cases[] = {
        {"disk full", 28, "Exception Message: disk full\rException Error Number: 28"},
        {"disk full", 0, "Exception Message: disk full\r"},
        {nullptr, -5, "Exception Error Number: -5"},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        RuntimeObject* exception = NewException(OutOfBoundsExceptionClass(), c.message, c.number);
        EXPECT_EQ(Text(UnhandledExceptionMessage(exception)),
                  "An exception of class OutOfBoundsException was not handled.  The application must shut down.");
        EXPECT_EQ(Text(UnhandledExceptionExplanation(exception)), c.explanation);
        RuntimeUnlockObject(exception);
    }
}

struct Announcer : runShutdownTask {
    Announcer() : runShutdownTask("test") {}
    ~Announcer() override { fputs("shutdown task ran\n", stderr); }
};

std::string sSeenMessage, sSeenExplanation;
bool sSeenStopIcon;

GtkWidget* FindDialog()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (std::string(gtk_widget_get_name(GTK_WIDGET(w->data))) == "MessageDialog" &&
            gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    }
    // Frees the list alone; the windows in it belong to GTK, so the widget found stays valid.
    g_list_free(windows);
    return found;
}

gboolean ReadAndPressOK(gpointer)
{
    GtkWidget* dialog = FindDialog();
    // TRUE keeps the timeout, so the search is repeated 20 ms later until the dialog is visible;
    // the FALSE at the end removes it.
    if (!dialog) return TRUE;
    // The texts and the icon are drawn: read them from the dialog shown.
    const MessageDialog* shown = ShownMessageDialog(dialog);
    sSeenMessage = shown->message.CString();
    sSeenExplanation = shown->explanation.CString();
    sSeenStopIcon = shown->icon == MessageDialog::kIconStop;
    GtkWidget* ok = FindControlWidget(dialog, "ActionButton");
    // Printed before OK is pressed, since the process ends after that and the parent sees nothing
    // but standard error and the exit status.
    fprintf(stderr, "message [%s] explanation [%s] stop icon %d\n", sSeenMessage.c_str(), sSeenExplanation.c_str(),
            sSeenStopIcon);
    gtk_widget_activate(ok);
    return FALSE;
}

void EndExceptionThenAnother()
{
    // Status 3 is neither of the statuses the tests expect (0 and 1), so a child without a display
    // fails its test.
    if (!gtk_init_check(nullptr, nullptr)) exit(3);
    RunChecksInChild([] {
        // An EndException ends the loop quietly, without a dialog (one would
        // wait here for ever).
        RuntimeObject* end = CreateInstance(EndExceptionClass());
        RuntimeUnhandledExceptionHook(end);
        EXPECT_TRUE(IsAppShuttingDown());
        RuntimeUnlockObject(end);
        // While the application shuts down, another exception changes
        // nothing either.
        RuntimeObject* other = NewException(KeyNotFoundExceptionClass(), "late", 1);
        RuntimeUnhandledExceptionHook(other);
        RuntimeUnlockObject(other);
    });
}

void Fatal()
{
    if (!gtk_init_check(nullptr, nullptr)) exit(3);
    // No pointer is kept: the shutdown is expected to destroy the task, and its destructor prints
    // the line the parent looks for.
    new Announcer;
    // Has to be set before the hook is called, because the hook does not come back while the
    // dialog waits.
    g_timeout_add(20, ReadAndPressOK, nullptr);
    RuntimeObject* exception = NewException(KeyNotFoundExceptionClass(), "no key \"x\"", 7);
    RuntimeUnhandledExceptionHook(exception);
    fputs("returned\n", stderr);  // never: the process ends after the dialog
    exit(0);
}

TEST(UnhandledExceptionHookDeathTest, AnEndExceptionEndsTheLoopWithoutADialog)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The threadsafe style starts the test program afresh for the child, so GTK is initialised
    // there and not inherited from the parent's state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndExceptionThenAnother(), ::testing::ExitedWithCode(0), "");
}

TEST(UnhandledExceptionHookDeathTest, TheFatalDialogThenShutdownTasksAndStatusOne)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is anchored at both ends, so extra output, such as "returned" or a GTK warning,
    // fails the test as well as a wrong order.
    EXPECT_EXIT(Fatal(), ::testing::ExitedWithCode(1),
                "^message \\[An exception of class KeyNotFoundException was not handled.  The application must "
                "shut down.\\] explanation \\[Exception Message: no key \"x\"\rException Error Number: 7\\] "
                "stop icon 1\nshutdown task ran\n$");
}

}  // namespace
