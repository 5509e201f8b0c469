// A pseudo-terminal pair standing in for a serial line: a Serial object
// opens the terminal side by its name, and the test is the device at the
// other side. Closing the device side is a line that goes away.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/SerialControl.h"
#include "Common/network/SerialPorts.h"
#include "support/HeldObject.h"

// Makes `serial` open the device at `path`, through a SerialPort object
// that names it.
inline void AttachSerialTo(RuntimeObject* serial, const std::string& path)
{
    HeldObject port(CreateInstance(SerialPortClass()));
    const string name(path.c_str());
    stringSetter(port, offsetof(SerialPortObject, inputDriverName), name.GetStringStorage());
    objSetter(serial, offsetof(SerialControl, serialPort), port);
}

class PseudoTerminal {
public:
    PseudoTerminal() : mDevice(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (mDevice < 0 || grantpt(mDevice) != 0 || unlockpt(mDevice) != 0) return;
        if (const char* name = ptsname(mDevice)) mTerminal = name;
    }
    ~PseudoTerminal() { CloseDevice(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return mDevice >= 0 && !mTerminal.empty(); }
    // The device side's descriptor (non-blocking).
    int device() const { return mDevice; }
    // The terminal side's path.
    const std::string& terminal() const { return mTerminal; }
    void CloseDevice()
    {
        if (mDevice >= 0) close(mDevice);
        mDevice = -1;
    }

    // Makes `serial` use the terminal side.
    void Attach(RuntimeObject* serial) const { AttachSerialTo(serial, mTerminal); }

private:
    int mDevice;
    std::string mTerminal;
};
