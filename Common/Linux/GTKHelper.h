// The static glue of the GTK port: start-up of the toolkit side, the keys
// held down, the theme colours and the front-to-back list of windows.
#pragma once

#include <stdint.h>

#include <gtk/gtk.h>

#include "Universal/Rectangles.h"
#include "Universal/SimpleVector.h"

class Window;

class GTKHelper {
public:
    enum ZOrderType { kAddAtFront = 0, kBringToFront = 1, kMoveForward = 2, kMoveBack = 3, kRemove = 4 };
    enum DisplayElementType {
        kHighlight = 0,
        kFrame = 1,
        kFill = 2,
        kText = 3,
        kLightBevel = 4,
        kDarkBevel = 5,
    };

    // Once, after gtk_init and before any window exists: the default GTK
    // font, the key snooper and the theme colours.
    static void Init();
    // Records key presses and releases; lets every event go on to its widget.
    static int KeySnooperCallBack(GtkWidget* widget, GdkEventKey* event, gpointer data);
    // Whether a key is held: codes 0-127 are the runtime's key codes (53 is
    // Escape), anything else a GDK key value.
    static bool IsKeyDown(long code);
    // The theme colour of a display element (DisplayElementType); black for
    // any other value.
    static QZ::RGBColor GetThemeColor(int element);

    static void AdjustWindowZOrder(Window* window, ZOrderType change);
    static unsigned long GetWindowCount();
    // Entry `index` of the front-to-back list, or null past its end.
    static Window* GetWindowZOrder(unsigned long index);
    // The frontmost window, whose menus are current, or null.
    static Window* GetMenuWindow();

    static SimpleVector<int32_t> mKeysPressed;
    static SimpleVector<Window*> mWindowZOrder;
    static QZ::RGBColor mHilightColor, mFrameColor, mFillColor, mTextColor, mLightBevelColor,
        mDarkBevelColor;
};
