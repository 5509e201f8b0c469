// The CheckBox and RadioButton classes and their GTK panes: descriptions
// and entry names; under X the check box's change report (data receivers,
// Action, then the receivers of the new state; silent inside Action), its
// mouse rule and a disabled box; radio groups per parent and page, the
// state with none selected, Action once, and panes whose control went.
#include "Common/Linux/CheckBoxGTK.h"
#include "Common/Linux/RadioButtonGTK.h"
#include "Common/controls/CheckBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/RadioButtonControl.h"
#include "Common/controls/ToggleActions.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RuntimeMain.h"
#include "ControlFixtures.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace controltest;
using namespace panetest;

namespace {

// Lists a class's methods as "name:entry name" in the order the class chains them, so a comparison
// with a written list checks order as well as names. A row reads for example
// "getBoundPart:radioGetBoundPart". The entry name comes from the method's first implementation,
// so each method must have one.
std::vector<std::string> MethodRows(ObjectDefinition* d)
{
    std::vector<std::string> rows;
    for (ObjectMethod* m = d->methods; m; m = m->Next())
        rows.push_back(std::string(m->name.CString()) + ":" + m->record.implementations[0].entryName);
    return rows;
}

// What HookRows must give for both classes. The tests under X install their handlers by index into
// CheckBoxHooks and RadioButtonHooks: 0 for Action, 1 for MouseDown, 2 for MouseUp, the order of
// the first three rows here.
const std::vector<std::string> kEvents = {"Action()", "MouseDown(X As Integer, Y As Integer)Boolean",
                                          "MouseUp(X As Integer, Y As Integer)Boolean", "GotFocus()",
                                          "LostFocus()"};

// Compares each class description row by row with written lists. A renamed, moved or dropped
// property, event or method fails here, before any control is made.
TEST(ToggleButtonClasses, DescribeTheirRecordsAndBindEveryEntryName)
{
    ObjectDefinition* box = CheckBoxClass();
    EXPECT_EQ(box->className, string("CheckBox"));
    EXPECT_EQ(box->super, RectControlClass());
    EXPECT_EQ(box->objectSize, 148);
    EXPECT_EQ(box->destructor, checkBoxDestructor);
    EXPECT_EQ(box->hookInstances->function, (void*)CheckBoxCreatePane);
    // Value and State name the same getter and setter, so they are one property under two names.
    // The list is compared in order, and the check of the tail below relies on DataField being its
    // last row.
    EXPECT_EQ(PropertyRows(box), (std::vector<std::string>{
                                     "Caption:checkBoxTitleGetter:checkBoxTitleSetter",
                                     "Value:checkBoxValueGetter:checkBoxValueSetter",
                                     "State:checkBoxValueGetter:checkBoxValueSetter",
                                     "TextFont:checkBoxTextFontGetter:checkBoxTextFontSetter",
                                     "TextSize:checkBoxTextSizeGetter:checkBoxTextSizeSetter",
                                     "Bold:checkBoxBoldGetter:checkBoxBoldSetter",
                                     "Italic:checkBoxItalicGetter:checkBoxItalicSetter",
                                     "Underline:checkBoxUnderlineGetter:checkBoxUnderlineSetter",
                                     "DataSource:CheckBoxDataSourceGetter:CheckBoxDataSourceSetter",
                                     "DataField:stringGetter:CheckBoxDataFieldSetter",
                                 }));
    EXPECT_EQ(box->GetPropertyListTail()->parameter, 104) << "DataField is the field at 104";
    EXPECT_EQ(HookRows(box), kEvents);
    EXPECT_EQ(MethodRows(box), (std::vector<std::string>{
                                   "getBoolean:checkBoxGetBoolean", "setBoolean:checkBoxSetBoolean",
                                   "addDataNotificationReceiver:checkBoxAddDataNotificationReceiver",
                                   "removeDataNotificationReceiver:checkBoxRemoveDataNotificationReceiver",
                                   "getBoundPart:checkBoxGetBoundPart"}));
    ExpectEntryNamesResolve(box);

    ObjectDefinition* radio = RadioButtonClass();
    EXPECT_EQ(radio->className, string("RadioButton"));
    EXPECT_EQ(radio->super, RectControlClass());
    EXPECT_EQ(radio->objectSize, 132);
    EXPECT_EQ(radio->destructor, radioDestructor);
    EXPECT_EQ(radio->hookInstances->function, (void*)RadioCreatePane);
    // Unlike the check box, the radio button has no State, DataSource or DataField row, and its
    // one method below is getBoundPart.
    EXPECT_EQ(PropertyRows(radio), (std::vector<std::string>{
                                       "Caption:radioTitleGetter:radioTitleSetter",
                                       "Value:radioValueGetter:radioValueSetter",
                                       "TextFont:radioTextFontGetter:radioTextFontSetter",
                                       "TextSize:radioTextSizeGetter:radioTextSizeSetter",
                                       "Bold:radioBoldGetter:radioBoldSetter",
                                       "Italic:radioItalicGetter:radioItalicSetter",
                                       "Underline:radioUnderlineGetter:radioUnderlineSetter",
                                   }));
    EXPECT_EQ(HookRows(radio), kEvents);
    EXPECT_EQ(MethodRows(radio), (std::vector<std::string>{"getBoundPart:radioGetBoundPart"}));
    ExpectEntryNamesResolve(radio);

    // The action classes are made on first use, not registered; their
    // methods are rows of the static table.
    struct {
        // One row per action class: the class, its name, and the entry names its add and remove
        // methods must carry.
        ObjectDefinition* d;
        const char* name;
        const char* add;
        const char* remove;
    } actions[] = {
        {CheckBoxActionClass(), "Sys$CheckBoxAction", "cbaAddActionNotificationReceiver",
         "cbaRemoveActionNotificationReceiver"},
        {RadioButtonActionClass(), "Sys$RadioButtonAction", "rbaAddActionNotificationReceiver",
         "rbaRemoveActionNotificationReceiver"},
    };
    for (const auto& a : actions) {
        EXPECT_EQ(a.d->className, string(a.name));
        EXPECT_EQ(a.d->super, nullptr);
        EXPECT_EQ(a.d->objectSize, 32);
        // Both action classes give their methods the same two names; the entry names tell them
        // apart, by the prefix cba or rba.
        EXPECT_EQ(MethodRows(a.d), (std::vector<std::string>{std::string("addActionNotificationReceiver:") + a.add,
                                                             std::string("removeActionNotificationReceiver:") +
                                                                 a.remove}));
        EXPECT_EQ(a.d->interfaces->interface->className, string("actionSource"));
        // Looks each entry name up and expects the very function the method's row holds, so that a
        // call by name and a call through the class reach the same code.
        for (ObjectMethod* m = a.d->methods; m; m = m->Next())
            EXPECT_EQ(resolveRelocEntry(string(m->record.implementations[0].entryName))->code,
                      m->record.implementations[0].function);
    }
}

// Follows the reference counts of a box, its two action objects and one receiver without opening a
// pane. The order of the releases matters, because each count expected below depends on what has
// been let go before it.
TEST(ToggleButtonClasses, BoundPartsAreActionObjectsOfOneState)
{
    CompiledSubclass cls(CheckBoxClass());
    RuntimeObject* box = cls.New();
    // The first name is in capitals on purpose, to show that case does not matter. "getAction"
    // names neither state, so it must give no object.
    string checked("GETCHECKEDACTION"), unchecked("getUncheckedAction"), other("getAction");
    RuntimeObject* a = checkBoxGetBoundPart(box, checked.GetStringStorage());
    RuntimeObject* b = checkBoxGetBoundPart(box, unchecked.GetStringStorage());
    ASSERT_NE(a, nullptr) << "the name is compared without regard to case";
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(checkBoxGetBoundPart(box, other.GetStringStorage()), nullptr);
    EXPECT_EQ(reinterpret_cast<ToggleActionObject*>(a)->checked, 1);
    EXPECT_EQ(reinterpret_cast<ToggleActionObject*>(b)->checked, 0);
    EXPECT_EQ(reinterpret_cast<ToggleActionObject*>(a)->control, box);
    // One reference is the test's own and two come from the action objects: 1 + 2 = 3.
    EXPECT_EQ(box->refCount, 3) << "each action object holds the box";
    RuntimeObject* receiver = CompiledSubclass(ObjectClass()).New();
    // The same receiver is added through both parts. The receivers are kept in the box's own
    // lists, one for each state, which is why the checks below read the control and not the action
    // objects.
    cbaAddActionNotificationReceiver(a, receiver);
    cbaAddActionNotificationReceiver(b, receiver);
    EXPECT_EQ(reinterpret_cast<CheckBoxControl*>(box)->checkedReceivers.head->receiver, receiver);
    EXPECT_EQ(reinterpret_cast<CheckBoxControl*>(box)->uncheckedReceivers.head->receiver, receiver);
    cbaRemoveActionNotificationReceiver(a, receiver);
    EXPECT_EQ(reinterpret_cast<CheckBoxControl*>(box)->checkedReceivers.head, nullptr);
    // The receiver's count was 1 when made and 3 after both additions; the removal through the
    // checked part leaves 2, the test's own and that of the unchecked list.
    EXPECT_EQ(receiver->refCount, 2);
    // Letting the action objects go ends their holds on the box but not the registration: the
    // unchecked list keeps the receiver until the box itself goes.
    RuntimeUnlockObject(a);
    RuntimeUnlockObject(b);
    EXPECT_EQ(box->refCount, 1);
    // Value before a pane: stored, read back, State the same field.
    checkBoxValueSetter(box, 0, 1);
    EXPECT_EQ(checkBoxValueGetter(box, 0), 1);
    EXPECT_EQ(checkBoxGetBoolean(box), 1);
    RuntimeUnlockObject(box);
    EXPECT_EQ(receiver->refCount, 1) << "the box's lists let their receivers go";
    RuntimeUnlockObject(receiver);

    // The radio button goes through the same steps without a pane, where there is no group and the
    // value is just stored.
    CompiledSubclass radioClass(RadioButtonClass());
    RuntimeObject* radio = radioClass.New();
    radioValueSetter(radio, 0, 1);
    EXPECT_EQ(radioValueGetter(radio, 0), 1) << "without a pane, the stored value";
    RuntimeObject* part = radioGetBoundPart(radio, checked.GetStringStorage());
    ASSERT_NE(part, nullptr);
    RuntimeUnlockObject(part);
    RuntimeUnlockObject(radio);
}

// ---------------------------------------------------------------------------
// Under X

bool sMouseDownTakes = false;
// While true, BoxAction sets the box to the opposite of its value from inside the running Action.
bool sFlipInsideAction = false;
// The radio button that the next RadioAction turns on from inside itself; null for none. It serves
// one Action and is then cleared.
RuntimeObject* sSelectInsideAction = nullptr;

// The control's name for the event log. The text is copied into the result before the temporary
// string that holds it goes.
std::string NameOf(RuntimeObject* control)
{
    return string(reinterpret_cast<RuntimeControl*>(control)->mName).CString();
}

// Logs the value as the handler reads it, so the log also shows that the box already has its new
// state when Action runs.
void BoxAction(RuntimeObject* box)
{
    Events() += "Action " + std::to_string(checkBoxValueGetter(box, 0)) + ";";
    if (sFlipInsideAction) checkBoxValueSetter(box, 0, !checkBoxValueGetter(box, 0));
}

// Logs the button and, when sSelectInsideAction is set, selects that other button and then this
// one again, to try a change of selection from inside a running Action.
void RadioAction(RuntimeObject* radio)
{
    Events() += "Action " + NameOf(radio) + ";";
    if (RuntimeObject* other = sSelectInsideAction) {
        // Cleared before the setter is called, because turning the other button on runs this
        // handler again; left set, the inner call would start selecting too.
        sSelectInsideAction = nullptr;
        radioValueSetter(other, 0, 1);
        radioValueSetter(radio, 0, 1);  // on again: its Action is running, nothing more
    }
}

// The answer decides what the pane does with the press: true takes it, so the control keeps its
// state and MouseUp follows; false lets the click change the control.
int32_t MouseDown(RuntimeObject* control, int32_t x, int32_t y)
{
    Events() += "MouseDown " + NameOf(control) + " " + std::to_string(x) + "," + std::to_string(y) + ";";
    return sMouseDownTakes;
}

int32_t MouseUp(RuntimeObject* control, int32_t, int32_t)
{
    Events() += "MouseUp " + NameOf(control) + ";";
    return 0;
}

// Serves the data receivers and the action receivers alike; the receiver's name in the log tells
// which one was called.
void Notified(RuntimeObject* receiver)
{
    Events() += std::string(ReceiverClass::NameOf(receiver)) + ";";
}

// Given to NewControl to run before the pane opens, so that the caption and value are stored first
// and the pane must pick them up. The "&" marks a mnemonic and is not part of the text the label
// shows.
void CheckedBeforeOpening(RuntimeObject* box)
{
    string caption("&Check me");
    checkBoxTitleSetter(box, 0, caption.GetStringStorage());
    checkBoxValueSetter(box, 0, 1);
}

// Takes one check box through its whole life: opened already checked, changed by code, changed
// from inside Action, clicked, disabled, and released while its pane stays. Each step starts from
// the state the one before left, so steps cannot be reordered freely.
void CheckBoxes(NativeWindow* w, WindowObject* windowObject)
{
    CompiledSubclass cls(CheckBoxClass());
    Handle(cls, CheckBoxHooks[0], (void*)BoxAction);
    Handle(cls, CheckBoxHooks[1], (void*)MouseDown);
    Handle(cls, CheckBoxHooks[2], (void*)MouseUp);
    ReceiverClass dataReceivers(DataNotificationReceiverClass(), "dataChanged", Notified);
    ReceiverClass actionReceivers(ActionNotificationReceiverClass(), "PerformAction", Notified);

    // Emptied before the box is made, so that the check after Show sees whatever opening it may
    // have fired.
    Events().clear();
    RuntimeControl* box = NewControl(cls, w, windowObject, "box", R(20, 20, 160, 44), CheckedBeforeOpening);
    RuntimeObject* o = &box->header;
    // Kept apart from the control, since the last step still works on the widget after the control
    // is released.
    GtkWidget* widget = box->mPane->mWidget;
    w->Show();
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) << "the value set before shows";
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(widget)))), "Check me");
    EXPECT_EQ(Events(), "") << "and fired nothing";

    RuntimeObject* data = dataReceivers.New("data");
    RuntimeObject* checked = actionReceivers.New("checked");
    RuntimeObject* unchecked = actionReceivers.New("unchecked");
    // The data receiver hears of a change to either state, while those added through the parts
    // below hear of one state each.
    checkBoxAddDataNotificationReceiver(o, data);
    string onName("getCheckedAction"), offName("getUncheckedAction");
    RuntimeObject* onPart = checkBoxGetBoundPart(o, onName.GetStringStorage());
    RuntimeObject* offPart = checkBoxGetBoundPart(o, offName.GetStringStorage());
    cbaAddActionNotificationReceiver(onPart, checked);
    cbaAddActionNotificationReceiver(offPart, unchecked);

    // The same state fires nothing; the other: data, Action, that state.
    checkBoxValueSetter(o, 0, 1);
    EXPECT_EQ(Events(), "");
    checkBoxValueSetter(o, 0, 0);
    EXPECT_EQ(Events(), "data;Action 0;unchecked;");
    EXPECT_EQ(checkBoxValueGetter(o, 0), 0);

    // Inside Action a new Value flips the box and fires nothing more.
    Events().clear();
    sFlipInsideAction = true;
    checkBoxSetBoolean(o, 1);
    sFlipInsideAction = false;
    // The box goes to 1, so the data receiver and Action report 1; the handler then sets it back
    // to 0 without a second "data" or "Action". The last receivers are chosen by the state after
    // Action, so "unchecked" is called and not "checked".
    EXPECT_EQ(Events(), "data;Action 1;unchecked;");
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)));
    EXPECT_EQ(checkBoxValueGetter(o, 0), 0);
    Events().clear();
    checkBoxValueSetter(o, 0, 1);
    EXPECT_EQ(Events(), "data;Action 1;checked;") << "the guard is clear again";

    // A click toggles: MouseDown first; a taken MouseDown keeps the box.
    Events().clear();
    Click(w, widget, 30, 30, 40, 32);
    // The handler gets positions relative to the box: the press at 30,30 in the window, less the
    // box's corner at 20,20, is 10,10. The press was not taken, so no MouseUp is logged.
    EXPECT_EQ(Events(), "MouseDown box 10,10;data;Action 0;unchecked;");
    sMouseDownTakes = true;
    Events().clear();
    Click(w, widget, 30, 30, 40, 32);
    EXPECT_EQ(Events(), "MouseDown box 10,10;MouseUp box;");
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)));
    sMouseDownTakes = false;

    // Disabled, the box ignores presses.
    controlEnabledSetter(o, 0, 0);
    Events().clear();
    // The pane is asked directly as well, because its answer, that the press is not taken, does
    // not show in the event log that the click below leaves.
    EXPECT_FALSE(box->mPane->HandleClick(30, 30, 0)) << "not taken, no capture";
    Click(w, widget, 30, 30, 40, 32);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(GetCaptureMouse(), nullptr);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)));
    // Enabled again, so that the silence in the next step comes from the control having gone and
    // not from the box being disabled.
    controlEnabledSetter(o, 0, 1);

    // The control goes while its pane stays: the pane reports to nobody.
    RuntimeUnlockObject(onPart);
    RuntimeUnlockObject(offPart);
    // Each part holds the box, so both are let go first; otherwise the box would outlive this
    // release and its lists would still hold the receivers counted below.
    ReleaseControl(box);
    Events().clear();
    // Changes the widget itself, without a setter, and then clicks it; neither way may reach the
    // control that is gone.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), TRUE);
    Click(w, widget, 30, 30, 40, 32);
    EXPECT_EQ(Events(), "");
    for (RuntimeObject* r : {data, checked, unchecked}) {
        // The count is back to the test's own reference, which shows that the box let its
        // receivers go when it went.
        EXPECT_EQ(r->refCount, 1) << ReceiverClass::NameOf(r);
        RuntimeUnlockObject(r);
    }
}

