// The standard controls' panes on native windows, under X, in one child
// process: the scroller's value, range and steps (pending bounds, a value
// that waits for them, the wheel), scroll bars and sliders as the
// language sees them; the pulsing progress bar; the group box's caption;
// tab and page panels showing one page; the canvas's Paint, Scroll, keys
// and its Graphics once its pane closed; static text settings and drawing;
// the shapes' hit tests and drawing; mouse cursors; SelectColor answered
// from a timeout; the theme colours; every pane drawn into a picture.
#include "Common/Linux/Appearance.h"
#include "Common/Linux/GroupBoxGTK.h"
#include "Common/Linux/ProgressBarGTK.h"
#include "Common/Linux/SurfacePixels.h"
#include "Common/Linux/ScrollBarGTK.h"
#include "Common/Linux/TabPanelGTK.h"
#include "Common/controls/CanvasControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/files/FileClasses.h"
#include "Common/files/OLEContainer.h"
#include "support/AlertRecorder.h"
#include "Common/controls/GroupBoxControl.h"
#include "Common/controls/ProgressBarControl.h"
#include "Common/controls/ScrollBarControl.h"
#include "Common/controls/ShapeControls.h"
#include "Common/controls/StaticTextControl.h"
#include "Common/controls/TabPanelControl.h"
#include "Common/framework/MouseCursor.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RuntimeMain.h"
#include "ControlFixtures.h"
#include "support/GtkChecks.h"
#include "support/RaiseRecorder.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
// Returns 1 when a colour is chosen and 0 when the dialog is cancelled; on a cancel the variable
// behind `value` keeps what it held. The colour is packed as 0xRRGGBB.
int32_t selectColor(uint32_t* value, stringStorage* prompt);
// The three cursor getters hand the caller a reference, which Cursors gives back with
// RuntimeUnlockObject.
RuntimeObject* getWatchCursor();
RuntimeObject* getArrowCursor();
RuntimeObject* getIBeamCursor();
uint32_t getFrameColor();
uint32_t getFillColor();
uint32_t getTextColor();
uint32_t getLightBevelColor();
uint32_t getDarkBevelColor();
void RuntimeGraphicsFillRect(RuntimeObject* g, int32_t x, int32_t y, int32_t width, int32_t height);
void graphicsForeColorSetter(RuntimeObject* g, int32_t, int32_t colour);
}

using namespace controltest;
using namespace panetest;

namespace {

// The cast from RuntimeObject to RuntimeControl relies on the header being the first member of the
// control. CString points into a temporary string, so the characters must be copied into the
// returned std::string within this one statement.
std::string NameOf(RuntimeObject* control)
{
    return string(reinterpret_cast<RuntimeControl*>(control)->mName).CString();
}

// Events() gathers the lines of the handlers into one string, each closed by a semicolon. One
// comparison then checks which events fired, how often and in what order, provided the test
// cleared the string just before the action.
void Log(const std::string& line)
{
    Events() += line + ";";
}

// The colour (0xRRGGBB) of a pixel of the window's content.
uint32_t WindowPixel(NativeWindow* w, int x, int y)
{
    // Drawing that is still pending has to reach the window first, or the pixel read back would be
    // the one from before the change.
    Settle();
    // With a null destination GDK makes a new pixbuf, here of a single pixel; the caller owns it,
    // hence the unref below.
    GdkPixbuf* pixel = gdk_pixbuf_get_from_drawable(nullptr, w->mWidget->window, gdk_rgb_get_colormap(), x, y, 0, 0,
                                                    1, 1);
    // A colour here takes 24 bits, so 0xFFFFFFFF can't equal one that was really read. A failed
    // read therefore fails the comparison instead of passing for white.
    if (!pixel) return 0xFFFFFFFF;
    const guchar* p = gdk_pixbuf_get_pixels(pixel);
    const uint32_t rgb = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    g_object_unref(pixel);
    return rgb;
}

// Runs the main context for the time given.
void RunFor(unsigned milliseconds)
{
    // The loop is entered again from inside the test, so timers such as the one that pulses a
    // progress bar get their turn; a plain sleep would leave them waiting.
    NestedLoop loop;
    loop.EndAfter(milliseconds);
    loop.Run();
}

// ---------------------------------------------------------------------------
// Scrollers

struct ScrollRecorder : ScrollerDelegate {
    // Writes the old and new value of a report as "old>new;", so a test sees clamping, repeated
    // reports and unwanted steps in between from one string.
    void ScrollerValueChanged(Scroller*, long oldValue, long newValue) override
    {
        log += std::to_string(oldValue) + ">" + std::to_string(newValue) + ";";
    }
    std::string log;
};

int32_t sValueInsideHandler;
// While true, the ValueChanged handler below assigns the bar's value again from inside the event.
// It is shared by all bars using that handler, so a test has to set it back at once.
bool sSetValueInsideHandler;

// Logs the value the pane answers next to the Maximum read straight from the control's field. The
// two can differ during the event, and that shows whether the setter stores its field before or
// after it tells the pane.
void ValueChanged(RuntimeObject* bar)
{
    const int32_t value = scrollerPropGetter(bar, 1);
    Log("ValueChanged " + std::to_string(value) + ", Maximum field " +
        std::to_string(reinterpret_cast<ScrollBarControl*>(bar)->maximum));
    // Assigns a value one higher than the one reported. If the control fired ValueChanged for this
    // too, the handler would call itself again and again.
    if (sSetValueInsideHandler) scrollerPropSetter(bar, 1, value + 1);
}

// Answers 1, which makes the pane capture the mouse; without that the later drag would have no
// press to belong to.
int32_t ScrollMouseDown(RuntimeObject*, int32_t x, int32_t y)
{
    Log("MouseDown " + std::to_string(x) + "," + std::to_string(y));
    return 1;
}

void ScrollMouseDrag(RuntimeObject*, int32_t x, int32_t y)
{
    Log("MouseDrag " + std::to_string(x) + "," + std::to_string(y));
}

// Passed to NewControl as the step that fills in the properties before the pane exists. In these
// property calls index 0 is the minimum, 1 the value, 2 the maximum and 3 the line step.
void ConfigureScrollBar(RuntimeObject* o)
{
    scrollerPropSetter(o, 2, 100);
    scrollerPropSetter(o, 1, 30);
    scrollerPropSetter(o, 3, 5);
    boolSetter(o, offsetof(ScrollBarControl, liveScroll), 1);
}

// Tests the native Scroller first, through a recorder and the GtkAdjustment behind it, and then
// the ScrollBar control built on it, through its property functions and events. The checks on the
// native bar form one sequence: each starts from the range and value the previous one left.
void Scrollers(NativeWindow* w, WindowObject* windowObject)
{
    ScrollRecorder recorder;
    // R takes left, top, right and bottom, so this bar is 200 wide and 16 high and comes out
    // horizontal. No argument states the direction; it follows from the shape.
    Scroller* bar = newScroller(&recorder, w, 0, R(10, 10, 210, 26), true);
    EXPECT_EQ(bar->mVertical, 0);
    EXPECT_TRUE(GTK_IS_HSCROLLBAR(bar->mWidget));
    Scroller* tall = newSlider(nullptr, w, 0, R(220, 10, 240, 110), false);
    EXPECT_TRUE(GTK_IS_VSCALE(tall->mWidget) && tall->mVertical) << "taller than wide: vertical";
    // The last argument of newSlider was false: GTK then reports the value when the thumb is let
    // go, not during the drag.
    EXPECT_EQ(gtk_range_get_update_policy(GTK_RANGE(tall->mWidget)), GTK_UPDATE_DISCONTINUOUS);
    Scroller* square = newSlider(nullptr, w, 0, R(250, 10, 290, 50), true);
    EXPECT_TRUE(GTK_IS_HSCALE(square->mWidget)) << "a square one is horizontal";
    EXPECT_FALSE(gtk_scale_get_draw_value(GTK_SCALE(square->mWidget)));

    // The state of a new scroller before any setter: range 0 to 100, value 0, steps of 1 and 20.
    // The reports expected below count from that 0.
    EXPECT_EQ((std::vector<long>{bar->GetMinimum(), bar->GetMaximum(), bar->GetValue(), bar->GetLineStep(),
                                 bar->GetPageStep()}),
              (std::vector<long>{0, 100, 0, 1, 20}));
    bar->SetValue(0);
    EXPECT_EQ(recorder.log, "") << "the same value reports nothing";
    // 150 is clamped to the maximum, 100, and reported as 0>100. Setting 100 afterwards finds the
    // value unchanged and adds no second report.
    bar->SetValue(150);
    bar->SetValue(100);
    EXPECT_EQ(recorder.log, "0>100;") << "clamped, reported once";
    bar->SetLineStep(7);
    bar->SetPageStep(30);
    EXPECT_EQ(bar->GetLineStep(), 7) << "each step keeps the other";
    EXPECT_EQ(bar->GetPageStep(), 30);

    // A range that is empty or inverted stays pending and disables the
    // scroller, whose thumb fills the trough (nothing to scroll) with the
    // value kept; a value set meanwhile waits for the range.
    GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(bar->mWidget));
    recorder.log.clear();
    // The value stood at 100, so lowering the maximum to 40 drags it along and reports the change,
    // although no one called SetValue.
    bar->SetMaximum(40);
    EXPECT_EQ(recorder.log, "100>40;");
    EXPECT_EQ(adjustment->page_size, 0) << "room to scroll: a thumb of its own size";
    // 50 lies above the maximum of 40, so this bound can't go to GTK yet. The scroller answers the
    // new minimum while the adjustment keeps its old range and the value 40.
    bar->SetMinimum(50);
    EXPECT_FALSE(bar->mEnabled);
    EXPECT_EQ(bar->GetMinimum(), 50);
    EXPECT_EQ(bar->GetMaximum(), 40) << "the bound GTK had is still answered";
    EXPECT_EQ((std::vector<double>{adjustment->page_size, adjustment->value}),
              (std::vector<double>{adjustment->upper - adjustment->lower, 40}))
        << "one page covers the whole range shown";
    // 45 is still below the minimum of 50, so the range stays inverted and this bound has to wait
    // as well.
    bar->SetMaximum(45);
    EXPECT_EQ(bar->GetMaximum(), 45) << "both pending";
    // 55 fits neither the range GTK still has nor the pending one of 50 to 45. It must be
    // remembered as it is: clamping now would lose it.
    bar->SetValue(55);
    EXPECT_EQ(bar->GetValue(), 55);
    EXPECT_EQ(recorder.log, "100>40;") << "nothing reported while the range is inverted";
    // The range becomes 50 to 60 and the waiting 55 goes in together with it. Were the bounds
    // applied first on their own, the old value 40 would be clamped to 50 and the log would show
    // 40>50 before 50>55.
    bar->SetMaximum(60);
    EXPECT_TRUE(bar->mEnabled);
    EXPECT_EQ((std::vector<double>{adjustment->lower, adjustment->upper, adjustment->value, adjustment->page_size}),
              (std::vector<double>{50, 60, 55, 0}))
        << "the value set meanwhile is not lost";
    EXPECT_EQ(recorder.log, "100>40;40>55;") << "one report, no clamped value in between";
    // A range of 50 to 50 has no room to move in, so equal bounds are treated like inverted ones.
    bar->SetMaximum(50);
    EXPECT_EQ(bar->GetMaximum(), 50) << "equal to the minimum: pending";
    EXPECT_FALSE(bar->mEnabled);
    // The range turns valid from the other side this time: lowering the minimum to 0 releases the
    // pending maximum of 50 to GTK.
    bar->SetMinimum(0);
    EXPECT_TRUE(bar->mEnabled) << "a valid range again";
    EXPECT_EQ(adjustment->upper, 50);

