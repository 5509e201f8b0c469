// GTKHelper's start-up, the keys held, the window list, the pointer, the
// menu bar and the theme colours.
#include "Common/Linux/GTKHelper.h"

#include "Common/framework/Screen.h"
#include "Common/framework/Window.h"
#include "Universal/FailedAssertion.h"

// Xlib's own `Window` type is renamed on the way in, so that it does not
// meet the runtime's Window class.
#define Window XlibWindow
#include <gdk/gdkx.h>
#undef Window

uint16_t gLastModifiers;

SimpleVector<int32_t> GTKHelper::mKeysPressed;
SimpleVector<Window*> GTKHelper::mWindowZOrder;
QZ::RGBColor GTKHelper::mHilightColor, GTKHelper::mFrameColor, GTKHelper::mFillColor,
    GTKHelper::mTextColor, GTKHelper::mLightBevelColor, GTKHelper::mDarkBevelColor;
uint32_t GTKHelper::sLastClickTime;

namespace {

// Every menu bar has the same height; 0 until one has been laid out.
int sMenuBarHeight;
int sBestDepth;  // 0 until read

// GDK key values of the runtime's key codes 0-127; 0 where a code has none.
// The letter rows hold the capital letters; a small letter counts as well.
const int32_t kKeyValues[128] = {
    0x41, 0x53, 0x44, 0x46, 0x48, 0x47, 0x5A, 0x58, 0x43, 0x56,                 // 0-9
    0,                                                                           // 10
    0x42, 0x51, 0x57, 0x45, 0x52, 0x59, 0x54,                                    // 11-17
    0x31, 0x32, 0x33, 0x34, 0x36, 0x35, 0x3D, 0x39, 0x37, 0x2D, 0x38, 0x30,      // 18-29
    0x5D, 0x4F, 0x55, 0x5B, 0x49, 0x50, 0xFF0D, 0x4C, 0x4A, 0x27, 0x4B, 0x3B,    // 30-41
    0x5C, 0x2C, 0x2F, 0x4E, 0x4D, 0x2E, 0xFF09, 0x20, 0x60, 0xFF08,              // 42-51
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

// The same letter in the other case (GDK reports the small letter without
// Shift, the capital with it); 0 for anything that is no letter.
int32_t OtherCase(int32_t value)
{
    if (value >= 'A' && value <= 'Z') return value + ('a' - 'A');
    if (value >= 'a' && value <= 'z') return value - ('a' - 'A');
    return 0;
}

long IndexOfKey(int32_t value)
{
    for (unsigned long i = 0; i < GTKHelper::mKeysPressed.count; ++i) {
        if (GTKHelper::mKeysPressed.items[i] == value) return (long)i;
    }
    return -1;
}

void ReleaseKey(int32_t value)
{
    const long found = IndexOfKey(value);
    if (found >= 0) GTKHelper::mKeysPressed.deleteIdx((unsigned long)found);
}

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

void UseDefaultFont(GtkSettings* settings)
{
    g_object_set(settings, "gtk-font-name", "Sans 9", nullptr);
}

// GTK makes the settings object of a screen (reading the theme and the rc
// files, which costs more than the rest of start-up) when a widget, a
// style or the rc data first needs it, and gives the screen the settings'
// font options as it makes it: the runtime's default font goes into the
// default screen's settings there, once.
void SettingsMade(GObject* screen, GParamSpec*, gpointer)
{
    g_signal_handlers_disconnect_by_func(screen, (gpointer)SettingsMade, nullptr);
    UseDefaultFont(gtk_settings_get_for_screen(GDK_SCREEN(screen)));
}

bool sThemeColorsRead;

}  // namespace

void GTKHelper::Init()
{
    static bool done;
    if (done) return;
    done = true;
    GdkScreen* screen = gdk_screen_get_default();
    // Settings are made already where their class exists.
    if (g_type_class_peek(GTK_TYPE_SETTINGS))
        UseDefaultFont(gtk_settings_get_for_screen(screen));
    else
        g_signal_connect(screen, "notify::font-options", G_CALLBACK(SettingsMade), nullptr);
    // GTK asks the snooper installed last first: the pressed keys are
    // noted before a key goes down the window's road, whose KeyDown
    // handlers may ask for them.
    gtk_key_snooper_install(Window::KeySnooper, nullptr);
    gtk_key_snooper_install(KeySnooperCallBack, nullptr);
}

void GTKHelper::UseSettings()
{
    gtk_settings_get_default();
}

PangoContext* GTKHelper::ScreenPangoContext()
{
    static PangoContext* context = (UseSettings(), gdk_pango_context_get());
    return context;
}

void GTKHelper::ReadThemeColors()
{
    if (sThemeColorsRead) return;
    sThemeColorsRead = true;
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
    if (event->type == GDK_KEY_PRESS) {
        if (IndexOfKey(value) < 0) mKeysPressed.push_back(value);
    } else {
        // A letter pressed with Shift and released without it (or the other
        // way round) comes back in the other case: either case lets it go.
        ReleaseKey(value);
        if (const int32_t other = OtherCase(value)) ReleaseKey(other);
    }
    return 0;
}

bool GTKHelper::IsKeyDown(long code)
{
    const int32_t value = (code >= 0 && code <= 127) ? kKeyValues[code] : (int32_t)code;
    if (IndexOfKey(value) >= 0) return true;
    // A letter key is down whichever case GDK reported it in.
    const int32_t other = code >= 0 && code <= 127 ? OtherCase(value) : 0;
    return other && IndexOfKey(other) >= 0;
}

void GTKHelper::ForgetKeysReleasedElsewhere()
{
    if (mKeysPressed.count == 0) return;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    char down[32];
    XQueryKeymap(GDK_DISPLAY_XDISPLAY(display), down);
    GdkKeymap* keymap = gdk_keymap_get_for_display(display);
    for (unsigned long i = mKeysPressed.count; i-- > 0;) {
        // Held while any key that gives this value is down.
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        bool held = false;
        if (gdk_keymap_get_entries_for_keyval(keymap, (guint)mKeysPressed.items[i], &keys, &count)) {
            for (gint k = 0; k < count && !held; ++k)
                held = keys[k].keycode < 256 && (down[keys[k].keycode / 8] >> (keys[k].keycode % 8) & 1);
            g_free(keys);
        }
        if (!held) mKeysPressed.deleteIdx(i);
    }
}

unsigned char GTKHelper::GetCharCodeFromKeyCode(unsigned long keyValue, short)
{
    switch (keyValue) {
    case 0xFE20: return 9;   // ISO_Left_Tab: Shift-Tab
    case 0xFF0D: return 13;  // Return
    case 0xFF8D: return 3;   // KP_Enter
    case 0xFF50:             // Home
    case 0xFF58:             // Begin
    case 0xFF95:             // KP_Home
    case 0xFF9D: return 1;   // KP_Begin
    case 0xFF57:             // End
    case 0xFF9C: return 4;   // KP_End
    case 0xFF55:             // Page_Up
    case 0xFF9A: return 11;  // KP_Page_Up
    case 0xFF56:             // Page_Down
    case 0xFF9B: return 12;  // KP_Page_Down
    case 0xFF51:             // Left
    case 0xFF96: return 28;  // KP_Left
    case 0xFF53:             // Right
    case 0xFF98: return 29;  // KP_Right
    case 0xFF52:             // Up
    case 0xFF97: return 30;  // KP_Up
    case 0xFF54:             // Down
    case 0xFF99: return 31;  // KP_Down
    case 0xFFFF:             // Delete
    case 0xFF9F: return 127; // KP_Delete
    case 0xFFAA: return 42;  // KP_Multiply
    case 0xFFAB: return 43;  // KP_Add
    case 0xFFAD: return 45;  // KP_Subtract
    case 0xFFAE: return 46;  // KP_Decimal
    case 0xFFAF: return 47;  // KP_Divide
    case 0xFFBD: return 61;  // KP_Equal
    }
    return (unsigned char)(keyValue & 0xFF);
}

uint16_t GTKHelper::ModifiersFromState(guint state)
{
    uint16_t modifiers = 0;
    if (state & GDK_SHIFT_MASK) modifiers |= kModifierShift;
    if (state & GDK_CONTROL_MASK) modifiers |= kModifierControl;
    if (state & GDK_MOD1_MASK) modifiers |= kModifierOption;
    return modifiers;
}

QZ::RGBColor GTKHelper::GetThemeColor(int element)
{
    ReadThemeColors();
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

int GTKHelper::GetBestSupportedDepth()
{
    if (sBestDepth) return sBestDepth;
    RuntimeObject* screen = getScreen(0);
    if (!screen) {
        DisplayRuntimeError(4, "../Common/Linux/GTKHelper", 234, "screen", nullptr);
        return 0;
    }
    sBestDepth = reinterpret_cast<ScreenObject*>(screen)->depth;
    RuntimeUnlockObject(screen);
    return sBestDepth;
}

// ---------------------------------------------------------------------------
// Windows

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

Window* GTKHelper::GetDialogParent(Window* window)
{
    Window* parent = nullptr;
    GList* toplevels = gdk_window_get_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        for (Window* other = gWindowList; other; other = other->mNextWindow) {
            if (other != window && other->mGtkWindow && GTK_WIDGET(other->mGtkWindow)->window == item->data)
                parent = other;
        }
    }
    g_list_free(toplevels);
    return parent;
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
