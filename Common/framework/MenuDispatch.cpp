// The road of a chosen menu item into compiled code: the menu handlers of
// the focus control, of the window and of the application, the item's
// Action event, and last the focus pane itself. The first that handles
// the choice ends it.
#include "Common/framework/MenuHandlers.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"

// The property must be present and non-zero before the downcast, because static_cast doesn't check
// the window's real type. Null means the window has no language view.
RuntimeView* LanguageViewOf(Window* window)
{
    unsigned long isLanguageWindow = 0;
    if (!window || !window->getProperty(string("RuntimeViewWindow"), isLanguageWindow) || !isLanguageWindow)
        return nullptr;
    return static_cast<RuntimeViewWindow*>(window)->mView;
}

// Null is the answer for a missing map or an empty name, so an unnamed item never reaches a named
// handler.
void* MenuHandlerIn(StringMap<void*>* map, const string& name)
{
    void* handler = nullptr;
    if (map && !name.IsEmpty()) map->GetEntry(name, handler);
    return handler;
}

// Collects the controls whose pane has the focus and that have menu handlers. Each one is added
// with a reference that the caller must release. Collecting first keeps handlers from running
// while the iterator is still on the view's map.
void FocusControls(RuntimeView* view, SubPane* focus, SimpleVector<RuntimeControl*>& controls)
{
    if (!view || !focus || !view->controls) return;
    StringMapIterator<RuntimeObject*> it(view->controls);
    for (RuntimeObject* entry = nullptr; it.Next(entry);) {
        // The map holds plain objects, so the kind must be tested before the cast below.
        if (!IsControl(entry)) continue;
        RuntimeControl* control = reinterpret_cast<RuntimeControl*>(entry);
        if (control->mPane != focus || !control->mMenuHandlers) continue;
        RuntimeLockObject(entry);
        controls.push_back(control);
    }
}

bool CallMenuHandler(void* handler, RuntimeObject* object, int32_t index)
{
    // Only the low byte of the handler's result counts: 0x101 is true, 0x100 is false. A null
    // handler counts as not handled.
    return handler && (CallEventHandler<int32_t>(handler, object, index) & 0xff) != 0;
}

namespace {

// The handlers of the focus control(s), then of the window; true when one
// handled the choice.
bool DispatchToWindow(RuntimeView* view, SubPane* focus, const string& name, int32_t index)
{
    RuntimeObject* object = &view->header;
    RuntimeLockObject(object);
    SimpleVector<RuntimeControl*> controls;
    FocusControls(view, focus, controls);
    bool handled = false;
    // The loop runs to the end even after a control has handled the choice, because each collected
    // reference still has to be released.
    for (unsigned long i = 0; i < controls.count; ++i) {
        RuntimeControl* control = controls.items[i];
        if (!handled) handled = CallMenuHandler(MenuHandlerIn(control->mMenuHandlers, name), &control->header, index);
        RuntimeUnlockObject(&control->header);
    }
    if (!handled) handled = CallMenuHandler(MenuHandlerIn(view->menuHandlers, name), object, index);
    RuntimeUnlockObject(object);
    return handled;
}

bool Dispatch(RunMenuItem* item, Window* window, SubPane* focus)
{
    // Name and index are copied up front, so handlers that rename or renumber the item don't
    // change what the later ones are looked up by.
    const string name = item->mImp->mName;
    const int32_t index = item->mImp->mIndex;
    // The window is used only here, before any handler runs; from then on the view's own reference
    // protects what is needed if a handler closes it.
    if (RuntimeView* view = LanguageViewOf(window)) {
        if (DispatchToWindow(view, focus, name, index)) return true;
    }
    if (RuntimeObject* app = gApplicationObject) {
        RuntimeLockObject(app);
        const bool handled =
            CallMenuHandler(MenuHandlerIn(reinterpret_cast<ApplicationObject*>(app)->mMenuHandlers, name), app, index);
        RuntimeUnlockObject(app);
        if (handled) return true;
    }
    // Unlike the menu handlers, the Action event belongs to the item itself and receives no index.
    void* action = FindObjectCode(item, MenuItemHooks[kMenuItemAction].hook);
    return action && (CallEventHandler<int32_t>(action, static_cast<RuntimeObject*>(item)) & 0xff) != 0;
}

}  // namespace

extern "C" int32_t RuntimeMenuItemClick(RunMenuItem* item, int32_t, Window* window)
{
    QZ_ENTRY_FRAME();
    if (!item) {
        RaiseNilObjectException();
        return 0;
    }
    if (!item->mImp) return 0;
    if (!window) window = GTKHelper::GetMenuWindow();
    SubPane* focus = GetFocusPane();
    // Handlers may close the focus pane, the window and drop the item.
    if (focus) focus->Protect();
    RuntimeLockObject(item);
    bool handled = Dispatch(item, window, focus);
    if (focus) {
        // Runs even when the choice was handled, to pair with Protect. Its answer is tested before
        // the pane is used again, and a pane that has lost the focus in the meantime isn't asked.
        const bool dead = focus->UnprotectCausesDeath();
        if (!handled && !dead && focus == GetFocusPane()) handled = focus->HandleRuntimeMenuCommand(item);
    }
    // Released only now because the focus pane's handler above still receives the item.
    RuntimeUnlockObject(item);
    return handled ? 1 : 0;
}
