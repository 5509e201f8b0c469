#include "Common/files/TempFileShutDownTask.h"

#include "Universal/FolderItemImp/FolderItemImp.h"

namespace {

// Empties a folder, deepest first; a file is deleted. The child count is
// taken once, and the first child is taken each time, since deleting one
// moves the rest up. A child that cannot be got ends the walk, so a folder
// that will not empty cannot hold the shutdown up. Links are not resolved
// and never walked into: a link is removed itself, so nothing outside the
// registered tree is deleted.
void DeleteTree(FolderItemImp* item)
{
    if (!item->IsDirectory()) {
        item->DeleteFile();
        return;
    }
    const int32_t n = item->GetChildCount();
    for (int32_t i = 0; i < n; ++i) {
        FolderItemImp* child = item->GetChildByIndex(0, 0);
        if (!child) return;
        if (!child->IsAlias() && child->IsDirectory()) DeleteTree(child);
        child->DeleteFile();
        delete child;
    }
}

TempFileShutDownTask* sShared;

}  // namespace

TempFileShutDownTask::TempFileShutDownTask() : runShutdownTask("") {}

TempFileShutDownTask::~TempFileShutDownTask()
{
    if (sShared == this) sShared = nullptr;
    for (unsigned long i = 0; i < items.count; ++i) {
        DeleteTree(items.items[i]);
        delete items.items[i];
    }
}

void TempFileShutDownTask::Add(FolderItemImp* item)
{
    if (item) items.push_back(item->Clone());
}

TempFileShutDownTask* TempFileShutDownTask::Shared()
{
    if (!sShared) sShared = new TempFileShutDownTask;
    return sShared;
}
