// The navigator's layout: four square-ish buttons, two at each end, and
// the caption frame between them overlapping the inner buttons by two
// pixels. Everything is computed from the bounds at each use, so the
// buttons follow the pane when it moves.
#include "Common/database/DataControl.h"

namespace {

// Arguments come as left, top, right, bottom, but QZ::Rect stores top, left, bottom, right, so the
// reordering belongs here alone. Coordinates are narrowed to 16 bits.
QZ::Rect MakeRect(int left, int top, int right, int bottom)
{
    return QZ::Rect{(int16_t)top, (int16_t)left, (int16_t)bottom, (int16_t)right};
}

}  // namespace

// A button is as wide as the pane is high, unless the pane is narrower than five heights; then it
// takes a fifth of the width, so four buttons still leave room for the caption. The result is
// capped at 35. A 200 by 24 pane gives 24, a 100 by 24 pane gives 20.
int DataControlButtonWidth(const QZ::Rect& bounds)
{
    const int height = bounds.bottom - bounds.top;
    const int width = bounds.right - bounds.left;
    int button = width < 5 * height ? width / 5 : height;
    return button > 35 ? 35 : button;
}

// The first pair is measured from the left edge and the second from the right, so spare width
// collects in the middle. Any other value, kNavNone included, yields an empty rectangle.
QZ::Rect DataControlButtonRect(const QZ::Rect& bounds, int32_t button)
{
    const int b = DataControlButtonWidth(bounds);
    switch (button) {
    case kNavFirst: return MakeRect(bounds.left, bounds.top, bounds.left + b, bounds.bottom);
    case kNavPrevious: return MakeRect(bounds.left + b, bounds.top, bounds.left + 2 * b, bounds.bottom);
    case kNavNext: return MakeRect(bounds.right - 2 * b, bounds.top, bounds.right - b, bounds.bottom);
    case kNavLast: return MakeRect(bounds.right - b, bounds.top, bounds.right, bounds.bottom);
    default: return MakeRect(0, 0, 0, 0);
    }
}

// With bounds from 0 to 200 across and buttons of 24, the frame runs from 46 to 154.
QZ::Rect DataControlCaptionFrame(const QZ::Rect& bounds)
{
    const int b = DataControlButtonWidth(bounds);
    return MakeRect(bounds.left + 2 * b - 2, bounds.top, bounds.right - 2 * b + 2, bounds.bottom);
}

QZ::Rect DataControlLeftPart(const QZ::Rect& bounds)
{
    const int b = DataControlButtonWidth(bounds);
    return MakeRect(bounds.left, bounds.top, bounds.left + 2 * b, bounds.bottom);
}

QZ::Rect DataControlRightPart(const QZ::Rect& bounds)
{
    const int b = DataControlButtonWidth(bounds);
    return MakeRect(bounds.right - 2 * b, bounds.top, bounds.right, bounds.bottom);
}

// The point must be in the same coordinates as bounds. Buttons of a direction that is switched off
// are skipped, so a point on them reports kNavNone. The loop and the comparison need the button
// constants to be consecutive, with the two backward ones first.
int32_t DataControlHitTest(const QZ::Rect& bounds, int x, int y, bool backward, bool forward)
{
    // QZ::Point takes the vertical coordinate first.
    const QZ::Point point{y, x};
    for (int32_t button = kNavFirst; button <= kNavLast; ++button) {
        const bool usable = button <= kNavPrevious ? backward : forward;
        if (!usable) continue;
        const QZ::Rect r = DataControlButtonRect(bounds, button);
        if (QZ::PtInRect(point, &r)) return button;
    }
    return kNavNone;
}

// Alignment 1 centres, 2 aligns right, and other values align left, with five pixels of padding.
// For bounds 0 to 200, buttons of 24 and text 40 wide, start is 53, centred text begins at 80 and
// right-aligned text at 107.
int DataControlCaptionX(const QZ::Rect& bounds, int alignment, int textWidth)
{
    const int b = DataControlButtonWidth(bounds);
    const int start = bounds.left + 2 * b + 5;
    int x = start;
    if (alignment == 1)
        x = start + (bounds.right - 2 * b - start - textWidth - 5) / 2;
    else if (alignment == 2)
        x = bounds.right - 2 * b - textWidth - 5;
    // Text wider than the gap would begin under the left buttons; clamping keeps its beginning
    // visible.
    return x < start ? start : x;
}
