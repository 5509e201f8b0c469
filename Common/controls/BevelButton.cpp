/*
 * Draws a themed push button with a title, an optional centred icon and a sort triangle, and
 * reports its mouse activity to a delegate. Setters change the state and invalidate the pane, and
 * Redraw later paints box, title, icon and triangle in that order. A click sets mPressed and
 * captures the mouse, dragging keeps mPressed equal to whether the pointer is inside, and the
 * release reports a click only if it is still set. Delegate calls may destroy the button, so the
 * handlers guard such calls or make them last.
 */
#include "Common/controls/BevelButton.h"

#include "Common/Linux/Appearance.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeMain.h"

namespace {

// The action a keyboard or accessibility press sends.
const int kActionPress = 2000;

}  // namespace

BevelButton::BevelButton(BevelButtonDelegate* delegate, const FontStructure& font, SubPane* parent,
                         long tabPanelIndex, QZ::Rect bounds, const string& title, BevelButtonType type)
    : SubPane(parent, (int)tabPanelIndex, bounds, 0),
      mButtonDelegate(delegate),
      mTitle(title),
      mValue(0),
      mPressed(0),
      mHovered(0),
      mType(type),
      mSortDirection(1),
      mIcon(nullptr)
{
    // The widget must exist before SetupWidget and the signal connection use it.
    SetWidget(gtk_fixed_new());
    GTKHelper::SetupWidget(this, true);
    // The callback data travels as an untyped pointer, so the cast fixes which base address is
    // passed.
    g_signal_connect(mWidget, "expose-event", G_CALLBACK(GTKHelper::GenericPaintCallBack),
                     static_cast<SubPane*>(this));
    setFont(font);
    if (parent) ReassignParent(parent);
    FinishConstruction();
}

BevelButton::~BevelButton()
{
    if (mIcon) mIcon->removeReference();
}

void BevelButton::InvalidateIfShown()
{
    if (IsShown()) InvalidatePane(false);
}

void BevelButton::setTitle(const string& title)
{
    mTitle = title;
    InvalidatePane(false);
}

// Setting 1 on a button that is already 1 reverses the sort direction; repeating any other value
// does nothing. From 0, the first 1 keeps direction 1, a second gives -1 and a third 1 again.
// Leaving the value 1 does not reset the direction.
void BevelButton::setValue(int32_t value)
{
    if (value == mValue) {
        if (value != 1) return;
        mSortDirection = -mSortDirection;
    } else {
        mValue = value;
    }
    InvalidateIfShown();
}

void BevelButton::setFont(const FontStructure& font)
{
    mFontName = font.name;
    SetFontSize(font.size);
    mTextStyle = font.getMacStyle();
    InvalidateIfShown();
}

// No reference is added here, so the one released later must come with the argument. Null removes
// the icon.
void BevelButton::setIcon(Drawable* icon)
{
    if (mIcon) mIcon->removeReference();
    mIcon = icon;
    InvalidateIfShown();
}

// ---------------------------------------------------------------------------
// Drawing

void BevelButton::Redraw(Graphics* g)
{
    SelectPane();
    QZ::Rect visible;
    if (!GetVisibleUpdateBounds(&visible)) return;
    DrawGTKThemedHeaders(g);
    if (mIcon) {
        int w = 0, h = 0;
        mIcon->getSize(w, h);
        // Equal margins centre the icon: a width of 100 and an icon of 16 give dx = 42 and a
        // target 16 wide. An icon larger than the button gives negative margins and reaches past
        // the bounds. Rect fields run top, left, bottom, right, so height comes before width in
        // src.
        const int dx = (mWidth - w) / 2, dy = (mHeight - h) / 2;
        const QZ::Rect src = {0, 0, (int16_t)h, (int16_t)w};
        const QZ::Rect dst = {(int16_t)(mBounds.top + dy), (int16_t)(mBounds.left + dx),
                              (int16_t)(mBounds.bottom - dy), (int16_t)(mBounds.right - dx)};
        mIcon->DrawPiece(g, src, dst, true);
    }
    DrawSortTriangle(g);
}