    // The wheel moves by the wheel step per line.
    bar->mWheelStep = 5;
    recorder.log.clear();
    // Three lines at 5 each take 10 to 25, well inside 0 to 50, so no clamping hides a wrong step.
    bar->SetValue(10);
    EXPECT_TRUE(bar->HandleMouseWheel(0, 0, 3));
    EXPECT_EQ(bar->GetValue(), 25);

    // The language ScrollBar: what was set before the pane shows, silently.
    CompiledSubclass cls(ScrollBarClass());
    Handle(cls, ScrollBarHooks[kScrollerValueChanged], (void*)ValueChanged);
    Handle(cls, ScrollBarHooks[kScrollerMouseDown], (void*)ScrollMouseDown);
    Handle(cls, ScrollBarHooks[kScrollerMouseDrag], (void*)ScrollMouseDrag);
    Events().clear();
    // The handlers are attached to the class before this call, so an event fired while the pane is
    // being made would show up in the log.
    RuntimeControl* control = NewControl(cls, w, windowObject, "bar", R(10, 40, 210, 56), ConfigureScrollBar);
    RuntimeObject* o = &control->header;
    auto* pane = static_cast<Scroller*>(control->mPane);
    EXPECT_EQ(pane->GetValue(), 30);
    EXPECT_EQ(pane->mWheelStep, 5) << "LineStep when the pane was made";
    EXPECT_EQ(Events(), "") << "no ValueChanged while the pane was made";
    // The value 30 is clamped to the new maximum of 10, and that fires the event in the middle of
    // the setter. The handler therefore sees the value 10 while the Maximum field still holds 100.
    scrollerPropSetter(o, 2, 10);
    EXPECT_EQ(Events(), "ValueChanged 10, Maximum field 100;") << "the handler reads the pane, before the field";
    EXPECT_EQ(scrollerPropGetter(o, 2), 10);
    Events().clear();
    sSetValueInsideHandler = true;
    // The handler logs 3 and then assigns 4 from inside the event. One line in the log and a value
    // that reads 4 show that the inner assignment took effect without firing.
    scrollerPropSetter(o, 1, 3);
    sSetValueInsideHandler = false;
    EXPECT_EQ(Events(), "ValueChanged 3, Maximum field 10;") << "no ValueChanged from inside one";
    EXPECT_EQ(scrollerPropGetter(o, 1), 4);

    // A disabled control stays disabled when its range becomes valid.
    controlEnabledSetter(o, 0, 0);
    scrollerPropSetter(o, 0, 20);
    scrollerPropSetter(o, 2, 30);
    EXPECT_FALSE(pane->mEnabled);
    // Enabled again for the click that follows.
    controlEnabledSetter(o, 0, 1);

    // A MouseDown that answers True holds the mouse; drags are relative.
    Events().clear();
    // The bar's corner is at (10, 40), so the press at (30, 45) reaches the handler as 20,5 and
    // the drag to (40, 50) as 30,10.
    EXPECT_TRUE(pane->HandleClick(30, 45, 0));
    EXPECT_EQ(GetCaptureMouse(), pane);
    pane->HandleMouseDrag(40, 50);
    // The capture is global. Left in place, it would still point at this pane after the control is
    // released, and Canvases later expects no capture at all.
    ReleaseMouse();
    EXPECT_EQ(Events(), "MouseDown 20,5;MouseDrag 30,10;");
    ReleaseControl(control);
}

// ---------------------------------------------------------------------------
// Progress bars and group boxes

int32_t BoxMouseDown(RuntimeObject* control, int32_t x, int32_t y)
{
    // The progress bar and the group box share this handler, so the control's name goes in front
    // to tell their lines apart.
    Log(NameOf(control) + " MouseDown " + std::to_string(x) + "," + std::to_string(y));
    return 1;
}

void BoxMouseDrag(RuntimeObject* control, int32_t x, int32_t y)
{
    Log(NameOf(control) + " MouseDrag " + std::to_string(x) + "," + std::to_string(y));
}

