#include "Common/Linux/TabPanelGTK.h"

#include "Common/Linux/GTKButtonDrawing.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Common/builtins/StripAmpersand.h"
#include "Common/graphics/Graphics.h"
#include "Universal/TextEncodings.h"

namespace {

// Set while a page switch is being handled, for every tab panel: the
// "switch-page" signals that the switch itself raises are not new choices.
uint8_t sSwitchGuard;

}  // namespace

TabPanel* newTabPanel(TabPanelDelegate* delegate, const FontStructure& font, ContainerPane* parent, int id,
                      QZ::Rect bounds, int facing, unsigned char)
{
    return new TabPanelGTK(delegate, font, parent, id, bounds, facing);
}

TabPanelGTK::TabPanelGTK(TabPanelDelegate* delegate, const FontStructure& font, SubPane* parent, int id,
                         QZ::Rect bounds, int facing)
    : TabPanel(delegate, parent, id, bounds)
{
    SetWidget(gtk_notebook_new());
    GTKHelper::SetupWidget(this, true);
    setFont(font);
    setFacing(facing);
    g_signal_connect(mWidget, "switch-page", G_CALLBACK(SwitchPageCallBack), static_cast<SubPane*>(this));
    // The panel takes the focus (a click on a tab gives the notebook GTK's
    // focus): it becomes the focus pane, so that the keys GTK gives the
    // notebook go through the panel's road and not through the pane that
    // had the focus before.
    g_signal_connect(mWidget, "grab-focus", G_CALLBACK(GTKHelper::GenericFocusCallBack), static_cast<SubPane*>(this));
}

TabPanelGTK::~TabPanelGTK() = default;

GtkWidget* TabPanelGTK::TabLabel(long page)
{
    GtkNotebook* notebook = GTK_NOTEBOOK(mWidget);
    GtkWidget* child = page >= 0 ? gtk_notebook_get_nth_page(notebook, (gint)page) : nullptr;
    return child ? gtk_notebook_get_tab_label(notebook, child) : nullptr;
}

void TabPanelGTK::addPanel(const string& caption)
{
    GtkWidget* page = gtk_fixed_new();
    gchar* text = GtkText(caption);
    GtkWidget* label = gtk_label_new(text);
    g_free(text);
    gtk_widget_show(page);
    gtk_widget_show(label);
    GTKHelper::SetupFont(label, mFont);
    // The first page becomes current as it is added: that is no choice of
    // the user's, and it fires nothing.
    const uint8_t guarded = sSwitchGuard;
    sSwitchGuard = 1;
    gtk_notebook_append_page(GTK_NOTEBOOK(mWidget), page, label);
    sSwitchGuard = guarded;
}

void TabPanelGTK::SetCaption(long page, const string& caption)
{
    if (GtkWidget* label = TabLabel(page)) GTKHelper::SetCaption(label, caption, &mFont);
}

string TabPanelGTK::GetCaption(long page)
{
    string text;
    GtkWidget* label = TabLabel(page);
    if (!label || !GTK_IS_LABEL(label)) return text;
    text = string(gtk_label_get_text(GTK_LABEL(label)));
    text.SetEncoding(kEncodingUTF8);
    return text;
}

long TabPanelGTK::GetCount()
{
    return gtk_notebook_get_n_pages(GTK_NOTEBOOK(mWidget));
}

void TabPanelGTK::setFacing(int facing)
{
    mFacing = facing;
    GtkPositionType position;
    switch (facing) {
    case 0: position = GTK_POS_TOP; break;
    case 1: position = GTK_POS_BOTTOM; break;
    case 2: position = GTK_POS_LEFT; break;
    case 3: position = GTK_POS_RIGHT; break;
    default: return;
    }
    gtk_notebook_set_tab_pos(GTK_NOTEBOOK(mWidget), position);
}

void TabPanelGTK::setFont(const FontStructure& font)
{
    mFont = font;
    for (long i = 0; i < GetCount(); ++i) {
        if (GtkWidget* label = TabLabel(i)) GTKHelper::SetupFont(label, mFont);
    }
}

long TabPanelGTK::getValue()
{
    return gtk_notebook_get_current_page(GTK_NOTEBOOK(mWidget)) + 1;
}

void TabPanelGTK::setValue(long page)
{
    // The switch raises "switch-page" while it runs; the guard keeps that
    // from reporting the same switch a second time.
    const uint8_t guarded = sSwitchGuard;
    sSwitchGuard = 1;
    gtk_notebook_set_current_page(GTK_NOTEBOOK(mWidget), (gint)(page - 1));
    sSwitchGuard = guarded;
    if (mTabDelegate) mTabDelegate->tabPanelChanged(this);
}

void TabPanelGTK::SwitchPageCallBack(GtkNotebook*, gpointer, guint number, gpointer data)
{
    if (sSwitchGuard) return;
    TabPanelGTK* pane = static_cast<TabPanelGTK*>(static_cast<SubPane*>(data));
    sSwitchGuard = 1;
    pane->Protect();
    pane->setValue((long)number + 1);
    pane->UnprotectCausesDeath();
    sSwitchGuard = 0;
}

void TabPanelGTK::DrawIntoOffscreen(Graphics* g)
{
    const GdkRectangle area = PrepareButtonDrawing(g, this);
    GdkDrawable* drawable = g->GetGdkDrawable();
    const QZ::RGBColor kept = g->mForeColor;
    const QZ::RGBColor black = {0, 0, 0};
    g->RGBForeColor(black);
    g->TextFont(mFont);
    const int th = g->FontHeight() + 10;
    const int ascent = g->FontAscent();
    // Tabs at the bottom face 1; every other facing is drawn with the tabs
    // on top.
    const bool bottom = mFacing == 1;
    const int tabsOffset = bottom ? area.height - th : 0;
    const int boxOffset = bottom ? 0 : th;
    const int shift = bottom ? -2 : 2;
    const GtkPositionType tabGap = bottom ? GTK_POS_TOP : GTK_POS_BOTTOM;
    const GtkPositionType boxGap = bottom ? GTK_POS_BOTTOM : GTK_POS_TOP;
    const long current = getValue() - 1;
    int gapX = 0, gapWidth = 0;
    int left = 0;
    for (long i = 0; i < GetCount(); ++i) {
        const string caption = StripAmpersand(GetCaption(i), nullptr);
        const int width = (int)g->StringWidth(caption) + 11;
        const bool isCurrent = i == current;
        const int down = isCurrent ? 0 : shift;
        if (isCurrent) {
            gapX = left;
            gapWidth = width;
        }
        if (drawable) {
            GdkRectangle clip = {area.x + left, area.y + tabsOffset, width, th};
            gtk_paint_extension(mWidget->style, drawable, isCurrent ? GTK_STATE_NORMAL : GTK_STATE_ACTIVE,
                                GTK_SHADOW_OUT, &clip, mWidget, "tab", area.x + left, area.y + tabsOffset + down,
                                width, th, tabGap);
        }
        g->DrawString(caption, mBounds.left + left + 5, mBounds.top + tabsOffset + down + ascent + 5, nullptr);
        left += width;
    }
    if (drawable)
        gtk_paint_box_gap(mWidget->style, drawable, GTK_STATE_NORMAL, GTK_SHADOW_OUT, nullptr, mWidget, "notebook",
                          area.x, area.y + boxOffset, area.width, area.height - th, boxGap, gapX, gapWidth);
    g->RGBForeColor(kept);
    SubPane::DrawIntoOffscreen(g);
}
