#include "Common/Linux/GTKHelper.h"

#include "Common/framework/Window.h"

SimpleVector<int32_t> GTKHelper::mKeysPressed;
SimpleVector<Window*> GTKHelper::mWindowZOrder;
QZ::RGBColor GTKHelper::mHilightColor, GTKHelper::mFrameColor, GTKHelper::mFillColor,
    GTKHelper::mTextColor, GTKHelper::mLightBevelColor, GTKHelper::mDarkBevelColor;

namespace {

// Every menu bar has the same height; 0 until one has been laid out.
int sMenuBarHeight;

// GDK key values of the runtime's key codes 0-127; 0 where a code has none.
const int32_t kKeyValues[128] = {
    0x41, 0x53, 0x44, 0x46, 0x48, 0x47, 0x5A, 0x58, 0x43, 0x56,                 // 0-9
    0,                                                                           // 10
    0x42, 0x51, 0x57, 0x45, 0x52, 0x59, 0x54,                                    // 11-17
    0x31, 0x32, 0x33, 0x34, 0x36, 0x35, 0xBB, 0x39, 0x37, 0xBD, 0x38, 0x30,      // 18-29
    0x5D, 0x4F, 0x55, 0x5B, 0x49, 0x50, 0xFF0D, 0x4C, 0x4A, 0x27, 0x4B, 0x3B,    // 30-41
    0x2C, 0x2C, 0x2F, 0x4E, 0x4D, 0x2E, 0xFF09, 0x20, 0x60, 0xFF08,              // 42-51
    0,                                                                           // 52
    0xFF1B,                                                                      // 53
    0,                                                                           // 54
    0xFFEB, 0xFFE1, 0xFFE5, 0xFFE9, 0xFFE3, 0xFFE2, 0xFFEA, 0xFFE4,              // 55-62
    0, 0,                                                                        // 63-64
    0xFFAE, 0, 0xFFAA, 0, 0xFFAB, 0, 0xFF7F, 0, 0, 0, 0xFFAF, 0xFF8D, 0, 0xFFAD, // 65-78
    0, 0, 0xFFBD,                                                                // 79-81
    0xFFB0, 0xFFB1, 0xFFB2, 0xFFB3, 0xFFB4, 0xFFB5, 0xFFB6, 0xFFB7, 0, 0xFFB8, 0xFFB9,  // 82-92
    0, 0, 0,                                                                     // 93-95
    0xFFC2, 0xFFC3, 0xFFC4, 0xFFC0, 0xFFC5, 0xFFC6, 0, 0xFFC8,                   // 96-103
    0, 0xFF15, 0, 0xFF14, 0, 0xFFC7, 0, 0xFFC9, 0, 0xFF13,                       // 104-113
    0xFF63, 0xFF50, 0xFF55, 0xFFFF, 0xFFC1, 0xFF57, 0xFFBF, 0xFF56, 0xFFBE,      // 114-122
    0xFF51, 0xFF53, 0xFF54, 0xFF52,                                              // 123-126
    0,                                                                           // 127
};

QZ::RGBColor ColorOf(const GdkColor& color)
{
    return QZ::RGBColor{color.red, color.green, color.blue};
}

long IndexOfWindow(Window* window)
{
    for (unsigned long i = 0; i < GTKHelper::mWindowZOrder.count; ++i) {
        if (GTKHelper::mWindowZOrder.items[i] == window) return (long)i;
    }
    return -1;
}

}  // namespace

void GTKHelper::Init()
{
    g_object_set(gtk_settings_get_default(), "gtk-font-name", "Sans 9", nullptr);
    gtk_key_snooper_install(KeySnooperCallBack, nullptr);
    GtkStyle* style = gtk_rc_get_style_by_paths(gtk_settings_get_default(), "GtkWidget", "GtkWidget",
                                                GTK_TYPE_WIDGET);
    if (!style) return;  // the theme colours stay black
    mFillColor = ColorOf(style->bg[GTK_STATE_NORMAL]);
    mDarkBevelColor = ColorOf(style->bg[GTK_STATE_ACTIVE]);
    mHilightColor = ColorOf(style->bg[GTK_STATE_SELECTED]);
    mFrameColor = ColorOf(style->dark[GTK_STATE_NORMAL]);
    mTextColor = ColorOf(style->text[GTK_STATE_NORMAL]);
    mLightBevelColor = ColorOf(style->base[GTK_STATE_NORMAL]);
}

