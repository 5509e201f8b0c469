// The data-binding interfaces (framework classes whose methods objects
// implement and which are always called by name) and the four binders. Each
// description is built once, on first use, by its own function; other
// classes name them to implement them or to ask whether an object does.
#pragma once

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

class ObjectDefinition;

ObjectDefinition* StringProviderClass();
ObjectDefinition* StringInterfaceClass();
ObjectDefinition* ListInterfaceClass();
ObjectDefinition* BooleanProviderClass();
ObjectDefinition* ActionSourceClass();
ObjectDefinition* ActionNotificationReceiverClass();
ObjectDefinition* DataAvailableProviderClass();
ObjectDefinition* DataNotifierClass();
ObjectDefinition* DataNotificationReceiverClass();
ObjectDefinition* ListSelectionNotifierClass();
ObjectDefinition* ListSelectionNotificationReceiverClass();
ObjectDefinition* BindingInterfaceClass();
ObjectDefinition* BindingPartInterfaceClass();
ObjectDefinition* ListDataProviderClass();
ObjectDefinition* ListDataNotifierClass();
ObjectDefinition* ListDataNotificationReceiverClass();
ObjectDefinition* TupleInterfaceClass();
ObjectDefinition* EnablingBinderClass();
ObjectDefinition* ActionBinderClass();
ObjectDefinition* StringBinderClass();
ObjectDefinition* ListBinderClass();

// The object's implementation of the interface's method `name` (compared
// without regard to case), or null when the object is nil, does not
// implement the interface, or lacks the method.
void* InterfaceMethod(RuntimeObject* object, ObjectDefinition* interfaceDefinition, const char* name);

// A binder: the object header, then the source and the destination, which
// the binder does not keep alive; each reads nil once its object is gone.
struct BinderObject {
    RuntimeObject header;
    RuntimeObject* source;
    RuntimeObject* destination;
};
static_assert(sizeof(BinderObject) == 32, "a binder is its header, source and destination");

// The binders' methods, called as methods of plain objects (a broadcast
// calls DataChanged through the dataNotificationReceiver interface).
extern "C" {
void enablingBinderBind(RuntimeObject* binder, RuntimeObject* source, RuntimeObject* destination);
void enablingBinderReload(RuntimeObject* binder);
void actionBinderBind(RuntimeObject* binder, RuntimeObject* source, RuntimeObject* destination);
void stringBinderBind(RuntimeObject* binder, RuntimeObject* source, RuntimeObject* destination);
void stringBinderReload(RuntimeObject* binder);
void listBinderBind(RuntimeObject* binder, RuntimeObject* source, RuntimeObject* destination);
}