// Follows one native bar from indeterminate to determinate and back, using mPulseTask to see
// whether the timer exists and mPulses to see whether it does anything. After that the two
// controls are compared in how they report mouse positions.
void ProgressAndGroup(NativeWindow* w, WindowObject* windowObject)
{
    // The last two arguments are the value and the maximum; with a maximum of 0 there is no
    // fraction to show.
    auto* busy = static_cast<ProgressBarGTK*>(newProgressBar(w, 0, R(10, 120, 210, 140), 0, 0));
    ASSERT_NE(busy->mPulseTask, nullptr) << "a maximum below 1 pulses at once";
    const int32_t first = busy->mPulses;
    RunFor(600);
    EXPECT_GT(busy->mPulses, first) << "it pulses while shown";
    // Action 8 hides a pane and 7 shows it. The count is read after hiding and must not move
    // during the wait, although a shown bar would have pulsed.
    busy->HandleAction(8);
    const int32_t hidden = busy->mPulses;
    RunFor(400);
    EXPECT_EQ(busy->mPulses, hidden) << "and not while hidden";
    busy->HandleAction(7);
    // The bar has no maximum yet, so this 30 can't be shown; it is kept until the next line
    // supplies 100, which gives 30 / 100 = 0.3.
    busy->SetValue(30);
    busy->SetMaximum(100);
    EXPECT_EQ(busy->mPulseTask, nullptr) << "a maximum above 0 stops pulsing";
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(busy->mWidget)), 0.3)
        << "and shows the value kept";
    // Values beyond the range end at its edges: 150 of 100 shows as a full bar and -5 as an empty
    // one.
    busy->SetValue(150);
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(busy->mWidget)), 1.0);
    busy->SetValue(-5);
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(busy->mWidget)), 0.0);
    // Going back to 0 must start a new pulse task, since the earlier one was ended by the maximum
    // of 100.
    busy->SetMaximum(0);
    EXPECT_NE(busy->mPulseTask, nullptr);

    // The language controls: MouseDown in window coordinates, MouseDrag
    // relative to the pane.
    CompiledSubclass barClass(ProgressBarClass());
    Handle(barClass, ProgressBarHooks[0], (void*)BoxMouseDown);
    Handle(barClass, ProgressBarHooks[1], (void*)BoxMouseDrag);
    RuntimeControl* bar = NewControl(barClass, w, windowObject, "bar", R(20, 150, 220, 170));
    CompiledSubclass groupClass(GroupBoxClass());
    Handle(groupClass, GroupBoxHooks[0], (void*)BoxMouseDown);
    Handle(groupClass, GroupBoxHooks[1], (void*)BoxMouseDrag);
    RuntimeControl* group = NewControl(groupClass, w, windowObject, "group", R(240, 120, 400, 200), [](RuntimeObject* o) {
        string caption("&Options");
        groupCaptionSetter(o, 0, caption.GetStringStorage());
    });
    Events().clear();
    // The press keeps its window position, 40,160. The drag to the same point is measured from the
    // bar's corner at (20, 150) and so reads 20,10.
    EXPECT_TRUE(bar->mPane->HandleClick(40, 160, 0));
    bar->mPane->HandleMouseDrag(40, 160);
    // Each press was answered with True and captured the mouse, so it is let go before the next
    // control is clicked.
    ReleaseMouse();
    // This is the group's own top left corner: the press reads 240,120 and the drag 0,0.
    EXPECT_TRUE(group->mPane->HandleClick(240, 120, 0));
    group->mPane->HandleMouseDrag(240, 120);
    ReleaseMouse();
    EXPECT_EQ(Events(), "bar MouseDown 40,160;bar MouseDrag 20,10;group MouseDown 240,120;group MouseDrag 0,0;");

    // The caption shows its mnemonic; getCaption gives the text without it.
    auto* groupPane = static_cast<GroupBoxGTK*>(group->mPane);
    GtkWidget* label = gtk_frame_get_label_widget(GTK_FRAME(groupPane->mWidget));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Options");
    // GTK gives the key of a mnemonic in lower case, hence 'o' for the capital in "&Options".
    EXPECT_EQ(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)), (guint)'o');
    const string caption = groupPane->getCaption();
    EXPECT_EQ(caption.CompareWithCase(string("Options")), 0);
    EXPECT_EQ(caption.GetEncoding(), kEncodingASCII);
    // The getter returns a reference that belongs to the caller, so it has to be removed after the
    // comparison.
    stringStorage* stored = groupCaptionGetter(&group->header, 0);
    EXPECT_EQ(string(stored).CompareWithCase(string("&Options")), 0) << "the property keeps the ampersand";
    stringStorage::RemoveReference(stored);
    groupTextSizeSetter(&group->header, 0, 18);
    // Pango stores sizes multiplied by PANGO_SCALE. The integer division drops a fraction, so the
    // check compares whole units: 18 in the property appears as 15 in the font.
    EXPECT_EQ(pango_font_description_get_size(label->style->font_desc) / PANGO_SCALE, 15);
    ReleaseControl(bar);
    ReleaseControl(group);
}

// ---------------------------------------------------------------------------
// Tab panels and page panels

struct TabRecorder : TabPanelDelegate {
    // Asks the panel for its value during the callback instead of afterwards, which checks that
    // the new page is already current when the delegate hears of it.
    void tabPanelChanged(TabPanel* panel) override { log += "changed " + std::to_string(panel->getValue()) + ";"; }
    std::string log;
};

// The property counts pages from 0, unlike getValue of the native panel, which counts from 1.
void TabChange(RuntimeObject* tabs)
{
    Log("Change " + std::to_string(tabPanelValueGetter(tabs, 0)));
}

void PageChange(RuntimeObject* pages)
{
    Log("Change " + std::to_string(PagePanelValueGetter(pages, 0)));
}

