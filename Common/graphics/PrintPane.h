// The off-screen page a printing Graphics draws on: a picture surface of the
// page's printable size whose pages go to the print job of its helper. The
// surface is never cleared between pages, so a page starts with the pixels
// of the pages before it.
#pragma once

#include "Common/graphics/Drawable.h"
#include "Common/kernel/RuntimeObject.h"

class GTKPrintHelper;

class PrintPane : public DrawablePane {
public:
    // A white surface of the bounds' size; both resolutions 72; no job yet.
    explicit PrintPane(QZ::Rect bounds);
    // Sends the last page and prints the job (when there is one), then
    // releases the job's print object.
    ~PrintPane() override;

    // The bounds' size.
    void getSize(int& width, int& height) override;
    // Ends the page and begins the next one.
    void NextPage() override;

    long mHorizontalPrintResolution;
    long mVerticalPrintResolution;
    GTKPrintHelper* mHelper;  // the job's machinery, not owned
    RuntimeObject* mPrintObject;  // the job's PrinterSetup, one reference
};
