// Entry points of the controls that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/controls/ControlClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(listGetBoundPart)
QZ_PENDING(lbaAddActionNotificationReceiver)
QZ_PENDING(lbaRemoveActionNotificationReceiver)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(ListSelectionProviderClass, "listSelectionProvider")
QZ_PENDING_CLASS(ListColumnClass, "ListColumn")
QZ_PENDING_CLASS(ListboxClass, "Listbox")
QZ_PENDING_CLASS(OldListboxClass, "OldListbox")
QZ_PENDING_CLASS(ListboxActionClass, "Sys$ListboxAction")
QZ_PENDING_CLASS(ListColumnValueProviderClass, "listColumnValueProvider")
