// One print job through the GNOME print library, loaded at run time: the
// print dialog (or none), the page metrics read from the job's
// configuration, the off-screen page the application draws on, and each
// finished page sent to the printer as one RGB image. Without the library
// every operation answers nil or 0.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

class PrintPane;
struct PrinterSetupObject;
typedef struct _GnomePrintJob GnomePrintJob;
typedef struct _GnomePrintContext GnomePrintContext;
typedef struct _GnomePrintConfig GnomePrintConfig;

// The page metrics, numbered as the PrinterSetup properties are.
enum ePrinterSetupInfoParam {
    kPrintVerticalResolution = 0,
    kPrintHorizontalResolution = 1,
    kPrintLeft = 2,
    kPrintTop = 3,
    kPrintWidth = 4,
    kPrintHeight = 5,
    kPrintPageLeft = 6,
    kPrintPageTop = 7,
    kPrintPageWidth = 8,
    kPrintPageHeight = 9,
    kPrintMaxVerticalResolution = 10,
    kPrintMaxHorizontalResolution = 11,
};

class GTKPrintHelper {
public:
    GTKPrintHelper();
    ~GTKPrintHelper();
    GTKPrintHelper(const GTKPrintHelper&) = delete;
    GTKPrintHelper& operator=(const GTKPrintHelper&) = delete;

    // A new language Graphics object (one reference) on the first page of a
    // new job, or nil (no library, or Cancel in the dialog). `setup` (may
    // be nil) caps the resolutions; `parent` is not used.
    RuntimeObject* OpenPrinterDialog(PrinterSetupObject* setup, RuntimeObject* parent);
    RuntimeObject* OpenPrinter(PrinterSetupObject* setup);
    // The metric from the configuration of the last job opened, or 0
    // without the library.
    long GetPrintInformation(ePrinterSetupInfoParam selector);
    // The configuration's length under `key` in points; 0 when missing.
    double GetValueInProperUnits(const unsigned char* key);

    void BeginNewPage();
    // Sends the page surface as one image and ends the page.
    void EndCurrentPage();
    // Closes the job and prints it.
    void EndCurrentPrintJob();
    // The page surface is going: nothing refers to it any more.
    void PrintPaneGone(PrintPane* pane);

    // True when the library and every function it needs were found (tried
    // once per process).
    static bool LibraryAvailable();

    GnomePrintJob* mJob;
    GnomePrintContext* mContext;
    GnomePrintConfig* mConfig;
    long mVerticalResolution;
    long mHorizontalResolution;
    long mMaxVerticalResolution;    // -1: none
    long mMaxHorizontalResolution;  // -1: none
    PrintPane* mPrintPane;           // not owned: its Graphics owns it

private:
    RuntimeObject* OpenJob(PrinterSetupObject* setup, bool withDialog);
    // Lengths in dots, cut toward zero.
    long HorizontalDots(const char* key);
    long VerticalDots(const char* key);
    void ReleaseJob();
};
