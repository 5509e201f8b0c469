// Keeps trying to delete a file that could not be deleted at once (the
// probe file of the writability test): a background task that deletes the
// item, and then itself, once the deletion succeeds.
#pragma once

#include "Common/kernel/BackgroundTask.h"

class FolderItemImp;

class TempFileDeleter : public BackgroundTask {
public:
    // Takes the item; runs every 10 ticks until it is gone.
    explicit TempFileDeleter(FolderItemImp* item);
    ~TempFileDeleter() override;

    void PerformTask() override;

    FolderItemImp* mItem;
};
