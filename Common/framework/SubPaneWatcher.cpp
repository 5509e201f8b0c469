/*
 * Links each watcher into one list when it is made, unlinks it when it goes, and clears the pane
 * pointer of those watching a deleted pane.
 */
#include "Common/framework/SubPaneWatcher.h"

namespace {

SubPaneWatcher* sWatchers;

}  // namespace

SubPaneWatcher::SubPaneWatcher(SubPane* pane) : mNext(sWatchers), mPane(pane)
{
    sWatchers = this;
}

SubPaneWatcher::~SubPaneWatcher()
{
    for (SubPaneWatcher** link = &sWatchers; *link; link = &(*link)->mNext) {
        if (*link == this) {
            *link = mNext;
            return;
        }
    }
}

void MarkSubPaneDeleted(SubPane* pane)
{
    // No stop at a match: several watchers may share a pane.
    for (SubPaneWatcher* watcher = sWatchers; watcher; watcher = watcher->mNext) {
        if (watcher->mPane == pane) watcher->mPane = nullptr;
    }
}
