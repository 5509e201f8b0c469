// The file dialogs on screen: a person's answer is given through the X
// server (the pointer clicks OK or Cancel), after the test has typed the
// choice into the selection, as the keyboard would.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemDialog.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"
#include "tests/Common/framework/FakeButton.h"

#include <gtk/gtk.h>
#include <limits.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// Carries data both ways: Show copies in choose and ok as instructions, and AnswerSelection fills
// in seen, title and presetName while the dialog is up.
struct Answer {
    std::string choose;  // typed into the selection before answering; "" types nothing
    bool ok = true;
    bool seen = false;
    std::string title, presetName;
};
// Global because the timer callback runs inside the dialog's own loop. Each Show overwrites it, so
// a test reads title and presetName before showing the next dialog.
Answer sAnswer;

// Considers mapped windows only, so a selection that has been created but is not yet on screen, or
// is already hidden, gives null. Show relies on that to check that the window has gone.
GtkWidget* FindFileSelection()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FILE_SELECTION(w->data) && GTK_WIDGET_MAPPED(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

// Clicks the middle of the widget in screen coordinates, since the pointer event goes through the
// X server and not to the widget.
void ClickWidget(GtkWidget* widget)
{
    gint x = 0, y = 0;
    gdk_window_get_origin(widget->window, &x, &y);
    // A widget without a window of its own borrows its parent's, so the origin above is the
    // parent's corner. Adding the allocation's offset moves the click from there onto the button.
    if (GTK_WIDGET_NO_WINDOW(widget)) x += widget->allocation.x, y += widget->allocation.y;
    FakeClickAt(x + widget->allocation.width / 2, y + widget->allocation.height / 2);
}

// Timer callback that polls for the dialog. TRUE keeps the timer running until a selection is
// mapped; FALSE ends it after one answer.
gboolean AnswerSelection(gpointer)
{
    GtkWidget* window = FindFileSelection();
    if (!window) return TRUE;
    GtkFileSelection* selection = GTK_FILE_SELECTION(window);
    sAnswer.seen = true;
    sAnswer.title = gtk_window_get_title(GTK_WINDOW(window));
    // Read before the choice is typed in, because setting the file name replaces the entry's text.
    sAnswer.presetName = gtk_entry_get_text(GTK_ENTRY(selection->selection_entry));
    if (!sAnswer.choose.empty()) gtk_file_selection_set_filename(selection, sAnswer.choose.c_str());
    ClickWidget(sAnswer.ok ? selection->ok_button : selection->cancel_button);
    return FALSE;
}

// Shows the dialog, answering it as `answer` says; the chosen path or "(nil)".
std::string Show(const std::function<RuntimeObject*()>& show, const Answer& answer)
{
    sAnswer = answer;
    // Started before show(), which returns only after the dialog is answered; the callback fires
    // from the loop running inside that call.
    const guint source = g_timeout_add(20, AnswerSelection, nullptr);
    HeldObject chosen(show());
    EXPECT_TRUE(sAnswer.seen);
    // If no dialog appeared, the timer is still live and would answer a later one. After an answer
    // the callback has already removed it, so it must not be removed twice.
    if (!sAnswer.seen) g_source_remove(source);
    EXPECT_EQ(FindFileSelection(), nullptr) << "the window is gone after the show";
    FolderItemImp* item = ItemOf(chosen);
    if (!item) return "(nil)";
    const string path = item->GetAbsolutePath();
    return std::string(path.CString(), (size_t)path.Length());
}

RuntimeObject* NewDialog(const char* className)
{
    return CreateInstance(getIntrinsicClass(string(className)));
}

FolderItemDialogData* Data(RuntimeObject* object) { return reinterpret_cast<FolderItemDialogData*>(object); }

// Sets a string field given by its byte offset in the object, through the runtime's setter.
void SetText(RuntimeObject* object, int32_t offset, const char* text)
{
    const string value(text);
    stringSetter(object, offset, value.GetStringStorage());
}

std::string Cwd()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

void DialogsAnswerWhatThePersonChose()
{
    InitFolderItemDialogClasses();
    ScratchFolder folder;
    const std::string file = folder / "chosen file.txt";
    ASSERT_TRUE(WriteTestFile(file, "x"));
    // Kept because the open dialog below leaves the process in the scratch folder; the last step
    // returns here.
    const std::string savedCwd = Cwd();

    HeldObject open(NewDialog("OpenDialog"));
    ASSERT_NE(open.object, nullptr);
    EXPECT_EQ(Data(open)->kind, kOpenDialog);
    EXPECT_EQ(Data(open)->left, -1);
    EXPECT_EQ(Data(open)->top, -1);
    SetText(open, offsetof(FolderItemDialogData, title), "Pick one");
    HeldObject initial(NewFolderItemObject(new FolderItemImpUnix(string(folder.path().c_str()), nullptr)));
    objSetter(open, offsetof(FolderItemDialogData, initialDirectory), initial);

    Answer choose;
    choose.choose = file;
    EXPECT_EQ(Show([&] { return FolderItemDialogShowModal(open); }, choose), file);
    EXPECT_EQ(sAnswer.title, "Pick one");
    ASSERT_NE(Data(open)->result, nullptr);
    EXPECT_EQ(Cwd(), folder.path()) << "the initial folder stays the current directory";

    Answer cancel;
    cancel.ok = false;
    EXPECT_EQ(Show([&] { return FolderItemDialogShowModal(open); }, cancel), "(nil)");
    // The same object held a result after the OK above, so this shows that Cancel clears the
    // earlier choice.
    EXPECT_EQ(Data(open)->result, nullptr);

    // A folder is no answer for an open dialog, the answer of a folder dialog.
    Answer folderChoice;
    // The trailing slash makes the choice the folder itself, not an entry named in its parent.
    folderChoice.choose = folder.path() + "/";
    EXPECT_EQ(Show([&] { return RuntimeGetOpenFolderItem(nullptr); }, folderChoice), "(nil)");
    EXPECT_EQ(Show([] { return RuntimeSelectFolder(); }, folderChoice), folder.path() + "/");

    // The save dialog offers the suggested name; the file need not exist.
    Answer keepName;
    const string suggested("new report.txt");
    // No folder is passed, so the expected path rests on the scratch folder still being current
    // after the dialogs above. Nothing is typed either, so the name can come only from the
    // suggestion.
    EXPECT_EQ(Show([&] { return RuntimeGetSaveFolderItem(nullptr, suggested.GetStringStorage()); }, keepName),
              folder / "new report.txt");
    EXPECT_EQ(sAnswer.presetName, "new report.txt");

    ASSERT_EQ(chdir(savedCwd.c_str()), 0);
}

void TheAbstractDialogShowsNothing()
{
    AlertRecorder alerts;
    HeldObject dialog(NewDialog("FolderItemDialog"));
    ASSERT_NE(dialog.object, nullptr);
    EXPECT_EQ(Data(dialog)->kind, kAbstractDialog);
    // Called directly and not through Show, as no window is expected and Show would fail its check
    // that one was seen.
    EXPECT_EQ(FolderItemDialogShowModal(dialog), nullptr);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].file, "Common/FolderItemDialog");
    EXPECT_EQ(alerts.alerts()[0].condition, "-1 != mType");
}

TEST(FileSelectionDeathTest, OpenSaveAndFolderDialogs)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The threadsafe style runs the test program afresh for the child, so GTK starts there without
    // state from this process. Failed checks reach the parent through the exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunGtkChecksInChild([] {
                    DialogsAnswerWhatThePersonChose();
                    TheAbstractDialogShowsNothing();
                }),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
