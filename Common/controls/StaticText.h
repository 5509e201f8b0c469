// The StaticText control's pane: a caption in a GtkLabel (alignment,
// colour, font, optional wrapping) that draws the same text itself when it
// is drawn into another surface, fires the control's mouse events itself
// (it has no router), and binds by name to a DataControl.
#pragma once

#include <stdint.h>

#include "Common/controls/DataAwareClass.h"
#include "Common/framework/FontStructure.h"
#include "Common/framework/SubPane.h"

struct StaticTextControl;

class StaticText : public SubPane, public DataAwareClass {
public:
    StaticText(SubPane* parent, int id, QZ::Rect bounds, StaticTextControl* control);

    // The text, drawn into a context (on screen the label shows it).
    void Redraw(Graphics* g) override;
    // No control, or disabled: not taken. The MouseDown answer is kept:
    // only a taken press gets MouseDrag and MouseUp.
    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    void Activate() override;
    void Deactivate() override;
    // The font's ascent, with the text centred on the pane's height.
    bool GetBaseline(int& baseline) override;
    bool UpdateBounds(QZ::Rect* bounds) override;

    // After the SubPane operations, in this order.
    // Binds to the Control of the window named by the data-source name
    // (kind 1); with an empty name, RemoveBinding.
    void InitializeBinding() override;
    void RemoveBinding() override;
    // 0 left, 1 centred, 2 right; any other value is only kept.
    virtual void SetAlignment(short alignment);
    // Nothing when the text is the caption shown (compared with its case).
    virtual void SetCaption(const string& caption);
    virtual void SetFont(const FontStructure* font);
    // Wrapped and at the top, or on one line centred vertically.
    virtual void SetMultiline(bool multiline);
    // 0xRRGGBB.
    virtual void SetTextColor(long colour);

    StaticTextControl* mControl;  // none once the control went
    string mCaption;
    FontStructure mFont;
    int16_t mAlignment;
    int32_t mTextColor;
    uint8_t mMultiline;
};
