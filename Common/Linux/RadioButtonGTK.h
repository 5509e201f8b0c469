// The radio button on a GtkRadioButton. Radio panes of one parent pane and
// tab panel page form a group; each group also holds a hidden member that
// is never placed in a window: while it is the active one, no visible
// button of the group is on. Only the button turned on reports.
#pragma once

#include <gtk/gtk.h>

#include "Common/controls/RadioButton.h"
#include "Universal/SimpleVector.h"

struct RadioGroup {
    GtkWidget* hiddenButton;  // the group holds a reference
    SubPane* parentPane;
    GSList* gtkGroup;  // as GTK last returned it
    int32_t tabPanelIndex;
    int32_t memberCount;
};

class RadioButtonGTK : public RadioButton {
public:
    RadioButtonGTK(RadioButtonDelegate* delegate, const FontStructure& font, SubPane* parent, QZ::Rect bounds, int id,
                   const string& caption, int value);
    ~RadioButtonGTK() override;

    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseUp(int x, int y) override;
    void LostFocus() override;
    void GainedFocus() override;
    // Enabled, shown and on: the focus reaches only a group's set button.
    bool AcceptFocus() override;
    void DrawIntoOffscreen(Graphics* g) override;
    void ReassignParent(SubPane* newParent) override;

    void setValue(int value) override;
    int getValue() override;
    void setTitle(const string& caption) override;
    void setFont(const FontStructure& font) override;
    void ForgetDelegate() override;

    // Leaves the group of the remembered parent and joins the group of
    // `parent` and the pane's page, made when there is none.
    RadioGroup* AddToGroup(SubPane* parent);

    RadioButtonDelegate* mRadioDelegate;  // not owned; may be null
    string mCaption;
    FontStructure mFont;
    SubPane* mGroupParent;  // null before the first join

    // Every group, in the order they were made.
    static SimpleVector<RadioGroup*> sGroups;

private:
    void LeaveGroup();
    static void OnToggled(GtkToggleButton* widget, gpointer pane);
};
