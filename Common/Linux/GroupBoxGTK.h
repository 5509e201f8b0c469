// The group box on a GtkFrame whose label shows the caption (mnemonics
// translated). The controls "in" it are siblings in the window's GtkFixed:
// the frame only draws.
#pragma once

#include "Common/controls/GroupBox.h"

class GroupBoxGTK : public GroupBox {
public:
    GroupBoxGTK(SubPane* parent, int id, QZ::Rect bounds, const string& caption, const FontStructure& font);
    ~GroupBoxGTK() override;

    void DrawIntoOffscreen(Graphics* g) override;

    string getCaption() override;
    void setCaption(const string& caption) override;
    void setFont(const FontStructure& font) override;

    string mCaption;  // with its mnemonic ampersands
    FontStructure mFont;

private:
    GtkWidget* Label();
};
