// Typed views of Object arrays: compiled code uses a view where an array of
// a more specific class is expected; every object stored through it must
// belong to that class. The view forwards everything else to its target.
#include "Common/builtins/RuntimeArray.h"

#include "Common/kernel/ExceptionRaising.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/SimpleVector.h"

namespace {

// Every live view, so that its buffer field follows its target's buffer
// whatever changes the target (compiled code reads the field directly).
SimpleVector<ArrayCastWrapper*> sViews;

ArrayCastWrapper* View(RuntimeArray* array) { return reinterpret_cast<ArrayCastWrapper*>(array); }
RuntimeArray* Target(RuntimeArray* view) { return View(view)->target; }
ArrayOps* TargetOps(RuntimeArray* view) { return Target(view)->ops; }

// Nil and objects of the view's class may be stored; anything else raises
// IllegalCastException and is not stored.
bool MayStore(RuntimeArray* view, RuntimeObject* value)
{
    if (!value || RuntimeObjectIsa(value, View(view)->elementClass)) return true;
    RaiseIllegalCastException();
    return false;
}

typedef RuntimeObject* (*GetSlot)(RuntimeArray*, int32_t);
typedef void (*SetSlot)(RuntimeArray*, RuntimeObject*, int32_t);
typedef void (*IndexSlot)(RuntimeArray*, int32_t);
typedef void (*InsertSlot)(RuntimeArray*, int32_t, RuntimeObject*);
typedef void (*ArraySlot)(RuntimeArray*);
typedef int32_t (*IndexOfSlot)(RuntimeArray*, RuntimeObject*, int32_t);
typedef int32_t (*UBoundSlot)(RuntimeArray*, int32_t);

RuntimeObject* ViewGet(RuntimeArray* view, int32_t index)
{
    return reinterpret_cast<GetSlot>(TargetOps(view)->Get)(Target(view), index);
}

RuntimeObject* ViewGetUnchecked(RuntimeArray* view, int32_t index)
{
    return reinterpret_cast<GetSlot>(TargetOps(view)->GetUnchecked)(Target(view), index);
}

void ViewSet(RuntimeArray* view, RuntimeObject* value, int32_t index)
{
    if (MayStore(view, value)) reinterpret_cast<SetSlot>(TargetOps(view)->Set)(Target(view), value, index);
}

void ViewSetUnchecked(RuntimeArray* view, RuntimeObject* value, int32_t index)
{
    if (MayStore(view, value)) reinterpret_cast<SetSlot>(TargetOps(view)->SetUnchecked)(Target(view), value, index);
}

void ViewRedim(RuntimeArray* view, int32_t upper)
{
    reinterpret_cast<IndexSlot>(TargetOps(view)->Redim)(Target(view), upper);
}

void ViewInsert(RuntimeArray* view, int32_t index, RuntimeObject* value)
{
    if (MayStore(view, value)) reinterpret_cast<InsertSlot>(TargetOps(view)->Insert)(Target(view), index, value);
}

void ViewRemove(RuntimeArray* view, int32_t index)
{
    reinterpret_cast<IndexSlot>(TargetOps(view)->Remove)(Target(view), index);
}

void ViewSort(RuntimeArray* view)
{
    if (TargetOps(view)->Sort) reinterpret_cast<ArraySlot>(TargetOps(view)->Sort)(Target(view));
}

int32_t ViewIndexOf(RuntimeArray* view, RuntimeObject* value, int32_t start)
{
    return reinterpret_cast<IndexOfSlot>(TargetOps(view)->IndexOf)(Target(view), value, start);
}

void ViewShuffle(RuntimeArray* view)
{
    reinterpret_cast<ArraySlot>(TargetOps(view)->Shuffle)(Target(view));
}

int32_t ViewUBound(RuntimeArray* view, int32_t dimension)
{
    return reinterpret_cast<UBoundSlot>(TargetOps(view)->UBound)(Target(view), dimension);
}

void ViewDestroy(RuntimeArray* view)
{
    ForgetArrayView(View(view));
    RuntimeUnlockArray(Target(view));
}

ArrayOps sViewOps = {
    (void*)&ViewGet, (void*)&ViewSet, (void*)&ViewGetUnchecked, (void*)&ViewSetUnchecked, (void*)&ViewRedim,
    (void*)&ViewInsert, (void*)&ViewRemove, (void*)&ViewSort, (void*)&ViewIndexOf, (void*)&ViewShuffle,
    (void*)&ViewUBound, nullptr, nullptr, (void*)&ViewDestroy, nullptr, nullptr,
};

}  // namespace

bool IsArrayCastWrapper(const RuntimeArray* array)
{
    return array && array->ops == &sViewOps;
}

void UpdateArrayViews(RuntimeArray* array)
{
    for (unsigned long i = 0; i < sViews.count; ++i)
        if (sViews.items[i]->target == array) sViews.items[i]->buffer = array->buffer;
}

void ForgetArrayView(ArrayCastWrapper* view)
{
    sViews.deleteItem(view, false);
}

RuntimeArray* RuntimeCreateArrayCastWrapper(RuntimeArray* array, RuntimeClass* elementClass)
{
    if (!array) return nullptr;
    RuntimeLockArray(array);
    // A view is never wrapped again, and views forward one index to Object
    // elements: any other array is its own view.
    if (!elementClass || IsArrayCastWrapper(array) || array->dimensions != 1 ||
        array->ops != ArrayOpsFor(kArrayObject, true))
        return array;
    ArrayCastWrapper* view = static_cast<ArrayCastWrapper*>(OSalloc(sizeof(ArrayCastWrapper), kMemFullFatal));
    view->refCount = 1;
    view->ops = &sViewOps;
    view->buffer = array->buffer;
    view->target = array;
    view->elementClass = elementClass;
    sViews.push_back(view);
    return reinterpret_cast<RuntimeArray*>(view);
}
