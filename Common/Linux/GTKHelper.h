// The static glue of the GTK port: start-up of the toolkit side, the keys
// held down, the theme colours and the front-to-back list of windows.
#pragma once

#include <stdint.h>

#include <gtk/gtk.h>

#include "Universal/Rectangles.h"
#include "Universal/SimpleVector.h"

class SubPane;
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

    // Moves and sizes the pane's widget in its window's GtkFixed after the
    // pane moved; nothing for a pane without a widget.
    static void RepositionWidget(SubPane* pane);

    // The pointer in the window's coordinates (below the menu bar), vertical
    // first; 0, 0 without a native window.
    static QZ::Point GetCursorPos(Window* window);
    // The window's menu bar widget, or null.
    static GtkWidget* GetMenuBar(Window* window);
    // The height of the window's menu bar while it is shown, 0 while it is
    // hidden; measured once for the process, 0 until it has been laid out.
    static int GetMenuBarHeight(Window* window);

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
