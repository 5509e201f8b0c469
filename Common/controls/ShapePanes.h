// The panes of the shape controls Line, Oval, Rectangle and RoundRectangle:
// drawn shapes that sit in a window like controls and fire MouseDown,
// MouseDrag and MouseUp themselves. Colours and widths live twice, in the
// language object and here, at the byte offsets the property selectors
// name, so the field order below is a contract.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/framework/SubPane.h"
#include "Common/kernel/ObjectDefinition.h"

struct RuntimeControl;

// What the four shapes share: the mouse road and a word before their own
// fields.
class ShapePane : public SubPane {
public:
    ShapePane(SubPane* parent, int id, QZ::Rect bounds) : SubPane(parent, id, bounds, 0), mReserved(0) {}

    // MouseDown relative to the pane (not taken when the pane refuses
    // clicks or there is no handler); True holds the mouse.
    bool HandleClick(int x, int y, int modifiers) override;
    // MouseDrag and MouseUp relative to the pane.
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseUp(int x, int y) override;

    virtual RuntimeControl* Control() = 0;
    // The class's MouseDown, MouseDrag and MouseUp.
    virtual const ObjectHookTemplate* Hooks() = 0;
    // Whether a click at the point (window coordinates) is the shape's:
    // while the pane is enabled.
    virtual bool TakesClickAt(int x, int y);

    uint32_t mReserved;  // keeps the shapes' fields at their offsets
};

// A line between two points (window coordinates), on a GtkFixed.
class EditLine : public ShapePane {
public:
    EditLine(SubPane* parent, int id, QZ::Rect bounds);

    void Redraw(Graphics* g) override;
    // The line's area grown by its width on every side.
    void InvalidatePane(unsigned char erase) override;
    RuntimeControl* Control() override { return mControl; }
    const ObjectHookTemplate* Hooks() override;
    // Within 6 pixels of the straight line through the end points, whether
    // enabled or not.
    bool TakesClickAt(int x, int y) override;

    RuntimeControl* mControl;
    int32_t mX1, mY1, mX2, mY2;
    int32_t mLineColor;  // 0xRRGGBB; 0 draws in the context's colour
    int16_t mBorderWidth;
};

// Oval and round rectangle: a fill and a border of a width.
class EditOval : public ShapePane {
public:
    EditOval(SubPane* parent, int id, QZ::Rect bounds);

    void Redraw(Graphics* g) override;
    RuntimeControl* Control() override { return mControl; }
    const ObjectHookTemplate* Hooks() override;

    int32_t mFillColor;
    int32_t mBorderColor;
    int16_t mBorderWidth;
    RuntimeControl* mControl;
};

// A rectangle with a bevelled border: the top and left edges in one colour,
// the bottom and right ones in another.
class EditRect : public ShapePane {
public:
    EditRect(SubPane* parent, int id, QZ::Rect bounds);

    void Redraw(Graphics* g) override;
    bool HasSpecialBackground() override;
    RuntimeControl* Control() override { return mControl; }
    const ObjectHookTemplate* Hooks() override;

    int32_t mFillColor;
    int32_t mTopLeftColor;
    int32_t mBottomRightColor;
    int16_t mBorderWidth;
    RuntimeControl* mControl;
};

class EditRoundRect : public ShapePane {
public:
    EditRoundRect(SubPane* parent, int id, QZ::Rect bounds);

    void Redraw(Graphics* g) override;
    RuntimeControl* Control() override { return mControl; }
    const ObjectHookTemplate* Hooks() override;

    int32_t mFillColor;
    int32_t mBorderColor;
    int16_t mBorderWidth;
    int16_t mOvalWidth;
    int16_t mOvalHeight;
    RuntimeControl* mControl;
};

// MouseDown, MouseDrag, MouseUp of each class.
extern ObjectHookTemplate LineHooks[3];
extern ObjectHookTemplate OvalHooks[3];
extern ObjectHookTemplate RectangleHooks[3];
extern ObjectHookTemplate RoundRectHooks[3];

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(SubPane) == 112, "the shapes' fields start after the pane's");
static_assert(offsetof(EditLine, mControl) == 116 && offsetof(EditLine, mX1) == 120 && offsetof(EditLine, mY1) == 124 &&
                  offsetof(EditLine, mX2) == 128 && offsetof(EditLine, mY2) == 132 &&
                  offsetof(EditLine, mLineColor) == 136 && offsetof(EditLine, mBorderWidth) == 140,
              "EditLine: control, X1, Y1, X2, Y2, LineColor, BorderWidth");
static_assert(offsetof(EditOval, mFillColor) == 116 && offsetof(EditOval, mBorderColor) == 120 &&
                  offsetof(EditOval, mBorderWidth) == 124 && offsetof(EditOval, mControl) == 128,
              "EditOval: FillColor, BorderColor, BorderWidth, control");
static_assert(offsetof(EditRect, mFillColor) == 116 && offsetof(EditRect, mTopLeftColor) == 120 &&
                  offsetof(EditRect, mBottomRightColor) == 124 && offsetof(EditRect, mBorderWidth) == 128 &&
                  offsetof(EditRect, mControl) == 132,
              "EditRect: FillColor, TopLeftColor, BottomRightColor, BorderWidth, control");
static_assert(offsetof(EditRoundRect, mFillColor) == 116 && offsetof(EditRoundRect, mBorderColor) == 120 &&
                  offsetof(EditRoundRect, mBorderWidth) == 124 && offsetof(EditRoundRect, mOvalWidth) == 126 &&
                  offsetof(EditRoundRect, mOvalHeight) == 128 && offsetof(EditRoundRect, mControl) == 132,
              "EditRoundRect: FillColor, BorderColor, BorderWidth, OvalWidth, OvalHeight, control");
#pragma GCC diagnostic pop
