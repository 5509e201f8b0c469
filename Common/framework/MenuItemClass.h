// The language's MenuItem class and its relatives: MenuBar, the
// _MenuBarInstaller interface and the special items QuitMenuItem,
// PrefsMenuItem and AppleMenuItem. A MenuItem object is a RunMenuItem
// whose implementation (mImp) its construct hook makes and its destroy
// hook deletes; the accessors read the implementation's state and change
// it only through its virtual setters, so every copy of the item follows.
#pragma once

#include <stdint.h>

#include "Common/framework/Menu.h"
#include "Common/kernel/ObjectDefinition.h"

class Window;

ObjectDefinition* MenuItemClass();
ObjectDefinition* MenuBarClass();
ObjectDefinition* MenubarInstallerInterface();

// MenuItem's events, by their index in its event table.
enum MenuItemEvent { kMenuItemAction = 0, kMenuItemEnableMenu = 1 };
extern ObjectHookTemplate MenuItemHooks[2];

// A new MenuItem object with empty name and text, one reference for the
// caller.
RunMenuItem* CreateRunMenuItem();
// Whether the object is a MenuItem (or of a subclass).
bool IsMenuItem(RuntimeObject* object);

// The platform's implementation of a new item (made by the construct hook).
Menu* NewMenuImplementation();

// A copy of `bar`'s tree that follows it, in a new MenuItem object (one
// reference for the caller), shown in `window`'s menu bar; none when the
// bar has no implementation.
RunMenuItem* InstallMenuBarCopy(RunMenuItem* bar, Window* window);
// Whether `bar` is the copy that `window` shows.
bool IsMenuBarCopyOf(RunMenuItem* bar, Window* window);
// Takes a copy made by InstallMenuBarCopy out of its window: the window
// is going, and the copy stops following its master.
void UninstallMenuBarCopy(RunMenuItem* copy);

extern "C" {
stringStorage* RuntimeMenuItemNameGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemNameSetter(RuntimeObject* item, int32_t parameter, stringStorage* value);
int32_t RuntimeMenuItemIndexGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemIndexSetter(RuntimeObject* item, int32_t parameter, int32_t value);
RuntimeObject* RuntimeMenuItemTagGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemTagSetter(RuntimeObject* item, int32_t parameter, RuntimeObject* value);
stringStorage* RuntimeMenuItemBalloonHelpGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemBalloonHelpSetter(RuntimeObject* item, int32_t parameter, stringStorage* value);
stringStorage* RuntimeMenuItemDisabledHelpGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemDisabledHelpSetter(RuntimeObject* item, int32_t parameter, stringStorage* value);
stringStorage* RuntimeMenuItemTextGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemTextSetter(RuntimeObject* item, int32_t parameter, stringStorage* value);
int32_t RuntimeMenuItemCheckedGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemCheckedSetter(RuntimeObject* item, int32_t parameter, int32_t value);
int32_t RuntimeMenuItemEnabledGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemEnabledSetter(RuntimeObject* item, int32_t parameter, int32_t value);
int32_t RuntimeMenuItemVisibleGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemVisibleSetter(RuntimeObject* item, int32_t parameter, int32_t value);
stringStorage* RuntimeMenuItemCommandKeyGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemCommandKeySetter(RuntimeObject* item, int32_t parameter, stringStorage* value);
int32_t RuntimeMenuItemBoldGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemBoldSetter(RuntimeObject* item, int32_t parameter, int32_t value);
int32_t RuntimeMenuItemItalicsGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemItalicsSetter(RuntimeObject* item, int32_t parameter, int32_t value);
int32_t RuntimeMenuItemUnderlineGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemUnderlineSetter(RuntimeObject* item, int32_t parameter, int32_t value);
int32_t RuntimeMenuItemAutoEnableGetter(RuntimeObject* item, int32_t parameter);
void RuntimeMenuItemAutoEnableSetter(RuntimeObject* item, int32_t parameter, int32_t value);

void RuntimeEnableMenu(RuntimeObject* item);
void RuntimeCloseMenuItem(RuntimeObject* item);
RuntimeObject* RuntimeMenuItemItem(RuntimeObject* item, int32_t index);
int32_t RuntimeMenuItemCount(RuntimeObject* item);
RuntimeObject* RuntimeMenuItemChild(RuntimeObject* item, stringStorage* name);
void RuntimeMenuItemAppend(RuntimeObject* item, RuntimeObject* child);
void RuntimeMenuItemInsert(RuntimeObject* item, int32_t index, RuntimeObject* child);
void RuntimeMenuItemRemoveIndex(RuntimeObject* item, int32_t index);
void RuntimeMenuItemRemoveItem(RuntimeObject* item, RuntimeObject* child);
void RuntimeMenuItemDefaultConstructor(RuntimeObject* item);

// Hide and show the front window's menu bar. Suspending shows it for a
// while; resuming hides it again when hiding was asked for.
void rmbHideMenuBar();
void rmbShowMenuBar();
void rmbSuspendMenuBar();
void rmbResumeMenuBar();

// Puts `installThis` into the bar after the items that bear its name,
// with the next free index.
void MenuBarInstallClone(RuntimeObject* menuBar, RuntimeObject* installThis);
}
