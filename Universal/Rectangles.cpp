/*
 * Sets, moves, shrinks, intersects and compares rectangles with 16-bit edges. Sums and differences
 * are formed in int; only edges stored back are narrowed.
 */
#include "Universal/Rectangles.h"

namespace QZ {

void SetRect(Rect* rect, short left, short top, short right, short bottom)
{
    rect->top = top;
    rect->left = left;
    rect->bottom = bottom;
    rect->right = right;
}

void OffsetRect(Rect* rect, short dh, short dv)
{
    rect->left = (int16_t)(rect->left + dh);
    rect->right = (int16_t)(rect->right + dh);
    rect->top = (int16_t)(rect->top + dv);
    rect->bottom = (int16_t)(rect->bottom + dv);
}

void InsetRect(Rect* rect, short dh, short dv)
{
    rect->left = (int16_t)(rect->left + dh);
    rect->right = (int16_t)(rect->right - dh);
    rect->top = (int16_t)(rect->top + dv);
    rect->bottom = (int16_t)(rect->bottom - dv);
    // Insetting 0 to 10 by 6 gives left 6 and right 4, so all edges become 0; insetting by 5
    // leaves both at 5, which is kept.
    if (rect->right < rect->left || rect->bottom < rect->top) *rect = Rect{0, 0, 0, 0};
}

bool SectRect(const Rect* a, const Rect* b, Rect* out)
{
    // Copied because writing an edge of out could otherwise change an input still to be read.
    const Rect ra = *a, rb = *b;
    // Strict, so 0 to 10 and 10 to 20, which only touch, do not overlap.
    if (ra.left < rb.right && rb.left < ra.right && ra.top < rb.bottom && rb.top < ra.bottom) {
        out->top = ra.top > rb.top ? ra.top : rb.top;
        out->left = ra.left > rb.left ? ra.left : rb.left;
        out->bottom = ra.bottom < rb.bottom ? ra.bottom : rb.bottom;
        out->right = ra.right < rb.right ? ra.right : rb.right;
        return true;
    }
    *out = Rect{0, 0, 0, 0};
    return false;
}

bool EqualRect(const Rect* a, const Rect* b)
{
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom &&
           a->right == b->right;
}

bool PtInRect(Point point, const Rect* rect)
{
    // Edges 0 and 10 take in 0 to 9, so adjoining rectangles never share a point.
    return rect->left <= point.h && point.h < rect->right && rect->top <= point.v &&
           point.v < rect->bottom;
}

}  // namespace QZ

bool InRect(const QZ::Rect& a, const QZ::Rect& b)
{
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

bool SmallerRect(const QZ::Rect& a, const QZ::Rect& b)
{
    // A width from -30000 to 30000 is 60000, which int holds and 16 bits would not.
    return (a.right - a.left) < (b.right - b.left) && (a.bottom - a.top) < (b.bottom - b.top);
}
