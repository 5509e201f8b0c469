/* Menu items as compiled code makes them (Common/framework/MenuItemClass.h). */
#ifndef MENU_ITEMS_H
#define MENU_ITEMS_H

#include "runtime_image.h"

void RuntimeMenuItemNameSetter(RuntimeObject*, int, void*);
void RuntimeMenuItemTextSetter(RuntimeObject*, int, void*);
void RuntimeMenuItemAppend(RuntimeObject*, RuntimeObject*);

/* A new item of a subclass of `className` whose event `event` is
 * `handler` (none: the class itself), named, captioned and appended to
 * `parent`. The parent holds it. */
static inline RuntimeObject* AddMenuItem(RuntimeObject* parent, void* className, int event, void* handler, void* name,
                                         void* text) {
  RuntimeClass* cls = RuntimeLookupClass(className);
  RuntimeObject* item;
  if (handler) {
    cls = Subclass(cls, 0);
    cls->eventTable[event].function = handler;
  }
  item = RuntimeNewObject(cls);
  RuntimeMenuItemNameSetter(item, 0, name);
  RuntimeMenuItemTextSetter(item, 0, text);
  RuntimeMenuItemAppend(parent, item);
  RuntimeUnlockObject(item);
  return item;
}

#endif
