// Drag and drop on GTK, as the pane framework sees it. Not built yet: a
// pane's drop registration reports that it is not available.
#pragma once

class SubPane;

class GTKDragHelper {
public:
    // Lets text ("text/plain", "STRING") be dropped on the pane's widget.
    static void RegisterPaneForTextDrop(SubPane* pane);
    // Lets files ("text/uri-list") be dropped on the pane's widget.
    static void RegisterPaneForFileDrop(SubPane* pane);
};
