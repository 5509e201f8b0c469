// What the rest of the runtime asks of the serial ports: the main loop's
// polling step, the remote debugger's hold on serial events, and the
// System module's device list.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

class ObjectDefinition;

// Gives every Serial object its polling step, newest first.
void RunFireSerial();

// While the hold count is above 0 the polling step does nothing: bytes
// collect in the devices. Each returns the new count.
int32_t DebuggerSuspendSerialDispatcher();
int32_t DebuggerResumeSerialDispatcher();

ObjectDefinition* SerialControlClass();
ObjectDefinition* SerialPortClass();

extern "C" {
// The number of serial devices (device 0, 1, ... up to the first that is
// missing); 0 when the serial back end cannot work here.
int32_t getSerialPortCount(RuntimeObject* system, int32_t);
// A new SerialPort object for device `index`; nil outside 0 .. count - 1.
RuntimeObject* getSerialPort(RuntimeObject* system, int32_t index);
}
