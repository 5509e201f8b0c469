// The message dialog the runtime shows, for real under X: each case finds
// the dialog from a GTK timeout while it runs, reads it through GTK and the
// window's panes, and answers it the way a user would. One child process
// starts GTK once and goes through every case.
#include "Common/framework/MessageDialog.h"

#include "Common/framework/FontStructure.h"
#include "Common/framework/MessageDialogClass.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>

namespace {

// What Read notes while the dialog is up. The numbers and strings are copies that stay good after
// the show, but the widget pointers belong to the dialog, so afterwards only the presence of a
// name may be checked.
struct Seen {
    bool found = false;
    GtkWidget* window = nullptr;
    int width = 0, height = 0;                  // the dialog window's pane
    std::map<std::string, std::string> texts;   // button name -> caption
    std::map<std::string, GtkWidget*> widgets;  // name -> widget
    std::map<std::string, int> x, y, w;         // position and width in the window
    std::string defaultButton, focus;
    long messageWidth = 0;      // the message in the dialog's message font
    long oneLineHeight = 0;     // one line of it
    long emptyExplanation = 0;  // the wrap height of an empty explanation
};

// Show replaces it before each dialog. Read only adds to the maps, so names from an earlier dialog
// stay until then.
Seen sSeen;
// Called by ReadAndAnswer once the dialog has been read. It has to end the dialog, or the modal
// call never returns.
std::function<void(GtkWidget* dialog)> sAnswer;

// Finds the runtime's window by comparing GTK widgets along gWindowList; null when no window there
// wraps this one.
Window* WindowOf(GtkWidget* gtkWindow)
{
    for (Window* w = gWindowList; w; w = w->mNextWindow)
        if (GTK_WIDGET(w->mGtkWindow) == gtkWindow) return w;
    return nullptr;
}

// The newest visible dialog other than `except`.
GtkWidget* FindDialogOtherThan(GtkWidget* except)
{
    // Dialogs are recognised by their GTK widget name. The first match in list order wins, so the
    // newest is found only while gWindowList runs from newest to oldest.
    for (Window* w = gWindowList; w; w = w->mNextWindow) {
        GtkWidget* widget = GTK_WIDGET(w->mGtkWindow);
        if (widget != except && strcmp(gtk_widget_get_name(widget), "MessageDialog") == 0 &&
            gtk_widget_get_visible(widget))
            return widget;
    }
    return nullptr;
}

// A failed assertion leaves only this function. ReadAndAnswer goes on to answer the dialog, so the
// modal loop still ends.
void Read(GtkWidget* dialog)
{
    sSeen.found = true;
    sSeen.window = dialog;
    Window* window = WindowOf(dialog);
    ASSERT_NE(window, nullptr);
    sSeen.width = window->mBounds.right - window->mBounds.left;
    sSeen.height = window->mBounds.bottom - window->mBounds.top;
    Graphics g(window);
    // The font has to be set before each measurement: System for the message, SmallSystem for the
    // explanation. The expected sizes are built from these values, so they follow the fonts
    // installed on the machine.
    g.TextFont(FontStructure("System", 0));
    sSeen.messageWidth = g.StringWidth(ShownMessageDialog(dialog)->message);
    sSeen.oneLineHeight = g.GetWrapHeight(string("X"), 1000);
    g.TextFont(FontStructure("SmallSystem", 0));
    // Measured and not taken as zero, since the layout adds whatever the wrap height reports.
    sSeen.emptyExplanation = g.GetWrapHeight(string(), 1000);
    GtkWidget* fixed = WindowFixed(dialog);
    // The list is the caller's to free, but the widgets in it still belong to the container.
    GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
    for (GList* c = children; c; c = c->next) {
        GtkWidget* child = GTK_WIDGET(c->data);
        const std::string name = gtk_widget_get_name(child);
        sSeen.widgets[name] = child;
        gint x = 0, y = 0, w = 0, h = 0;
        gtk_container_child_get(GTK_CONTAINER(fixed), child, "x", &x, "y", &y, nullptr);
        // This is the size the dialog asked for, not the one GTK allocated; a dimension that was
        // never set reads as -1.
        gtk_widget_get_size_request(child, &w, &h);
        sSeen.x[name] = x;
        sSeen.y[name] = y;
        sSeen.w[name] = w;
        if (GTK_IS_BUTTON(child)) {
            GtkWidget* label = gtk_bin_get_child(GTK_BIN(child));
            // gtk_label_get_label keeps the mnemonic underscore, which gtk_label_get_text would
            // strip, so a caption such as "_Save" can be checked.
            sSeen.texts[name] = GTK_IS_LABEL(label) ? gtk_label_get_label(GTK_LABEL(label)) : "";
        }
    }
    g_list_free(children);
    GtkWidget* defaultWidget = gtk_window_get_default_widget(GTK_WINDOW(dialog));
    sSeen.defaultButton = defaultWidget ? gtk_widget_get_name(defaultWidget) : "";
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    sSeen.focus = focus ? gtk_widget_get_name(focus) : "";
}

// Returning TRUE keeps the timer running, so it looks again every 20 ms until the dialog is
// mapped; FALSE removes it after one answer. Reading has to come first, because the answer takes
// the dialog down.
gboolean ReadAndAnswer(gpointer)
{
    GtkWidget* dialog = FindVisibleMessageDialog();
    if (!dialog || !GTK_WIDGET_MAPPED(dialog)) return TRUE;
    Read(dialog);
    sAnswer(dialog);
    return FALSE;
}

// Shows the dialog and returns its response. ShowModal blocks until the dialog is answered, so the
// snapshot, the answer and the timer must all be in place before the call; the timer then fires
// from inside the modal loop.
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

// Presses a button as the keyboard does (GTK's "activate").
std::function<void(GtkWidget*)> Click(const char* button)
{
    // The lambda keeps the pointer and not a copy of the name, so the argument must outlive the
    // show, as string literals do.
    return [button](GtkWidget* dialog) { gtk_widget_activate(FindControlWidget(dialog, button)); };
}

// Hands a made-up key press straight to GTK's dispatcher, without going through the X server, so
// it does not matter which window has the keyboard focus.
void SendKey(GtkWidget* dialog, guint key)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
    // Without it the dialog's window would lose a reference it still needs.
    event->key.window = GDK_WINDOW(g_object_ref(dialog->window));
    event->key.send_event = TRUE;
    event->key.keyval = key;
    event->key.time = GDK_CURRENT_TIME;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// Delivers the delete event GTK raises when the window manager asks a window to close. As in
// SendKey, the event takes its own reference to the window.
void CloseBox(GtkWidget* dialog)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(dialog->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// Whether anything but the background is drawn in the icon's square.
bool IconDrawn(GtkWidget* dialog)
{
    // Copies 32 by 32 pixels starting at (10, 12) of the window. The copy comes from what is on
    // the screen, so drawing must be finished first.
    GdkPixbuf* pixels = gdk_pixbuf_get_from_drawable(nullptr, dialog->window, nullptr, 10, 12, 0, 0, 32, 32);
    if (!pixels) return false;
    const guchar* p = gdk_pixbuf_get_pixels(pixels);
    const int stride = gdk_pixbuf_get_rowstride(pixels), channels = gdk_pixbuf_get_n_channels(pixels);
    bool drawn = false;
    for (int y = 0; y < 32 && !drawn; ++y)
        for (int x = 0; x < 32 && !drawn; ++x) {
            // Rows are stepped by the stride, since they may be padded beyond 32 times the channel
            // count. The top left pixel counts as background, and one pixel that differs from it
            // is enough.
            const guchar* at = p + y * stride + x * channels;
            drawn = at[0] != p[0] || at[1] != p[1] || at[2] != p[2];
        }
    g_object_unref(pixels);
    return drawn;
}

// Handling the pending events can invalidate more of the window, so the updates are processed once
// before and once again after them.
void WaitForDrawing()
{
    gdk_window_process_all_updates();
    while (gtk_events_pending()) gtk_main_iteration();
    gdk_window_process_all_updates();
}

// Shows the dialog, notes whether an icon is drawn and presses its action
// button.
int32_t ShowAndReadIcon(MessageDialog& dialog, bool& iconDrawn)
{
    // sAnswer keeps this lambda after Show returns, but it holds iconDrawn by reference, so it may
    // run only during this call. The icon is read before the click, which ends the dialog.
    return Show(dialog, [&](GtkWidget* d) {
        WaitForDrawing();
        iconDrawn = IconDrawn(d);
        Click("ActionButton")(d);
    });
}

// The smallest dialog: a message, no explanation and only the action button, with every position
// worked out from the measured text.
void OneButtonDialog()
{
    MessageDialog dialog;
    dialog.message = string("Disk full.");
    bool iconDrawn = false;
    EXPECT_EQ(ShowAndReadIcon(dialog, iconDrawn), MessageDialog::kActionButton);
    EXPECT_TRUE(iconDrawn) << "icon 0 is the note icon";
    EXPECT_EQ(sSeen.texts["ActionButton"], "OK");
    EXPECT_EQ(dialog.actionCaption, string("OK")) << "the default caption stays in the dialog";
    EXPECT_EQ(sSeen.widgets.count("CancelButton"), 0u);
    EXPECT_EQ(sSeen.widgets.count("AlternateActionButton"), 0u);
    // The message width plus 68, but at least 137: a message 100 pixels wide gives 168, while one
    // of 50 would give 118 and is raised to 137.
    EXPECT_EQ(sSeen.width, std::max<int>(sSeen.messageWidth + 68, 137));
    // An empty explanation still counts as much as the wrap height reports.
    const long text = sSeen.oneLineHeight + (sSeen.emptyExplanation > 0 ? 8 + sSeen.emptyExplanation : 0);
    // The icon's 32 pixels are the least the content takes. With a line of 16 and an empty
    // explanation of 0 the height is 32 + 62 = 94; if the explanation measured 13, the text would
    // be 16 + 8 + 13 = 37 and the height 99.
    EXPECT_EQ(sSeen.height, std::max<long>(text, 32) + 62);
    EXPECT_EQ(sSeen.w["ActionButton"], 69);
    // Both halves are rounded down separately, so a width of 168 gives 84 - 34 = 50. Halving the
    // difference instead gives 49.
    EXPECT_EQ(sSeen.x["ActionButton"], sSeen.width / 2 - 69 / 2) << "centred";
    EXPECT_EQ(sSeen.y["ActionButton"], sSeen.height - 35);
    EXPECT_EQ(sSeen.defaultButton, "ActionButton");
    EXPECT_EQ(sSeen.focus, "ActionButton");
}

// Shows one dialog object three times, answered by a click, by Escape and by Return, so it also
// covers that a dialog can be shown again after an answer.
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
    EXPECT_EQ(Show(dialog,
                   [](GtkWidget* d) {
                       WaitForDrawing();
                       // The picture has to be taken before the click, while the window still
                       // exists.
                       EXPECT_TRUE(SaveWindowPNG(d, std::string(QZ_SCREENSHOT_DIR) + "/MessageDialog-three.png"));
                       Click("AlternateActionButton")(d);
                   }),
              MessageDialog::kAlternateButton);
    EXPECT_EQ(sSeen.texts["ActionButton"], "_Save") << "the mnemonic as GTK writes it";
    // Action, alternate, cancel, 8 pixels apart, centred as a group.
    const int B = sSeen.w["ActionButton"] + 8 + sSeen.w["AlternateActionButton"] + 8 + sSeen.w["CancelButton"];
    // With buttons of 69, 90 and 69 pixels, B is 244. In a width of 300 the action button starts
    // at 150 - 122 = 28, the alternate at 28 + 69 + 8 = 105 and the cancel button at 105 + 90 + 8
    // = 203.
    EXPECT_EQ(sSeen.x["ActionButton"], sSeen.width / 2 - B / 2);
    EXPECT_EQ(sSeen.x["AlternateActionButton"], sSeen.x["ActionButton"] + sSeen.w["ActionButton"] + 8);
    EXPECT_EQ(sSeen.x["CancelButton"], sSeen.x["AlternateActionButton"] + sSeen.w["AlternateActionButton"] + 8);
    EXPECT_EQ(sSeen.height, std::max<long>(2 * sSeen.oneLineHeight + 8, 32) + 62)
        << "one line of message, 8 pixels, one line of explanation";
    EXPECT_EQ(Show(dialog, [](GtkWidget* d) { SendKey(d, GDK_KEY_Escape); }), MessageDialog::kCancelButton)
        << "Escape presses the cancel button";
    EXPECT_EQ(Show(dialog, [](GtkWidget* d) { SendKey(d, GDK_KEY_Return); }), MessageDialog::kActionButton)
        << "Return presses the default button";
}

void WideMessageWraps()
{
    MessageDialog dialog;
    std::string text;
    // Sixty times 18 characters makes 1080, with spaces where lines can break.
    for (int i = 0; i < 60; ++i) text += "overflowing words ";
    dialog.message = string(text.c_str());
    EXPECT_EQ(Show(dialog, Click("ActionButton")), MessageDialog::kActionButton);
    GdkScreen* screen = gdk_screen_get_default();
    // Guards the next check: unless the unwrapped message needs more than 80 percent of the
    // screen, the cap is not what sets the width. On a screen 1280 pixels wide the cap is 1024.
    EXPECT_GT(sSeen.messageWidth + 68, (long)(0.8 * gdk_screen_get_width(screen)));
    EXPECT_EQ(sSeen.width, (int)(0.8 * gdk_screen_get_width(screen))) << "the width is capped";
    // Taking off the fixed 62 leaves the content's height, which must exceed two lines of the
    // message font.
    EXPECT_GT(sSeen.height - 62, 2 * sSeen.oneLineHeight) << "the message wraps onto more lines";
}

void CloseBoxAndButtonBehaviour()
{
    MessageDialog dialog;
    dialog.message = string("Closed by the window manager");
    EXPECT_EQ(Show(dialog, CloseBox), MessageDialog::kCancelButton) << "even without a visible cancel button";

    dialog.defaultButtonIndex = MessageDialog::kNoButton;
    dialog.icon = MessageDialog::kIconNone;
    // Starts as true so that the check below passes only if the callback ran and found nothing
    // drawn.
    bool iconDrawn = true;
    EXPECT_EQ(ShowAndReadIcon(dialog, iconDrawn), MessageDialog::kActionButton);
    EXPECT_EQ(sSeen.defaultButton, "");
    EXPECT_FALSE(iconDrawn) << "icon -1 draws nothing";
    EXPECT_GE(sSeen.width, std::max<int>(sSeen.messageWidth + 68, 137)) << "the icon column stays";

    // Neither 5 nor 7 names a button. Each raises an alert during the show, yet the dialog still
    // appears and answers normally.
    dialog.defaultButtonIndex = 5;
    dialog.cancelButtonIndex = 7;
    // Has to exist before the show, which is when the alerts are raised.
    AlertRecorder alerts;
    EXPECT_EQ(Show(dialog, Click("ActionButton")), MessageDialog::kActionButton);
    // Stops the function on a wrong count, since the lines below index both entries. The default
    // button's alert comes first, then the cancel button's.
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.alerts()[0].line, 1453);
    EXPECT_EQ(alerts.alerts()[0].message,
              "The MessageDialog's default button behavior was assigned to an invalid button index");
    EXPECT_EQ(alerts.alerts()[1].line, 1473);
    EXPECT_EQ(alerts.alerts()[1].file, "../Common/MessageDialog");
}

