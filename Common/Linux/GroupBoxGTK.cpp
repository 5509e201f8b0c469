/*
 * Puts a group box on a GtkFrame and its label widget, and can also paint the same look through a
 * Graphics context. The caption is held twice: as given, with its ampersands, for painting, and in
 * the label, from which it is read back. The font is kept as well, because each new caption is
 * applied to the label together with it.
 */
#include "Common/Linux/GroupBoxGTK.h"

#include "Common/Linux/GTKButtonDrawing.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/builtins/StripAmpersand.h"
#include "Common/graphics/Graphics.h"
#include "Universal/TextEncodings.h"

GroupBox* newGroupBox(ContainerPane* parent, int id, QZ::Rect bounds, const string& caption,
                      const FontStructure& font)
{
    return new GroupBoxGTK(parent, id, bounds, caption, font);
}

GroupBoxGTK::GroupBoxGTK(SubPane* parent, int id, QZ::Rect bounds, const string& caption,
                         const FontStructure& font)
    : GroupBox(parent, id, bounds), mCaption(caption)
{
    // Passing a text rather than null makes GtkFrame create a label widget, which the font and
    // caption setters below need to find.
    SetWidget(gtk_frame_new(""));
    GTKHelper::SetupWidget(this, true);
    // The font goes first, since setCaption hands the stored font on with the text.
    setFont(font);
    setCaption(caption);
}

GroupBoxGTK::~GroupBoxGTK() = default;

GtkWidget* GroupBoxGTK::Label()
{
    return gtk_frame_get_label_widget(GTK_FRAME(mWidget));
}

void GroupBoxGTK::setFont(const FontStructure& font)
{
    mFont = font;
    if (GtkWidget* label = Label()) GTKHelper::SetupFont(label, mFont);
}

void GroupBoxGTK::setCaption(const string& caption)
{
    mCaption = caption;
    if (GtkWidget* label = Label()) GTKHelper::SetCaption(label, caption, &mFont);
}

string GroupBoxGTK::getCaption()
{
    GtkWidget* label = Label();
    string text;
    // Without a label, or with a label widget of another kind, the caption reads as empty.
    // Otherwise the result is the text as displayed, not mCaption.
    if (!label || !GTK_IS_LABEL(label)) return text;
    text = string(gtk_label_get_text(GTK_LABEL(label)));
    text.SetEncoding(kEncodingASCII);
    return text;
}

void GroupBoxGTK::DrawIntoOffscreen(Graphics* g)
{
    const GdkRectangle area = PrepareButtonDrawing(g, this);
    const QZ::RGBColor kept = g->mForeColor;
    const QZ::RGBColor black = {0, 0, 0};
    g->TextFont(mFont);
    g->RGBForeColor(black);
    const string caption = StripAmpersand(mCaption, nullptr);
    const int fontHeight = g->FontHeight();
    const int textWidth = (int)g->StringWidth(caption);
    // The frame starts half a line down, so its top edge runs through the middle of the caption:
    // with a font height of 16 it begins 8 lower and is 8 shorter. The gap begins at 4 and is 2
    // wider than the text, which starts at 5, leaving a pixel free on each side.
    if (GdkDrawable* drawable = g->GetGdkDrawable())
        gtk_paint_box_gap(mWidget->style, drawable, (GtkStateType)GTK_WIDGET_STATE(mWidget), GTK_SHADOW_ETCHED_IN,
                          nullptr, mWidget, nullptr, area.x, area.y + fontHeight / 2, area.width,
                          area.height - fontHeight / 2, GTK_POS_TOP, 4, textWidth + 2);
    g->DrawString(caption, mBounds.left + 5, mBounds.top + g->FontAscent(), nullptr);
    g->RGBForeColor(kept);
    SubPane::DrawIntoOffscreen(g);
}
