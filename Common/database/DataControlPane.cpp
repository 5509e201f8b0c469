// The DataControl's pane: a drawing area painting four theme buttons with
// stock arrows and a framed white caption box between them, tracking the
// mouse to hilite and press the usable buttons, and reporting releases on
// a pressed button to the delegate before moving.
#include <gtk/gtk.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/database/DataControl.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeMain.h"

namespace {

// The stock arrows, rendered once for the whole program.
struct NavigationIcons {
    // Indexed by button constant minus one, in the order first, previous, next, last.
    GdkPixbuf* icons[4];
    int width;
    int height;
};

// Renders the icons on the first call, using that caller's widget, and returns the same set
// afterwards. The flag is set before rendering, so a failed first icon gives null on later calls
// too, without another attempt.
NavigationIcons* Icons(GtkWidget* widget)
{
    static NavigationIcons icons;
    static bool loaded = false;
    if (loaded) return icons.icons[0] ? &icons : nullptr;
    loaded = true;
    const char* names[4] = {"gtk-goto-first", "gtk-go-back", "gtk-go-forward", "gtk-goto-last"};
    for (int i = 0; i < 4; ++i) icons.icons[i] = gtk_widget_render_icon(widget, names[i], GTK_ICON_SIZE_MENU, nullptr);
    if (!icons.icons[0]) return nullptr;
    // The first icon's size serves as the source size when scaling all four.
    icons.width = gdk_pixbuf_get_width(icons.icons[0]);
    icons.height = gdk_pixbuf_get_height(icons.icons[0]);
    return &icons;
}

}  // namespace

DataControl::DataControl(DataControlDelegate* delegate, ContainerPane* parent, int tabPanelIndex, QZ::Rect bounds)
    : SubPane(parent, tabPanelIndex, bounds, 0)
{
    mRowDelegate = delegate;
    SetWidget(gtk_drawing_area_new());
    GTKHelper::SetupWidget(this, true);
    // The callback data travels as an untyped pointer, so the conversion to SubPane has to happen
    // here, where the compiler can still adjust the address.
    g_signal_connect(mWidget, "expose-event", G_CALLBACK(GTKHelper::GenericPaintCallBack),
                     static_cast<SubPane*>(this));
}

DataControl::~DataControl() = default;

// The left part covers the first and previous buttons, the right part next and last, so a change
// in one direction repaints just that pair.
void DataControl::InvalidatePart(Part part)
{
    if (part == kWholePane) {
        InvalidatePane(true);
        return;
    }
    const QZ::Rect r = part == kLeftPart ? DataControlLeftPart(mBounds) : DataControlRightPart(mBounds);
    InvalidatePaneRect(&r, true);
}

// Multiplying by 257 widens an 8-bit channel to 16 bits, so 0xFF becomes 0xFFFF. When the pane is
// inactive or disabled, each channel becomes a quarter of itself plus three quarters of 0x8000:
// black turns into 0x6000 and white into 0x9FFF.
QZ::RGBColor DataControl::CaptionColour() const
{
    QZ::RGBColor c{(uint16_t)(((mTextColor >> 16) & 0xFF) * 257), (uint16_t)(((mTextColor >> 8) & 0xFF) * 257),
                   (uint16_t)((mTextColor & 0xFF) * 257)};
    if (!mActive || !mEnabled) {
        c.red = (uint16_t)((c.red + 0x18000) / 4);
        c.green = (uint16_t)((c.green + 0x18000) / 4);
        c.blue = (uint16_t)((c.blue + 0x18000) / 4);
    }
    return c;
}

