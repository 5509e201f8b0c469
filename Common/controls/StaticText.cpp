/*
 * Shows a caption on screen through a GtkLabel and paints the same caption itself when asked to
 * draw into a Graphics. Setters keep a copy of the text, font, colour and alignment in the pane
 * and pass them to the label; Redraw works from those copies and never reads the label. Mouse
 * input goes straight to the control's event hooks, and the answer to a press, kept in the control
 * record, decides whether drag and release are reported. mControl can become null while the pane
 * lives, so code that uses the record tests it first.
 */
#include "Common/controls/StaticText.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/builtins/StripAmpersand.h"
#include "Common/controls/PaneMouseEvents.h"
#include "Common/controls/StaticTextControl.h"
#include "Common/graphics/Graphics.h"

StaticText::StaticText(SubPane* parent, int id, QZ::Rect bounds, StaticTextControl* control)
    : SubPane(parent, id, bounds, 0),
      mControl(control),
      mAlignment(0),
      mTextColor(0),
      mMultiline(0)
{
    GtkWidget* label = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    SetWidget(label);
    GTKHelper::SetupWidget(this, true);
}

void StaticText::SetCaption(const string& caption)
{
    if (caption.CompareWithCase(mCaption) == 0) return;
    mCaption = caption;
    GTKHelper::SetCaption(mWidget, caption, &mFont);
}

// The value is stored before it is checked, so an unknown one stays in mAlignment while the label
// keeps its former placement.
void StaticText::SetAlignment(short alignment)
{
    mAlignment = alignment;
    const float vertical = mMultiline ? 0.0f : 0.5f;
    float horizontal;
    GtkJustification justification;
    switch (alignment) {
    case 0: horizontal = 0.0f; justification = GTK_JUSTIFY_LEFT; break;
    case 1: horizontal = 0.5f; justification = GTK_JUSTIFY_CENTER; break;
    case 2: horizontal = 1.0f; justification = GTK_JUSTIFY_RIGHT; break;
    default: return;
    }
    gtk_misc_set_alignment(GTK_MISC(mWidget), horizontal, vertical);
    gtk_label_set_justify(GTK_LABEL(mWidget), justification);
}

void StaticText::SetFont(const FontStructure* font)
{
    if (mFont.CopyFont(*font)) GTKHelper::SetupFont(mWidget, mFont);
}

void StaticText::SetMultiline(bool multiline)
{
    mMultiline = multiline ? 1 : 0;
    gtk_label_set_line_wrap(GTK_LABEL(mWidget), multiline ? TRUE : FALSE);
    // SetAlignment derives the vertical position from mMultiline, so it must run again after the
    // flag changes: with alignment 1, wrapping moves the label from (0.5, 0.5) to (0.5, 0).
    SetAlignment(mAlignment);
}

void StaticText::SetTextColor(long colour)
{
    // mTextColor starts at 0, so setting black on a new pane returns here and the label keeps its
    // default colour.
    if ((int32_t)colour == mTextColor) return;
    mTextColor = (int32_t)colour;
    // Multiplying by 257 spreads 8 bits over 16: 0xFF becomes 65535 and 0x80 becomes 0x8080.
    GdkColor c = {0, (guint16)(((colour >> 16) & 0xFF) * 257), (guint16)(((colour >> 8) & 0xFF) * 257),
                  (guint16)((colour & 0xFF) * 257)};
    gtk_widget_modify_fg(mWidget, GTK_STATE_NORMAL, &c);
}

bool StaticText::GetBaseline(int& baseline)
{
    Graphics* g = getGraphics();
    if (!g) {
        baseline = 0;
        return true;
    }
    g->TextFont(mFont);
    // Relative to the pane's top: ascent 12, font height 16 and pane height 20 give 12 + (20 - 16)
    // / 2 = 14.
    baseline = g->FontAscent() + (mHeight - g->FontHeight()) / 2;
    g->Release();
    return true;
}

bool StaticText::UpdateBounds(QZ::Rect* bounds)
{
    *bounds = mBounds;
    return true;
}

void StaticText::Activate() {}

void StaticText::Deactivate() {}

void StaticText::Redraw(Graphics* g)
{
    if (!IsShown()) return;
    g->TextFont(mFont);
    const string text = StripAmpersand(mCaption, nullptr);
    int baseline = 0;
    GetBaseline(baseline);
    baseline += mBounds.top;
    uint32_t red = ((mTextColor >> 16) & 0xFF) * 257, green = ((mTextColor >> 8) & 0xFF) * 257,
             blue = (mTextColor & 0xFF) * 257;
    // Each channel becomes a quarter of itself plus 24576, so black 0 gives 24576 and 65535 gives
    // 40959.
    if (!mActive || !mEnabled) {
        // Disabled text is drawn in a lighter shade.
        red = (red + 98304) / 4;
        green = (green + 98304) / 4;
        blue = (blue + 98304) / 4;
    }
    const QZ::RGBColor kept = g->mForeColor;
    g->RGBForeColor(QZ::RGBColor{(uint16_t)red, (uint16_t)green, (uint16_t)blue});
    if (mMultiline) {
        g->DrawWrapText(text, mBounds, mAlignment);
    } else {
        const char* bytes = text.CString();
        const long length = text.Length();
        long start = 0;
        // Running to i == length draws the last line, which has no break after it. Empty lines
        // draw nothing but still move the baseline.
        for (long i = 0; i <= length; ++i) {
            if (i < length && bytes[i] != '\r' && bytes[i] != '\n') continue;
            if (i > start) {
                string line;
                line.ConstructFromBuffer(bytes + start, i - start);
                line.SetEncoding(text.GetEncoding());
                int x = mBounds.left;
                if (mAlignment == 1) x = mBounds.left + (mWidth - (int)g->StringWidth(line)) / 2;
                if (mAlignment == 2) x = mBounds.right - (int)g->StringWidth(line);
                g->DrawString(line, x, baseline, nullptr);
            }
            if (i == length) break;
            // CR LF is one break.
            if (bytes[i] == '\r' && i + 1 < length && bytes[i + 1] == '\n') ++i;
            baseline += g->FontHeight() + g->FontLeading();
            start = i + 1;
        }
    }
    g->RGBForeColor(kept);
}

bool StaticText::HandleClick(int x, int y, int)
{
    if (!mControl || !mEnabled) return false;
    const MouseDownResult result = FirePaneMouseDown(this, &mControl->control, StaticTextHooks[1],
                                                     x - mBounds.left, y - mBounds.top);
    // The pane may be gone here, so no member is touched.
    if (result == kMouseDownPaneDied) return true;
    // The handler may have destroyed the control, and StaticTextDestructor then clears mControl,
    // hence the second test.
    if (mControl) mControl->clickTaken = result == kMouseDownTaken ? 1 : 0;
    return result == kMouseDownTaken;
}

void StaticText::HandleMouseDrag(int x, int y)
{
    if (!mControl || !mControl->clickTaken) return;
    if (FirePaneMouseEvent(this, &mControl->control, StaticTextHooks[2], x - mBounds.left, y - mBounds.top))
        FlushPort();
}

void StaticText::HandleMouseUp(int x, int y)
{
    if (!mControl || !mControl->clickTaken) return;
    FirePaneMouseEvent(this, &mControl->control, StaticTextHooks[3], x - mBounds.left, y - mBounds.top);
}

void StaticText::InitializeBinding()
{
    BindOwner(mControl ? &mControl->control.header : nullptr, kStaticTextBinding);
}

void StaticText::RemoveBinding()
{
    UnbindOwner(mControl ? &mControl->control.header : nullptr, kStaticTextBinding);
}
