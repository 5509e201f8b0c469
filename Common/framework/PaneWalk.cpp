#include "Common/framework/PaneWalk.h"

PaneWalk::PaneWalk(SubPane* parent)
{
    const long count = parent->GetChildCount();
    mPanes.resize((unsigned long)count);
    for (long i = 0; i < count; ++i) {
        SubPane* child = parent->GetChild(i);
        child->Lock();
        mPanes.push_back(child);
    }
}

PaneWalk::~PaneWalk()
{
    for (long i = Count() - 1; i >= 0; --i) {
        if (mPanes.items[i]) mPanes.items[i]->Unlock();
    }
}

bool PaneWalk::Release(long index)
{
    SubPane* pane = mPanes.items[index];
    mPanes.items[index] = nullptr;
    return pane && pane->Unlock();
}
