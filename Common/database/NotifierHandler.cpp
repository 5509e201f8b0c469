/*
 * Keeps counted receivers in a linked list and calls one interface method on each. PerformAction
 * and DataChanged differ only in the interface name they pass to Notify, which looks up the
 * function for each receiver through InterfaceMethod and passes over those without it.
 */
#include "Common/database/NotifierHandler.h"

#include <new>

#include "Common/kernel/CompiledCalls.h"
#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

// Duplicates are not looked for: a receiver added twice is called twice and needs two removals.
void NotifierHandler::AddHandler(RuntimeObject* receiver)
{
    if (!receiver) return;
    Entry* entry = new (std::nothrow) Entry;
    if (!entry) return;
    RuntimeLockObject(receiver);
    entry->receiver = receiver;
    entry->next = head;
    head = entry;
}

void NotifierHandler::RemoveHandler(RuntimeObject* receiver)
{
    // `link` is the pointer that leads to the entry, so removing the head needs no special case.
    for (Entry** link = &head; *link; link = &(*link)->next) {
        if ((*link)->receiver != receiver) continue;
        Entry* gone = *link;
        *link = gone->next;
        RuntimeUnlockObject(gone->receiver);
        delete gone;
        return;
    }
}

void NotifierHandler::Clear()
{
    while (Entry* gone = head) {
        // The entry is unlinked before its receiver is released, so the list is whole if the
        // release runs other code.
        head = gone->next;
        RuntimeUnlockObject(gone->receiver);
        delete gone;
    }
}

void* InterfaceMethod(RuntimeObject* object, const char* interfaceName, int32_t slot)
{
    RuntimeClass* cls = object ? object->objectClass : nullptr;
    if (!cls) return nullptr;
    const string name(interfaceName);
    for (int32_t i = 0; i < cls->interfaceCount; ++i) {
        const RuntimeInterfaceEntry& entry = cls->interfaces()[i];
        if (!entry.interfaceClass || string(entry.interfaceClass->name) != name) continue;
        if (entry.methodCount > slot && entry.methodTable) return entry.methodTable[slot].function;
    }
    return nullptr;
}

void NotifierHandler::Notify(const char* interfaceName, int32_t slot)
{
    SimpleVector<RuntimeObject*> receivers;
    for (Entry* e = head; e; e = e->next) {
        // This reference keeps a receiver alive if an earlier one removes it; it is still called
        // this round, while one added meanwhile waits for the next.
        RuntimeLockObject(e->receiver);
        receivers.push_back(e->receiver);
    }
    for (unsigned long i = 0; i < receivers.count; ++i) {
        RuntimeObject* receiver = receivers.items[i];
        if (void* method = InterfaceMethod(receiver, interfaceName, slot))
            CallEventHandlerFromRuntime<void>(method, receiver);
        RuntimeUnlockObject(receiver);
    }
}

void ActionNotifierHandler::PerformAction()
{
    Notify("actionNotificationReceiver", 0);
}

void DataNotifierHandler::DataChanged()
{
    Notify("dataNotificationReceiver", 0);
}
