/*
 * Checks the integer rectangle helpers of QZ, largely from tables of inputs and worked results.
 * Helpers that change a rectangle write through a pointer, so a test sets one up, calls the helper
 * and hands the result to Is, which prints the four edges when one differs. A Rect lists top,
 * left, bottom, right, while the helpers take the horizontal number first, so unequal values are
 * used to show up a swap.
 */
#include "Universal/Rectangles.h"

#include <gtest/gtest.h>

using QZ::Point;
using QZ::Rect;

namespace {

::testing::AssertionResult Is(const Rect& r, int top, int left, int bottom, int right)
{
    if (r.top == top && r.left == left && r.bottom == bottom && r.right == right)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << r.top << ", " << r.left << ", " << r.bottom
                                         << ", " << r.right << "}";
}

}  // namespace

TEST(Rectangles, SetRectTakesLeftTopRightBottom)
{
    Rect r;
    QZ::SetRect(&r, 1, 2, 3, 4);
    EXPECT_TRUE(Is(r, 2, 1, 4, 3));
}

TEST(Rectangles, OffsetAndInset)
{
    Rect r = {10, 20, 50, 80};
    // The horizontal distance comes first: left is 20 + 5 = 25 and right 80 + 5 = 85, while top is
    // 10 - 3 = 7 and bottom 50 - 3 = 47.
    QZ::OffsetRect(&r, 5, -3);
    EXPECT_TRUE(Is(r, 7, 25, 47, 85));

    const struct { Rect in; short dh, dv; Rect out; } insets[] = {
        {{10, 20, 50, 80}, 5, 2, {12, 25, 48, 75}},
        {{10, 20, 50, 80}, -5, -2, {8, 15, 52, 85}},
        {{10, 20, 50, 80}, 30, 20, {30, 50, 30, 50}},  // exactly empty, not inverted
        {{10, 20, 50, 80}, 31, 0, {0, 0, 0, 0}},        // more than half the width
        {{10, 20, 50, 80}, 0, 21, {0, 0, 0, 0}},
        {{-32768, 0, 32767, 10}, 0, -1, {0, 0, 0, 0}},  // wraps in 16 bits: inverted, emptied
    };
    for (const auto& c : insets) {
        Rect x = c.in;
        // An inset of 30 brings left and right together at 50 and is kept; 31 would give left 51
        // and right 49, so all four edges become 0.
        QZ::InsetRect(&x, c.dh, c.dv);
        EXPECT_TRUE(Is(x, c.out.top, c.out.left, c.out.bottom, c.out.right)) << c.dh << "," << c.dv;
    }
}

TEST(Rectangles, SectRect)
{
    const struct { Rect a, b; bool overlap; Rect out; } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {{5, 5, 20, 20}, {0, 0, 10, 10}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false, {0, 0, 0, 0}},  // touching on the right
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}},  // touching at the bottom
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {{-5, -5, 0, 0}, {-10, -10, -2, -1}, true, {-5, -5, -2, -1}},
    };
    for (const auto& c : cases) {
        // Starting from nines shows that the output is written even without an overlap, when it
        // must come back as zeros.
        Rect out = {9, 9, 9, 9};
        EXPECT_EQ(c.overlap, QZ::SectRect(&c.a, &c.b, &out));
        EXPECT_TRUE(Is(out, c.out.top, c.out.left, c.out.bottom, c.out.right));
    }
    Rect a = {0, 0, 10, 10}, b = {5, 5, 20, 20};
    EXPECT_TRUE(QZ::SectRect(&a, &b, &b));  // the output may be an input
    EXPECT_TRUE(Is(b, 5, 5, 10, 10));
}

TEST(Rectangles, EqualAndPointInside)
{
    Rect r = {10, 20, 30, 40};
    Rect same = r, other = {10, 20, 30, 41};
    EXPECT_TRUE(QZ::EqualRect(&r, &same));
    EXPECT_FALSE(QZ::EqualRect(&r, &other));

    // Points list v before h. The top and left edges belong to the rectangle, the bottom and right
    // ones do not: v 29 is inside, v 30 outside.
    const struct { Point p; bool inside; } points[] = {
        {{10, 20}, true},  {{29, 39}, true},   {{30, 25}, false},
        {{15, 40}, false}, {{9, 25}, false},   {{15, 19}, false},
    };
    for (const auto& c : points) EXPECT_EQ(c.inside, QZ::PtInRect(c.p, &r)) << c.p.v << "," << c.p.h;
}

TEST(Rectangles, InRectAndSmallerRect)
{
    const Rect outer = {0, 0, 100, 100};
    // Containment allows shared edges, and smaller means both less high and less wide, wherever
    // the rectangle lies: {10, 10, 90, 101} is 80 by 91, so smaller, yet sticks out on the right.
    const struct { Rect a; bool in; bool smaller; } cases[] = {
        {{0, 0, 100, 100}, true, false},
        {{10, 10, 90, 90}, true, true},
        {{10, 10, 90, 101}, false, true},
        {{-1, 10, 50, 50}, false, true},
        {{50, 50, 60, 160}, false, false},  // shorter but wider
        {{0, 0, 99, 100}, true, false},     // shorter but not narrower
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.in, InRect(c.a, outer));
        EXPECT_EQ(c.smaller, SmallerRect(c.a, outer));
    }
}
