// The Canvas control's pane: a ContainerPane on a GtkFixed with no look of
// its own. It shows the Backdrop picture, lets the application draw in
// Paint, and fires the canvas's mouse, key, focus and menu events itself
// (a canvas has no router).
#pragma once

#include <stdint.h>

#include "Common/framework/SubPane.h"
#include "Common/kernel/RuntimeObject.h"

struct CanvasControl;

class RuntimeCanvas : public ContainerPane {
public:
    RuntimeCanvas(SubPane* parent, int id, QZ::Rect bounds, CanvasControl* control);

    void EstablishDrawingSurface() override;
    // Backdrop, then Paint with a Graphics on this pane.
    void Redraw(Graphics* g) override;
    // Disabled or without MouseDown: not taken.
    bool HandleClick(int x, int y, int modifiers) override;
    bool HandleCMMClick(int x, int y, int modifiers) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    void LostFocus() override;
    void GainedFocus() override;
    bool AcceptFocus() override;
    // Tab only with AcceptTabs; taken when KeyDown answers True.
    bool HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;
    bool HandleUnicodeInput(long character, long keyCode, short modifiers) override;
    // Show and hide keep the canvas's own visible flag.
    void HandleAction(int action) override;
    void EnableMenuOptions() override;
    bool HandleRuntimeMenuCommand(RunMenuItem* item) override;
    // Room for a focus ring: 3 pixels around the bounds.
    bool UpdateBounds(QZ::Rect* bounds) override;
    // Backdrop and Paint into another context, then the children.
    void DrawIntoOffscreen(Graphics* g) override;
    // The cached Graphics of the Graphics property lets its context go: it
    // draws on this pane, which is going.
    void Close() override;

    CanvasControl* mControl;  // none once the control went
    uint8_t mCanvasVisible;

private:
    void DrawBackdrop(Graphics* g);
    // Paint(control, graphics object) with the pane protected; false when
    // the pane died.
    bool FirePaint(RuntimeObject* graphics);
    // GotFocus, LostFocus, EnableMenuItems.
    void FireProtected(int event);
    bool FireKeyDown(const string& key);
};
