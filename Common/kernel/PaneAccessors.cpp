// Accessors of control properties that a control's pane mirrors. Their
// parameter word packs three 10-bit byte offsets: bits 0-9 the field in the
// control, bits 10-19 the field in the pane, bits 20-29 the field in the
// pane when the three-dimensional look is on. Getters read the pane while
// there is one; setters write the pane (and redraw it) and the control.
#include <stdint.h>

#include "Common/framework/SubPane.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/kernel/RuntimeMain.h"

namespace {

int32_t ControlOffset(int32_t parameter)
{
    return parameter & 0x3FF;
}

int32_t PaneOffset(int32_t parameter)
{
    return (parameter >> (RuntimeThreed() ? 20 : 10)) & 0x3FF;
}

SubPane* PaneOf(RuntimeObject* object)
{
    return reinterpret_cast<RuntimeControl*>(object)->mPane;
}

// The pane is a plain C++ object: its fields are reached the way the
// generic accessors reach an object's.
RuntimeObject* AsFields(SubPane* pane)
{
    return reinterpret_cast<RuntimeObject*>(pane);
}

template <class Value>
Value GetMirrored(RuntimeObject* object, int32_t parameter, Value (*getter)(RuntimeObject*, int32_t))
{
    if (SubPane* pane = PaneOf(object)) return getter(AsFields(pane), PaneOffset(parameter));
    return getter(object, ControlOffset(parameter));
}

template <class Value>
void SetMirrored(RuntimeObject* object, int32_t parameter, Value value,
                 void (*setter)(RuntimeObject*, int32_t, Value))
{
    if (SubPane* pane = PaneOf(object)) {
        setter(AsFields(pane), PaneOffset(parameter), value);
        pane->InvalidatePane(true);
    }
    setter(object, ControlOffset(parameter), value);
}

}  // namespace

// One getter and setter pair per field type, over the generic accessor pair
// of that type.
#define QZ_PANE_ACCESSORS(Kind, Value, genericGetter, genericSetter)                      \
    Value pane##Kind##Getter(RuntimeObject* object, int32_t parameter)                    \
    {                                                                                     \
        return GetMirrored(object, parameter, genericGetter);                             \
    }                                                                                     \
    void pane##Kind##Setter(RuntimeObject* object, int32_t parameter, Value value)        \
    {                                                                                     \
        SetMirrored(object, parameter, value, genericSetter);                             \
    }

extern "C" {

QZ_PANE_ACCESSORS(String, stringStorage*, stringGetter, stringSetter)
QZ_PANE_ACCESSORS(Bool, int32_t, boolGetter, boolSetter)
QZ_PANE_ACCESSORS(Int, int32_t, intGetter, intSetter)
QZ_PANE_ACCESSORS(Obj, RuntimeObject*, objGetter, objSetter)
QZ_PANE_ACCESSORS(Short, int32_t, shortGetter, shortSetter)

}  // extern "C"
