// Drag and drop on GTK, as the pane framework and the windows see it. Drags
// are not built yet: a pane's drop registration and a drag step report
// that they are not available, and no drag is ever in progress.
#pragma once

class SubPane;

class GTKDragHelper {
public:
    // Lets text ("text/plain", "STRING") be dropped on the pane's widget.
    static void RegisterPaneForTextDrop(SubPane* pane);
    // Lets files ("text/uri-list") be dropped on the pane's widget.
    static void RegisterPaneForFileDrop(SubPane* pane);
    // A drag runs: the windows' pointer moves drive it.
    static bool IsDragInProgress();
    // One step of the drag, at the pointer.
    static void UpdateDragProgress();
    // A button went up in a window: the drag ends.
    static void StopDragProgress();

    static bool mDragInProgress;
};
