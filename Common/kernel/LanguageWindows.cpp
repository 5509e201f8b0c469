// What compiled code asks of all language windows at once: how many there
// are and which one is where, front to back (WindowCount and Window(i)), and
// the redrawing of windows and canvases whose backdrop picture changed.
#include "Common/kernel/LanguageWindows.h"

#include "Common/controls/CanvasControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/framework/RuntimeView.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// The language Window object of a window on the runtime's list of view
// windows; none for any other window (dialogs, menus, plug-in windows).
RuntimeObject* LanguageWindowOf(Window* window)
{
    for (RuntimeViewWindow* view = gRuntimeViewWindowList; view; view = view->next) {
        if (static_cast<Window*>(view) == window) return view->GetView();
    }
    return nullptr;
}

struct WindowSearch {
    int32_t wanted;  // the position sought, or -1 to count them all
    int32_t seen;
    RuntimeObject* found;
};

bool VisitWindow(Window* window, void* data)
{
    WindowSearch* search = static_cast<WindowSearch*>(data);
    RuntimeObject* view = LanguageWindowOf(window);
    if (!view) return true;
    if (search->seen++ == search->wanted) {
        search->found = view;
        return false;
    }
    return true;
}

// True when a Backdrop picture has pixels whose generation is not the one
// recorded when it was last drawn.
bool BackdropChanged(RuntimeObject* picture, int32_t drawnGeneration)
{
    Drawable* surface = picture ? reinterpret_cast<PictureObject*>(picture)->drawable : nullptr;
    return surface && (int32_t)surface->getGeneration() != drawnGeneration;
}

bool InvalidateChangedCanvas(string, RuntimeObject* entry, long canvasClass)
{
    if (!entry || !RuntimeObjectIsa(entry, reinterpret_cast<RuntimeClass*>(canvasClass))) return true;
    CanvasControl* canvas = reinterpret_cast<CanvasControl*>(entry);
    SubPane* pane = canvas->control.mPane;
    if (BackdropChanged(canvas->backdrop, canvas->backdropGeneration) && pane && !pane->mClosing)
        pane->InvalidatePane(1);
    return true;
}

}  // namespace

extern "C" {

int32_t getWindowCount()
{
    QZ_ENTRY_FRAME();
    WindowSearch search = {-1, 0, nullptr};
    IterateRuntimeWindowList(VisitWindow, &search);
    return search.seen;
}

RuntimeObject* getWindow(int32_t index)
{
    QZ_ENTRY_FRAME();
    if (index < 0) return nullptr;
    WindowSearch search = {index, 0, nullptr};
    IterateRuntimeWindowList(VisitWindow, &search);
    RuntimeLockObject(search.found);
    return search.found;
}

void InvalidateChangedBackdrops()
{
    QZ_ENTRY_FRAME();
    static RuntimeClass* canvasClass = LookupObjectDefinition(CanvasClass());
    // Invalidating only marks what to redraw: no handler runs during the
    // walk, so the lists stay as they are.
    for (RuntimeViewWindow* window = gRuntimeViewWindowList; window; window = window->next) {
        if (window->mClosing || !window->mView) continue;
        RuntimeView* view = window->mView;
        if (BackdropChanged(view->backdrop, view->backdropGeneration)) window->InvalidatePane(1);
        if (view->controls) view->controls->Iterate(InvalidateChangedCanvas, (long)canvasClass);
    }
}

}  // extern "C"