// A timer opens a second dialog while the first waits: each answer belongs
// to its own dialog, whichever is answered first.
int32_t sInnerResponse = -2;
// Set by OpenInner and used by AnswerInner to tell the two open dialogs apart.
GtkWidget* sOuter = nullptr;

// Runs inside the inner dialog's modal loop and tries again until that dialog is mapped.
gboolean AnswerInner(gpointer)
{
    GtkWidget* inner = FindDialogOtherThan(sOuter);
    if (!inner || !GTK_WIDGET_MAPPED(inner)) return TRUE;
    // The outer one first: its answer must survive the inner one's.
    gtk_widget_activate(FindControlWidget(sOuter, "CancelButton"));
    // This ends the inner loop. Only then can OpenInner return and the outer ShowModal, already
    // answered, finish.
    gtk_widget_activate(FindControlWidget(inner, "AlternateActionButton"));
    return FALSE;
}

// Runs from the outer dialog's loop and stays inside the inner ShowModal until that is answered.
// GLib does not start a timeout again while it is still running, so only one inner dialog opens.
gboolean OpenInner(gpointer)
{
    sOuter = FindVisibleMessageDialog();
    if (!sOuter || !GTK_WIDGET_MAPPED(sOuter)) return TRUE;
    MessageDialog inner;
    inner.message = string("Inner");
    inner.alternateActionButtonVisible = 1;
    // Added before ShowModal, which blocks; the inner loop is what runs this timer.
    g_timeout_add(20, AnswerInner, nullptr);
    sInnerResponse = inner.ShowModal();
    return FALSE;
}

