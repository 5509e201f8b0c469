// Objects that hold memory they can give back on request. Linked objects
// are kept in one list ordered by recency of use, so that memory can be
// reclaimed from the least recently used first. The list owns no member.
#pragma once

class purgableObject {
public:
    purgableObject();
    virtual ~purgableObject();
    // Releases what it can; true when it released anything.
    virtual bool purge() = 0;

    // Puts the object at the most recently used end (once).
    void LinkObject();
    void UnlinkObject();
    // Makes the object the most recently used.
    void MarkUsed();
    // Calls purge from the least recently used object on; true at the first
    // that releases something.
    static bool PurgeLeastRecentlyUsed();

    bool linked;
    purgableObject* newer;  // toward the most recently used end
    purgableObject* older;  // toward the least recently used end

    static purgableObject* cMostRecentlyUsed;
    static purgableObject* cLeastRecentlyUsed;

    purgableObject(const purgableObject&) = delete;
    purgableObject& operator=(const purgableObject&) = delete;
};
