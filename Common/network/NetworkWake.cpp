#include "Common/network/NetworkWake.h"

#include <glib.h>

#include "Common/network/TCPSocketPosix.h"
#include "Common/network/UDPSocketPosix.h"

namespace {

struct WakeSource {
    GSource source;
};

// The descriptors the source waits on, one record each, reused from wait
// to wait.
SimpleVector<GPollFD*> sWatched;
GSource* sSource;

// What the socket's next poll looks at, and whether an event is due anyway.
int WatchOf(SocketCore* socket, gushort& events, bool& due)
{
    events = 0;
    due = false;
    if (TCPSocketPosix* tcp = dynamic_cast<TCPSocketPosix*>(socket)) {
        if (tcp->mDescriptor < 0) return -1;
        due = tcp->HasEventsDue();
        if (tcp->WantsRead()) events |= G_IO_IN;
        if (tcp->WantsWrite()) events |= G_IO_OUT;
        events |= G_IO_PRI;
        // A failed attempt to connect may show only as an error: its poll
        // reads the outcome.
        if (!tcp->mConnected && !tcp->mListeningDescriptor) events |= G_IO_ERR | G_IO_HUP;
        return tcp->mDescriptor;
    }
    if (UDPSocketPosix* udp = dynamic_cast<UDPSocketPosix*>(socket)) {
        due = udp->HasEventsDue();
        if (!udp->WantsRead()) return -1;
        events = G_IO_IN;
        return udp->mDescriptor;
    }
    return -1;
}

void Watch(unsigned long slot, int descriptor, gushort events)
{
    if (slot == sWatched.count) {
        GPollFD* record = new GPollFD();
        record->fd = descriptor;
        sWatched.push_back(record);
        g_source_add_poll(sSource, record);
    } else if (sWatched.items[slot]->fd != descriptor) {
        // The context keeps its records ordered by descriptor: a record
        // changes its descriptor only while out of it.
        GPollFD* record = sWatched.items[slot];
        g_source_remove_poll(sSource, record);
        record->fd = descriptor;
        g_source_add_poll(sSource, record);
    }
    sWatched.items[slot]->events = events;
    sWatched.items[slot]->revents = 0;
}

void StopWatching(unsigned long from)
{
    while (sWatched.count > from) {
        GPollFD* record = sWatched.pop_back();
        g_source_remove_poll(sSource, record);
        delete record;
    }
}

gboolean Prepare(GSource*, gint* timeout)
{
    *timeout = -1;
    unsigned long used = 0;
    bool due = false;
    // Only the main loop's own wait: a nested loop runs inside a dispatch.
    if (g_main_depth() == 0) {
        for (unsigned long i = 0; i < gSocketList.count; ++i) {
            gushort events;
            bool socketDue;
            const int descriptor = WatchOf(gSocketList.items[i], events, socketDue);
            due = due || socketDue;
            if (descriptor >= 0) Watch(used++, descriptor, events);
        }
    }
    StopWatching(used);
    if (due) *timeout = 0;
    return due;
}

gboolean Check(GSource*)
{
    // Only what the poll will look at: a hang-up or error on a descriptor
    // whose poll does not read it (a full receive buffer) would otherwise
    // wake the loop again and again for nothing.
    for (unsigned long i = 0; i < sWatched.count; ++i) {
        if (sWatched.items[i]->revents & sWatched.items[i]->events) return TRUE;
    }
    return FALSE;
}

gboolean Dispatch(GSource*, GSourceFunc, gpointer)
{
    // Waking is all: the main loop's turn polls the sockets next.
    return G_SOURCE_CONTINUE;
}

GSourceFuncs sFunctions = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};

}  // namespace

void StartNetworkWake()
{
    if (sSource) return;
    sSource = g_source_new(&sFunctions, sizeof(WakeSource));
    g_source_attach(sSource, nullptr);
}
