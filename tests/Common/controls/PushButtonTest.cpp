// The PushButton class and its GTK pane: the description against the
// instance record and the entry names, the values stored before a pane
// exists, and under X the click rule (receivers, then Action; a release
// outside does nothing; a taken MouseDown gives MouseUp), Return on the
// default button, Push, caption, font and Default on the GtkButton, and a
// control released while its pane stays.
#include "Common/controls/ControlClasses.h"
#include "Common/controls/PushButtonControl.h"
#include "Common/Linux/PushButtonGTK.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "ControlFixtures.h"
#include "Common/Linux/SurfacePixels.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <set>
#include <string>
#include <vector>

using namespace controltest;
using namespace panetest;

namespace {

TEST(PushButtonClass, DescribesTheRecordAndBindsEveryEntryName)
{
    // The builder keeps one description: a second call has to give the same pointer. The pointer
    // comparison of super below relies on RectControlClass doing likewise.
    ObjectDefinition* d = PushButtonClass();
    EXPECT_EQ(d, PushButtonClass());
    EXPECT_EQ(d->className, string("PushButton"));
    EXPECT_EQ(d->super, RectControlClass());
    EXPECT_EQ(d->objectSize, 128);
    EXPECT_EQ(d->destructor, PushButtonDestructor);
    // An ASSERT, because the next two lines read through the pointer and a null one would end the
    // test program instead of failing this test.
    ASSERT_NE(d->hookInstances, nullptr);
    EXPECT_EQ(d->hookInstances->name, string("CreatePane"));
    EXPECT_EQ(d->hookInstances->function, (void*)PushButtonCreatePane);
    // Each row is name:getter:setter. The vectors are compared element by element, so a property
    // out of order fails just as a missing one does.
    EXPECT_EQ(PropertyRows(d),
              (std::vector<std::string>{
                  "Caption:pushButtonTitleGetter:pushButtonTitleSetter",
                  "Default:pushButtonDefaultGetter:pushButtonDefaultSetter",
                  "Cancel:pushButtonCancelGetter:pushButtonCancelSetter",
                  "TextFont:pushButtonTextFontGetter:pushButtonTextFontSetter",
                  "TextSize:pushButtonTextSizeGetter:pushButtonTextSizeSetter",
                  "Bold:pushButtonBoldGetter:pushButtonBoldSetter",
                  "Italic:pushButtonItalicGetter:pushButtonItalicSetter",
                  "Underline:pushButtonUnderlineGetter:pushButtonUnderlineSetter",
              }));
    EXPECT_EQ(HookRows(d), (std::vector<std::string>{"Action()", "MouseDown(X As Integer, Y As Integer)Boolean",
                                                     "MouseUp(X As Integer, Y As Integer)Boolean", "GotFocus()",
                                                     "LostFocus()"}));
    std::vector<std::string> methods;
    // Walks the linked list of methods in its own order and pairs each name with the entry name of
    // its first implementation, so two swapped entry names would show here.
    for (ObjectMethod* m = d->methods; m; m = m->Next())
        methods.push_back(std::string(m->name.CString()) + ":" + m->record.implementations[0].entryName);
    EXPECT_EQ(methods, (std::vector<std::string>{"addActionNotificationReceiver:pbAddActionNotificationReceiver",
                                                 "removeActionNotificationReceiver:pbRemoveActionNotificationReceiver",
                                                 "Push:pushButtonPush"}));
    ASSERT_NE(d->interfaces, nullptr);
    EXPECT_EQ(d->interfaces->interface->className, string("actionSource"));
    ExpectEntryNamesResolve(d);
}

// The setters get values whose upper bits are dirty, as a caller that fills just the low part of
// an argument would leave them. The getters must give back the low part alone: 0x101 reads 1 and
// 0x10012 reads 0x12, which is 18.
TEST(PushButtonClass, WithoutAPaneTheSettersOnlyStore)
{
    CompiledSubclass cls(PushButtonClass());
    RuntimeObject* o = cls.New();
    // The ampersand is kept in the stored caption and comes back from the getter. It turns into a
    // mnemonic when the caption reaches a GtkLabel, as ButtonsUnderX checks with the same text.
    string caption("&Go");
    pushButtonTitleSetter(o, 0, caption.GetStringStorage());
    pushButtonDefaultSetter(o, 0, 0x101);
    pushButtonTextSizeSetter(o, 0, 0x10012);
    pushButtonBoldSetter(o, 0, 1);
    // The getter hands over a reference of its own, which the test gives back with RemoveReference
    // once it has compared the text.
    stringStorage* title = pushButtonTitleGetter(o, 0);
    EXPECT_EQ(string(title), caption);
    stringStorage::RemoveReference(title);
    EXPECT_EQ(pushButtonDefaultGetter(o, 0), 1) << "the low byte";
    EXPECT_EQ(pushButtonTextSizeGetter(o, 0), 18) << "the low 16 bits";
    EXPECT_EQ(pushButtonBoldGetter(o, 0), 1);
    EXPECT_EQ(pushButtonTextFontGetter(o, 0), nullptr) << "no font name was set";
    pushButtonPush(o);  // no pane: nothing
    // Read after the setters and Push have run, so it also shows that none of them made a pane.
    EXPECT_EQ(reinterpret_cast<RuntimeControl*>(o)->mPane, nullptr);
    RuntimeUnlockObject(o);
}

// ---------------------------------------------------------------------------
// Under X

bool sMouseDownTakes = false;

// The handlers append to the one string Events(), each entry ending in a semicolon. Comparing the
// whole string therefore checks which handlers ran, how often and in what order; a step clears it
// first.
void Action(RuntimeObject*)
{
    Events() += "Action;";
}

// Both answers are nonzero as a whole int32_t: 0x300 must count as False and 0x301 as True. A
// caller that tested more than the low byte would take every press as handled, and Action would
// not come.
int32_t MouseDown(RuntimeObject*, int32_t x, int32_t y)
{
    Events() += "MouseDown " + std::to_string(x) + "," + std::to_string(y) + ";";
    return sMouseDownTakes ? 0x301 : 0x300;  // the low byte is the answer
}

int32_t MouseUp(RuntimeObject*, int32_t x, int32_t y)
{
    Events() += "MouseUp " + std::to_string(x) + "," + std::to_string(y) + ";";
    return 1;
}

// The object passed in is the receiver, not the button, so the log can tell first from second.
void PerformAction(RuntimeObject* receiver)
{
    Events() += std::string("receiver ") + ReceiverClass::NameOf(receiver) + ";";
}

// Handed to NewControl to run before the pane exists: the setters here just store, and the pane
// has to pick the values up when it is made.
void Configure(RuntimeObject* o)
{
    string caption("&Go");
    pushButtonTitleSetter(o, 0, caption.GetStringStorage());
    pushButtonTextSizeSetter(o, 0, 18);
    pushButtonBoldSetter(o, 0, 1);
    pushButtonDefaultSetter(o, 0, 1);
}

// The temporary string lives until the end of the return statement, long enough for its characters
// to be copied into the std::string.
std::string NameOf(RuntimeObject* o)
{
    return string(reinterpret_cast<RuntimeControl*>(o)->mName).CString();
}

void GotFocus(RuntimeObject* o)
{
    Events() += "GotFocus " + NameOf(o) + ";";
}

void LostFocus(RuntimeObject* o)
{
    Events() += "LostFocus " + NameOf(o) + ";";
}

// A window that opens gives the focus to its first focusable pane in
// creation order, and only that pane hears of it, though GTK focuses the
// top-left widget first.
void FocusOnOpening()
{
    CompiledSubclass cls(PushButtonClass());
    // The focus handlers sit on this function's own subclass. The one in ButtonsUnderX has none,
    // so moving the focus there adds nothing to its log.
    Handle(cls, PushButtonHooks[kButtonGotFocus], (void*)GotFocus);
    Handle(cls, PushButtonHooks[kButtonLostFocus], (void*)LostFocus);
    auto* w = new NativeWindow("focus", R(100, 100, 400, 300));
    WindowObject windowObject;
    Events().clear();
    // Creation order and position disagree on purpose: first is made first but lies to the right,
    // at x 140, while topLeft starts at x 20. With both orders alike the test could not tell which
    // of them decides.
    RuntimeControl* first = NewControl(cls, w, &windowObject, "first", R(140, 20, 240, 50));
    RuntimeControl* topLeft = NewControl(cls, w, &windowObject, "topLeft", R(20, 20, 120, 50));
    w->Show();
    // The whole log is compared, so a passing focus on topLeft would show up as extra entries.
    EXPECT_EQ(Events(), "GotFocus first;");
    EXPECT_EQ(GetFocusPane(), first->mPane);
    EXPECT_TRUE(gtk_widget_is_focus(first->mPane->mWidget)) << "GTK's focus is on the same widget";
    for (RuntimeControl* control : {first, topLeft}) ReleaseControl(control);
    w->Close();
    Settle();
}

// One window serves the steps in turn, and later ones build on what earlier ones leave: the
// receivers stay registered, and the MouseDown answer, Enabled and Visible are put back after use.
// A step moved or added must leave the same state behind.
void ButtonsUnderX()
{
    // Has to come before FocusOnOpening, which already makes a window.
    GTKHelper::Init();
    FocusOnOpening();
    CompiledSubclass cls(PushButtonClass());
    Handle(cls, PushButtonHooks[kButtonAction], (void*)Action);
    Handle(cls, PushButtonHooks[kButtonMouseDown], (void*)MouseDown);
    Handle(cls, PushButtonHooks[kButtonMouseUp], (void*)MouseUp);
    ReceiverClass receivers(ActionNotificationReceiverClass(), "PerformAction", PerformAction);

    auto* w = new NativeWindow("buttons", R(100, 100, 400, 300));
    WindowObject windowObject;
    RuntimeControl* go = NewControl(cls, w, &windowObject, "Go", R(20, 20, 120, 50), Configure);
    // No Configure here: this button has no caption and is not the default. It also gets no
    // receivers, so a press of it logs just "Action;", which tells it apart from Go in the key
    // tests below.
    RuntimeControl* other = NewControl(cls, w, &windowObject, "Other", R(140, 20, 240, 50));
    RuntimeObject* goObject = &go->header;
    w->Show();
    auto* pane = static_cast<PushButtonGTK*>(go->mPane);
    GtkWidget* button = pane->mWidget;

    // What was set before the pane existed is on the GtkButton.
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(button));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Go");
    EXPECT_EQ(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)), (guint)GDK_KEY_g) << "& is the mnemonic";
    // Taken from the label's style, not the button's, because in GTK 2 the child label draws the
    // text with a style of its own.
    const PangoFontDescription* font = label->style->font_desc;
    EXPECT_EQ(pango_font_description_get_weight(font), PANGO_WEIGHT_BOLD);
    // Pango sizes are in units of 1/PANGO_SCALE, and the integer division drops a fraction:
    // anything from 15 up to just under 16 passes.
    EXPECT_EQ(pango_font_description_get_size(font) / PANGO_SCALE, 15) << "size 18 is Pango 15";
    EXPECT_TRUE(GTK_WIDGET_HAS_DEFAULT(button)) << "Default grabs the window's default";
    EXPECT_EQ(w->getDefaultPane(), go->mPane);

    RuntimeObject* first = receivers.New("first");
    RuntimeObject* second = receivers.New("second");
    pbAddActionNotificationReceiver(goObject, first);
    pbAddActionNotificationReceiver(goObject, second);
    // Added twice and removed once, second must still be called exactly once, and before first, in
    // the clicks that follow.
    pbAddActionNotificationReceiver(goObject, second);
    pbRemoveActionNotificationReceiver(goObject, second);

    // Released inside: MouseDown, then the receivers (the latest first),
    // then Action, once.
    Events().clear();
    // Press and release are in window coordinates, while MouseDown gets them relative to the
    // button at 20,20: 30,25 becomes 10,5. The release at 60,40 is inside the bounds 20 to 120 by
    // 20 to 50.
    Click(w, button, 30, 25, 60, 40);
    EXPECT_EQ(Events(), "MouseDown 10,5;receiver second;receiver first;Action;");
    EXPECT_EQ(GetCaptureMouse(), nullptr) << "the release ends the capture";

    // Released outside: nothing after MouseDown.
    Events().clear();
    // 130,80 lies beyond the right edge at 120 and the bottom edge at 50.
    Click(w, button, 30, 25, 130, 80);
    EXPECT_EQ(Events(), "MouseDown 10,5;");

    // A MouseDown that answers True: MouseUp, no Action, even inside.
    sMouseDownTakes = true;
    Events().clear();
    // The release at 50,45 reaches MouseUp as 30,25, again less the button's origin.
    Click(w, button, 30, 25, 50, 45);
    EXPECT_EQ(Events(), "MouseDown 10,5;MouseUp 30,25;");
    sMouseDownTakes = false;

    // Return presses the enabled default button; disabled, nothing.
    Events().clear();
    // With the focus on the other button, Return must still go to the default one. The receivers
    // in the log prove that it did, and no MouseDown comes with a key.
    other->mPane->SetFocus();
    Type(w, GDK_KEY_Return);
    EXPECT_EQ(Events(), "receiver second;receiver first;Action;");
    controlEnabledSetter(goObject, 0, 0);
    Events().clear();
    Type(w, GDK_KEY_Return);
    Click(w, button, 30, 25, 60, 40);
    EXPECT_EQ(Events(), "") << "a disabled button takes neither Return nor presses";
    controlEnabledSetter(goObject, 0, 1);

    // Push is a click, for a disabled or hidden button too; keyboard
    // activation is one as well.
    ControlVisibleSetter(goObject, 0, 0);
    Events().clear();
    pushButtonPush(goObject);
    EXPECT_EQ(Events(), "receiver second;receiver first;Action;");
    ControlVisibleSetter(goObject, 0, 1);
    Events().clear();
    // The log is read straight after the call, without turning the main loop, so the action has to
    // run inside the activation.
    gtk_widget_activate(button);
    EXPECT_EQ(Events(), "receiver second;receiver first;Action;");

    // Properties set on a live pane reach it.
    string caption("Later");
    pushButtonTitleSetter(goObject, 0, caption.GetStringStorage());
    // The label fetched at the start is read again: the setter must change that widget's text, not
    // put a new label in its place.
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Later");
    pushButtonDefaultSetter(goObject, 0, 0);
    EXPECT_FALSE(GTK_WIDGET_CAN_DEFAULT(button));
    EXPECT_EQ(w->getDefaultPane(), nullptr);
    pushButtonCancelSetter(&other->header, 0, 1);
    Events().clear();
    Type(w, GDK_KEY_Escape);
    EXPECT_EQ(Events(), "Action;") << "Escape presses the cancel button";
    // GTK redraws from its main loop, not inside the setters, so the window has to settle before
    // its picture is taken.
    Settle();
    EXPECT_TRUE(SaveWindowPNG(GTK_WIDGET(w->mGtkWindow), QZ_SCREENSHOT_DIR "/push_buttons.png"));
    // The picture shows the button with its caption, the other button's
    // box, and nothing beside them.
    GdkPixbuf* shown = WindowPicture(GTK_WIDGET(w->mGtkWindow));
    EXPECT_GT(DarkPixels(PixelsOver(shown, button)), 20) << "the caption";
    const std::vector<uint32_t> box = PixelsOver(shown, other->mPane->mWidget);
    // This button has no caption to look for; more than one colour within its area shows that its
    // box was painted.
    EXPECT_GT(std::set<uint32_t>(box.begin(), box.end()).size(), 1u) << "the other button is drawn";
    // A strip from x 250 to 300, clear of the other button, which ends at 240. One single colour
    // means nothing was drawn there.
    const std::vector<uint32_t> beside = PixelsIn(shown, 250, 0, 50, 100);
    ASSERT_FALSE(beside.empty());
    EXPECT_EQ(std::set<uint32_t>(beside.begin(), beside.end()).size(), 1u) << "beside the buttons";
    g_object_unref(shown);

    // Drawn into a picture: the themed box over the pane's bounds and the
    // caption in black inside it; nothing outside.
    QZ::Rect surfaceBounds = R(0, 0, 300, 200);
    auto* surface = new DrawablePane(surfaceBounds, 32, 0);
    Graphics* g = surface->getGraphics();
    QZ::RGBColor white = {0xffff, 0xffff, 0xffff};
    g->RGBForeColor(white);
    // The white ground is what the count of outside pixels is measured against, so it must be laid
    // before the button is drawn.
    g->FillRect(surfaceBounds);
    pane->DrawIntoOffscreen(g);
    const Pixels drawn(surface);  // read at once, not a round trip per pixel
    int dark = 0, outside = 0;
    for (int y = 0; y < 200; y += 1) {
        for (int x = 0; x < 300; x += 1) {
            const uint32_t c = drawn.At(x, y);
            // The right and bottom edges are exclusive, which makes the inside 100 by 30 pixels.
            // The pane draws at its window position, not at the surface's origin.
            const bool in = x >= 20 && x < 120 && y >= 20 && y < 50;
            // Near black counts as dark, each channel below 0x40, so that smoothed edges of the
            // letters do not matter.
            if (in && (c >> 16) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40) ++dark;
            if (!in && c != 0xFFFFFF) ++outside;
        }
    }
    EXPECT_GT(dark, 20) << "the caption";
    EXPECT_EQ(outside, 0);
    GdkPixbuf* picture = gdk_pixbuf_get_from_drawable(nullptr, surface->mPixmap, gdk_rgb_get_colormap(), 0, 0, 0,
                                                      0, 300, 200);
    g_mkdir_with_parents(QZ_SCREENSHOT_DIR, 0755);
    gdk_pixbuf_save(picture, QZ_SCREENSHOT_DIR "/push_button_drawn.png", "png", nullptr, nullptr);
    g_object_unref(picture);
    g->Release();
    surface->removeReference();

    // The control goes while its pane stays: the pane reports to nobody.
    pbRemoveActionNotificationReceiver(goObject, first);
    // From here on go and goObject must not be used, while pane and button stay valid until the
    // window closes. The receiver second is still registered, so a report that got through would
    // leave its name in the log.
    ReleaseControl(go);
    Events().clear();
    gtk_widget_activate(button);
    Click(w, button, 30, 25, 60, 40);
    // The third way in, after activation and a mouse click: a direct call on the pane, past GTK's
    // signals.
    pane->PressButton();
    EXPECT_EQ(Events(), "");
    RuntimeUnlockObject(first);
    RuntimeUnlockObject(second);

    ReleaseControl(other);
    w->Close();
    Settle();
    EXPECT_EQ(gWindowList, nullptr);
}

// The checks run in a forked child, whose exit code is what this process sees; the empty pattern
// accepts any output on stderr. The suite's name ends in DeathTest so that GoogleTest runs it
// ahead of ordinary suites.
TEST(PushButtonDeathTest, ButtonsUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(ButtonsUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
