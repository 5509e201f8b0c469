/*
 * Keeps the properties of an MDIWindow object in its own fields and describes the class to the
 * runtime. The constructor gives a new object its defaults; after that the accessors read and
 * change the fields without touching a real window. Position and size share one getter and one
 * setter, selected by an index, and are both derived from a single stored rectangle. The title
 * accessors and the window commands have no effect on the object.
 */
#include "Common/framework/MDIWindow.h"

#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// The cast relies on the object header being the first member of MDIWindowObject, so both pointers
// have the same address.
MDIWindowObject* Fields(RuntimeObject* object)
{
    return reinterpret_cast<MDIWindowObject*>(object);
}

void ConstructMDIWindow(RuntimeObject* object)
{
    MDIWindowObject* window = Fields(object);
    window->bounds = QZ::Rect{0, 0, 0, 0};
    // The limits are 16-bit fields, and 32000 stays below their maximum of 32767. The position
    // setter doesn't consult them.
    window->minWidth = 64;
    window->minHeight = 64;
    window->maxWidth = 32000;
    window->maxHeight = 32000;
    window->visible = 1;
    window->handle = 0;
}

}  // namespace

extern "C" {

int32_t MDIWindowPosGetter(RuntimeObject* object, int32_t index)
{
    if (!object) return 0;
    const QZ::Rect& r = Fields(object)->bounds;
    switch (index) {
    case 0: return r.left;
    case 1: return r.top;
    // Width and height aren't stored but computed from the edges: left 10 and right 110 give a
    // width of 100.
    case 2: return r.right - r.left;
    case 3: return r.bottom - r.top;
    }
    return 0;
}

void MDIWindowPosSetter(RuntimeObject* object, int32_t index, int32_t value)
{
    if (!object) return;
    QZ::Rect& r = Fields(object)->bounds;
    switch (index) {
    // The offset is the distance from the old edge to the new one, so the size is kept. With left
    // 10 and right 110, setting Left to 50 moves both by 40, to 50 and 150.
    case 0: QZ::OffsetRect(&r, (short)(value - r.left), 0); break;
    case 1: QZ::OffsetRect(&r, 0, (short)(value - r.top)); break;
    // The left edge stays put: with left 10, a width of 200 puts the right edge at 210. The edge
    // is stored in 16 bits, so left plus width must fit that range for the getter to return the
    // same width.
    case 2: r.right = (int16_t)(r.left + value); break;
    case 3: r.bottom = (int16_t)(r.top + value); break;
    }
}

stringStorage* MDIWindowTitleGetter(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

void MDIWindowTitleSetter(RuntimeObject*, int32_t, stringStorage*)
{
    QZ_ENTRY_FRAME();
}

int32_t MDIWindowVisibleGetter(RuntimeObject* object, int32_t)
{
    // A nil object reads as not visible rather than raising an exception; the position and handle
    // getters likewise answer 0.
    return object ? Fields(object)->visible : 0;
}

void MDIWindowVisibleSetter(RuntimeObject* object, int32_t, int32_t visible)
{
    // Normalised to 0 or 1 before it is stored, because the field is one byte: 256 would otherwise
    // be cut down to 0 and read as false.
    if (object) Fields(object)->visible = visible ? 1 : 0;
}

// The constructor sets the handle to 0, and the class offers no setter for it.
int32_t MDIWindowHandleGetter(RuntimeObject* object, int32_t)
{
    return object ? Fields(object)->handle : 0;
}

// Does nothing, but must exist because the class description below registers its address; the same
// holds for the two commands that follow.
void MDIWindowMaximize(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

void MDIWindowMinimize(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

void MDIWindowRestore(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

}

ObjectDefinition* MDIWindowClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The number near the end of each row is passed to its accessors and means what they make of
    // it: an index from 0 to 3 for the position pair, but a byte offset into the object for
    // shortGetter and shortSetter. MinWidth therefore passes 32, and moving a field changes what
    // compiled code must use.
    static ObjectInstanceTemplate properties[] = {
        {0, "Left", &integerType, (void*)MDIWindowPosGetter, "MDIWindowPosGetter", (void*)MDIWindowPosSetter,
         "MDIWindowPosSetter", 0, 0},
        {0, "Top", &integerType, (void*)MDIWindowPosGetter, "MDIWindowPosGetter", (void*)MDIWindowPosSetter,
         "MDIWindowPosSetter", 1, 0},
        {0, "Width", &integerType, (void*)MDIWindowPosGetter, "MDIWindowPosGetter", (void*)MDIWindowPosSetter,
         "MDIWindowPosSetter", 2, 0},
        {0, "Height", &integerType, (void*)MDIWindowPosGetter, "MDIWindowPosGetter", (void*)MDIWindowPosSetter,
         "MDIWindowPosSetter", 3, 0},
        {0, "MinWidth", &integerType, (void*)shortGetter, "shortGetter", (void*)shortSetter, "shortSetter",
         offsetof(MDIWindowObject, minWidth), 0},
        {0, "MinHeight", &integerType, (void*)shortGetter, "shortGetter", (void*)shortSetter, "shortSetter",
         offsetof(MDIWindowObject, minHeight), 0},
        {0, "MaxWidth", &integerType, (void*)shortGetter, "shortGetter", (void*)shortSetter, "shortSetter",
         offsetof(MDIWindowObject, maxWidth), 0},
        {0, "MaxHeight", &integerType, (void*)shortGetter, "shortGetter", (void*)shortSetter, "shortSetter",
         offsetof(MDIWindowObject, maxHeight), 0},
        {0, "Title", &stringType, (void*)MDIWindowTitleGetter, "MDIWindowTitleGetter",
         (void*)MDIWindowTitleSetter, "MDIWindowTitleSetter", 0, 0},
        {0, "Visible", &booleanType, (void*)MDIWindowVisibleGetter, "MDIWindowVisibleGetter",
         (void*)MDIWindowVisibleSetter, "MDIWindowVisibleSetter", 0, 0},
        {0, "Handle", &integerType, (void*)MDIWindowHandleGetter, "MDIWindowHandleGetter", nullptr, nullptr, 0,
         0},
    };
    // Nothing fires them on this platform.
    static ObjectHookTemplate events[] = {
        {0, "Open", nullptr, nullptr, nullptr, 0},     {0, "Resized", nullptr, nullptr, nullptr, 0},
        {0, "Moved", nullptr, nullptr, nullptr, 0},    {0, "Minimize", nullptr, nullptr, nullptr, 0},
        {0, "Maximize", nullptr, nullptr, nullptr, 0}, {0, "Restore", nullptr, nullptr, nullptr, 0},
    };
    static PropertyMethod methods[3];
    SetUpMethod(methods[0], "Maximize", nullptr, 0, nullptr, (void*)MDIWindowMaximize, "MDIWindowMaximize", 0);
    SetUpMethod(methods[1], "Minimize", nullptr, 0, nullptr, (void*)MDIWindowMinimize, "MDIWindowMinimize", 0);
    SetUpMethod(methods[2], "Restore", nullptr, 0, nullptr, (void*)MDIWindowRestore, "MDIWindowRestore", 0);

    definition.staticRecords = 1;
    definition.objectSize = sizeof(MDIWindowObject);
    definition.constructor = ConstructMDIWindow;
    // The counts 11, 3 and 6 are the lengths of the property, method and event tables and must
    // change with them.
    definition.SetPropertyListHead(FillInstances(properties, 11));
    definition.methods = FillMethods(methods, 3);
    FillHooks(&definition, events, 6);
    // The name goes in last because it is also the sign that the description is complete.
    definition.className = string("MDIWindow");
    return &definition;
}
