// Receiver lists of the data-binding protocol: a control keeps the objects
// that listen to it (actions, data changes) in one-word list heads inside
// its language object, and notifies them head first, the most recently
// added receiver first.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

struct NotifierHandler {
    struct Entry {
        Entry* next;
        RuntimeObject* receiver;  // counted
    };
    Entry* head;

    // At the head, with a reference.
    void AddHandler(RuntimeObject* receiver);
    // The first entry holding the receiver goes and its reference with it;
    // nothing when it is absent.
    void RemoveHandler(RuntimeObject* receiver);
    void Clear();

protected:
    // Calls the interface method in `slot` of the interface named
    // `interfaceName` on every receiver, head first. The walk goes over a
    // counted snapshot, so receivers may add and remove receivers meanwhile.
    void Notify(const char* interfaceName, int32_t slot);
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

// The method in `slot` of the interface named `interfaceName` (any letter
// case) as the object's class implements it; null when it does not.
void* InterfaceMethod(RuntimeObject* object, const char* interfaceName, int32_t slot);
