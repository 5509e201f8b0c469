/*
 * Takes a snapshot of the default GDK display and hands it out either as a language object or as
 * plain rectangles. getScreen makes an instance of the class that ScreenClass describes and fills
 * it once, so the getters read stored numbers and never ask GDK again; a later change of display
 * shows up only in a newly made object. GetScreenRects goes the same way through getScreen, copies
 * the two rectangles out and gives its temporary object back.
 */
#include "Common/framework/Screen.h"

#include <gdk/gdk.h>

#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

namespace {

// The header is the first member of ScreenObject, so both pointers hold the same address. Nothing
// checks the class here: the object must come from ScreenClass.
ScreenObject* Fields(RuntimeObject* object)
{
    return reinterpret_cast<ScreenObject*>(object);
}

// The display as it is now; the whole screen is available (no panels or
// docks are known here).
void FillScreen(ScreenObject* screen)
{
    GdkScreen* display = gdk_screen_get_default();
    screen->left = 0;
    screen->top = 0;
    // Without a default display the size becomes 0 by 0, so the object still holds defined values.
    screen->width = display ? gdk_screen_get_width(display) : 0;
    screen->height = display ? gdk_screen_get_height(display) : 0;
    GdkWindow* root = display ? gdk_screen_get_root_window(display) : nullptr;
    // With no root window to ask, the depth falls back to 24.
    screen->depth = root ? gdk_drawable_get_depth(root) : 24;
    screen->availableLeft = 0;
    screen->availableTop = 0;
    screen->availableWidth = screen->width;
    screen->availableHeight = screen->height;
}

QZ::Rect RectOf(int32_t left, int32_t top, int32_t width, int32_t height)
{
    QZ::Rect r;
    // The edges are added as 32-bit numbers and then narrowed to short, so they have to stay
    // within 32767: left 0 and width 1920 give a right edge of 1920.
    QZ::SetRect(&r, (short)left, (short)top, (short)(left + width), (short)(top + height));
    return r;
}

}  // namespace

bool GetScreenRects(long index, QZ::Rect* bounds, QZ::Rect* available)
{
    *bounds = *available = QZ::Rect{0, 0, 0, 0};
    RuntimeObject* object = getScreen((int32_t)index);
    if (!object) return false;
    const ScreenObject* screen = Fields(object);
    *bounds = RectOf(screen->left, screen->top, screen->width, screen->height);
    *available = RectOf(screen->availableLeft, screen->availableTop, screen->availableWidth,
                        screen->availableHeight);
    // Gives up the reference getScreen returned; the rectangles must be copied before this, since
    // the object may go here.
    RuntimeUnlockObject(object);
    return true;
}

extern "C" {

int32_t getScreenCount()
{
    QZ_ENTRY_FRAME();
    return 1;
}

RuntimeObject* getScreen(int32_t index)
{
    if (index != 0) return nullptr;
    RuntimeObject* object = CreateInstance(ScreenClass());
    if (object) FillScreen(Fields(object));
    return object;
}

int32_t screenLeftGetter(RuntimeObject* screen, int32_t)
{
    // A nil object reads as 0, here and in the four getters below.
    return screen ? Fields(screen)->left : 0;
}

int32_t screenTopGetter(RuntimeObject* screen, int32_t)
{
    return screen ? Fields(screen)->top : 0;
}

int32_t screenWidthGetter(RuntimeObject* screen, int32_t)
{
    return screen ? Fields(screen)->width : 0;
}

int32_t screenHeightGetter(RuntimeObject* screen, int32_t)
{
    return screen ? Fields(screen)->height : 0;
}

int32_t screenDepthGetter(RuntimeObject* screen, int32_t)
{
    return screen ? Fields(screen)->depth : 0;
}

}

ObjectDefinition* ScreenClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the mark that the definition is built, so later calls return at
    // once.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "Left", &integerType, (void*)screenLeftGetter, "screenLeftGetter", nullptr, nullptr, 0, 0},
        {0, "Top", &integerType, (void*)screenTopGetter, "screenTopGetter", nullptr, nullptr, 0, 0},
        {0, "Width", &integerType, (void*)screenWidthGetter, "screenWidthGetter", nullptr, nullptr, 0, 0},
        {0, "Height", &integerType, (void*)screenHeightGetter, "screenHeightGetter", nullptr, nullptr, 0, 0},
        {0, "Depth", &integerType, (void*)screenDepthGetter, "screenDepthGetter", nullptr, nullptr, 0, 0},
        {0, "AvailableLeft", &integerType, (void*)intGetter, "intGetter", nullptr, nullptr,
         offsetof(ScreenObject, availableLeft), 0},
        {0, "AvailableTop", &integerType, (void*)intGetter, "intGetter", nullptr, nullptr,
         offsetof(ScreenObject, availableTop), 0},
        {0, "AvailableWidth", &integerType, (void*)intGetter, "intGetter", nullptr, nullptr,
         offsetof(ScreenObject, availableWidth), 0},
        {0, "AvailableHeight", &integerType, (void*)intGetter, "intGetter", nullptr, nullptr,
         offsetof(ScreenObject, availableHeight), 0},
    };
    definition.staticRecords = 1;
    definition.objectSize = sizeof(ScreenObject);
    // The count has to match the nine rows of the table above. The last four rows share intGetter
    // and differ in the field offset they carry.
    definition.SetPropertyListHead(FillInstances(properties, 9));
    definition.className = string("Screen");
    return &definition;
}