void BevelButton::DrawGTKThemedHeaders(Graphics* g)
{
    // Without a realized window there is no style to paint with, and the title is left out as
    // well.
    if (!mWidget || !mWidget->window) return;
    GtkStateType state = GTK_STATE_NORMAL;
    GtkShadowType shadow = GTK_SHADOW_OUT;
    // A set value or a press takes precedence over hovering.
    if (mValue != 0 || mPressed) {
        state = GTK_STATE_ACTIVE;
        shadow = GTK_SHADOW_IN;
    } else if (mHovered) {
        state = GTK_STATE_PRELIGHT;
    }
    GdkDrawable* drawable = g->GetGdkDrawable();
    if (drawable) {
        // The GTK call needs the rectangle in the drawable's coordinates, while the text calls
        // below work from mBounds directly.
        const QZ::Rect r = GTKHelper::TranslateRect(g, mBounds, false);
        GdkRectangle area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
        gtk_paint_box(mWidget->style, drawable, state, shadow, &area, mWidget, nullptr, area.x, area.y, area.width,
                      area.height);
    }

    // The title in the theme's text colour (white while pressed).
    const QZ::RGBColor kept = g->mForeColor;
    QZ::RGBColor colour = KaleidoscopeColor(kKaleidoscopeText);
    if (mPressed) colour = QZ::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    g->TextFont(mFontName);
    g->TextSize(mFontSize);
    g->TextFace((unsigned char)mTextStyle);
    g->RGBForeColor(colour);
    // Centres the ascent in the height: with a height of 20 and an ascent of 12 the baseline lies
    // 15 below the top.
    const int baseline = mBounds.top + (g->FontAscent() + mHeight) / 2 - 1;
    const int titleWidth = (int)g->StringWidth(mTitle);
    // Keeps 5 pixels free on each side. In a width of 100, a title of 60 starts at 20, and one of
    // 90 or more is cut to fit 90 with an ellipsis.
    if (titleWidth < mWidth - 10)
        g->DrawString(mTitle, mBounds.left + (mWidth - titleWidth) / 2, baseline, nullptr);
    else
        g->DrawConstrainedString(mTitle, mBounds.left + 5, baseline, mWidth - 10, string("..."), nullptr);
    g->RGBForeColor(kept);
}

void BevelButton::DrawSortTriangle(Graphics* g)
{
    if (mValue == 0 || mSortDirection == 0) return;
    g->TextFont(mFontName);
    g->TextSize(mFontSize);
    g->TextFace((unsigned char)mTextStyle);
    // The title is centred, so half its width is compared with the room right of the middle, less
    // 15 pixels for the triangle. In a width of 100 the triangle disappears once the title reaches
    // 70.
    if ((int)g->StringWidth(mTitle) / 2 >= mWidth / 2 - 15) return;
    // Polygon points are relative to the pane the context draws on.
    int originX = 0, originY = 0;
    if (g->mPane) {
        originX = g->mPane->mBounds.left;
        originY = g->mPane->mBounds.top;
    }
    const int right = mBounds.right - originX - 5;
    const int top = mBounds.top - originY + (mHeight - 5) / 2;
    // a is the height of the tip and b that of the base. As y grows downward, a positive direction
    // points the triangle up.
    const int a = mSortDirection > 0 ? top : top + 5;
    const int b = mSortDirection > 0 ? top + 5 : top;
    // Element 0 is the array's unused first slot.
    const int32_t points[9] = {0, right - 10, b, right - 5, a, right, b, right - 10, b};
    // The 8 counts the coordinates after slot 0: four points, the last repeating the first to
    // close the shape.
    g->DrawPolygon(points, 8, true);
}

