#include "Common/network/WaitedDescriptors.h"

void WaitedDescriptors::Watch(unsigned long slot, int descriptor, gushort events)
{
    if (slot == mRecords.count) {
        GPollFD* record = new GPollFD();
        record->fd = descriptor;
        mRecords.push_back(record);
        g_source_add_poll(mSource, record);
    } else if (mRecords.items[slot]->fd != descriptor) {
        // The context keeps its records ordered by descriptor: a record
        // changes its descriptor only while out of it.
        GPollFD* record = mRecords.items[slot];
        g_source_remove_poll(mSource, record);
        record->fd = descriptor;
        g_source_add_poll(mSource, record);
    }
    mRecords.items[slot]->events = events;
    mRecords.items[slot]->revents = 0;
}

void WaitedDescriptors::StopWatching(unsigned long from)
{
    while (mRecords.count > from) {
        GPollFD* record = mRecords.pop_back();
        g_source_remove_poll(mSource, record);
        delete record;
    }
}
