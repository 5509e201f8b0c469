// The static glue of the GTK port: start-up of the toolkit side, the keys
// held down, the generic signal callbacks through which the widgets' input
// and expose events reach their panes, widget placement, fonts and
// captions, the theme colours and the front-to-back list of windows.
#pragma once

#include <stdint.h>

#include <gtk/gtk.h>

#include "Common/framework/FontStructure.h"
#include "Universal/QZString.h"
#include "Universal/Rectangles.h"
#include "Universal/SimpleVector.h"

class Graphics;
class SubPane;
class Window;

// Modifier bits of the last accepted mouse press or key press. The command
// bit 0x100 is never set on this platform.
enum : uint16_t {
    kModifierCommand = 0x100,
    kModifierShift = 0x200,
    kModifierOption = 0x800,  // Alt
    kModifierControl = 0x1000,
};
extern uint16_t gLastModifiers;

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

    // After gtk_init and before any window exists (later calls do nothing):
    // the key snooper, and the default GTK font, which goes into GTK's
    // settings object when GTK makes it (for the first widget or style) or
    // at once if it exists. The theme colours are read on first use.
    static void Init();
    // GTK's settings object, made now if it is not yet: before what takes
    // the screen's font options and resolution from it (Pango contexts of
    // the screen) without passing through a widget.
    static void UseSettings();
    // The Pango context of the default screen, made once after the settings
    // (a new one per use would cost more than the text it lays out).
    static PangoContext* ScreenPangoContext();
    // Records key presses and releases; lets every event go on to its widget.
    static int KeySnooperCallBack(GtkWidget* widget, GdkEventKey* event, gpointer data);
    // Whether a key is held: codes 0-127 are the runtime's key codes (53 is
    // Escape), anything else a GDK key value.
    static bool IsKeyDown(long code);
    // Lets go of the keys held that the keyboard no longer holds: a key's
    // release goes to the window that has the focus, and is lost to the
    // program when that window is gone (closed from the keyboard, Alt+F4)
    // or when another program holds the keyboard (a window manager keeps
    // it until the keys of its shortcut are released). Called when one of
    // the program's windows gains or loses the focus.
    static void ForgetKeysReleasedElsewhere();
    // The character code of a GDK key value: 3 keypad Enter, 9 Tab (also
    // Shift-Tab), 13 Return, the runtime's codes of the cursor and editing
    // keys, else the value's low byte.
    static unsigned char GetCharCodeFromKeyCode(unsigned long keyValue, short unused);
    // The modifier bits of a GDK event state: Shift, Control and Alt.
    static uint16_t ModifiersFromState(guint state);

    // The generic signal callbacks of the control widgets; the user data is
    // the widget's pane. A press goes to the window's HandleClick (once per
    // GDK time stamp); a release ends the mouse capture of the pane that
    // holds it; a focus grab makes the pane the focus pane; an expose
    // repaints the pane before the widget draws itself.
    static gboolean GenericButtonPressedCallBack(GtkWidget* widget, GdkEventButton* event, gpointer pane);
    static gboolean GenericButtonReleasedCallBack(GtkWidget* widget, GdkEventButton* event, gpointer pane);
    static void GenericFocusCallBack(GtkWidget* widget, gpointer pane);
    static gboolean GenericPaintCallBack(GtkWidget* widget, GdkEventExpose* event, gpointer pane);
    // Shows a window's GtkWindow. GTK focuses the first widget of its own
    // order as it shows a window; that grab makes no pane the focus pane:
    // the window's show handler focuses the pane the runtime's order names.
    static void ShowWindowWidget(GtkWidget* window);

    // Puts a new pane's widget into its window's GtkFixed at the pane's
    // bounds, shown when `show` is set.
    static void SetupWidget(SubPane* pane, bool show);
    // Moves and sizes the pane's widget in its window's GtkFixed after the
    // pane moved; nothing for a pane without a widget.
    static void RepositionWidget(SubPane* pane);

    // The widget's font, underlining a label when the font is underlined.
    static void SetupFont(GtkWidget* widget, const FontStructure& font);
    // The label's text from a caption with "&" mnemonics; underlined when a
    // font is given and underlined.
    static void SetCaption(GtkWidget* label, const string& caption, const FontStructure* font);
    // "&&" becomes "&", "&" becomes "_" (a mnemonic), "_" becomes "__".
    static string TranslateMnemonics(const string& caption);
    // Underlines the whole text of a GtkLabel; nothing for other widgets.
    static void UnderlineLabel(GtkWidget* widget);
    // The font as Pango sees it, for the caller to free; Sans at the same
    // size when the named font cannot be loaded.
    static PangoFontDescription* GetPangoFontDescription(const FontStructure& font);
    // "System" (or no name) is GTK's "Sans", and back.
    static string TranslateFontName(const string& name, bool toGTK);
    // The portable size is the Pango size plus 3; 0 or less is Pango 9.
    static long TranslateFontSize(long size, bool toGTK);
    // The installed font families plus one ("System", at index 0).
    static long GetFontCount();
    // "System" for 0, a family's name for 1 to count - 1, else empty.
    static string GetFontName(long index);

    static void AdjustWindowZOrder(Window* window, ZOrderType change);
    static unsigned long GetWindowCount();
    // Entry `index` of the front-to-back list, or null past its end.
    static Window* GetWindowZOrder(unsigned long index);
    // The frontmost window, whose menus are current, or null.
    static Window* GetMenuWindow();

    // The pointer in the window's coordinates (below the menu bar), vertical
    // first; 0, 0 without a native window.
    static QZ::Point GetCursorPos(Window* window);
    // The window's menu bar widget, or null.
    static GtkWidget* GetMenuBar(Window* window);
    // The height of the window's menu bar while it is shown, 0 while it is
    // hidden; measured once for the process, 0 until it has been laid out.
    static int GetMenuBarHeight(Window* window);
    // The window a dialog opened over `window` belongs to: of the other
    // application windows on screen, the last in GDK's order of top-level
    // windows; null when there is none.
    static Window* GetDialogParent(Window* window);

    // A rectangle of a drawing context (window coordinates less the
    // context's origin) in the coordinates of its target's drawable. With
    // `clip`, right and bottom are limited to the target pane, or to the
    // clip rectangle of a context whose target is no pane in a window; top
    // and left are never clipped.
    static QZ::Rect TranslateRect(Graphics* g, const QZ::Rect& rect, bool clip);

    // The theme colour of a display element (DisplayElementType); black for
    // any other value.
    static QZ::RGBColor GetThemeColor(int element);
    // The theme colours from GTK's style of plain widgets, on the first call.
    static void ReadThemeColors();
    // The colour depth of the main screen, read once.
    static int GetBestSupportedDepth();
    // The clipboard of "CLIPBOARD", fetched once.
    static GtkClipboard* GetClipboard();
    // The clipboard of the atom "_" + type; only an existing atom unless
    // `create` is set; null without one.
    static GtkClipboard* GetClipboard(const string& type, bool create);

    static SimpleVector<int32_t> mKeysPressed;
    static SimpleVector<Window*> mWindowZOrder;
    static QZ::RGBColor mHilightColor, mFrameColor, mFillColor, mTextColor, mLightBevelColor,
        mDarkBevelColor;
    // GDK time stamp of the last accepted mouse press.
    static uint32_t sLastClickTime;
};
