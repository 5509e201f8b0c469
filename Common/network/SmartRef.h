// A counted handle to an object that has several owners. Every handle bound
// to one object shares one representative, which counts the handles and the
// locks taken through them; the object goes with the last handle, or with
// the last lock when it was asked to go while locked. The debugger's
// connection is held this way: the debug stub owns it, and the connection's
// own callbacks may run while the stub lets it go.
//
// Destroying a representative never recurses: an object whose destructor
// lets go of further handles has those destroyed after it, by the pass that
// is already running.
#pragma once

#include <stdint.h>

#include "Universal/FailedAssertion.h"

template <class T>
class Ref;

template <class T>
class RefRep {
public:
    explicit RefRep(T* object)
        : mObject(object), mRefCount(0), mLockCount(0), mDeleteWhenUnlocked(0), mNextToDestroy(nullptr)
    {
    }
    RefRep(const RefRep&) = delete;
    RefRep& operator=(const RefRep&) = delete;

    // Frees the representative and deletes its object (when it still has
    // one), after every destruction already under way.
    static void Destroy(RefRep* rep);

    T* mObject;  // none once deleted
    int16_t mRefCount;
    int16_t mLockCount;
    int16_t mDeleteWhenUnlocked;
    RefRep* mNextToDestroy;

    static RefRep* sDestroyList;
    static bool sDestroyerBusy;
};

template <class T>
RefRep<T>* RefRep<T>::sDestroyList = nullptr;
template <class T>
bool RefRep<T>::sDestroyerBusy = false;

const char kSmartRefFile[] = "Compiler/SmartRef";

template <class T>
class Ref {
public:
    Ref() : mRep(nullptr), mLocked(0) {}
    // A handle bound to a new representative of `object` (none: empty).
    explicit Ref(T* object) : mRep(nullptr), mLocked(0)
    {
        if (object) Bind(new RefRep<T>(object));
    }
    Ref(const Ref& other) : mRep(nullptr), mLocked(0) { Bind(other.mRep); }
    Ref& operator=(const Ref& other)
    {
        if (other.mRep == mRep) return *this;
        RefRep<T>* rep = other.mRep;
        // Counted first: unbinding may destroy what `other` lives in.
        if (rep) ++rep->mRefCount;
        Unbind();
        if (rep) {
            --rep->mRefCount;
            Bind(rep);
        }
        return *this;
    }
    ~Ref() { Unbind(); }

    // The object, or none (an empty handle, or an object already deleted).
    T* Get() const { return mRep ? mRep->mObject : nullptr; }
    T* operator->() const
    {
        if (!mRep) DisplayRuntimeError(4, kSmartRefFile, 0, "mRep", nullptr);
        return Get();
    }
    bool IsBound() const { return mRep != nullptr; }

    // Takes a lock through this handle (one at most).
    void Lock()
    {
        if (!mRep) {
            DisplayRuntimeError(4, kSmartRefFile, 0, "mRep", nullptr);
            return;
        }
        if (mLocked) return;
        ++mRep->mLockCount;
        mLocked = 1;
    }
    // Gives this handle's lock back; the object goes now when it was asked
    // to go while locked and this was the last lock.
    void Unlock()
    {
        if (!mRep || !mLocked) return;
        mLocked = 0;
        --mRep->mLockCount;
        if (mRep->mLockCount < 0) DisplayRuntimeError(4, kSmartRefFile, 0, "mRep->mLockCount >= 0", nullptr);
        if (mRep->mDeleteWhenUnlocked && mRep->mLockCount <= 0) DeleteObjectOf(mRep);
    }
    // Deletes the object now, or when the last lock goes; the handles stay
    // bound to the representative, which then holds nothing.
    void DeleteObject()
    {
        if (!mRep) {
            DisplayRuntimeError(4, kSmartRefFile, 0, "mRep", nullptr);
            return;
        }
        if (mRep->mLockCount > 0)
            mRep->mDeleteWhenUnlocked = 1;
        else
            DeleteObjectOf(mRep);
    }
    // Lets the object go: the handle is empty afterwards.
    void Unbind()
    {
        RefRep<T>* rep = mRep;
        if (!rep) return;
        Unlock();
        mRep = nullptr;
        --rep->mRefCount;
        if (rep->mRefCount < 0) {
            DisplayRuntimeError(4, kSmartRefFile, 0, "mRep->mRefCount >= 0", nullptr);
            return;
        }
        if (rep->mRefCount == 0) RefRep<T>::Destroy(rep);
    }

private:
    void Bind(RefRep<T>* rep)
    {
        if (!rep) return;
        // A representative at such an address is a stray pointer, not one
        // that was made.
        if ((unsigned long)rep < 0x1000) {
            DisplayRuntimeError(4, kSmartRefFile, 0, "(unsigned long)mRep >= 0x1000", nullptr);
            return;
        }
        mRep = rep;
        ++rep->mRefCount;
    }
    static void DeleteObjectOf(RefRep<T>* rep)
    {
        T* object = rep->mObject;
        rep->mObject = nullptr;
        rep->mDeleteWhenUnlocked = 0;
        delete object;
    }

    RefRep<T>* mRep;
    int16_t mLocked;
};

template <class T>
void RefRep<T>::Destroy(RefRep* rep)
{
    // Counted while it waits, so that nothing else destroys it meanwhile.
    ++rep->mRefCount;
    rep->mNextToDestroy = sDestroyList;
    sDestroyList = rep;
    if (sDestroyerBusy) return;
    sDestroyerBusy = true;
    while (sDestroyList) {
        RefRep* next = sDestroyList;
        sDestroyList = next->mNextToDestroy;
        next->mNextToDestroy = nullptr;
        --next->mRefCount;
        if (next->mRefCount || next->mLockCount) {
            // Still held: deleting it would leave its handles dangling.
            DisplayRuntimeError(4, kSmartRefFile, 0, "not mRefCount and not mLockCount", nullptr);
            continue;
        }
        T* object = next->mObject;
        next->mObject = nullptr;
        delete object;
        delete next;
    }
    sDestroyerBusy = false;
}
