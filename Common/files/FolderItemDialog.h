// The file dialog classes (FolderItemDialog and its concrete OpenDialog,
// SaveAsDialog and SelectFolderDialog) share one instance record.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

enum FolderItemDialogKind : int32_t {
    kAbstractDialog = -1,
    kOpenDialog = 0,
    kSaveAsDialog = 1,
    kSelectFolderDialog = 2,
};

struct FolderItemDialogData {
    RuntimeObject header;
    int32_t kind;
    int32_t top;   // -1 when not set
    int32_t left;  // -1 when not set
    stringStorage* title;
    stringStorage* actionButtonCaption;
    stringStorage* cancelButtonCaption;
    stringStorage* suggestedFileName;
    stringStorage* promptText;
    stringStorage* filter;
    RuntimeObject* initialDirectory;  // FolderItem, held
    RuntimeObject* result;            // FolderItem, held; the last choice
    // Platform state: an array with its two counters, the parent window
    // (the only thing this platform keeps) and one further string.
    void* platformArray;
    int32_t platformCount;
    int32_t platformCapacity;
    void* parentWindow;
    stringStorage* platformString;
};
static_assert(offsetof(FolderItemDialogData, kind) == 24 && offsetof(FolderItemDialogData, title) == 36 &&
                  offsetof(FolderItemDialogData, filter) == 56 &&
                  offsetof(FolderItemDialogData, initialDirectory) == 60 &&
                  offsetof(FolderItemDialogData, result) == 64 && sizeof(FolderItemDialogData) == 88,
              "file dialog field offsets");

// Shows the dialog modally (over `parent`, a GtkWindow, when given) and
// answers the chosen item with one reference for the caller, or nil; the
// choice also becomes the dialog's Result.
RuntimeObject* ShowFolderItemDialog(FolderItemDialogData* dialog, void* parent);

// The platform half: runs the native chooser of this kind of dialog and
// answers the chosen path in UTF-8, or the empty text when nothing was
// chosen.
class string;
string RunNativeFileDialog(const FolderItemDialogData* dialog, void* parent);

extern "C" {
RuntimeObject* FolderItemDialogShowModal(RuntimeObject* dialog);
RuntimeObject* FolderItemDialogShowWithin(RuntimeObject* dialog, RuntimeObject* window);
RuntimeObject* RuntimeGetOpenFolderItem(stringStorage* filter);
RuntimeObject* RuntimeGetSaveFolderItem(stringStorage* filter, stringStorage* defaultName);
RuntimeObject* RuntimeSelectFolder();
}
