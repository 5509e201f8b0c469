// The portable radio button: the pane the control layer asks for a radio
// button, and the interface through which it reports. Radio panes that
// share a parent pane and a tab panel page form one exclusive group.
#pragma once

#include "Common/framework/FontStructure.h"
#include "Common/framework/SubPane.h"
#include "Universal/QZString.h"

class RadioButton;

// The defaults do nothing and answer false; coordinates are relative to
// the pane's top-left corner.
class RadioButtonDelegate {
public:
    // The button became the selected member of its group.
    virtual void RadioButtonSet(RadioButton* pane);
    virtual void RadioButtonUnset(RadioButton* pane);
    // True: the pane keeps the mouse and the button is not selected.
    virtual bool RadioButtonMouseDown(RadioButton* pane, int x, int y);
    virtual bool RadioButtonMouseUp(RadioButton* pane, int x, int y);
    virtual void RadioButtonGotFocus(RadioButton* pane);
    virtual void RadioButtonLostFocus(RadioButton* pane);

protected:
    ~RadioButtonDelegate() = default;
};

class RadioButton : public ContainerPane {
public:
    RadioButton(SubPane* parent, QZ::Rect bounds, int tabPanelIndex) : ContainerPane(parent, tabPanelIndex, bounds) {}

    // After the SubPane operations, in this order.
    virtual void setValue(int value) = 0;
    virtual int getValue() = 0;
    virtual void setTitle(const string& caption) = 0;
    virtual void setFont(const FontStructure& font) = 0;
    // The delegate is going: the pane reports to nobody any more.
    virtual void ForgetDelegate() = 0;
};

// The native radio button (a GtkRadioButton in its group), placed and
// shown at once.
RadioButton* newRadioButton(RadioButtonDelegate* delegate, const FontStructure& font, ContainerPane* parent, int id,
                            QZ::Rect bounds, const string& caption, int value);