void DataControl::Redraw(Graphics* g)
{
    if (!IsShown() || !g) return;
    g->SelectGraphics();
    g->TextFont(mFont.name);
    g->TextSize(mFont.size);
    g->TextFace(mFont.getMacStyle());
    EstablishDrawingSurface();
    g->RGBForeColor(QZ::RGBColor{0x1313, 0x1313, 0x1313});

    const int32_t order[4] = {kNavFirst, kNavPrevious, kNavLast, kNavNext};
    for (int32_t button : order) {
        const bool group = button <= kNavPrevious ? mBackward : mForward;
        int state = GTK_STATE_INSENSITIVE;
        // The pressed state is tested first, so a held button stays drawn as pressed even if its
        // direction is switched off meanwhile.
        if (button == mPressedButton)
            state = GTK_STATE_ACTIVE;
        else if (mEnabled && group)
            state = button == mHilitedButton ? GTK_STATE_PRELIGHT : GTK_STATE_NORMAL;
        DrawNavigationalButton(g, DataControlButtonRect(mBounds, button), button, state);
    }

    // The frame is drawn after the buttons because it overlaps the inner ones; in the reverse
    // order they would cover its edges.
    QZ::Rect frame = DataControlCaptionFrame(mBounds);
    g->FrameRect(frame);
    frame.top += 1;
    frame.left += 1;
    frame.bottom -= 1;
    frame.right -= 1;
    const QZ::RGBColor kept = g->mForeColor;
    g->RGBForeColor(QZ::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    g->PaintRect(frame);
    g->RGBForeColor(kept);

    const int b = CalculateButtonWidth();
    // This repeats the left limit used in DataControlCaptionX and must stay equal to it, since the
    // width allowed below is counted from here. Bounds 0 to 200 with buttons of 24 allow 94 pixels
    // before the text is shortened.
    const int start = mBounds.left + 2 * b + 5;
    int baseline = 0;
    GetBaseline(baseline);
    const int width = (int)g->StringWidth(mCaption);
    const int x = DataControlCaptionX(mBounds, mTextAlign, width);
    g->RGBForeColor(CaptionColour());
    g->DrawConstrainedString(mCaption, x, mBounds.top + baseline, mBounds.right - 2 * b - start - 5, string("..."),
                             nullptr);
    g->RGBForeColor(kept);
}

// The theme box is painted first, so a button whose arrow is unavailable, or which is too small
// for one, still appears as a plain box.
void DataControl::DrawNavigationalButton(Graphics* g, const QZ::Rect& rect, int32_t button, int state)
{
    GdkDrawable* drawable = g->GetGdkDrawable();
    if (!mWidget || !drawable || button < kNavFirst || button > kNavLast) return;
    const QZ::Rect r = GTKHelper::TranslateRect(g, rect, false);
    const int x = r.left, y = r.top, width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    GdkRectangle area = {x, y, width, height};
    gtk_paint_box(mWidget->style, drawable, (GtkStateType)state, GTK_SHADOW_OUT, &area, mWidget, nullptr, x, y,
                  width, height);
    NavigationIcons* icons = Icons(mWidget);
    if (!icons || width <= 6 || height <= 6 || icons->width <= 0 || icons->height <= 0) return;
    // This relies on kNavFirst being 1.
    GdkPixbuf* icon = icons->icons[button - 1];
    if (!icon) return;
    GdkPixbuf* scaled = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width - 6, height - 6);
    if (!scaled) return;
    // A new pixbuf has undefined contents; zero makes it fully transparent before the arrow is
    // scaled in.
    gdk_pixbuf_fill(scaled, 0);
    // The factors are target size over source size, leaving a three-pixel margin on each side: a
    // 24-pixel button and a 16-pixel icon give 18 / 16, or 1.125.
    gdk_pixbuf_scale(icon, scaled, 0, 0, width - 6, height - 6, 0, 0, (double)(width - 6) / icons->width,
                     (double)(height - 6) / icons->height, GDK_INTERP_BILINEAR);
    gdk_draw_pixbuf(drawable, g->GetGC(), scaled, 0, 0, x + 3, y + 3, width - 6, height - 6, GDK_RGB_DITHER_NONE, 0,
                    0);
    g_object_unref(scaled);
}

// The result is relative to the pane's top, which Redraw adds. The font's height is centred in the
// pane: height 24, font height 16 and ascent 12 give 12 + 4 = 16. Without a graphics object it
// reports 0 and still returns true.
bool DataControl::GetBaseline(int& baseline)
{
    Graphics* g = getGraphics();
    if (!g) {
        baseline = 0;
        return true;
    }
    g->TextFont(mFont);
    baseline = g->FontAscent() + ((mBounds.bottom - mBounds.top) - g->FontHeight()) / 2;
    g->Release();
    return true;
}

bool DataControl::UpdateBounds(QZ::Rect* bounds)
{
    if (bounds) *bounds = mBounds;
    return true;
}