// Tests the native tab panel, then the TabPanel and PagePanel controls. Three ways of counting
// meet here: the native value and a child's page number start at 1, caption indices and the
// controls' Value start at 0, and a native value of 0 means there are no pages.
void TabsAndPages(NativeWindow* w, WindowObject* windowObject)
{
    TabRecorder recorder;
    FontStructure font("System", 12);
    auto* tabs = static_cast<TabPanelGTK*>(newTabPanel(&recorder, font, w, 0, R(10, 210, 300, 330), 1, 0));
    GtkNotebook* notebook = GTK_NOTEBOOK(tabs->mWidget);
    EXPECT_EQ(tabs->getValue(), 0) << "no pages";
    EXPECT_EQ(gtk_notebook_get_tab_pos(notebook), GTK_POS_BOTTOM);
    tabs->setFacing(7);
    EXPECT_EQ(tabs->mFacing, 7);
    EXPECT_EQ(gtk_notebook_get_tab_pos(notebook), GTK_POS_BOTTOM) << "7 is kept and changes nothing";
    tabs->addPanel(string("&First"));
    tabs->addPanel(string("Second"));
    EXPECT_EQ(recorder.log, "") << "adding pages is no choice";
    EXPECT_EQ(tabs->GetCount(), 2);
    EXPECT_EQ(tabs->getValue(), 1);
    GtkWidget* firstLabel = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, 0));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(firstLabel)), "&First") << "addPanel shows the caption as it is";
    // Index 1 is the second page, although the same page is number 2 to setValue.
    tabs->SetCaption(1, string("&Second"));
    GtkWidget* secondLabel = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, 1));
    EXPECT_EQ(gtk_label_get_mnemonic_keyval(GTK_LABEL(secondLabel)), (guint)'s') << "SetCaption shows a mnemonic";
    // The text comes back without the ampersand that marks the mnemonic.
    EXPECT_EQ(tabs->GetCaption(1).CompareWithCase(string("Second")), 0);

    // Page 1 is current already, yet the call reports. A delegate can't take a report as proof
    // that the page is a different one.
    tabs->setValue(1);
    EXPECT_EQ(recorder.log, "changed 1;") << "the current page still reports, once";
    recorder.log.clear();
    tabs->setValue(2);
    EXPECT_EQ(recorder.log, "changed 2;") << "a switch from code reports once";
    recorder.log.clear();
    // GTK counts from 0, so this is the page the panel calls 1.
    gtk_notebook_set_current_page(notebook, 0);  // the user's road: "switch-page" from GTK
    EXPECT_EQ(recorder.log, "changed 1;") << "once, with the new page already current";

    // The page rule: children of the current page only.
    auto* onFirst = new ContainerPane(tabs, 1, R(20, 240, 100, 260));
    auto* onSecond = new ContainerPane(tabs, 2, R(20, 270, 100, 290));
    tabs->setValue(2);
    // Making the panel visible must not simply show its children: page 2 is current, so the pane
    // on page 1 stays hidden.
    tabs->SetTabPanelVisible(true);
    EXPECT_EQ((std::vector<int>{onFirst->mTabVisible, onSecond->mTabVisible}), (std::vector<int>{0, 1}));
    // Hiding the panel takes the child of its current page with it and clears the panel's own flag
    // too, as needed when one panel sits on a page of another.
    tabs->SetTabPanelVisible(false);
    EXPECT_EQ((std::vector<int>{onFirst->mTabVisible, onSecond->mTabVisible, tabs->mTabVisible}),
              (std::vector<int>{0, 0, 0}));
    tabs->SetTabPanelVisible(true);

    // The language TabPanel: pages from TabDefinition, the controls on its
    // pages inside its pane, Change once per Value.
    CompiledSubclass tabClass(TabPanelClass());
    Handle(tabClass, TabPanelHooks[kTabPanelChange], (void*)TabChange);
    RuntimeControl* panel = NewControl(tabClass, w, windowObject, "panel", R(310, 210, 500, 330), [](RuntimeObject* o) {
        // The lines end in two different ways, and the last one is ended as well. The count of 2
        // below shows that both endings separate captions and that the final one adds no empty
        // page.
        string definition("One\r\nTwo\n");
        stringSetter(o, offsetof(TabPanelControl, tabDefinition), definition.GetStringStorage());
    });
    RuntimeObject* p = &panel->header;
    auto* panelPane = static_cast<TabPanel*>(panel->mPane);
    EXPECT_EQ(panelPane->GetCount(), 2);
    CompiledSubclass childClass(CanvasClass());
    // The control is made on the window, but its bounds lie inside the panel's and it names page
    // 2, so its pane ends up as a child of the panel.
    RuntimeControl* child = NewControl(childClass, w, windowObject, "child", R(320, 240, 400, 260),
                                       [](RuntimeObject* o) { reinterpret_cast<RuntimeControl*>(o)->mTabPanelIndex = 2; });
    EXPECT_EQ(child->mPane->GetParent(), panelPane) << "a control on a page is the panel's";
    Events().clear();
    // Value 1 is the second page, the one the child names as 2, so the child appears; Value 0
    // hides it again.
    tabPanelValueSetter(p, 0, 1);
    EXPECT_EQ(Events(), "Change 1;");
    EXPECT_TRUE(child->mPane->mTabVisible);
    tabPanelValueSetter(p, 0, 0);
    EXPECT_FALSE(child->mPane->mTabVisible);
    // With two pages the valid indices are 0 and 1. Two reads and one write outside them raise
    // three exceptions; the failed reads return null, so there is no reference to give back.
    RaiseRecorder raises;
    EXPECT_EQ(tabPanelCaptionGetter(p, -1), nullptr);
    EXPECT_EQ(tabPanelCaptionGetter(p, 2), nullptr);
    string renamed("T&wo");
    tabPanelCaptionSetter(p, 2, renamed.GetStringStorage());
    EXPECT_EQ(raises.count("OutOfBoundsException"), 3);
    stringStorage* caption = tabPanelCaptionGetter(p, 1);
    EXPECT_EQ(string(caption).CompareWithCase(string("Two")), 0);
    stringStorage::RemoveReference(caption);

    // A PagePanel: past the end or below 0 is the last page; each
    // assignment fires Change.
    CompiledSubclass pageClass(PagePanelClass());
    Handle(pageClass, PagePanelHooks[0], (void*)PageChange);
    RuntimeControl* pages = NewControl(pageClass, w, windowObject, "pages", R(510, 210, 640, 330),
                                       [](RuntimeObject* o) { intSetter(o, 100, 3); });
    // Page 3 counted from 1 is the last of the three, the one that Value 2 shows.
    RuntimeControl* onPage3 = NewControl(childClass, w, windowObject, "onPage3", R(520, 220, 600, 240),
                                         [](RuntimeObject* o) { reinterpret_cast<RuntimeControl*>(o)->mTabPanelIndex = 3; });
    EXPECT_EQ(onPage3->mPane->GetParent(), pages->mPane);
    Events().clear();
    // With three pages the last Value is 2, so 7 and -1 both end there. The second assignment
    // changes no page and still fires Change.
    PagePanelValueSetter(&pages->header, 0, 7);
    PagePanelValueSetter(&pages->header, 0, -1);
    EXPECT_EQ(Events(), "Change 2;Change 2;");
    EXPECT_TRUE(onPage3->mPane->mTabVisible);
    PagePanelValueSetter(&pages->header, 0, 0);
    EXPECT_FALSE(onPage3->mPane->mTabVisible);
    for (RuntimeControl* c : {panel, child, pages, onPage3}) ReleaseControl(c);
}

// ---------------------------------------------------------------------------
// Canvas

void CanvasPaint(RuntimeObject*, RuntimeObject* g)
{
    // Fills canvas positions 5 to 24 both ways. With the canvas at (10, 340) that is 15 to 34
    // across and 345 to 364 down in the window.
    graphicsForeColorSetter(g, 0, 0xFF0000);
    RuntimeGraphicsFillRect(g, 5, 5, 20, 20);
}

// Answers 1, so the pane counts the key as handled and HandleKeyPress returns true. The text is
// turned into UTF-8 first, so the log has the same bytes whatever encoding the key came in.
int32_t CanvasKeyDown(RuntimeObject*, stringStorage* key)
{
    Log("KeyDown " + std::string(string(key).GetUTF8String().CString()));
    return 1;
}

// Answers 0: the press is reported, but the pane doesn't capture the mouse.
int32_t CanvasMouseDown(RuntimeObject*, int32_t x, int32_t y)
{
    Log("MouseDown " + std::to_string(x) + "," + std::to_string(y));
    return 0;
}

