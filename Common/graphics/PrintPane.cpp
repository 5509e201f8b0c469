#include "Common/graphics/PrintPane.h"

#include "Common/Linux/GTKPrintHelper.h"
#include "Universal/FailedAssertion.h"

PrintPane::PrintPane(QZ::Rect bounds)
    : DrawablePane(bounds, 8, 0), mHorizontalPrintResolution(72), mVerticalPrintResolution(72), mHelper(nullptr),
      mPrintObject(nullptr)
{
}

PrintPane::~PrintPane()
{
    if (GTKPrintHelper* helper = mHelper) {
        helper->EndCurrentPage();
        helper->EndCurrentPrintJob();
        helper->PrintPaneGone(this);
        mHelper = nullptr;
    }
    // Last: releasing the print object may delete the helper.
    RuntimeObject* printObject = mPrintObject;
    mPrintObject = nullptr;
    if (printObject) RuntimeUnlockObject(printObject);
}

void PrintPane::getSize(int& width, int& height)
{
    width = mBounds.right - mBounds.left;
    height = mBounds.bottom - mBounds.top;
}

void PrintPane::NextPage()
{
    SelectPane();
    if (!mHelper) {
        DisplayRuntimeError(4, "../Common/PrintPane", __LINE__, "mHelper", nullptr);
        return;
    }
    // The surface keeps its pixels: the next page starts from this one.
    mHelper->EndCurrentPage();
    mHelper->BeginNewPage();
}
