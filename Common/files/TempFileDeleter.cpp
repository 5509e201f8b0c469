#include "Common/files/TempFileDeleter.h"

#include <errno.h>

#include "Universal/FolderItemImp/FolderItemImp.h"

TempFileDeleter::TempFileDeleter(FolderItemImp* item) : BackgroundTask(10), mItem(item) {}

TempFileDeleter::~TempFileDeleter()
{
    delete mItem;
}

void TempFileDeleter::PerformTask()
{
    if (!mItem) return;
    // Each try is judged by its own outcome: an error left from an earlier
    // try would keep the task alive for ever. A file already gone is done.
    mItem->mLastErrorCode = 0;
    mItem->DeleteFile();
    if (mItem->mLastErrorCode != 0 && mItem->mLastErrorCode != ENOENT) return;
    delete this;
}
