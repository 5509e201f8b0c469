// The MenuBar class, the _MenuBarInstaller interface that compiled classes
// implement to put their items into a bar, and the registration of the
// menu classes.
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kMenuBarFile[] = "menubar";

// Puts the item into `menu` at `position` (-1: at the end) with the index
// that follows the items bearing its name.
void Install(Menu* menu, RunMenuItem* item, int32_t next, long position)
{
    item->mImp->SetIndex(next);
    if (position < 0)
        menu->AddChild(item);
    else
        menu->InsertChild(item, position);
}

// Looks for the items named like `item` among `menu`'s children; installs
// it after the last of them and answers true, or queues the submenus.
bool InstallAmong(Menu* menu, RunMenuItem* item, SimpleVector<RunMenuItem*>& queue)
{
    const string& name = item->mImp->mName;
    int32_t next = 0;
    bool found = false;
    for (long i = 0; i < menu->ChildCount(); ++i) {
        RunMenuItem* child = menu->mChildren.items[i];
        Menu* childMenu = child->mImp;
        if (!childMenu) continue;
        if (childMenu->mName == name) {
            found = true;
            if (childMenu->mIndex >= next) next = childMenu->mIndex + 1;
        } else if (found) {
            Install(menu, item, next, i);
            return true;
        }
        if (childMenu->ChildCount() > 0) {
            RuntimeLockObject(child);
            queue.push_back(child);
        }
    }
    if (!found) return false;
    Install(menu, item, next, -1);
    return true;
}

}  // namespace

extern "C" void MenuBarInstallClone(RuntimeObject* menuBar, RuntimeObject* installThis)
{
    QZ_ENTRY_FRAME();
    if (!menuBar) {
        DisplayRuntimeError(4, kMenuBarFile, 700, "menuBar", nullptr);
        return;
    }
    if (!installThis) {
        DisplayRuntimeError(4, kMenuBarFile, 701, "installThis", nullptr);
        return;
    }
    RunMenuItem* bar = static_cast<RunMenuItem*>(menuBar);
    RunMenuItem* item = static_cast<RunMenuItem*>(installThis);
    if (!bar->mImp || !item->mImp) {
        DisplayRuntimeError(4, kMenuBarFile, 702, "menu->mImp", nullptr);
        return;
    }
    SimpleVector<RunMenuItem*> queue;
    RuntimeLockObject(bar);
    queue.push_back(bar);
    for (unsigned long next = 0; next < queue.count; ++next) {
        Menu* menu = queue.items[next]->mImp;
        if (menu && InstallAmong(menu, item, queue)) break;
    }
    for (unsigned long i = 0; i < queue.count; ++i) RuntimeUnlockObject(queue.items[i]);
}

void InitMenuClasses()
{
    static const IntrinsicClassBuilder kClasses[] = {
        {"_MenuBarInstaller", MenubarInstallerInterface},
        {"MenuBar", MenuBarClass},
        {"MenuItem", MenuItemClass},
    };
    addIntrinsicClasses(kClasses);
    // Compiled code dispatches items itself too.
    DeferRelocEntry("RuntimeMenuItemClick", (void*)RuntimeMenuItemClick);
}

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* MenuBarClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate installParameter[1] = {
        {"installThis", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    installParameter[0].parameterType = MenuItemClass();
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "_InstallClone", installParameter, 1, nullptr, (void*)MenuBarInstallClone,
                "MenuBarInstallClone");
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.super = MenuItemClass();
    // MenuItem's construct hook gives a bar its implementation.
    definition.objectSize = sizeof(RunMenuItem);
    definition.methods = FillMethods(methods, 1);
    definition.className = string("MenuBar");
    return &definition;
}

ObjectDefinition* MenubarInstallerInterface()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate ownerParameter[1] = {
        {"owner", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    ownerParameter[0].parameterType = MenuBarClass();
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "_Install", ownerParameter, 1, nullptr, nullptr, nullptr);
    definition.isInterface = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(RuntimeObject);
    definition.methods = FillMethods(methods, 1);
    definition.className = string("_MenuBarInstaller");
    return &definition;
}
