#include "Common/network/NetworkWake.h"

#include <glib.h>

#include "Common/network/TCPSocketPosix.h"
#include "Common/network/UDPSocketPosix.h"
#include "Common/network/WaitedDescriptors.h"

namespace {

struct WakeSource {
    GSource source;
};

GSource* sSource;
// The sockets' descriptors, reused from wait to wait.
WaitedDescriptors* sWatched;

// What the socket's next poll looks at, whether an event is due anyway, and
// in how many milliseconds it looks at more (-1: not by itself).
int WatchOf(SocketCore* socket, gushort& events, bool& due, long& later)
{
    events = 0;
    due = false;
    later = -1;
    if (TCPSocketPosix* tcp = dynamic_cast<TCPSocketPosix*>(socket)) {
        if (tcp->mDescriptor < 0) return -1;
        due = tcp->HasEventsDue();
        // A listener that waits before it accepts again is not watched for
        // its queue meanwhile; the wait ends when it may accept. A
        // connection sending to a peer that ended its sending gives up at
        // the end of a stall.
        if (const long pause = tcp->AcceptPauseLeft()) later = pause;
        if (const long stall = tcp->PeerEndStallLeft()) later = later < 0 || stall < later ? stall : later;
        if (tcp->WantsRead()) events |= G_IO_IN;
        if (tcp->WantsWrite()) events |= G_IO_OUT;
        // An error or hang-up ends every wait, asked for or not, so the poll
        // must follow it: a failed attempt to connect may show only as an
        // error (the poll reads the outcome), and a peer that went away
        // while the receive buffer was full shows only as a hang-up (the
        // poll takes what is left and reports the loss).
        events |= G_IO_PRI | G_IO_ERR | G_IO_HUP;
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
            long later;
            const int descriptor = WatchOf(gSocketList.items[i], events, socketDue, later);
            due = due || socketDue;
            if (later >= 0 && (*timeout < 0 || later < *timeout)) *timeout = (gint)later;
            if (descriptor >= 0) sWatched->Watch(used++, descriptor, events);
        }
    }
    sWatched->StopWatching(used);
    if (due) *timeout = 0;
    return due;
}

gboolean Check(GSource*)
{
    // Only what the poll will look at: a descriptor whose poll would find
    // nothing to do would otherwise wake the loop again and again.
    for (unsigned long i = 0; i < sWatched->Count(); ++i) {
        if (sWatched->Found(i) & sWatched->Wanted(i)) return TRUE;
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
    sWatched = new WaitedDescriptors(sSource);
    g_source_attach(sSource, nullptr);
}
