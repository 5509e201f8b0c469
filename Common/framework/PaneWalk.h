// A walk over a pane's children (or a window's flat list of panes) while
// handlers may run (handlers close panes): the panes as they were at the
// start, each held locked so that none goes away under the walk. The locks are given back, last child
// first, when the walk ends; a child closed meanwhile goes then.
#pragma once

#include "Common/framework/SubPane.h"
#include "Universal/SimpleVector.h"

class PaneWalk {
public:
    explicit PaneWalk(SubPane* parent);
    // The panes of a list of SubPane pointers.
    explicit PaneWalk(const Array& panes);
    ~PaneWalk();
    PaneWalk(const PaneWalk&) = delete;
    PaneWalk& operator=(const PaneWalk&) = delete;

    long Count() const { return (long)mPanes.count; }
    SubPane* operator[](long index) const { return mPanes.items[index]; }
    SubPane* const* begin() const { return mPanes.items; }
    SubPane* const* end() const { return mPanes.items + mPanes.count; }
    // Gives the lock on child `index` back now (the walk no longer holds
    // it); true when that ended the child.
    bool Release(long index);

private:
    void Hold(SubPane* pane);

    SimpleVector<SubPane*> mPanes;
};
