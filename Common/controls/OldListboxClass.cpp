// The OldListbox class: the Listbox in every respect but its name and its
// event table. Its own table gives it its own hooks, so a handler compiled
// for one class is never found through the other's; and it is not a
// Listbox for casts and IsA tests.
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/controls/RuntimeListbox.h"

// The same records as the Listbox's, each with a hook of its own once the
// class is built.
ObjectHookTemplate OldListboxHooks[kListEventCount];

ObjectDefinition* OldListboxClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    for (int i = 0; i < kListEventCount; ++i) {
        OldListboxHooks[i] = ListboxHooks[i];
        OldListboxHooks[i].hook = nullptr;
    }
    return BuildListboxDefinition<1>(definition, "OldListbox", OldListboxHooks);
}