// Goes through painting, scrolling, keys, mouse and the Graphics property on one canvas, and
// closes it at the end while a reference to its Graphics is still held.
void Canvases(NativeWindow* w, WindowObject* windowObject)
{
    CompiledSubclass cls(CanvasClass());
    Handle(cls, CanvasHooks[kCanvasPaint], (void*)CanvasPaint);
    Handle(cls, CanvasHooks[kCanvasKeyDown], (void*)CanvasKeyDown);
    Handle(cls, CanvasHooks[kCanvasMouseDown], (void*)CanvasMouseDown);
    RuntimeControl* canvas = NewControl(cls, w, windowObject, "canvas", R(10, 340, 210, 440));
    RuntimeObject* o = &canvas->header;
    auto* pane = static_cast<RuntimeCanvas*>(canvas->mPane);
    pane->InvalidatePane(true);
    // (25, 355) is the middle of the red square. Painting happens later, when the window is
    // exposed, so the pixel is polled.
    EXPECT_TRUE(WaitFor([&] { return WindowPixel(w, 25, 355) == 0xFF0000u; }))
        << "Paint drew with its Graphics, relative to the canvas";
    // (45, 375) is just past the square and (200, 430) near the far corner of the canvas. Equal
    // colours mean both still show the background.
    EXPECT_EQ(WindowPixel(w, 45, 375), WindowPixel(w, 200, 430)) << "and nothing more";

    // Scroll moves the pixels and the controls inside.
    CompiledSubclass buttonClass(ScrollBarClass());
    // A scroll bar serves as the control inside. Its bounds lie within the canvas, and so its pane
    // becomes a child of the canvas and can be moved along with it.
    RuntimeControl* inside = NewControl(buttonClass, w, windowObject, "inside", R(100, 400, 180, 416));
    ASSERT_EQ(inside->mPane->GetParent(), pane);
    // A scroll by nothing must move nothing: together with the next call the control has to end at
    // 100 + 5 = 105.
    canvasScroll(o, 0, 0, 0, 0, -10000, -10000, 1);
    canvasScroll(o, 5, 0, 0, 0, -10000, -10000, 1);
    EXPECT_EQ(inside->mPane->mBounds.left, 105);
    EXPECT_EQ(ctlPosGetter(&inside->header, kControlLeft), 105) << "the control's Left follows";
    canvasScroll(o, 0, 5, 0, 0, -10000, -10000, 0);
    EXPECT_EQ(inside->mPane->mBounds.top, 400) << "moveControls False leaves them";
    EXPECT_TRUE(WaitFor([&] { return WindowPixel(w, 25, 360) == 0xFF0000u; })) << "the pixels moved";

    // Keys: Tab only with AcceptTabs; other characters in UTF-8.
    Events().clear();
    // Refused, so it leaves no line in the log; the comparison below expects a single Tab, the one
    // sent after AcceptTabs was set.
    EXPECT_FALSE(pane->HandleKeyPress('\t', 0, 0));
    boolSetter(o, offsetof(CanvasControl, acceptTabs), 1);
    EXPECT_TRUE(pane->HandleKeyPress('\t', 0, 0));
    // 0xE9 lies above ASCII and becomes the two bytes C3 A9 in UTF-8.
    EXPECT_TRUE(pane->HandleUnicodeInput(0xE9, 0, 0));
    EXPECT_EQ(Events(), "KeyDown \t;KeyDown \xC3\xA9;");
    EXPECT_FALSE(pane->AcceptFocus()) << "AcceptFocus is False by default";
    boolSetter(o, offsetof(CanvasControl, acceptFocus), 1);
    EXPECT_TRUE(pane->AcceptFocus());

    // A MouseDown that answers False: no capture, so no drag or release.
    Events().clear();
    EXPECT_FALSE(pane->HandleClick(30, 350, 0));
    EXPECT_EQ(Events(), "MouseDown 20,10;");
    EXPECT_EQ(GetCaptureMouse(), nullptr);
    QZ::Rect area;
    // The canvas spans (10, 340) to (210, 440). The area reaches 3 pixels further on all four
    // sides: top 337, left 7, bottom 443, right 213.
    EXPECT_TRUE(pane->UpdateBounds(&area));
    EXPECT_EQ((std::vector<int>{area.top, area.left, area.bottom, area.right}),
              (std::vector<int>{337, 7, 443, 213}))
        << "room for a focus ring";

    // The Graphics property: one object for the control; once the pane
    // closes it has no context (its pane is gone) and draws nothing.
    RuntimeObject* g = canvasGraphicsGetter(o, 0);
    ASSERT_NE(g, nullptr);
    RuntimeObject* again = canvasGraphicsGetter(o, 0);
    EXPECT_EQ(again, g);
    RuntimeUnlockObject(again);
    ASSERT_NE(reinterpret_cast<RuntimeGraphics*>(g)->mGraphics, nullptr);
    // The control inside is closed before the canvas that holds its pane.
    ControlClose(&inside->header);
    ControlClose(o);
    Settle();
    EXPECT_EQ(reinterpret_cast<RuntimeGraphics*>(g)->mGraphics, nullptr) << "detached when the pane closed";
    // Program code may still hold the Graphics after its canvas has closed, so a call without a
    // context has to do nothing instead of crashing.
    RuntimeGraphicsFillRect(g, 0, 0, 10, 10);
    // A closed canvas returns null and no reference, so there is nothing to unlock for this call.
    EXPECT_EQ(canvasGraphicsGetter(o, 0), nullptr);
    RuntimeUnlockObject(g);
    ReleaseControl(inside);
    ReleaseControl(canvas);
}

// ---------------------------------------------------------------------------
// Static text

