#include "Common/database/NotifierHandler.h"

#include <new>

#include "Common/database/DataBindClasses.h"
#include "Common/kernel/CompiledCalls.h"
#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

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
        head = gone->next;
        RuntimeUnlockObject(gone->receiver);
        delete gone;
    }
}

void NotifierHandler::Notify(ObjectDefinition* interfaceDefinition, const char* name)
{
    SimpleVector<RuntimeObject*> receivers;
    for (Entry* e = head; e; e = e->next) {
        RuntimeLockObject(e->receiver);
        receivers.push_back(e->receiver);
    }
    for (unsigned long i = 0; i < receivers.count; ++i) {
        RuntimeObject* receiver = receivers.items[i];
        if (void* method = InterfaceMethod(receiver, interfaceDefinition, name))
            CallEventHandlerFromRuntime<void>(method, receiver);
        RuntimeUnlockObject(receiver);
    }
}

void ActionNotifierHandler::PerformAction()
{
    Notify(ActionNotificationReceiverClass(), "PerformAction");
}

void DataNotifierHandler::DataChanged()
{
    Notify(DataNotificationReceiverClass(), "DataChanged");
}

void ListDataNotifierHandler::DataReload()
{
    Notify(ListDataNotificationReceiverClass(), "listDataReload");
}
