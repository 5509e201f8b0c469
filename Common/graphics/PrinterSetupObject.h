// The instance record of the PrinterSetup class and the process-wide print
// object: the PrinterSetup whose job is being opened. Once the job is open,
// its page surface holds that reference until the job is printed, so that
// jobs open at the same time each keep their own PrinterSetup.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

class GTKPrintHelper;

struct PrinterSetupObject {
    RuntimeObject header;
    GTKPrintHelper* mHelper;  // owned
    int32_t mVerticalResolution;     // a job's resolution is lowered to these
    int32_t mHorizontalResolution;
    int32_t mMaxVerticalResolution;  // copies refreshed by PageSetupDialog
    int32_t mMaxHorizontalResolution;
};
static_assert(sizeof(PrinterSetupObject) == 44, "a PrinterSetup is its header and five words");
static_assert(offsetof(PrinterSetupObject, mHelper) == 24 && offsetof(PrinterSetupObject, mVerticalResolution) == 28 &&
                  offsetof(PrinterSetupObject, mMaxHorizontalResolution) == 40,
              "the helper follows the header, then the four resolutions");

// Releases the active print object and clears it.
void ShutdownPrinter();

extern "C" {
RuntimeObject* RuntimeOpenPrinter(RuntimeObject* printerSetup);
RuntimeObject* RuntimeOpenPrinterDialog(RuntimeObject* printerSetup, RuntimeObject* window);
}
