// The portable check box: the pane the control layer asks for a check box,
// with its binding to a DataControl of the same window by name, and the
// interface through which the pane reports changes, mouse and focus.
#pragma once

#include "Common/controls/DataBinding.h"
#include "Common/framework/FontStructure.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

class CheckBox;

// The defaults do nothing and answer false; coordinates are relative to
// the pane's top-left corner.
class CheckBoxDelegate {
public:
    // The box changed state, by the user or by setValue.
    virtual void CheckBoxChanged(CheckBox* pane);
    // True: the pane keeps the mouse and the box does not toggle.
    virtual bool CheckBoxMouseDown(CheckBox* pane, int x, int y);
    virtual bool CheckBoxMouseUp(CheckBox* pane, int x, int y);
    virtual void CheckBoxGotFocus(CheckBox* pane);
    virtual void CheckBoxLostFocus(CheckBox* pane);

protected:
    ~CheckBoxDelegate() = default;
};

class CheckBox : public ContainerPane, public DataAwareClass {
public:
    CheckBox(SubPane* parent, int tabPanelIndex, QZ::Rect bounds)
        : ContainerPane(parent, tabPanelIndex, bounds), mBoundDataControl(nullptr), mOwner(nullptr)
    {
    }

    // After the SubPane operations, in this order.
    virtual void setValue(int value) = 0;
    virtual int getValue() = 0;
    virtual void setTitle(const string& caption) = 0;
    virtual void setFont(const FontStructure& font) = 0;
    // Binds the owning control to the Control of its window whose Name is
    // the data-control name (kind 4, a check box), and has it refill its
    // bound controls; with an empty name, RemoveBinding.
    void InitializeBinding() override;
    void RemoveBinding() override;
    // The delegate and the owner are going: the pane reports to nobody and
    // binds nothing any more.
    virtual void ForgetDelegate() = 0;

    RuntimeObject* mBoundDataControl;  // not counted; null when unbound
    RuntimeObject* mOwner;             // the language control, not counted
};

// The native check box (a GtkCheckButton), placed and shown at once.
CheckBox* newCheckBox(CheckBoxDelegate* delegate, const FontStructure& font, ContainerPane* parent, int id,
                      QZ::Rect bounds, const string& caption, int value);
