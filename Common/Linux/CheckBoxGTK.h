// The check box on a GtkCheckButton. A press the delegate's mouse-down
// takes holds the mouse and keeps GTK from toggling; any other press
// toggles the box as GTK does, and "toggled" reports every change.
#pragma once

#include "Common/controls/CheckBox.h"

class CheckBoxGTK : public CheckBox {
public:
    CheckBoxGTK(CheckBoxDelegate* delegate, const FontStructure& font, SubPane* parent, int id, QZ::Rect bounds,
                const string& caption, int value);
    ~CheckBoxGTK() override;

    // Disabled, or without delegate: not taken.
    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseUp(int x, int y) override;
    void LostFocus() override;
    void GainedFocus() override;
    void DrawIntoOffscreen(Graphics* g) override;

    void setValue(int value) override;
    int getValue() override;
    void setTitle(const string& caption) override;
    void setFont(const FontStructure& font) override;
    void ForgetDelegate() override;

    string mCaption;
    FontStructure mFont;
    CheckBoxDelegate* mCheckDelegate;  // not owned; may be null

private:
    static void OnToggled(GtkToggleButton* widget, gpointer pane);
};
