// The portable push button: the pane the control layer asks for a push
// button, and the interface through which the pane reports clicks, mouse
// and focus to whoever serves it (a language PushButton's router, the
// message dialog's window). The native half derives from the pane.
#pragma once

#include "Common/framework/FontStructure.h"
#include "Common/framework/SubPane.h"
#include "Universal/QZString.h"

class PushButton;

// Coordinates given to the mouse operations are relative to the pane's
// top-left corner. The defaults do nothing and answer false.
class PushButtonDelegate {
public:
    virtual void PushButtonClicked(PushButton* pane);
    // True: the pane keeps the mouse and the release is no click.
    virtual bool PushButtonMouseDown(PushButton* pane, int x, int y);
    virtual bool PushButtonMouseUp(PushButton* pane, int x, int y);
    virtual void PushButtonGotFocus(PushButton* pane);
    virtual void PushButtonLostFocus(PushButton* pane);

protected:
    ~PushButtonDelegate() = default;
};

class PushButton : public ContainerPane {
public:
    PushButton(SubPane* parent, int tabPanelIndex, QZ::Rect bounds) : ContainerPane(parent, tabPanelIndex, bounds) {}

    // After the SubPane operations, in this order.
    virtual void setDefault(bool isDefault) = 0;
    virtual void setCancel(bool isCancel) = 0;
    // Reports a click, as the user's would.
    virtual void PressButton() = 0;
    virtual void setTitle(const string& caption) = 0;
    virtual void setFont(const FontStructure& font) = 0;
    // The delegate is going: the pane reports nothing any more.
    virtual void ForgetDelegate() = 0;
};

// The native push button (a GtkButton), placed and shown at once.
PushButton* newPushButton(PushButtonDelegate* delegate, const FontStructure& font, ContainerPane* parent, int id,
                          QZ::Rect bounds, const string& caption);
