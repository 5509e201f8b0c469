// The menu-enabling pass, run before a menu bar opens: every item is
// first enabled when it holds a menu and disabled otherwise; then an
// AutoEnable item comes on when something would handle its choice; then
// the EnableMenu events and the EnableMenuItems events let compiled code
// set Enabled itself. Also the kernel's menu lookup for compiled code.
#include "Common/framework/MenuHandlers.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/framework/WindowClass.h"

namespace {

// Calls `visit(item, data)` on every item below `item`, depth first, a
// parent before its children. Each item is held while it is visited.
void ForEachBelow(RunMenuItem* item, void (*visit)(RunMenuItem* item, void* data), void* data)
{
    Menu* menu = item->mImp;
    if (!menu) return;
    for (long i = 0; i < menu->ChildCount(); ++i) {
        RunMenuItem* child = menu->Item(i);
        if (!child) continue;
        visit(child, data);
        ForEachBelow(child, visit, data);
        RuntimeUnlockObject(child);
    }
}

// What can handle a choice: the focus controls', the window's and the
// application's handler maps.
struct Handlers {
    SimpleVector<RuntimeControl*> controls;
    RuntimeView* view;
};

bool HasHandler(const Handlers& handlers, RunMenuItem* item)
{
    const string& name = item->mImp->mName;
    for (unsigned long i = 0; i < handlers.controls.count; ++i) {
        if (MenuHandlerIn(handlers.controls.items[i]->mMenuHandlers, name)) return true;
    }
    if (handlers.view && MenuHandlerIn(handlers.view->menuHandlers, name)) return true;
    if (gApplicationObject &&
        MenuHandlerIn(reinterpret_cast<ApplicationObject*>(gApplicationObject)->mMenuHandlers, name))
        return true;
    return FindObjectCode(item, MenuItemHooks[kMenuItemAction].hook) != nullptr;
}

int32_t AutoEnable(RunMenuItem* item, long refcon)
{
    const Handlers& handlers = *reinterpret_cast<const Handlers*>(refcon);
    Menu* menu = item->mImp;
    if (menu && menu->mAutoEnable && (menu->ChildCount() > 0 || HasHandler(handlers, item))) menu->Enable();
    return 1;
}

}  // namespace

void EnableMenus(bool modal, Window* window)
{
    if (!window) window = GTKHelper::GetMenuWindow();
    RuntimeView* view = LanguageViewOf(window);
    RuntimeObject* bar = view && view->menuBar ? view->menuBar
                         : gApplicationObject ? reinterpret_cast<ApplicationObject*>(gApplicationObject)->mMenuBar
                                              : nullptr;
    if (view) RuntimeLockObject(&view->header);
    if (IsMenuItem(bar)) {
        RunMenuItem* root = static_cast<RunMenuItem*>(bar);
        RuntimeLockObject(root);
        ForEachBelow(root,
                     [](RunMenuItem* item, void*) {
                         if (!item->mImp) return;
                         if (item->mImp->ChildCount() > 0)
                             item->mImp->Enable();
                         else
                             item->mImp->Disable();
                     },
                     nullptr);
        if (!modal) {
            Handlers handlers;
            handlers.view = view;
            FocusControls(view, GetFocusPane(), handlers.controls);
            IterateOverRunMenuItems(root, AutoEnable, reinterpret_cast<long>(&handlers));
            for (unsigned long i = 0; i < handlers.controls.count; ++i)
                RuntimeUnlockObject(&handlers.controls.items[i]->header);
            ForEachBelow(root,
                         [](RunMenuItem* item, void*) {
                             if (void* handler = FindObjectCode(item, MenuItemHooks[kMenuItemEnableMenu].hook))
                                 CallEventHandler<void>(handler, static_cast<RuntimeObject*>(item));
                         },
                         nullptr);
        }
        RuntimeUnlockObject(root);
    }
    if (SubPane* focus = GetFocusPane()) focus->EnableMenuOptions();
    if (view) {
        if (void* handler = FindObjectCode(&view->header, WindowBaseHooks[kWindowEnableMenuItems].hook))
            CallEventHandler<void>(handler, &view->header);
        RuntimeUnlockObject(&view->header);
    }
    if (!modal && gApplicationObject) FireApplicationEvent(gApplicationObject, kAppEnableMenuItemsEvent);
}

extern "C" void enableMenuItems()
{
    QZ_ENTRY_FRAME();
    bool modal = false;
    for (Window* window = gWindowList; window && !modal; window = window->mNextWindow)
        modal = window->IsModal() && window->IsVisible();
    EnableMenus(modal, nullptr);
}

extern "C" RuntimeObject* RuntimeMenuReference(stringStorage* name)
{
    QZ_ENTRY_FRAME();
    RuntimeView* view = LanguageViewOf(GTKHelper::GetMenuWindow());
    if (!view || !IsMenuItem(view->menuBar)) return nullptr;
    return RuntimeMenuItemLookup(static_cast<RunMenuItem*>(view->menuBar), name);
}
