// The drawing context through which panes, controls, pictures and printer
// pages are drawn. Not built yet: only what the pane framework calls is
// declared, and no pane can make a context so far (Pane::getGraphics
// reports that it is not available and answers none).
#pragma once

#include "Universal/Rectangles.h"

class Graphics {
public:
    // Deletes the context.
    void Release();
    // Erases a rectangle (window coordinates) to the background.
    void EraseRect(const QZ::Rect& rect);
    // Limits drawing to a rectangle (window coordinates).
    void ClipRect(const QZ::Rect& rect);
};

// Keeps a context's clip and gives it back when it goes.
class GraphicsClipSaver {
public:
    explicit GraphicsClipSaver(Graphics* g);
    ~GraphicsClipSaver();
    GraphicsClipSaver(const GraphicsClipSaver&) = delete;
    GraphicsClipSaver& operator=(const GraphicsClipSaver&) = delete;
};