// Goes around Show because two dialogs are open at once and each needs its own timer. The outer
// dialog is answered first but returns last, so both responses are checked at the end.
void NestedDialogs()
{
    MessageDialog outer;
    outer.message = string("Outer");
    outer.cancelButtonVisible = 1;
    g_timeout_add(20, OpenInner, nullptr);
    EXPECT_EQ(outer.ShowModal(), MessageDialog::kCancelButton);
    EXPECT_EQ(sInnerResponse, MessageDialog::kAlternateButton);
    EXPECT_EQ(FindVisibleMessageDialog(), nullptr);
}

// The language object: ShowModal answers with the button objects, the
// close box with the cancel button's even while it is hidden.
void LanguageDialog()
{
    RuntimeObject* dialog = CreateInstance(MessageDialogClass());
    ASSERT_NE(dialog, nullptr);
    const string message("From the language");
    // 44 is where the message lies in the dialog object, as 36 and 40 are for the icon and the
    // title.
    stringSetter(dialog, 44, message.GetStringStorage());
    RuntimeObject* cancel = MDButtonGetter(dialog, MessageDialog::kCancelButton);
    RuntimeObject* action = MDButtonGetter(dialog, MessageDialog::kActionButton);
    // Show takes a MessageDialog and calls its ShowModal, so for the language's entry point the
    // answer and the timer are set by hand.
    sAnswer = CloseBox;
    g_timeout_add(20, ReadAndAnswer, nullptr);
    RuntimeObject* pressed = MessageDialogShowModal(dialog);
    EXPECT_EQ(pressed, cancel);
    EXPECT_EQ(sSeen.widgets.count("CancelButton"), 0u) << "the cancel button was not shown";
    // The returned button carries a reference for the caller, apart from the one held in cancel.
    // EXPECT_EQ does not stop on a mismatch, so a null result can get this far.
    if (pressed) RuntimeUnlockObject(pressed);
    sAnswer = Click("ActionButton");
    g_timeout_add(20, ReadAndAnswer, nullptr);
    // The variant that takes a parent must accept null for it and answer with the same button
    // object the getter gave.
    pressed = MessageDialogShowModalWithin(dialog, nullptr);
    EXPECT_EQ(pressed, action);
    if (pressed) RuntimeUnlockObject(pressed);
    RuntimeUnlockObject(cancel);
    RuntimeUnlockObject(action);
    RuntimeUnlockObject(dialog);
}

TEST(MessageDialogDeathTest, LayoutButtonsAndAnswers)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The threadsafe style runs the test program afresh for the child, so GTK starts in a process
    // that has inherited no state from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The cases share sSeen, sAnswer and one GTK session, so they run one after another in a
    // single child. The parent sees only the exit code and takes 0 as success.
    EXPECT_EXIT(RunGtkChecksInChild([] {
                    OneButtonDialog();
                    ThreeButtonDialog();
                    WideMessageWraps();
                    CloseBoxAndButtonBehaviour();
                    NestedDialogs();
                    LanguageDialog();
                }),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
