// The owner-drawn push button of list box header rows: a pane on a plain
// GtkFixed that paints the theme's box, its title (centred, or cut with an
// ellipsis), an optional icon and, on the selected sort column, a small
// triangle pointing the sort direction. It reports presses, drags, hover
// and clicks to one delegate.
#pragma once

#include <stdint.h>

#include "Common/framework/FontStructure.h"
#include "Common/framework/SubPane.h"

class BevelButton;
class Drawable;

// Stored for the owner; list headers pass kBevelButtonHeader.
enum BevelButtonType : int32_t { kBevelButtonPlain = 0, kBevelButtonHeader = 1 };

// What a bevel button tells its owner. Every default does nothing.
class BevelButtonDelegate {
public:
    virtual ~BevelButtonDelegate() {}
    // Points in the button's parent's coordinates.
    virtual void BevelChangeCursor(BevelButton*, int, int) {}
    virtual void BevelButtonClicked(BevelButton*) {}
    virtual void BevelButtonDown(BevelButton*) {}
    virtual void BevelMouseDrag(BevelButton*, int, int) {}
    virtual void BevelMouseOver(BevelButton*, int, int) {}
    // True when the delegate drew the button itself.
    virtual bool BevelUpdate(BevelButton*) { return false; }
};

class BevelButton : public SubPane {
public:
    // The pane of `bounds` inside `parent`, value 0, ascending, no icon.
    BevelButton(BevelButtonDelegate* delegate, const FontStructure& font, SubPane* parent, long tabPanelIndex,
                QZ::Rect bounds, const string& title, BevelButtonType type);
    ~BevelButton() override;

    void EstablishDrawingSurface() override {}
    void ResetDrawingSurface() override {}
    void Redraw(Graphics* g) override;
    void Update() override;
    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    void HandleMouseEnter() override;
    void HandleMouseExit() override;
    void Activate() override;
    void Deactivate() override;
    void HandleAction(int action) override;
    void EnablePane(unsigned char enable, unsigned char redraw) override;
    void DrawIntoOffscreen(Graphics* g) override;
    // The themed box and the title.
    virtual void DrawGTKThemedHeaders(Graphics* g);

    void setTitle(const string& title);
    int32_t getValue() const { return mValue; }
    // The same value again: 1 flips the sort direction, 0 does nothing.
    void setValue(int32_t value);
    void setFont(const FontStructure& font);
    // Takes over the reference given (none for no icon).
    void setIcon(Drawable* icon);
    void UpdateControlState() {}

    BevelButtonDelegate* mButtonDelegate;
    string mTitle;
    int32_t mValue;
    uint8_t mPressed;  // went down inside and is still inside
    uint8_t mHovered;
    BevelButtonType mType;
    int32_t mSortDirection;  // 1 ascending, -1 descending, 0 none
    Drawable* mIcon;

private:
    void InvalidateIfShown();
    void DrawSortTriangle(Graphics* g);
};
