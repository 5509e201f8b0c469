// Controls and their window: the window's controls map, closing a control
// with the controls inside it, and the release of a control's fields.
#include "Common/kernel/RuntimeControl.h"

#include <stdio.h>

#include <new>

#include "Common/framework/RuntimeView.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"
#include "Universal/SimpleVector.h"

namespace {

const char kControlFile[] = "../Common/runctl";

RuntimeControl* AsControl(RuntimeObject* object)
{
    return reinterpret_cast<RuntimeControl*>(object);
}

// name + "$" + index: the key of a control-array member.
string ArrayKey(const string& name, long index)
{
    char digits[16];
    snprintf(digits, sizeof digits, "$%ld", index);
    return name + string(digits);
}

string ControlKey(const RuntimeControl* control)
{
    const string name(control->mName);
    return control->mIndex >= 0 ? ArrayKey(name, control->mIndex) : name;
}

enum MapRemoval { kNotInMap, kRemovedUnderItsKey, kRemovedUnderAnotherKey };

// Takes the control's entry out of its window's map. The entry is looked
// for under the key the control's Name and Index give; a control entered
// under another name (its Name changed afterwards) is found by value.
MapRemoval RemoveFromWindowMap(RuntimeControl* control)
{
    StringMap<RuntimeObject*>* map = ControlWindowMap(control);
    if (!map) return kNotInMap;
    const string key = ControlKey(control);
    RuntimeObject* entry = nullptr;
    if (map->GetEntry(key, entry) && entry == &control->header) {
        map->DeleteEntry(key);
        return kRemovedUnderItsKey;
    }
    StringMapIterator<RuntimeObject*> it(map);
    while (it.Next(entry)) {
        if (entry == &control->header) {
            it.Delete();
            return kRemovedUnderAnotherKey;
        }
    }
    return kNotInMap;
}

// Closes the gap a removed array member left: the members after it move
// down one key and one index.
void RenumberArrayAfter(StringMap<RuntimeObject*>* map, const string& name, int32_t index)
{
    for (long n = (long)index + 1;; ++n) {
        const string key = ArrayKey(name, n);
        RuntimeObject* member = nullptr;
        if (!map->GetEntry(key, member)) break;
        map->DeleteEntry(key);
        if (IsControl(member)) AsControl(member)->mIndex = (int32_t)(n - 1);
        map->AddEntry(ArrayKey(name, n - 1), member);
    }
}

// Controls whose Close is under way: a Close handler that closes its own
// control again must not fire Close once more.
SimpleVector<RuntimeControl*> sClosingControls;

bool IsClosing(RuntimeControl* control)
{
    for (unsigned long i = 0; i < sClosingControls.count; ++i) {
        if (sClosingControls.items[i] == control) return true;
    }
    return false;
}

void StopClosing(RuntimeControl* control)
{
    for (unsigned long i = sClosingControls.count; i-- > 0;) {
        if (sClosingControls.items[i] == control) {
            sClosingControls.items[i] = sClosingControls.items[sClosingControls.count - 1];
            sClosingControls.pop_back();
            return;
        }
    }
}

void CloseChild(RuntimeControl* child, void*)
{
    ControlClose(&child->header);
}

void SetChildTabPanelIndex(RuntimeControl* child, void* index)
{
    child->SetTabPanelIndex(*static_cast<int32_t*>(index));
}

void ReleaseString(stringStorage*& field)
{
    stringStorage::RemoveReference(field);
    field = nullptr;
}

}  // namespace

bool IsControl(RuntimeObject* object)
{
    return object && RuntimeObjectIsa(object, LookupObjectDefinition(ControlClass())) != 0;
}

StringMap<RuntimeObject*>* ControlWindowMap(const RuntimeControl* control)
{
    if (!control->m_view) return nullptr;
    return reinterpret_cast<RuntimeView*>(control->m_view)->controls;
}

