/*
 * Links the objects through their own newer and older pointers, with two static pointers for the
 * ends. Use moves an object to one end; reclaiming walks from the other until a purge succeeds.
 */
#include "Universal/PurgeableObject.h"

purgableObject* purgableObject::cMostRecentlyUsed = nullptr;
purgableObject* purgableObject::cLeastRecentlyUsed = nullptr;

purgableObject::purgableObject() : linked(false), newer(nullptr), older(nullptr) {}

purgableObject::~purgableObject() { UnlinkObject(); }

void purgableObject::LinkObject()
{
    if (linked) return;
    older = cMostRecentlyUsed;
    newer = nullptr;
    if (cMostRecentlyUsed)
        cMostRecentlyUsed->newer = this;
    else
        cLeastRecentlyUsed = this;
    cMostRecentlyUsed = this;
    linked = true;
}

void purgableObject::UnlinkObject()
{
    if (!linked) return;
    // A missing neighbour means this object was that end, so the end moves; removing the sole
    // object leaves both ends null.
    if (newer)
        newer->older = older;
    else
        cMostRecentlyUsed = older;
    if (older)
        older->newer = newer;
    else
        cLeastRecentlyUsed = newer;
    newer = nullptr;
    older = nullptr;
    linked = false;
}

void purgableObject::MarkUsed()
{
    // Already the most recently used: the list stays as it is.
    if (linked && cMostRecentlyUsed == this) return;
    // LinkObject ignores an object that is still linked, so it has to leave its old place first.
    UnlinkObject();
    LinkObject();
}

bool purgableObject::PurgeLeastRecentlyUsed()
{
    for (purgableObject* object = cLeastRecentlyUsed; object;) {
        // purge may take the object out of the list.
        purgableObject* next = object->newer;
        // The neighbour was read before this call, so purge must not destroy it.
        if (object->purge()) return true;
        object = next;
    }
    return false;
}