void StaticTexts(NativeWindow* w, WindowObject* windowObject)
{
    CompiledSubclass cls(StaticTextClass());
    RuntimeControl* text = NewControl(cls, w, windowObject, "text", R(220, 340, 420, 380), [](RuntimeObject* o) {
        string caption("Hello");
        staticCaptionSetter(o, 0, caption.GetStringStorage());
        staticTextColorSetter(o, 0, 0x0000FF);
        staticTextAlignSetter(o, 0, 2);
    });
    RuntimeObject* o = &text->header;
    GtkWidget* label = text->mPane->mWidget;
    gfloat x = 0, y = 0;
    gtk_misc_get_alignment(GTK_MISC(label), &x, &y);
    // GTK's alignment runs from 0 to 1: 1.0 is the right edge and 0.5 the middle of the height,
    // the place for text on one line.
    EXPECT_EQ((std::vector<float>{x, y}), (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(gtk_label_get_justify(GTK_LABEL(label)), GTK_JUSTIFY_RIGHT);
    // GDK's colour channels have 16 bits, so the full blue 0xFF arrives as 0xFFFF.
    EXPECT_EQ(label->style->fg[GTK_STATE_NORMAL].blue, 0xFFFF) << "TextColor in the label";
    string other("HELLO");
    staticCaptionSetter(o, 0, other.GetStringStorage());
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "HELLO") << "another letter case is another text";
    // The property stores the number although no alignment belongs to it, and the label keeps the
    // one it had, here the right edge.
    staticTextAlignSetter(o, 0, 5);
    EXPECT_EQ(shortGetter(o, offsetof(StaticTextControl, textAlign)), 5);
    gtk_misc_get_alignment(GTK_MISC(label), &x, &y);
    EXPECT_EQ(x, 1.0f) << "alignment 5 changes nothing";
    // This matters further down too: the search for ink looks at the 20 leftmost columns of the
    // control.
    staticTextAlignSetter(o, 0, 0);
    StaticTextMultilineSetter(o, 0, 1);
    gtk_misc_get_alignment(GTK_MISC(label), &x, &y);
    EXPECT_EQ(y, 0.0f) << "multiline text starts at the top";
    EXPECT_TRUE(gtk_label_get_line_wrap(GTK_LABEL(label)));
    StaticTextMultilineSetter(o, 0, 0);
    gtk_misc_get_alignment(GTK_MISC(label), &x, &y);
    EXPECT_EQ(y, 0.5f);
    int baseline = 0;
    EXPECT_TRUE(text->mPane->GetBaseline(baseline));
    EXPECT_GT(baseline, 10);

    // Drawn into a picture: two lines with an empty one between them; a
    // disabled text in the lighter shade.
    string lines("A\r\rB");
    staticCaptionSetter(o, 0, lines.GetStringStorage());
    staticTextColorSetter(o, 0, 0x000000);
    controlEnabledSetter(o, 0, 0);
    auto* surface = new DrawablePane(R(0, 0, 640, 480), 32, 0);
    Graphics* g = surface->getGraphics();
    text->mPane->DrawIntoOffscreen(g);
    // Two entries are expected, one for the A and one for the B. If the rows 345 to 354 and 374 to
    // 383 had ink, this would hold 345 and 374.
    std::vector<int> inkRows;  // the first row of each run of rows with ink
    // Any number below 339 will do: the first row with ink must not look like the continuation of
    // an earlier run, even if it is row 340.
    int lastInk = -10;
    int darkest = 255;
    // The control ends at 380. Looking 20 rows further also counts a line drawn past its bottom
    // edge.
    for (int row = 340; row < 400; ++row) {
        bool ink = false;
        for (int column = 220; column < 240; ++column) {
            QZ::RGBColor c;
            g->getPixel(column, row, c);
            // The picture starts out white and the text is grey, so the red channel is enough to
            // tell ink from background.
            if (c.red != 0xFFFF) ink = true;
            darkest = std::min(darkest, c.red >> 8);
        }
        if (!ink) continue;
        if (lastInk != row - 1) inkRows.push_back(row);
        lastInk = row;
    }
    EXPECT_EQ(inkRows.size(), 2u) << "two lines of ink";
    // The tops of A and B should be about two line heights apart, and 3 pixels are allowed for
    // rounding. With a height of 15 the distance must exceed 27; if the empty line were dropped it
    // would be about 15.
    if (inkRows.size() == 2) EXPECT_GT(inkRows[1] - inkRows[0], 2 * g->FontHeight() - 3) << "a line left empty";
    // The text colour was set to black, which drawn as it is would give 0 here.
    EXPECT_GE(darkest, 0x5F) << "black drawn disabled is a lighter grey";
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_drawable(nullptr, surface->mPixmap, gdk_rgb_get_colormap(), 200, 330, 0, 0, 240, 80);
    g_mkdir_with_parents(QZ_SCREENSHOT_DIR, 0755);
    gdk_pixbuf_save(picture, QZ_SCREENSHOT_DIR "/static_text_drawn.png", "png", nullptr, nullptr);
    g_object_unref(picture);
    // The Graphics goes before the surface it draws on.
    g->Release();
    surface->removeReference();
    ReleaseControl(text);
}

// ---------------------------------------------------------------------------
// Shapes

int32_t ShapeMouseDown(RuntimeObject* control, int32_t x, int32_t y)
{
    // Logs the position relative to the shape and answers 0, so the press isn't held and
    // HandleClick returns false even though the event fired.
    Log(NameOf(control) + " " + std::to_string(x) + "," + std::to_string(y));
    return 0;
}

// The first line is a bare pane with its ends set by hand, to test the hit distance alone. The
// three controls that follow are checked by their pixels and then by clicks.
void Shapes(NativeWindow* w, WindowObject* windowObject)
{
    // The line's hit test: within 6 pixels of the line through its ends.
    auto* line = new EditLine(w, 0, R(10, 10, 11, 101));
    line->mX1 = 10;
    line->mY1 = 10;
    line->mX2 = 100;
    line->mY2 = 10;
    const struct {
        int x, y;
        // The line runs along y = 10. At y = 15 the distance is 5 and it hits; at 16 and 4 it is 6
        // and misses, so the limit itself is outside. The point (200, 14) lies far past the end at
        // x = 100 and still hits, because the distance is taken to the line extended without end.
        bool hit;
    } cases[] = {{50, 15, true}, {50, 16, false}, {50, 4, false}, {200, 14, true}};
    for (const auto& c : cases) EXPECT_EQ(line->TakesClickAt(c.x, c.y), c.hit) << c.x << "," << c.y;
    line->mX2 = 10;
    EXPECT_TRUE(line->TakesClickAt(300, 300)) << "a line whose ends coincide is hit anywhere";

    CompiledSubclass lineClass(LineClass()), ovalClass(OvalClass()), rectClass(RectangleClass());
    Handle(lineClass, LineHooks[0], (void*)ShapeMouseDown);
    Handle(ovalClass, OvalHooks[0], (void*)ShapeMouseDown);
    Handle(rectClass, RectangleHooks[0], (void*)ShapeMouseDown);
    // The bounds given are empty and the ends run from lower right to upper left. The pane has to
    // work out its place from the ends, whichever way round they come.
    RuntimeControl* reversed = NewControl(lineClass, w, windowObject, "line", R(0, 0, 0, 0), [](RuntimeObject* o) {
        linePosSetter(o, offsetof(LineControl, x1), 400);
        linePosSetter(o, offsetof(LineControl, y1), 460);
        linePosSetter(o, offsetof(LineControl, x2), 300);
        linePosSetter(o, offsetof(LineControl, y2), 440);
        paneIntSetter(o, 142745720, 0x00FF00);
    });
    auto* linePane = static_cast<EditLine*>(reversed->mPane);
    EXPECT_EQ(paneIntGetter(&reversed->header, 142745720), 0x00FF00) << "the pane's field";
    RuntimeControl* oval = NewControl(ovalClass, w, windowObject, "oval", R(430, 340, 490, 380), [](RuntimeObject* o) {
        paneIntSetter(o, 121753700, 0x0000FF);
    });
    RuntimeControl* rect = NewControl(rectClass, w, windowObject, "rect", R(500, 340, 560, 380), [](RuntimeObject* o) {
        paneIntSetter(o, 121753700, 0xFFFF00);
        paneIntSetter(o, 125952104, 0xFFFFFF);
        paneIntSetter(o, 130150508, 0x000000);
        paneShortSetter(o, 134348912, -3);
    });
    // The value comes back with its sign, so the field is read as a signed short.
    EXPECT_EQ(paneShortGetter(&rect->header, 134348912), -3);
    // The swap belongs to drawing and not to the setters, so the test waits for the first paint.
    EXPECT_TRUE(WaitFor([&] { return linePane->mX1 == 300; })) << "the end points are swapped to draw";
    EXPECT_EQ(linePane->mY1, 440);
    // The rectangle spans 500 to 560, so 501 and 558 lie inside its left and right borders and 530
    // is in the middle.
    EXPECT_EQ(WindowPixel(w, 501, 360), 0xFFFFFFu) << "the top-left bevel";
    EXPECT_EQ(WindowPixel(w, 558, 360), 0x000000u) << "the bottom-right bevel";
    EXPECT_EQ(WindowPixel(w, 530, 360), 0xFFFF00u) << "the fill inside a 3-pixel border";
    EXPECT_EQ(WindowPixel(w, 460, 360), 0x0000FFu);
    // The point halfway between (300, 440) and (400, 460).
    EXPECT_EQ(WindowPixel(w, 350, 450), 0x00FF00u) << "on the line";

    // A disabled oval ignores clicks; a disabled line still fires.
    controlEnabledSetter(&oval->header, 0, 0);
    controlEnabledSetter(&reversed->header, 0, 0);
    Events().clear();
    // Returns false like the two below, but for another reason: the oval's handler isn't called,
    // so the log has no line for it.
    EXPECT_FALSE(oval->mPane->HandleClick(460, 360, 0));
    // Measured from the line's upper left corner at (300, 440): 350 - 300 = 50 and 450 - 440 = 10.
    EXPECT_FALSE(linePane->HandleClick(350, 450, 0));
    EXPECT_FALSE(rect->mPane->HandleClick(530, 350, 0));
    EXPECT_EQ(Events(), "line 50,10;rect 30,10;");
    for (RuntimeControl* c : {reversed, oval, rect}) ReleaseControl(c);
}

// ---------------------------------------------------------------------------
// Cursors, the colour picker, the theme

GdkCursorType ShownCursorType(NativeWindow* w)
{
    GdkCursor* cursor = gdk_window_get_cursor(w->mWidget->window);
    // A window without a cursor of its own gives GDK_LAST_CURSOR, which is no shape, so a missing
    // cursor fails the comparison instead of being dereferenced.
    return cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_LAST_CURSOR;
}

// Moves the real pointer and also feeds a motion event for the same place. The position the server
// knows and the one in the event then agree, and the cursor is chosen without waiting for the
// server's own event.
void MoveOver(NativeWindow* w, int x, int y)
{
    WarpTo(w, x, y);
    Feed(w, GDK_MOTION_NOTIFY, [&](GdkEvent* e) {
        e->motion.time = NextTime();
        e->motion.x = x;
        e->motion.y = y;
    });
    Settle();
}

// First counts the references that establishing a cursor takes on its GDK cursor, then checks
// which of two cursors wins when the pane and the application both have one.
void Cursors(NativeWindow* w)
{
    // An unknown number gives null; the next one is known and gives the arrow for dragging a
    // border sideways.
    EXPECT_EQ(GetCustomCursor(6600), nullptr);
    MouseCursor* border = GetCustomCursor(6601);
    ASSERT_NE(border, nullptr);
    // GDK keeps cursors of its own as well: counted from here.
    const guint references = border->mGdkCursor->ref_count;
    EXPECT_EQ(gdk_cursor_get_cursor_type(border->mGdkCursor), GDK_SB_H_DOUBLE_ARROW);
    MouseCursor* standard = GetStandardCursor(3);
    EstablishCursor(standard);
    EXPECT_EQ(GetEstablishedCursor(), nullptr) << "no GDK cursor: none established";
    EstablishCursor(border);
    // Establishing the same cursor twice is deliberate: the reference count may grow by one in
    // total, or repeated pointer moves would leak references.
    EstablishCursor(border);
    ASSERT_NE(GetEstablishedCursor(), nullptr);
    EXPECT_EQ(GetEstablishedCursor()->mGdkCursor, border->mGdkCursor);
    EXPECT_EQ(border->mGdkCursor->ref_count, references + 1) << "one established copy, one more reference";
    // Establishing null drops the copy and its reference, which brings the count back to where it
    // started.
    EstablishCursor(nullptr);
    EXPECT_EQ(border->mGdkCursor->ref_count, references);
    DisposeMouseCursor(border);
    DisposeMouseCursor(standard);

    RuntimeObject* arrow = getArrowCursor();
    RuntimeObject* watch = getWatchCursor();
    RuntimeObject* watch2 = getWatchCursor();
    RuntimeObject* ibeam = getIBeamCursor();
    EXPECT_NE(watch, watch2) << "each call a new object";
    EXPECT_EQ(CursorOfObject(arrow)->mGdkCursor, nullptr) << "the arrow is the default cursor";
    EXPECT_EQ(gdk_cursor_get_cursor_type(CursorOfObject(watch)->mGdkCursor), GDK_WATCH);
    EXPECT_EQ(gdk_cursor_get_cursor_type(CursorOfObject(ibeam)->mGdkCursor), GDK_XTERM);

    // Per control: over the pane its cursor; application-wide: everywhere.
    auto* pane = new ContainerPane(w, 0, R(560, 10, 620, 60));
    pane->setMouseCursor(CursorOfObject(watch));
    MoveOver(w, 580, 30);
    EXPECT_EQ(ShownCursorType(w), GDK_WATCH);
    RuntimeObject* app = CreateInstance(ApplicationClass());
    // The cursor code finds the application through this global, so it has to be set for the
    // application's cursor to count.
    gApplicationObject = app;
    appMouseCursorSetter(app, 24, ibeam);
    MoveOver(w, 590, 40);
    EXPECT_EQ(ShownCursorType(w), GDK_XTERM) << "the application's cursor wins";
    // The cursor is taken off and the global cleared before the object is unlocked, so that
    // nothing looks up a cursor through an application that is gone.
    appMouseCursorSetter(app, 24, nullptr);
    gApplicationObject = nullptr;
    RuntimeUnlockObject(app);
    // The pane has to let go of the cursor before the loop below unlocks the object it belongs to.
    pane->setMouseCursor(nullptr);
    pane->Close();
    for (RuntimeObject* c : {arrow, watch, watch2, ibeam}) RuntimeUnlockObject(c);
}

// Runs as a timeout inside the main loop that selectColor enters while its dialog is open.
// Returning TRUE keeps the timeout for another try; FALSE removes it once the dialog is answered.
// A null `ok` cancels.
gboolean AnswerColourDialog(gpointer ok)
{
    GtkWidget* dialog = nullptr;
    // GTK hands over the list but not the windows in it, so just the list is freed.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
        if (GTK_IS_COLOR_SELECTION_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            dialog = GTK_WIDGET(item->data);
    g_list_free(windows);
    if (!dialog) return TRUE;  // not shown yet: asked again
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Pick a colour");
    GtkWidget* selection = gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog));
    // The first member is GDK's pixel value. The channels have 16 bits, so 0x12 is written as
    // 0x1212, which becomes 0x12 again when packed into 0xRRGGBB.
    GdkColor colour = {0, 0x1212, 0x3434, 0x5656};
    // The colour is set for a cancel as well, so that case shows that a colour picked and then
    // cancelled is thrown away.
    gtk_color_selection_set_current_color(GTK_COLOR_SELECTION(selection), &colour);
    gtk_dialog_response(GTK_DIALOG(dialog), ok ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
    return FALSE;
}

void ColourPickerAndTheme()
{
    string prompt("Pick a colour");
    uint32_t value = 0xABCDEF;
    // Has to be queued before the call, which doesn't return until the dialog has been answered.
    g_timeout_add(50, AnswerColourDialog, nullptr);
    EXPECT_EQ(selectColor(&value, prompt.GetStringStorage()), 0) << "cancelled";
    EXPECT_EQ(value, 0xABCDEFu) << "the variable is left as it was";
    g_timeout_add(50, AnswerColourDialog, (gpointer)1);
    EXPECT_EQ(selectColor(&value, prompt.GetStringStorage()), 1);
    EXPECT_EQ(value, 0x123456u);

    // Dividing by 257 takes 16 bits to 8 exactly: 0xFFFF / 257 = 255. The result has the layout
    // the colour functions return.
    auto packed = [](int element) {
        const QZ::RGBColor c = GTKHelper::GetThemeColor(element);
        return (uint32_t)(c.red / 257) << 16 | (uint32_t)(c.green / 257) << 8 | (uint32_t)(c.blue / 257);
    };
    EXPECT_EQ((std::vector<uint32_t>{getFrameColor(), getFillColor(), getTextColor(), getLightBevelColor(),
                                     getDarkBevelColor()}),
              (std::vector<uint32_t>{packed(GTKHelper::kFrame), packed(GTKHelper::kFill), packed(GTKHelper::kText),
                                     packed(GTKHelper::kLightBevel), packed(GTKHelper::kDarkBevel)}));
}

// ---------------------------------------------------------------------------
// Every pane drawn into a picture: the themed look inside its bounds,
// nothing outside.

void DrawnIntoPictures(NativeWindow* w)
{
    FontStructure font("System", 12);
    Scroller* empty = newScroller(nullptr, w, 0, R(10, 10, 210, 26), true);
    // A maximum of 0 makes the range empty, the case in which the scroller is disabled and its
    // thumb fills the trough. It still has to draw something.
    empty->SetMaximum(0);
    Scroller* slider = newSlider(nullptr, w, 0, R(10, 40, 210, 66), true);
    slider->SetValue(50);
    ProgressBar* bar = newProgressBar(w, 0, R(10, 80, 210, 100), 40, 100);
    GroupBox* group = newGroupBox(w, 0, R(10, 110, 210, 180), string("&Group"), font);
    TabPanel* tabs = newTabPanel(nullptr, font, w, 0, R(220, 10, 420, 120), 0, 0);
    tabs->addPanel(string("One"));
    tabs->addPanel(string("Two"));
    for (SubPane* pane : std::vector<SubPane*>{empty, slider, bar, group, tabs}) {
        // A fresh surface for each pane, so ink from one can't count as drawn outside the next.
        // 480 by 200 leaves a margin around the tab panel, which reaches furthest, to (420, 120).
        auto* surface = new DrawablePane(R(0, 0, 480, 200), 32, 0);
        Graphics* g = surface->getGraphics();
        pane->DrawIntoOffscreen(g);
        // Read back at once: a pixel at a time is a round trip to the X
        // server each.
        const Pixels drawn(surface);
        int inside = 0, outside = 0;
        // Every second pixel in both directions is enough: 240 by 100 samples for each picture.
        for (int y = 0; y < 200; y += 2) {
            for (int x = 0; x < 480; x += 2) {
                const bool white = drawn.At(x, y) == 0xFFFFFF;
                // Right and bottom are exclusive, so ink in the column at bounds.right already
                // counts as outside.
                const bool in = x >= pane->mBounds.left && x < pane->mBounds.right && y >= pane->mBounds.top &&
                                y < pane->mBounds.bottom;
                if (!white) ++(in ? inside : outside);
            }
        }
        EXPECT_GT(inside, 20) << pane->mBounds.left << "," << pane->mBounds.top;
        EXPECT_EQ(outside, 0) << pane->mBounds.left << "," << pane->mBounds.top;
        if (pane == tabs) {
            GdkPixbuf* picture = gdk_pixbuf_get_from_drawable(nullptr, surface->mPixmap, gdk_rgb_get_colormap(), 0, 0,
                                                              0, 0, 480, 200);
            g_mkdir_with_parents(QZ_SCREENSHOT_DIR, 0755);
            gdk_pixbuf_save(picture, QZ_SCREENSHOT_DIR "/tab_panel_drawn.png", "png", nullptr, nullptr);
            g_object_unref(picture);
        }
        g->Release();
        surface->removeReference();
    }
}

// A movie player plays nothing: its pane is blank on screen, hides and
// shows, and drawn into a picture is a black frame with a cross.
void MoviePlayers(NativeWindow* w, WindowObject* windowObject)
{
    CompiledSubclass playerClass(MoviePlayerClass());
    RuntimeControl* player = NewControl(playerClass, w, windowObject, "movie", R(300, 400, 400, 460));
    SubPane* pane = player->mPane;
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->AcceptFocus());
    // The actions 8 and 7 hide and show this pane as they do the progress bar; a hidden pane must
    // refuse the focus.
    pane->HandleAction(8);
    EXPECT_FALSE(pane->AcceptFocus()) << "hidden";
    pane->HandleAction(7);
    EXPECT_TRUE(pane->AcceptFocus());
    EXPECT_FALSE(pane->HandleKeyPress('a', 0, 0));

    // Large enough for the pane at its place in the window, (300, 400) to (400, 460), since panes
    // draw at their window coordinates.
    auto* surface = new DrawablePane(R(0, 0, 480, 500), 32, 0);
    Graphics* g = surface->getGraphics();
    pane->DrawIntoOffscreen(g);
    auto black = [&](int x, int y) {
        QZ::RGBColor c;
        g->getPixel(x, y, c);
        return c.red == 0 && c.green == 0 && c.blue == 0;
    };
    EXPECT_TRUE(black(300, 400)) << "the frame's corner";
    // 399 is the last column of the pane, because its right bound of 400 is exclusive.
    EXPECT_TRUE(black(399, 430)) << "the frame's right edge";
    // 10 pixels down, the diagonals pass about 17 pixels in from each side.
    auto nearBlack = [&](int x, int y) { return black(x - 1, y) || black(x, y) || black(x + 1, y); };
    EXPECT_TRUE(nearBlack(317, 410)) << "the first diagonal";
    EXPECT_TRUE(nearBlack(382, 410)) << "the second diagonal";
    EXPECT_TRUE(nearBlack(350, 430)) << "where they cross";
    EXPECT_FALSE(black(350, 410)) << "between the diagonals";
    EXPECT_FALSE(black(299, 399)) << "outside the pane";
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_drawable(nullptr, surface->mPixmap, gdk_rgb_get_colormap(), 280, 380, 0, 0, 140, 100);
    g_mkdir_with_parents(QZ_SCREENSHOT_DIR, 0755);
    gdk_pixbuf_save(picture, QZ_SCREENSHOT_DIR "/movie_player_drawn.png", "png", nullptr, nullptr);
    g_object_unref(picture);
    g->Release();
    surface->removeReference();

    // The recorder must exist before the call below, which passes no Graphics and is expected to
    // raise an alert instead of drawing.
    AlertRecorder alerts;
    pane->DrawIntoOffscreen(nullptr);
    // The alert is matched by its path, number and text, so a change to one of them where it is
    // raised has to be repeated here.
    EXPECT_TRUE(alerts.firedOnce("Common/runMedia", 295, "context"));
}

