// Wakes the main loop for the serial ports. The main loop may wait for the
// next GTK event before its turn gives the ports their polling step; while
// it waits at its top level it waits on the open ports' descriptors too:
// for bytes to read, and for room to write while bytes wait to be sent.
// Nested loops (dialogs, menus) are not woken, since they do not poll the
// ports, and neither is a loop while the debugger holds serial events.
#include <glib.h>

#include "Common/network/SerialControl.h"
#include "Universal/SimpleVector.h"

namespace {

struct PortWatch {
    SerialControl* control;
    gpointer tag;
};

SimpleVector<PortWatch> sWatches;
GSource* sSource;

GIOCondition WantedOf(const SerialControl* control)
{
    if (g_main_depth() != 0 || gSerialSuspendCount > 0) return GIOCondition(0);
    return GIOCondition(G_IO_IN | (control->pendingWrite ? G_IO_OUT : 0));
}

gboolean Prepare(GSource* source, gint* timeout)
{
    *timeout = -1;
    for (unsigned long i = 0; i < sWatches.count; ++i)
        g_source_modify_unix_fd(source, sWatches.items[i].tag, WantedOf(sWatches.items[i].control));
    return FALSE;
}

gboolean Check(GSource* source)
{
    bool due = false;
    for (unsigned long i = sWatches.count; i-- > 0;) {
        const PortWatch& watch = sWatches.items[i];
        const GIOCondition ready = g_source_query_unix_fd(source, watch.tag);
        if (ready & WantedOf(watch.control)) due = true;
        // A line that hung up would end every wait at once: it is no
        // longer waited on (opening the port again watches it anew), and
        // the next polling step sees what is left.
        if (ready & (G_IO_HUP | G_IO_ERR | G_IO_NVAL)) {
            g_source_remove_unix_fd(source, watch.tag);
            sWatches.deleteIdx(i);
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

void WatchSerialPort(SerialControl* control)
{
    if (!sSource) {
        sSource = g_source_new(&sFunctions, sizeof(GSource));
        g_source_attach(sSource, nullptr);
    }
    UnwatchSerialPort(control);
    sWatches.push_back({control, g_source_add_unix_fd(sSource, control->descriptor, GIOCondition(0))});
}

void UnwatchSerialPort(SerialControl* control)
{
    for (unsigned long i = sWatches.count; i-- > 0;) {
        if (sWatches.items[i].control != control) continue;
        g_source_remove_unix_fd(sSource, sWatches.items[i].tag);
        sWatches.deleteIdx(i);
    }
}