void DataControl::EnablePane(unsigned char enable, unsigned char redraw)
{
    // Both sides are reduced to zero or nonzero, so a different nonzero value does not count as a
    // change.
    if ((mEnabled != 0) == (enable != 0)) return;
    SubPane::EnablePane(enable, redraw);
    if (redraw) InvalidatePane(true);
}

// Also called when nothing is hilited, in which case no repaint is requested.
void DataControl::RemoveHilightOnButton()
{
    const int32_t was = mHilitedButton;
    mHilitedButton = kNavNone;
    if (was == kNavNone) return;
    const QZ::Rect r = DataControlButtonRect(mBounds, was);
    InvalidatePaneRect(&r, true);
}

// Any earlier press is forgotten first, so a click on a disabled pane or beside a usable button
// leaves nothing for HandleMouseUp to act on. The mouse is captured just when a button is hit.
bool DataControl::HandleClick(int x, int y, int)
{
    mPressedButton = kNavNone;
    if (!mEnabled) return true;
    const int32_t hit = DataControlHitTest(mBounds, x, y, mBackward, mForward);
    if (hit == kNavNone) return true;
    mPressedButton = hit;
    CaptureMouse(this);
    const QZ::Rect r = DataControlButtonRect(mBounds, hit);
    InvalidatePaneRect(&r, true);
    return true;
}

void DataControl::HandleMouseMove(int x, int y)
{
    // The position is shifted by the pane's origin because the button rectangles are in the
    // coordinates of mBounds.
    x += mBounds.left;
    y += mBounds.top;
    if (!mEnabled) {
        RemoveHilightOnButton();
        return;
    }
    const int32_t hit = DataControlHitTest(mBounds, x, y, mBackward, mForward);
    if (hit == kNavNone) {
        RemoveHilightOnButton();
        return;
    }
    // Moving within the same button causes no repaint. On a change, the old button is invalidated
    // before the new one is recorded.
    if (hit == mHilitedButton) return;
    RemoveHilightOnButton();
    mHilitedButton = hit;
    const QZ::Rect r = DataControlButtonRect(mBounds, hit);
    InvalidatePaneRect(&r, true);
}

void DataControl::HandleMouseExit()
{
    RemoveHilightOnButton();
}

// Moves happen on release, and only if the pointer is still over the pressed button; letting go
// elsewhere just redraws it. The delegate is asked first, and a true result cancels the move.
void DataControl::HandleMouseUp(int x, int y)
{
    const int32_t pressed = mPressedButton;
    if (pressed == kNavNone) return;
    const QZ::Rect r = DataControlButtonRect(mBounds, pressed);
    // The handlers may close the window, and the pane with it.
    Lock();
    if (QZ::PtInRect(QZ::Point{y, x}, &r)) {
        RuntimeDataControl* runtime = mRuntime;
        if (runtime) RuntimeLockObject(&runtime->control.header);
        // Keeps the object that was locked, because runtime is read again below and the unlock
        // must match the lock.
        RuntimeDataControl* held = runtime;
        bool cancelled = false;
        if (mRowDelegate && runtime) {
            switch (pressed) {
            case kNavFirst: cancelled = mRowDelegate->DataControlMoveFirst(runtime); break;
            case kNavPrevious: cancelled = mRowDelegate->DataControlMovePrev(runtime); break;
            case kNavNext: cancelled = mRowDelegate->DataControlMoveNext(runtime); break;
            default: cancelled = mRowDelegate->DataControlMoveLast(runtime); break;
            }
        }
        // The delegate may have changed mRuntime, so the move uses its present value and is
        // skipped if that is null.
        runtime = mRuntime;
        if (!cancelled && runtime) {
            RuntimeObject* object = &runtime->control.header;
            switch (pressed) {
            case kNavFirst: DataControlMoveFirst(object); break;
            case kNavPrevious: DataControlMovePrev(object); break;
            case kNavNext: DataControlMoveNext(object); break;
            default: DataControlMoveLast(object); break;
            }
        }
        if (held) RuntimeUnlockObject(&held->control.header);
    }
    mPressedButton = kNavNone;
    InvalidatePaneRect(&r, true);
    // Unlocking comes last, as the pane may cease to exist once its lock is gone; no member may be
    // touched after it.
    Unlock();
}
