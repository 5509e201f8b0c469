/*
 * Copies a pane list into an array, locking each pane as it goes in, and unlocks what is left on
 * destruction.
 */
#include "Common/framework/PaneWalk.h"

PaneWalk::PaneWalk(SubPane* parent)
{
    const long count = parent->GetChildCount();
    mPanes.resize((unsigned long)count);
    for (long i = 0; i < count; ++i) Hold(parent->GetChild(i));
}

PaneWalk::PaneWalk(const Array& panes)
{
    const long count = panes.GetCount();
    mPanes.resize((unsigned long)count);
    for (long i = 0; i < count; ++i) Hold(static_cast<SubPane*>(panes.GetElement(i)));
}

void PaneWalk::Hold(SubPane* pane)
{
    pane->Lock();
    mPanes.push_back(pane);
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
    // Emptied before the unlock, so the destructor does not unlock twice; operator[] gives null
    // here afterwards.
    mPanes.items[index] = nullptr;
    return pane && pane->Unlock();
}