int GTKHelper::KeySnooperCallBack(GtkWidget*, GdkEventKey* event, gpointer)
{
    const int32_t value = (int32_t)event->keyval;
    long found = -1;
    for (unsigned long i = 0; i < mKeysPressed.count; ++i) {
        if (mKeysPressed.items[i] == value) {
            found = (long)i;
            break;
        }
    }
    if (event->type == GDK_KEY_PRESS) {
        if (found < 0) mKeysPressed.push_back(value);
    } else if (found >= 0) {
        mKeysPressed.deleteIdx((unsigned long)found);
    }
    return 0;
}

bool GTKHelper::IsKeyDown(long code)
{
    const int32_t value = (code >= 0 && code <= 127) ? kKeyValues[code] : (int32_t)code;
    for (unsigned long i = 0; i < mKeysPressed.count; ++i) {
        if (mKeysPressed.items[i] == value) return true;
    }
    return false;
}

QZ::RGBColor GTKHelper::GetThemeColor(int element)
{
    switch (element) {
    case kHighlight: return mHilightColor;
    case kFrame: return mFrameColor;
    case kFill: return mFillColor;
    case kText: return mTextColor;
    case kLightBevel: return mLightBevelColor;
    case kDarkBevel: return mDarkBevelColor;
    }
    return QZ::RGBColor{0, 0, 0};
}

void GTKHelper::AdjustWindowZOrder(Window* window, ZOrderType change)
{
    if (change == kAddAtFront) {
        mWindowZOrder.insert(window, 0);
        return;
    }
    const long index = IndexOfWindow(window);
    if (index < 0) return;
    const unsigned long i = (unsigned long)index;
    switch (change) {
    case kBringToFront:
        mWindowZOrder.deleteIdx(i);
        mWindowZOrder.insert(window, 0);
        break;
    case kMoveForward:
        if (i > 0) {
            mWindowZOrder.items[i] = mWindowZOrder.items[i - 1];
            mWindowZOrder.items[i - 1] = window;
        }
        break;
    case kMoveBack:
        if (i + 1 < mWindowZOrder.count) {
            mWindowZOrder.items[i] = mWindowZOrder.items[i + 1];
            mWindowZOrder.items[i + 1] = window;
        }
        break;
    case kRemove:
        mWindowZOrder.deleteIdx(i);
        break;
    case kAddAtFront:
        break;
    }
}

unsigned long GTKHelper::GetWindowCount()
{
    return mWindowZOrder.count;
}

Window* GTKHelper::GetWindowZOrder(unsigned long index)
{
    return index < mWindowZOrder.count ? mWindowZOrder.items[index] : nullptr;
}

Window* GTKHelper::GetMenuWindow()
{
    return GetWindowZOrder(0);
}

void GTKHelper::RepositionWidget(SubPane* pane)
{
    if (!pane->mWidget) return;
    Window* window = pane->GetWindow();
    if (!window) {
        DisplayRuntimeError(4, "../Common/Linux/GTKHelper", 1037, "window", "No window?  Blasphemy!");
        return;
    }
    GtkWidget* fixed = window->mWidget;
    if (!fixed || gtk_widget_get_parent(pane->mWidget) != fixed) return;
    gtk_fixed_move(GTK_FIXED(fixed), pane->mWidget, pane->mBounds.left, pane->mBounds.top);
    gtk_widget_set_size_request(pane->mWidget, pane->mWidth < 0 ? 0 : pane->mWidth,
                                pane->mHeight < 0 ? 0 : pane->mHeight);
}

QZ::Point GTKHelper::GetCursorPos(Window* window)
{
    QZ::Point point = {0, 0};
    if (!window || !window->mGtkWindow) return point;
    GdkWindow* gdkWindow = GTK_WIDGET(window->mGtkWindow)->window;
    if (!gdkWindow) return point;
    gint x = 0, y = 0;
    gdk_window_get_pointer(gdkWindow, &x, &y, nullptr);
    if (window->mHasMenuBar) y -= GetMenuBarHeight(window);
    point.v = y;
    point.h = x;
    return point;
}

GtkWidget* GTKHelper::GetMenuBar(Window* window)
{
    if (!window || !window->mGtkBox) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(window->mGtkBox));
    GtkWidget* bar = nullptr;
    for (GList* item = children; item; item = item->next) {
        if (GTK_IS_MENU_BAR(item->data)) {
            bar = GTK_WIDGET(item->data);
            break;
        }
    }
    g_list_free(children);
    return bar;
}

int GTKHelper::GetMenuBarHeight(Window* window)
{
    GtkWidget* bar = GetMenuBar(window);
    if (!bar) return 0;
    if (!sMenuBarHeight) {
        if (bar->allocation.x == -1 || bar->allocation.y == -1) return 0;
        sMenuBarHeight = bar->allocation.height;
    }
    return GTK_WIDGET_VISIBLE(bar) ? sMenuBarHeight : 0;
}
