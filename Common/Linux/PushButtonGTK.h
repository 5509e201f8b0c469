// The push button on a GtkButton. A press asks the delegate's mouse-down
// and always takes the mouse; the release is the delegate's mouse-up when
// the mouse-down was taken, else a click when it falls inside the button.
// GTK's "activate" (the keyboard), PressButton and the window's Return and
// Escape (triggerPane) are clicks too; GTK's own "clicked" is not used.
#pragma once

#include <stdint.h>

#include "Common/controls/PushButton.h"

class PushButtonGTK : public PushButton {
public:
    PushButtonGTK(PushButtonDelegate* delegate, const FontStructure& font, SubPane* parent, int id,
                  QZ::Rect bounds, const string& caption);
    ~PushButtonGTK() override;

    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseUp(int x, int y) override;
    void LostFocus() override;
    void GainedFocus() override;
    // The button when its flag is set and it is enabled and shown.
    SubPane* getDefaultPane() override;
    SubPane* getCancelPane() override;
    void triggerPane() override;
    void DrawIntoOffscreen(Graphics* g) override;

    void setDefault(bool isDefault) override;
    void setCancel(bool isCancel) override;
    void PressButton() override;
    void setTitle(const string& caption) override;
    void setFont(const FontStructure& font) override;
    void ForgetDelegate() override;

    FontStructure mFont;
    string mCaption;
    uint8_t mCancel;
    uint8_t mDefault;
    PushButtonDelegate* mButtonDelegate;  // not owned; may be null
    uint8_t mMouseDownHandled;            // by the delegate, at the last press

private:
    void Clicked();
    static void OnActivate(GtkWidget* widget, gpointer pane);
};
