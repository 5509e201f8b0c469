// The file dialogs as the GTK file selection window, run modally.
#include <gtk/gtk.h>
#include <string.h>

#include "Common/files/FolderItemDialog.h"
#include "Universal/QZString.h"

string RunNativeFileDialog(const FolderItemDialogData* dialog, void* parent)
{
    const string title = string(dialog->title).GetUTF8String();
    GtkWidget* window = gtk_file_selection_new(title.CString());
    GtkFileSelection* selection = GTK_FILE_SELECTION(window);
    if (parent) gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(parent));

    if (dialog->kind == kSaveAsDialog && dialog->suggestedFileName) {
        const string suggested = string(dialog->suggestedFileName).GetUTF8String();
        gchar* name = g_filename_from_utf8(suggested.CString(), -1, nullptr, nullptr, nullptr);
        if (name) {
            gtk_file_selection_set_filename(selection, name);
            g_free(name);
        }
    }

    string chosen;
    if (gtk_dialog_run(GTK_DIALOG(window)) == GTK_RESPONSE_OK) {
        const gchar* name = gtk_file_selection_get_filename(selection);
        gchar* utf8 = name ? g_filename_to_utf8(name, -1, nullptr, nullptr, nullptr) : nullptr;
        if (utf8) {
            const size_t length = strlen(utf8);
            // Only a folder dialog may answer a folder. The selection names
            // the folder it shows without a final "/" when no file is picked.
            const bool folder = length > 0 && (utf8[length - 1] == '/' || g_file_test(name, G_FILE_TEST_IS_DIR));
            if (length > 0 && (!folder || dialog->kind == kSelectFolderDialog))
                chosen = StringFromBytes(utf8, (long)length, kEncodingUTF8);
            g_free(utf8);
        }
    }
    gtk_widget_destroy(window);
    return chosen;
}
