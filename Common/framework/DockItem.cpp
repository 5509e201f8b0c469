// The DockItem class: the application's icon in a dock, which this
// platform does not have. The object exists so that images using it run;
// its Graphics is nil and its methods change nothing.
#include <stddef.h>
#include <stdint.h>

#include "Common/framework/FrameworkClasses.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

struct DockItemObject {
    RuntimeObject header;
    uint8_t iconChanged;    // cleared when made; nothing sets it here
    RuntimeObject* graphics;  // counted; none here
};
static_assert(sizeof(DockItemObject) == 32 && offsetof(DockItemObject, graphics) == 28,
              "a DockItem is the header, its flag and its Graphics");

void DestroyDockItem(RuntimeObject* object)
{
    DockItemObject* item = reinterpret_cast<DockItemObject*>(object);
    RuntimeUnlockObject(item->graphics);
    item->graphics = nullptr;
}

}  // namespace

extern "C" {

// App.DockItem: there is no dock.
RuntimeObject* AppDockItemGetter(RuntimeObject* app, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!app) DisplayRuntimeError(4, "DockItem", 37, "app", nullptr);
    return nullptr;
}

RuntimeObject* DockItemIconGraphicsGetter(RuntimeObject* dockItem, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!dockItem) DisplayRuntimeError(4, "DockItem", 44, "dockItem", nullptr);
    return nullptr;
}

void DockItemResetIcon(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

void DockItemIconUpdate(RuntimeObject* dockItem)
{
    QZ_ENTRY_FRAME();
    if (!dockItem) return;
    DockItemObject* item = reinterpret_cast<DockItemObject*>(dockItem);
    if (!item->iconChanged || !item->graphics) return;
    if (Graphics* g = reinterpret_cast<RuntimeGraphics*>(item->graphics)->mGraphics) g->Flush();
}

}  // extern "C"

ObjectDefinition* DockItemClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[1] = {
        {0, "Graphics", nullptr, (void*)DockItemIconGraphicsGetter, "DockItemIconGraphicsGetter", nullptr, nullptr,
         0, 0},
    };
    properties[0].type = GraphicsClass();
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "ResetIcon", nullptr, 0, nullptr, (void*)DockItemResetIcon, "DockItemResetIcon");
    SetUpMethod(methods[1], "UpdateNow", nullptr, 0, nullptr, (void*)DockItemIconUpdate, "DockItemIconUpdate");
    definition.staticRecords = 1;
    definition.objectSize = sizeof(DockItemObject);
    definition.destructor = DestroyDockItem;
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, 2);
    definition.className = string("DockItem");
    return &definition;
}
