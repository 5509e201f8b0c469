// Entry points of communications that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/network/NetworkClasses.h"
#include "Common/kernel/Pending.h"

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(SerialControlClass, "Serial")
QZ_PENDING_CLASS(SerialPortClass, "SerialPort")

// The main loop gives every open Serial object its polling step each turn.
// Until the Serial class is built no Serial object can exist, so there is
// none to poll; building the class replaces this.
#include "Common/network/SerialPorts.h"

#include <stdint.h>

void RunFireSerial() {}

// The remote debugger holds the serial ports' polling step while the
// program is stopped. Until the Serial class is built there is no polling
// step to hold; building the class replaces these.
int32_t DebuggerSuspendSerialDispatcher()
{
    return 0;
}

int32_t DebuggerResumeSerialDispatcher()
{
    return 0;
}