extern "C" {
RuntimeObject* OLEContainerContentGetter(RuntimeObject*, int32_t);
int32_t OLEContainerCreateObject(RuntimeObject*);
void OLEContainerDestroyObject(RuntimeObject*);
}

// These three hold what the handlers received last, for OLEContainers to compare afterwards.
RuntimeObject* gOLEShown;
std::string gOLEEvent;
RuntimeArray* gOLEParameters;
void OLEShowObjectHandler(RuntimeObject* o) { gOLEShown = o; }
void OLEEventTriggeredHandler(RuntimeObject*, stringStorage* name, RuntimeArray* parameters)
{
    // Copies the characters, so the name can be compared after the call that passed it has
    // returned.
    gOLEEvent = stringStorage::CString(name);
    gOLEParameters = parameters;
}

// An OLEContainer with a ProgramID shows an empty pane: nothing is embedded.
// What its pane would report reaches the control's events.
void OLEContainers(NativeWindow* w, WindowObject* windowObject)
{
    CompiledSubclass containerClass(OLEContainerClass());
    Handle(containerClass, OLEContainerHooks[0], (void*)OLEShowObjectHandler);
    Handle(containerClass, OLEContainerHooks[1], (void*)OLEEventTriggeredHandler);
    RuntimeControl* container =
        NewControl(containerClass, w, windowObject, "ole", R(300, 470, 400, 520), [](RuntimeObject* o) {
            const string id("Word.Document");
            stringSetter(o, 100, id.GetStringStorage());
        });
    RuntimeObject* o = &container->header;
    ASSERT_NE(container->mPane, nullptr);
    // Creating fails with 0 and the content stays null. Destroying afterwards must do no harm even
    // though nothing was created.
    EXPECT_EQ(OLEContainerCreateObject(o), 0);
    EXPECT_EQ(OLEContainerContentGetter(o, 0), nullptr);
    OLEContainerDestroyObject(o);
    EXPECT_FALSE(container->mPane->AcceptFocus()) << "never activated";
    stringStorage* programID = stringGetter(o, 100);
    EXPECT_STREQ(stringStorage::CString(programID), "Word.Document");
    stringStorage::RemoveReference(programID);

    // Nothing is embedded that could send events, so the test calls the delegate itself, in the
    // place of the pane.
    OLEContainerDelegate* delegate = OLEContainerDelegateOf(o);
    ASSERT_NE(delegate, nullptr);
    delegate->OLEContainerShowObject();
    EXPECT_EQ(gOLEShown, o);
    // A made-up address that is compared and nowhere followed. It shows that the array is handed
    // on untouched; a handler or delegate that looked into it would crash.
    RuntimeArray* parameters = reinterpret_cast<RuntimeArray*>(0x1234);
    delegate->OLEContainerEventTriggered(string("DocumentSaved"), parameters);
    EXPECT_EQ(gOLEEvent, "DocumentSaved");
    EXPECT_EQ(gOLEParameters, parameters);
}