// Returns a control whose pane is still open, for the window to close.
RuntimeControl* RadioButtons(NativeWindow* w, WindowObject* windowObject)
{
    // Two groups of two buttons in one window, a and b on page 0 and c and d on page 1. Values are
    // compared as four digits in the order a, b, c, d.
    CompiledSubclass cls(RadioButtonClass());
    Handle(cls, RadioButtonHooks[0], (void*)RadioAction);
    Handle(cls, RadioButtonHooks[1], (void*)MouseDown);
    Handle(cls, RadioButtonHooks[2], (void*)MouseUp);
    ReceiverClass actionReceivers(ActionNotificationReceiverClass(), "PerformAction", Notified);
    // Static so that setPage can use it without a capture. It keeps its value between calls, hence
    // the separate assignment that follows.
    static int page;
    page = 0;
    auto setPage = [](RuntimeObject* o) { reinterpret_cast<RuntimeControl*>(o)->mTabPanelIndex = page; };
    RuntimeControl* a = NewControl(cls, w, windowObject, "a", R(20, 60, 120, 84), setPage);
    RuntimeControl* b = NewControl(cls, w, windowObject, "b", R(20, 90, 120, 114), setPage);
    // Changed between the calls to NewControl, so that c and d, made from here on, get the other
    // page and form a group of their own.
    page = 1;
    RuntimeControl* c = NewControl(cls, w, windowObject, "c", R(200, 60, 300, 84), setPage);
    RuntimeControl* d = NewControl(cls, w, windowObject, "d", R(200, 90, 300, 114), setPage);
    // Kept for the click made after a has been released.
    GtkWidget* aWidget = a->mPane->mWidget;
    Settle();
    auto value = [](RuntimeControl* r) { return radioValueGetter(&r->header, 0); };
    auto values = [&]() {
        return std::to_string(value(a)) + std::to_string(value(b)) + std::to_string(value(c)) +
               std::to_string(value(d));
    };
    EXPECT_EQ(values(), "0000") << "a new group has no button on";
    EXPECT_FALSE(a->mPane->AcceptFocus()) << "only the set button takes the focus";

    RuntimeObject* checked = actionReceivers.New("checked b");
    string onName("getCheckedAction");
    // A part of b alone, so "checked b" in the log must follow an Action of b and no other
    // button's.
    RuntimeObject* part = radioGetBoundPart(&b->header, onName.GetStringStorage());
    rbaAddActionNotificationReceiver(part, checked);

    // One group per parent and page: Action once, for the one turned on.
    Events().clear();
    radioValueSetter(&b->header, 0, 1);
    EXPECT_EQ(Events(), "Action b;checked b;");
    Events().clear();
    Click(w, a->mPane->mWidget, 30, 70, 32, 72);
    // The click turns b off as it turns a on, yet nothing is logged for b: losing the selection is
    // silent.
    EXPECT_EQ(Events(), "MouseDown a 10,10;Action a;");
    EXPECT_EQ(values(), "1000");
    EXPECT_TRUE(a->mPane->AcceptFocus());
    Events().clear();
    radioValueSetter(&c->header, 0, 1);
    EXPECT_EQ(Events(), "Action c;");
    EXPECT_EQ(values(), "1010") << "another page is another group";

    // False on the set button leaves its group with none, silently.
    Events().clear();
    radioValueSetter(&a->header, 0, 0);
    EXPECT_EQ(values(), "0010");
    EXPECT_EQ(Events(), "");
    radioValueSetter(&b->header, 0, 0);
    EXPECT_EQ(Events(), "") << "false on a button that is off does nothing";

    // Another member selected inside Action fires its own Action inside;
    // the running one fires nothing more.
    Events().clear();
    sSelectInsideAction = &b->header;
    radioValueSetter(&a->header, 0, 1);
    // Turning a on logs "Action a"; its handler selects b, which logs "Action b" and "checked b";
    // setting a again then logs nothing, as its Action is still running, but does move the
    // selection back.
    EXPECT_EQ(Events(), "Action a;Action b;checked b;");
    EXPECT_EQ(values(), "1010") << "a, set again inside its own Action, is the one on";

    // A taken MouseDown does not select.
    radioValueSetter(&a->header, 0, 0);
    sMouseDownTakes = true;
    Events().clear();
    // Button b is off and its group has none on, so a press that was not taken would select it and
    // log an Action.
    Click(w, b->mPane->mWidget, 30, 100, 32, 102);
    EXPECT_EQ(Events(), "MouseDown b 10,10;MouseUp b;");
    EXPECT_EQ(values(), "0010");
    sMouseDownTakes = false;
    EXPECT_TRUE(SaveWindowPNG(GTK_WIDGET(w->mGtkWindow), QZ_SCREENSHOT_DIR "/toggle_buttons.png"));
    // The picture shows the one button that is on (c) with the dot in its
    // indicator, darker than those of the buttons that are off.
    GdkPixbuf* shown = WindowPicture(GTK_WIDGET(w->mGtkWindow));
    std::vector<int> dark;
    for (RuntimeControl* r : {a, b, c, d}) {
        GtkWidget* button = r->mPane->mWidget;
        gint x = 0, y = 0;
        // The picture is of the whole window, so the button's corner is turned into window
        // coordinates before its pixels are read.
        gtk_widget_translate_coordinates(button, GTK_WIDGET(w->mGtkWindow), 0, 0, &x, &y);
        // A strip 16 pixels wide from the button's left edge and as high as the button, where the
        // indicator is.
        const std::vector<uint32_t> indicator = PixelsIn(shown, x, y, 16, button->allocation.height);
        EXPECT_FALSE(indicator.empty());
        dark.push_back(DarkPixels(indicator));
    }
    // Makes sure that the indicator of a button that is off is in the picture; one not drawn would
    // count 0 and make the comparison below easier to pass.
    EXPECT_GT(dark[3], 0) << "d's indicator is drawn";
    // Index 2 is c. It must have at least five dark pixels more than each other button: against 20
    // in one that is off, 24 fails and 25 passes.
    for (int off : {0, 1, 3}) EXPECT_GT(dark[2], dark[off] + 4) << "c is on, button " << off << " off";
    g_object_unref(shown);

    // Controls released while their panes stay; then the panes close and
    // their group goes with the last one.
    RuntimeUnlockObject(part);
    // One group for each page. Each still has its members' panes open at this point.
    const unsigned long groups = RadioButtonGTK::sGroups.count;
    EXPECT_EQ(groups, 2u);
    ReleaseControl(a);
    ReleaseControl(b);
    Events().clear();
    Click(w, aWidget, 30, 70, 32, 72);
    EXPECT_EQ(Events(), "");
    // The part was let go above and b has been released, so nothing but the test holds the
    // receiver.
    EXPECT_EQ(checked->refCount, 1);
    RuntimeUnlockObject(checked);
    ReleaseControl(c);
    // d keeps both its control and its pane, so that closing the window meets a pane whose control
    // could still report.
    return d;
}

// Runs the checks of both controls in one window, then closes it. The log is emptied just before
// the close and read after Settle, so that events fired late by closing panes would be seen too.
void ToggleButtonsUnderX()
{
    GTKHelper::Init();
    auto* w = new NativeWindow("toggles", R(100, 100, 420, 260));
    WindowObject windowObject;
    CheckBoxes(w, &windowObject);
    RuntimeControl* open = RadioButtons(w, &windowObject);
    Events().clear();
    w->Close();
    Settle();
    EXPECT_EQ(Events(), "") << "panes closing with their window report nothing";
    // Here the pane goes first and the control after it, the reverse of the order tried with a, b
    // and c.
    ReleaseControl(open);
    EXPECT_EQ(RadioButtonGTK::sGroups.count, 0u) << "the groups went with their last member";
    EXPECT_EQ(gWindowList, nullptr);
}

// The GTK checks run in a child process, and the test passes when that child exits with 0. GTK's
// state and the static flags and groups used above therefore do not carry over into other tests.
TEST(ToggleButtonsDeathTest, UnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // In the fast style the child is forked and goes straight on from here, instead of starting
    // the test program anew.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(ToggleButtonsUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
