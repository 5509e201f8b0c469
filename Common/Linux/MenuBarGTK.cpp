// A window's own menu bar: each window shows a copy of the bar it was
// given, packed at the top of its box; and the hiding and showing of the
// front window's bar, which a shutdown task undoes at program end.
#include <gtk/gtk.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/XMenuGTK.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/framework/Window.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/ShutdownTask.h"

namespace {

XMenuGTK* Imp(RunMenuItem* item)
{
    return item ? static_cast<XMenuGTK*>(item->mImp) : nullptr;
}

// Every item of a copy stops following its master.
void LeaveMasters(XMenuGTK* menu)
{
    menu->RemoveClonedSelf();
    for (unsigned long i = 0; i < menu->mChildren.count; ++i) {
        if (XMenuGTK* child = Imp(menu->mChildren.items[i])) LeaveMasters(child);
    }
}

// Shows or hides the front window's bar and gives the content what the
// bar leaves or takes.
void ShowFrontMenuBar(bool show)
{
    Window* window = GTKHelper::GetMenuWindow();
    GtkWidget* bar = GTKHelper::GetMenuBar(window);
    if (!bar) return;
    if (show)
        gtk_widget_show(bar);
    else
        gtk_widget_hide(bar);
    window->SizeWindow(window->mWidth, window->mHeight, true);
}

// While the bar is hidden this task exists; deleting it, at program end
// or when the bar comes back, shows the bar again.
class menuShutdown : public runShutdownTask {
public:
    menuShutdown() : runShutdownTask("menuShutdown") {}
    ~menuShutdown() override
    {
        if (cMenuShutdown == this) cMenuShutdown = nullptr;
        ShowFrontMenuBar(true);
    }
    static menuShutdown* cMenuShutdown;
};
menuShutdown* menuShutdown::cMenuShutdown = nullptr;

bool sHidingWanted;
bool sHidden;

void HideMenuBar()
{
    if (sHidden) return;
    sHidden = true;
    if (!menuShutdown::cMenuShutdown) menuShutdown::cMenuShutdown = new menuShutdown;
    ShowFrontMenuBar(false);
}

void ShowMenuBar()
{
    if (!sHidden) return;
    sHidden = false;
    delete menuShutdown::cMenuShutdown;
}

}  // namespace

RunMenuItem* InstallMenuBarCopy(RunMenuItem* bar, Window* window)
{
    XMenuGTK* master = Imp(bar);
    if (!master || !window || !window->mGtkBox) return nullptr;
    RunMenuItem* copy = CreateRunMenuItem();
    if (!copy) return nullptr;
    delete copy->mImp;
    XMenuGTK* copyImp = master->Clone();
    copy->mImp = copyImp;
    copyImp->SetOwnerWindow(window);
    GtkWidget* widget = copyImp->mMenuBarWidget;
    gtk_box_pack_start(GTK_BOX(window->mGtkBox), widget, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(window->mGtkBox), widget, 0);
    gtk_widget_show(widget);
    // A bar hidden for the front window stays hidden in a window that
    // comes to the front.
    if (sHidden && window == GTKHelper::GetMenuWindow()) gtk_widget_hide(widget);
    return copy;
}

bool IsMenuBarCopyOf(RunMenuItem* bar, Window* window)
{
    XMenuGTK* imp = Imp(bar);
    return imp && window && imp->GetOwnerWindow() == window;
}

void UninstallMenuBarCopy(RunMenuItem* copy)
{
    XMenuGTK* copyImp = Imp(copy);
    if (!copyImp || !copyImp->GetOwnerWindow()) return;  // a bar no window shows
    GtkWidget* widget = copyImp->mMenuBarWidget;
    if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
    copyImp->SetOwnerWindow(nullptr);
    LeaveMasters(copyImp);
}

extern "C" {

void rmbHideMenuBar()
{
    QZ_ENTRY_FRAME();
    sHidingWanted = true;
    HideMenuBar();
}

void rmbShowMenuBar()
{
    QZ_ENTRY_FRAME();
    sHidingWanted = false;
    ShowMenuBar();
}

void rmbSuspendMenuBar()
{
    QZ_ENTRY_FRAME();
    ShowMenuBar();
}

void rmbResumeMenuBar()
{
    QZ_ENTRY_FRAME();
    if (sHidingWanted) HideMenuBar();
}

}  // extern "C"
