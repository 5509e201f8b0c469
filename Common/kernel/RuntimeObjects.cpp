// Object creation, reference counting and freeing, and the list of live
// objects. Releasing an object runs its destroy hooks at once; freeing it
// (finalize hooks, the destruction monitor, the memory) never nests: an
// object released while another is being freed waits in a queue and is freed
// afterwards, the last queued first.
#include "Common/kernel/RuntimeObject.h"

#include <new>

#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/WeakObjectReference.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"
#include "Universal/SimpleVector.h"

namespace {

const char kFoundationFile[] = "../Common/Object Model/RuntimeObjectFoundation";

RuntimeObject* sLiveListHead;  // newest
long sLiveObjectCount;
ObjectDestructionMonitor sDestructionMonitor;

bool sFreeRunning;
// Zero-initialised storage, usable whenever the first release happens.
SimpleVector<RuntimeObject*>* sDeferredFrees;

void AddToLiveList(RuntimeObject* objToAdd)
{
    if (!objToAdd) {
        DisplayRuntimeError(4, kFoundationFile, 559, "objToAdd", nullptr);
        return;
    }
    objToAdd->newer = nullptr;
    objToAdd->older = sLiveListHead;
    if (sLiveListHead) sLiveListHead->newer = objToAdd;
    sLiveListHead = objToAdd;
}

void RemoveFromLiveList(RuntimeObject* objToRemove)
{
    if (!objToRemove) {
        DisplayRuntimeError(4, kFoundationFile, 582, "objToRemove", nullptr);
        return;
    }
    if (objToRemove->newer)
        objToRemove->newer->older = objToRemove->older;
    else if (sLiveListHead == objToRemove)
        sLiveListHead = objToRemove->older;
    if (objToRemove->older) objToRemove->older->newer = objToRemove->newer;
    objToRemove->newer = objToRemove->older = nullptr;
}

void RunConstructHooks(RuntimeClass* cls, RuntimeObject* object)
{
    if (!cls) return;
    RunConstructHooks(cls->superclass, object);
    if (cls->constructHook) cls->constructHook(object);
}

void FreeObject(RuntimeObject* object)
{
    RuntimeClass* cls = object->objectClass;
    for (RuntimeClass* c = cls; c; c = c->superclass) {
        if (c->finalizeHook) c->finalizeHook(object);
    }
    if (sDestructionMonitor) sDestructionMonitor(object);
    if (object->eventTable && (!cls || object->eventTable != cls->eventTable))
        ::operator delete(object->eventTable);
    RemoveFromLiveList(object);
    ::operator delete(object);
    --sLiveObjectCount;
}

// Kept out of line: RuntimeUnlockObject, called for nearly every reference
// compiled code drops, then only counts down and returns, with no frame to
// set up for the work of freeing.
__attribute__((noinline)) void ReleaseObject(RuntimeObject* object)
{
    ClearWeakObjectReferences(object);
    for (RuntimeClass* c = object->objectClass; c; c = c->superclass) {
        if (c->destroyHook) c->destroyHook(object);
    }
    if (sFreeRunning) {
        if (!sDeferredFrees) sDeferredFrees = new SimpleVector<RuntimeObject*>;
        sDeferredFrees->push_back(object);
        return;
    }
    sFreeRunning = true;
    FreeObject(object);
    while (sDeferredFrees && sDeferredFrees->count > 0) FreeObject(sDeferredFrees->pop_back());
    sFreeRunning = false;
}

}  // namespace

extern "C" RuntimeObject* RuntimeNewObject(RuntimeClass* parent)
{
    if (!parent) {
        RaiseNilObjectException();
        return nullptr;
    }
    if (parent->isAnInterface) DisplayRuntimeError(4, kFoundationFile, 214, "!parent->isAnInterface", nullptr);

    // The header is written whatever size the class states.
    long size = parent->instanceSize < (int32_t)sizeof(RuntimeObject) ? (long)sizeof(RuntimeObject)
                                                                      : (long)parent->instanceSize;
    RuntimeObject* object = static_cast<RuntimeObject*>(::operator new((size_t)size, std::nothrow));
    if (!object) {
        RaiseNilObjectException();
        return nullptr;
    }
    ++sLiveObjectCount;
    umemzero(object, size);
    AddToLiveList(object);
    object->objectClass = parent;
    object->methodTable = parent->methodTable;
    object->eventTable = parent->eventTable;
    object->refCount = 1;
    RunConstructHooks(parent, object);
    return object;
}

extern "C" void RuntimeLockObject(RuntimeObject* object)
{
    LockObjectReference(object);
}

extern "C" void RuntimeUnlockObject(RuntimeObject* object)
{
    if (!object || object->refCount <= 0) return;
    if (--object->refCount == 0) ReleaseObject(object);
}

extern "C" void RuntimeLockUnlockObjects(RuntimeObject* newObject, RuntimeObject* oldObject)
{
    if (newObject == oldObject) return;
    RuntimeLockObject(newObject);
    RuntimeUnlockObject(oldObject);
}

RuntimeObject* GetActiveObjectListHead()
{
    return sLiveListHead;
}

long CountAllocatedObjects()
{
    return sLiveObjectCount;
}

void SetObjectDestructionMonitor(ObjectDestructionMonitor monitor)
{
    sDestructionMonitor = monitor;
}
