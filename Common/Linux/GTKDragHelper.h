// Drag and drop on GTK. Drags inside the application do not use GTK's drag
// protocol: PerformDrag outlines the drag item's rectangles with small
// widgets in every window, pumps events while the button is down, tells
// the panes under the pointer that the drag enters, moves over and leaves
// them, and hands the item to the pane under the pointer at the release.
// Drops from other applications come through GTK's drop targets: each
// becomes a new drag item handed to the pane registered for it.
#pragma once

#include <gtk/gtk.h>

#include "Universal/QZString.h"
#include "Universal/Rectangles.h"

class SubPane;
class DragItemObject;

class GTKDragHelper {
public:
    // Lets text ("UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
    // "STRING", taken in that order) be dropped on the pane's widget.
    static void RegisterPaneForTextDrop(SubPane* pane);
    // Lets files ("text/uri-list") be dropped on the pane's widget.
    static void RegisterPaneForFileDrop(SubPane* pane);
    // Runs a drag of the item; nothing unless a button press is being
    // handled.
    static void PerformDrag(DragItemObject* item);
    // A drag runs: the windows' pointer moves drive it.
    static bool IsDragInProgress();
    // One step of the drag, at the pointer.
    static void UpdateDragProgress();
    // A button went up in a window: the drag ends.
    static void StopDragProgress();
    // The item of the running drag or of the drop being delivered, else
    // none (not counted).
    static DragItemObject* GetCurrentDragObject();
    // Turns a drop of another application into a drag item for the pane.
    static void DragDataReceivedCallBack(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                         GtkSelectionData* selection, guint info, guint time, gpointer pane);

    static bool mDragInProgress;
    static DragItemObject* mDragObject;
};

// A dropped URI list read as folder items: `visit` gets the decoded path
// of every "file:" line that names a file of this machine, in order (lines
// end in LF or CR LF; a host part other than none, "localhost" or this
// machine's name names a file elsewhere; such lines, empty lines, other
// lines and paths that would hold a NUL byte are left out). False, and no
// visit, when the text does not begin with "file:" or names no file of
// this machine: it is text then.
bool ReadDroppedURIList(const string& text, void (*visit)(const string& path, void* data), void* data);
// "%" and two hexadecimal digits become the byte they name; anything else,
// also a "%" without two digits after it, stays as it is. Bytes in, bytes
// out (tagged unknown).
string DecodePercentEscapes(const string& text);