void BevelButton::DrawIntoOffscreen(Graphics* g)
{
    Redraw(g);
}

void BevelButton::Update()
{
    // A delegate that returns true has dealt with the update itself, and the normal one is
    // skipped.
    if (mButtonDelegate && mButtonDelegate->BevelUpdate(this)) return;
    SubPane::Update();
}

void BevelButton::EnablePane(unsigned char enable, unsigned char redraw)
{
    // Must be tested before the base call, and with enable reduced to 0 or 1 so that any nonzero
    // byte matches an enabled pane.
    if ((enable ? 1 : 0) == mEnabled) return;
    SubPane::EnablePane(enable, redraw);
    if (!IsShown()) return;
    // Paints at once when shown, whatever redraw says. The context obtained here is released here.
    if (Graphics* g = getGraphics()) {
        Redraw(g);
        g->Release();
    }
}

void BevelButton::Activate()
{
    SubPane::Activate();
    UpdateControlState();
}

void BevelButton::Deactivate()
{
    SubPane::Deactivate();
    UpdateControlState();
}

// ---------------------------------------------------------------------------
// The mouse

bool BevelButton::HandleClick(int x, int y, int)
{
    if (!mEnabled) return false;
    if (x < mBounds.left || x >= mBounds.right || y < mBounds.top || y >= mBounds.bottom) return false;
    mPressed = 1;
    SelectPane();
    Update();
    // The delegate may destroy the button while it handles the press. Protect delays that until
    // UnprotectCausesDeath, and when that returns true no member may be touched, so the mouse is
    // not captured. The click still counts as handled.
    Protect();
    if (mButtonDelegate) mButtonDelegate->BevelButtonDown(this);
    if (UnprotectCausesDeath()) return true;
    CaptureMouse(this);
    return true;
}

void BevelButton::HandleMouseDrag(int x, int y)
{
    SelectPane();
    const uint8_t inside = x >= mBounds.left && x < mBounds.right && y >= mBounds.top && y < mBounds.bottom;
    // Redraws only when the pointer crosses the edge, but the delegate hears of every drag,
    // outside the bounds too.
    if (inside != mPressed) {
        mPressed = inside;
        Update();
    }
    if (mButtonDelegate) mButtonDelegate->BevelMouseDrag(this, x, y);
}

void BevelButton::HandleMouseUp(int, int)
{
    // After a release outside, the last drag has already cleared mPressed, so no click is
    // reported.
    if (!mPressed) return;
    mPressed = 0;
    Update();
    // Comes last, after the button is drawn released, so nothing here uses the object once the
    // delegate has run.
    if (mButtonDelegate) mButtonDelegate->BevelButtonClicked(this);
}

void BevelButton::HandleMouseMove(int x, int y)
{
    if (!mEnabled || !mButtonDelegate) return;
    // Here x and y are taken as relative to the button's corner, unlike in HandleClick and
    // HandleMouseDrag, and are shifted into the frame of mBounds for the delegate.
    mButtonDelegate->BevelChangeCursor(this, x + mBounds.left, y + mBounds.top);
    mButtonDelegate->BevelMouseOver(this, x + mBounds.left, y + mBounds.top);
}

void BevelButton::HandleMouseEnter()
{
    if (!mEnabled) return;
    mHovered = 1;
    InvalidatePane(false);
}

void BevelButton::HandleMouseExit()
{
    if (!mEnabled) return;
    mHovered = 0;
    InvalidatePane(false);
}

void BevelButton::HandleAction(int action)
{
    // A press of this kind goes straight to the click report, without the pressed look or mouse
    // capture. With no delegate it falls through to the base class.
    if (action == kActionPress && mButtonDelegate) {
        Protect();
        mButtonDelegate->BevelButtonClicked(this);
        // The result can be ignored because no member is used afterwards.
        UnprotectCausesDeath();
        return;
    }
    SubPane::HandleAction(action);
}
