// The tab panel on a GtkNotebook whose pages are empty GtkFixed containers:
// the notebook only draws and switches the tabs. The controls on the pages
// stay children of the pane and widgets of the window's own GtkFixed; the
// page rule shows those of the current page.
#pragma once

#include "Common/controls/PagePanel.h"

class TabPanelGTK : public TabPanel {
public:
    TabPanelGTK(TabPanelDelegate* delegate, const FontStructure& font, SubPane* parent, int id, QZ::Rect bounds,
                int facing);
    ~TabPanelGTK() override;

    void DrawIntoOffscreen(Graphics* g) override;

    void setFacing(int facing) override;
    void setFont(const FontStructure& font) override;
    void SetCaption(long page, const string& caption) override;
    string GetCaption(long page) override;
    long GetCount() override;
    void addPanel(const string& caption) override;
    long getValue() override;
    void setValue(long page) override;

    FontStructure mFont;

private:
    GtkWidget* TabLabel(long page);
    static void SwitchPageCallBack(GtkNotebook* notebook, gpointer page, guint number, gpointer pane);
};
