// A weak reference to a pane: it reads none once the pane is deleted.
// Watchers are usually local objects; all of them form one list, the most
// recently made first.
#pragma once

class SubPane;

class SubPaneWatcher {
public:
    explicit SubPaneWatcher(SubPane* pane);
    ~SubPaneWatcher();
    SubPaneWatcher(const SubPaneWatcher&) = delete;
    SubPaneWatcher& operator=(const SubPaneWatcher&) = delete;

    // The watched pane, or none once it is deleted.
    SubPane* GetPane() const { return mPane; }

private:
    friend void MarkSubPaneDeleted(SubPane* pane);
    SubPaneWatcher* mNext;
    SubPane* mPane;
};

// Every watcher of `pane` reads none from now on; the pane's destructor
// calls it first thing.
void MarkSubPaneDeleted(SubPane* pane);