// The body of the test, run in the child process. The groups share one window, and a place may be
// used again once its controls are released: the movie player covers the spot where Shapes drew
// its line, so the order and the releases matter.
void StandardPanesUnderX()
{
    GTKHelper::Init();
    auto* w = new NativeWindow("standard panes", R(60, 60, 640, 700));
    // Lives on the stack of this function, so it outlasts the controls that the groups attach to
    // it.
    WindowObject windowObject;
    w->Show();
    Scrollers(w, &windowObject);
    ProgressAndGroup(w, &windowObject);
    TabsAndPages(w, &windowObject);
    Canvases(w, &windowObject);
    StaticTexts(w, &windowObject);
    Shapes(w, &windowObject);
    MoviePlayers(w, &windowObject);
    OLEContainers(w, &windowObject);
    // Lets pending closing and painting finish, so the screenshot shows the window as the groups
    // left it.
    Settle();
    SaveWindowPNG(GTK_WIDGET(w->mGtkWindow), QZ_SCREENSHOT_DIR "/standard_panes.png");
    Cursors(w);
    ColourPickerAndTheme();
    // A window of its own, so the panes drawn into pictures don't mix with those still in the
    // first one.
    auto* pictures = new NativeWindow("pictures", R(60, 60, 300, 500));
    pictures->Show();
    DrawnIntoPictures(pictures);
    pictures->Close();
    w->Close();
    Settle();
    // Both windows must have left the global list; one that remains points to a close that didn't
    // finish.
    EXPECT_EQ(gWindowList, nullptr);
}

// A suite name ending in DeathTest makes GoogleTest run it before the ordinary suites.
TEST(StandardPanesDeathTest, UnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The fast style forks the child from the running process without starting the program again.
    // GTK is initialised in the child, so the parent has no X connection of its own from this
    // test.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The child has to exit normally with code 0; a crash ends it by a signal and fails the test
    // here without taking the other tests down.
    EXPECT_EXIT(RunGtkChecksInChild(StandardPanesUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
