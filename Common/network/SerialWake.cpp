// Wakes the main loop for the serial ports. The main loop may wait for the
// next GTK event before its turn gives the ports their polling step; while
// it waits at its top level it waits on the open ports' descriptors too:
// for bytes to read while the receive buffer has room, and for room to
// write while bytes wait to be sent. Nested loops (dialogs, menus) are not
// woken, since they do not poll the ports, and neither is a loop while the
// debugger holds serial events.
#include <glib.h>

#include <sys/ioctl.h>

#include "Common/network/ReceiveBufferLimit.h"
#include "Common/network/SerialControl.h"
#include "Common/network/SocketCore.h"
#include "Common/network/WaitedDescriptors.h"

namespace {

GSource* sSource;
WaitedDescriptors* sWatched;
// The port of each record of the current wait.
SimpleVector<SerialControl*> sPorts;

// Whether bytes may come that the polling step would read. A regular file
// is ready for the wait at every moment, its end included, and so is a
// device whose input has ended (/dev/null): it is waited on only while
// bytes lie before its end (at its end the loop sleeps, and what is added
// to the file later is read at the next turn).
bool InputToWaitFor(const SerialControl* control)
{
    if (!control->isFile && !control->inputEnded) return true;
    int waiting = 0;
    return gSocketFunctions.v_ioctl(control->descriptor, FIONREAD, &waiting) == 0 && waiting > 0;
}

gushort WantedOf(const SerialControl* control)
{
    gushort events = 0;
    if (stringStorage::Length(control->received) < kReceiveBufferLimit && InputToWaitFor(control))
        events |= G_IO_IN;
    if (control->pendingWrite) events |= G_IO_OUT;
    return events;
}

gboolean Prepare(GSource*, gint* timeout)
{
    *timeout = -1;
    sPorts.count = 0;
    if (g_main_depth() == 0 && gSerialSuspendCount <= 0) {
        for (SerialControl* control = gSerialList; control; control = control->next) {
            if (!control->isOpen || control->lineState != kLineUp) continue;
            // Even a port that wants nothing is waited on: its line hanging
            // up is news.
            sWatched->Watch(sPorts.count, control->descriptor, WantedOf(control));
            sPorts.push_back(control);
        }
    }
    sWatched->StopWatching(sPorts.count);
    return FALSE;
}

gboolean Check(GSource*)
{
    // Nothing runs between the wait and this check: the ports of the
    // records are those the wait was prepared for.
    bool due = false;
    for (unsigned long i = 0; i < sPorts.count; ++i) {
        const gushort found = sWatched->Found(i);
        if (found & sWatched->Wanted(i)) due = true;
        // A line that hung up would end every wait at once: it is no
        // longer waited on, and the polling step reports it.
        if (found & (G_IO_HUP | G_IO_ERR | G_IO_NVAL)) {
            sPorts.items[i]->lineState = kLineHungUp;
            due = true;
        }
    }
    return due;
}

gboolean Dispatch(GSource*, GSourceFunc, gpointer)
{
    // Waking is all: the main loop's turn polls the ports next.
    return G_SOURCE_CONTINUE;
}

GSourceFuncs sFunctions = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};

}  // namespace

void StartSerialWake()
{
    if (sSource) return;
    sSource = g_source_new(&sFunctions, sizeof(GSource));
    sWatched = new WaitedDescriptors(sSource);
    g_source_attach(sSource, nullptr);
}
