#include "Common/Linux/GTKDragHelper.h"

bool GTKDragHelper::mDragInProgress;

bool GTKDragHelper::IsDragInProgress()
{
    return mDragInProgress;
}

void GTKDragHelper::StopDragProgress()
{
    mDragInProgress = false;
}
