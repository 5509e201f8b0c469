// A menu item's children popped up at a point: a temporary custom action on
// the item records the chosen child in place of the menu-bar dispatch, and
// the child is dispatched once the menu has closed.
#include "Common/framework/MenuItemPopUp.h"

#include "Common/Linux/MenuPopUpLoop.h"
#include "Common/Linux/XMenuGTK.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

RunMenuItem* gContextualMenuHitItem = nullptr;

namespace {

const char kPopUpFile[] = "../Common/runcmm";

struct ScreenPoint {
    gint x, y;
};

void RecordChoice(XMenuGTK* activated)
{
    XMenuGTK* parent = activated->GetParent();
    RunMenuItem* chosen = parent ? parent->LookupMenuCommand(reinterpret_cast<long>(activated)) : nullptr;
    if (!chosen) return;
    RuntimeUnlockObject(gContextualMenuHitItem);
    gContextualMenuHitItem = chosen;
}

void PlaceAt(GtkMenu*, gint* x, gint* y, gboolean* pushIn, gpointer data)
{
    const ScreenPoint* point = static_cast<const ScreenPoint*>(data);
    *x = point->x;
    *y = point->y;
    *pushIn = FALSE;
}

}  // namespace

extern "C" {

RunMenuItem* RuntimeMenuItemPopUp(RunMenuItem* item, long x, long y)
{
    QZ_ENTRY_FRAME();
    if (!item || !item->mImp) {
        DisplayRuntimeError(4, kPopUpFile, __LINE__, "mnuItem", nullptr);
        return nullptr;
    }
    // Timers run while the menu is shown: the item stays until it closes.
    RuntimeLockObject(item);
    XMenuGTK* imp = static_cast<XMenuGTK*>(item->mImp);
    gContextualMenuHitItem = nullptr;
    const XMenuGTK::CustomActionFunction saved = imp->GetCustomMenuActionFunction();
    imp->SetCustomMenuActionFunction(RecordChoice);

    ScreenPoint point = {(gint)x, (gint)y};
    PopUpMenuAndWait(GTK_MENU(imp->mMenuWidget), PlaceAt, &point);

    imp->SetCustomMenuActionFunction(saved);
    RunMenuItem* chosen = gContextualMenuHitItem;
    // The same road as a choice from the menu bar (the front window's).
    if (chosen) XMenuGTK::sDispatch(chosen, 0, nullptr);
    RuntimeUnlockObject(item);
    return chosen;
}

RunMenuItem* RuntimeMenuItemPopUpByCursor(RunMenuItem* item)
{
    QZ_ENTRY_FRAME();
    return RuntimeMenuItemPopUp(item, 0, 0);
}

}  // extern "C"