bool IsInWindowMap(RuntimeControl* control)
{
    StringMap<RuntimeObject*>* map = ControlWindowMap(control);
    if (!map) return false;
    RuntimeObject* entry = nullptr;
    if (map->GetEntry(ControlKey(control), entry) && entry == &control->header) return true;
    StringMapIterator<RuntimeObject*> it(map);
    while (it.Next(entry)) {
        if (entry == &control->header) return true;
    }
    return false;
}

void ForEachControlInside(RuntimeControl* control, SubPane* pane, void (*visit)(RuntimeControl* child, void* data),
                          void* data)
{
    StringMap<RuntimeObject*>* map = ControlWindowMap(control);
    if (!pane || !map) return;
    SimpleVector<RuntimeControl*> inside;
    {
        StringMapIterator<RuntimeObject*> it(map);
        RuntimeObject* entry = nullptr;
        while (it.Next(entry)) {
            if (entry == &control->header || !IsControl(entry)) continue;
            RuntimeControl* child = AsControl(entry);
            if (!child->mPane || !pane->Contains(child->mPane, true)) continue;
            RuntimeLockObject(entry);
            inside.push_back(child);
        }
    }
    for (unsigned long i = 0; i < inside.count; ++i) {
        visit(inside.items[i], data);
        RuntimeUnlockObject(&inside.items[i]->header);
    }
}

void RuntimeControl::SetTabPanelIndex(int32_t index)
{
    mTabPanelIndex = index;
    if (!mPane) return;
    if (!m_view) {
        DisplayRuntimeError(4, kControlFile, 891, "m_view", nullptr);
        return;
    }
    ForEachControlInside(this, mPane, SetChildTabPanelIndex, &index);
}

void RuntimeControl::ReleaseData()
{
    // The map holds no reference of its own any more (or the control would
    // not be going): only the entry goes.
    RemoveFromWindowMap(this);
    ReleaseString(mName);
    ReleaseString(mBalloonHelp);
    ReleaseString(mDisabledBalloonHelp);
    ReleaseString(mHelpTag);
    RuntimeUnlockObject(mMouseCursor);
    mMouseCursor = nullptr;
    delete mMenuHandlers;
    mMenuHandlers = nullptr;
    mPane = nullptr;
    mWindowPane = nullptr;
    m_view = nullptr;
}

extern "C" void ControlClose(RuntimeObject* object)
{
    if (!IsControl(object)) return;
    RuntimeControl* control = AsControl(object);
    if (IsClosing(control)) return;
    // The handlers may drop every other reference meanwhile.
    RuntimeLockObject(object);
    sClosingControls.push_back(control);

    if (SubPane* pane = control->mPane) {
        if (pane == GetFocusPane()) InvalidateFocus();
        // The handlers below may close this pane or one around it: held
        // protected, it stays until they are done.
        pane->Protect();
        if (void* handler = FindObjectCode(object, ControlHooks[kControlClose].hook))
            CallEventHandler<void>(handler, object);
        control->mPane = nullptr;
        if (control->m_view)
            ForEachControlInside(control, pane, CloseChild, nullptr);
        else
            DisplayRuntimeError(4, kControlFile, 1103, "ctl->m_view", nullptr);
        // Closed meanwhile, the pane is gone (or goes with its closer).
        if (!pane->UnprotectCausesDeath()) {
            pane->ShowPane(false);
            pane->Close();
        }
    }

    // The entry the window added goes, array member or lone control, and
    // with it the map's reference; a control that was not in the map (or
    // was closed already) has no reference there to give back.
    StringMap<RuntimeObject*>* map = ControlWindowMap(control);
    const string name(control->mName);
    const int32_t index = control->mIndex;
    const MapRemoval removal = RemoveFromWindowMap(control);
    if (removal == kRemovedUnderItsKey && index >= 0) RenumberArrayAfter(map, name, index);
    if (removal != kNotInMap) RuntimeUnlockObject(object);

    StopClosing(control);
    RuntimeUnlockObject(object);
}
