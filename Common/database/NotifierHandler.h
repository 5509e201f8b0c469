// Receiver lists of the data-binding protocol: a notifier (a control, a
// DatabaseQuery) keeps the objects that registered with it in one-word list
// heads inside its language object, and notifies them head first, the most
// recently added receiver first.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

class ObjectDefinition;

struct NotifierHandler {
    struct Entry {
        Entry* next;
        RuntimeObject* receiver;  // counted
    };
    Entry* head;

    // At the head, with a reference; the same receiver may be listed twice.
    void AddHandler(RuntimeObject* receiver);
    // The first entry holding the receiver goes and its reference with it;
    // nothing when it is absent.
    void RemoveHandler(RuntimeObject* receiver);
    void Clear();

protected:
    // Calls every receiver's implementation of the interface's method
    // `name`, head first; receivers without one are skipped. The walk goes
    // over a counted snapshot, so receivers may add and remove receivers (and
    // the notifier may go) meanwhile.
    void Notify(ObjectDefinition* interfaceDefinition, const char* name);
};
static_assert(sizeof(NotifierHandler) == 4, "a receiver list is its head");

struct ActionNotifierHandler : NotifierHandler {
    // "PerformAction" of actionNotificationReceiver.
    void PerformAction();
};

struct DataNotifierHandler : NotifierHandler {
    // "DataChanged" of dataNotificationReceiver.
    void DataChanged();
};

struct ListDataNotifierHandler : NotifierHandler {
    // "listDataReload" of listDataNotificationReceiver.
    void DataReload();
};
