// The descriptors a wake source of the main loop waits on, one poll record
// each, kept from wait to wait. A record joins or leaves the main context
// only when the set of descriptors changes, which wakes a waiting context
// once; what a record waits for is written in place before each wait,
// which wakes nothing. A source that asked the context to wake at every
// wait would keep the loop turning while nothing happens.
#pragma once

#include <glib.h>

#include "Universal/SimpleVector.h"

class WaitedDescriptors {
public:
    // The records join `source` (attached to the main context).
    explicit WaitedDescriptors(GSource* source) : mSource(source) {}
    ~WaitedDescriptors() { StopWatching(0); }
    WaitedDescriptors(const WaitedDescriptors&) = delete;
    WaitedDescriptors& operator=(const WaitedDescriptors&) = delete;

    // Waits on `descriptor` for `events` in record `slot`; the slots of one
    // wait are filled in order from 0. Errors and hang-ups are reported
    // whatever `events` asks for.
    void Watch(unsigned long slot, int descriptor, gushort events);
    // Stops waiting on the records from `from` on.
    void StopWatching(unsigned long from);

    unsigned long Count() const { return mRecords.count; }
    // What the last wait asked of record `slot`, and what it found.
    gushort Wanted(unsigned long slot) const { return mRecords.items[slot]->events; }
    gushort Found(unsigned long slot) const { return mRecords.items[slot]->revents; }

private:
    GSource* mSource;
    SimpleVector<GPollFD*> mRecords;
};
