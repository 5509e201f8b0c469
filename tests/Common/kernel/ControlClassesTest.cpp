// The Control and RectControl classes: their descriptions against the
// control record, and the controls of a window acting on one another
// through their panes (panes of the real tree, without native windows):
// visibility and enablement reaching the controls inside, moving them,
// tab panel pages, parents, and closing with control arrays.
#include "Common/framework/SubPaneWatcher.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RuntimeMain.h"
#include "support/AlertRecorder.h"
#include "support/RaiseRecorder.h"
#include "support/TestPanes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Declared by hand, so it has to be kept equal to the definition: with C linkage the linker
// matches the name alone and would not notice a change in the parameters.
extern "C" void RuntimeInstallInstanceEventHandler(RuntimeObject* target, stringStorage* name, void* handler);

namespace {

// A "-" stands for an accessor without an entry name. What parameter means depends on the
// accessor: stringGetter, intGetter and objGetter get the field's offset in the object, while
// ctlPosGetter and ctlPosSetter get a selector from 0 to 3 for left, top, width and height.
struct PropertyRow {
    const char* name;
    const char* getter;
    const char* setter;
    int32_t parameter;
    int32_t flags;
};

// Walks the description's list and the rows in step, so order counts as well as content. A list
// that is too short stops at ASSERT_NE, which leaves only this helper and not the test that called
// it; one that is too long is caught by the null check after the loop.
void ExpectProperties(const ObjectDefinition* d, const std::vector<PropertyRow>& rows)
{
    const InstanceVariable* p = d->GetPropertyListHead();
    for (const PropertyRow& row : rows) {
        ASSERT_NE(p, nullptr) << row.name;
        EXPECT_EQ(p->name, string(row.name));
        EXPECT_STREQ(p->getterName ? p->getterName : "-", row.getter) << row.name;
        EXPECT_STREQ(p->setterName ? p->setterName : "-", row.setter) << row.name;
        EXPECT_EQ(p->parameter, row.parameter) << row.name;
        // The hidden-runtime-only bit is masked out on both sides, so a difference in that bit
        // alone passes.
        EXPECT_EQ(p->systemFlags & ~kTemplateHiddenRuntimeOnly, row.flags & ~kTemplateHiddenRuntimeOnly) << row.name;
        p = p->Next();
    }
    EXPECT_EQ(p, nullptr);
}

std::vector<std::string> Names(const ObjectHook* h)
{
    std::vector<std::string> names;
    for (; h; h = h->Next()) names.push_back(h->name.CString());
    return names;
}

// Joins name and entry name, as in "Close:ControlClose", so that one comparison covers both along
// with the order. A method without an entry name ends in "-", as those of _PaneChild do.
std::vector<std::string> Names(const ObjectMethod* m)
{
    std::vector<std::string> names;
    for (; m; m = m->Next()) names.push_back(std::string(m->name.CString()) + ":" +
                                             (m->record.implementations[0].entryName
                                                  ? m->record.implementations[0].entryName
                                                  : "-"));
    return names;
}

TEST(ControlClasses, DescriptionsFollowTheControlRecord)
{
    ObjectDefinition* control = ControlClass();
    EXPECT_EQ(control, ControlClass());
    EXPECT_EQ(control->className, string("Control"));
    EXPECT_EQ(control->super, nullptr);
    EXPECT_EQ(control->objectSize, 100);
    EXPECT_EQ(control->staticRecords, 1);
    ExpectProperties(control, {
                                  {"Name", "stringGetter", "stringSetter", 36, 0x84},
                                  {"Index", "intGetter", "intSetter", 40, 0x84},
                                  {"TabPanelIndex", "intGetter", "ControlTabPanelIndexSetter", 44, 0x41},
                                  {"MouseX", "controlMouseXGetter", "-", 0, 0x01},
                                  {"MouseY", "controlMouseYGetter", "-", 0, 0x01},
                                  {"Window", "controlWindowGetter", "-", 0, 0x01},
                                  {"Handle", "controlMacControlHandleGetter", "-", 0, 0x01},
                              });
    EXPECT_EQ(Names(control->hooks), (std::vector<std::string>{"CreatePane", "Open", "Close"}));
    EXPECT_EQ(Names(control->methods), (std::vector<std::string>{"Close:ControlClose"}));

    ObjectDefinition* rect = RectControlClass();
    EXPECT_EQ(rect->className, string("RectControl"));
    EXPECT_EQ(rect->super, control);
    // The same size as Control: the fields behind RectControl's own properties, at offsets 76 to
    // 88, already lie inside the superclass's record. The subclass adds accessors, not storage.
    EXPECT_EQ(rect->objectSize, 100);
    EXPECT_EQ(rect->constructor, nullptr);
    EXPECT_EQ(rect->destructor, nullptr);
    ExpectProperties(rect, {
                               {"HelpTag", "stringGetter", "controlHelpTagSetter", 88, 0},
                               {"BalloonHelp", "stringGetter", "controlBalloonHelpSetter", 80, 0},
                               {"DisabledBalloonHelp", "stringGetter", "controlDisabledBalloonHelpSetter", 84, 0},
                               {"MouseCursor", "objGetter", "controlMouseCursorSetter", 76, 0x01},
                               {"Visible", "controlVisibleGetter", "ControlVisibleSetter", 0, 0},
                               {"Left", "ctlPosGetter", "ctlPosSetter", 0, 0},
                               {"Top", "ctlPosGetter", "ctlPosSetter", 1, 0},
                               {"Width", "ctlPosGetter", "ctlPosSetter", 2, 0},
                               {"Height", "ctlPosGetter", "ctlPosSetter", 3, 0},
                               {"Enabled", "controlEnabledGetter", "controlEnabledSetter", 0, 0},
                               {"Active", "controlActiveGetter", "-", 0, 0},
                               {"AutoDeactivate", "controlAutoDeactivateGetter", "controlAutoDeactivateSetter", 0, 0},
                               {"LockLeft", "controlLockLeftGetter", "controlLockLeftSetter", 0, 0},
                               {"LockTop", "controlLockTopGetter", "controlLockTopSetter", 0, 0},
                               {"LockRight", "controlLockRightGetter", "controlLockRightSetter", 0, 0},
                               {"LockBottom", "controlLockBottomGetter", "controlLockBottomSetter", 0, 0},
                               {"Parent", "ControlParentGetter", "ControlParentSetter", 0, 0x01},
                               {"InitialParent", "-", "ControlInitialParentSetter", 0, 0x40},
                           });
    EXPECT_EQ(Names(rect->hooks), (std::vector<std::string>{"MouseMove", "MouseEnter", "MouseExit", "DropObject"}));
    EXPECT_EQ(rect->hooks->parameterText, string("X As Integer, Y As Integer"));
    EXPECT_EQ(Names(rect->methods),
              (std::vector<std::string>{"DrawInto:RuntimeControlDrawInto", "Refresh:RuntimeControlRefresh",
                                        "RefreshRect:RuntimeControlRefreshRect", "SetFocus:RuntimeSetFocus",
                                        "AcceptTextDrop:controlAcceptTextDrop",
                                        "AcceptPictureDrop:controlAcceptPictureDrop",
                                        "AcceptFileDrop:controlAcceptFileDrop",
                                        "AcceptMacDataDrop:controlAcceptMacDataDrop",
                                        "NewDragItem:controlNewDragItem", "_AddMenuHandler:ControlAddMenuHandler",
                                        "RectControl:RectControlDefaultConstructor"}));
    const ObjectMethod* refresh = rect->methods->Next();
    EXPECT_EQ(refresh->record.parameters[0].hasDefault, 1);
    EXPECT_EQ(refresh->record.parameters[0].defaultValue, 1);

    // Compiled code indexes the run-time class's property table: Control's
    // seven properties, then RectControl's eighteen.
    RuntimeClass* cls = LookupObjectDefinition(rect);
    // Inherited properties come first, so the index of a RectControl property is 7 plus its place
    // in the list above: Visible is fifth, 7 + 4 = 11, and MouseCursor fourth, 7 + 3 = 10. Index 3
    // is Control's MouseX, which has no setter. The events add up the same way, 3 + 4 = 7. A
    // property inserted into either list shifts the indexes behind it.
    ASSERT_EQ(cls->propertyCount, 25);
    EXPECT_STREQ(stringStorage::CString(cls->propertyTable[0].linkName), "Name%s");
    EXPECT_STREQ(stringStorage::CString(cls->propertyTable[11].linkName), "Visible%b");
    EXPECT_STREQ(stringStorage::CString(cls->propertyTable[10].linkName), "MouseCursor%o<MouseCursor>");
    EXPECT_EQ(cls->propertyTable[3].setter, nullptr);
    EXPECT_EQ(cls->eventCount, 7);

    ObjectDefinition* paneChild = PaneChildInterface();
    EXPECT_EQ(paneChild->className, string("_PaneChild"));
    EXPECT_EQ(paneChild->isInterface, 1);
    EXPECT_EQ(paneChild->objectSize, 24);
    EXPECT_EQ(Names(paneChild->methods), (std::vector<std::string>{"_SetWindow:-", "Window:-", "_Index:-", "_SetIndex:-"}));

    RuntimeObject* object = CreateInstance(rect);
    EXPECT_EQ(reinterpret_cast<RuntimeControl*>(object)->mIndex, kNotInControlArray);
    RuntimeUnlockObject(object);
}

// A window with a group box holding a button and an inner box that holds
// a label; a second button outside the group. The panes are made in the
// window and find their parents by their rectangles.
//
//   window pane
//   +- group {10, 50, 110, 250}
//   |  +- button {20, 60, 40, 100}
//   |  +- inner {50, 60, 100, 200}
//   |     +- label {60, 70, 80, 150}
//   +- outside {200, 50, 220, 100}
class ControlTree : public ::testing::Test {
protected:
    // Rectangles are given as top, left, bottom, right: the group {10, 50, 110, 250} starts at
    // left 50 and is 200 wide, the values the moving case works from. Containers come before what
    // they hold, both here and in the Add calls. Each control gets its pane's own bounds, so the
    // two agree at the start.
    ControlTree()
        : groupPane(new TestPane(window.root, "Group", {10, 50, 110, 250})),
          buttonPane(new TestPane(window.root, "Button", {20, 60, 40, 100})),
          innerPane(new TestPane(window.root, "Inner", {50, 60, 100, 200})),
          labelPane(new TestPane(window.root, "Label", {60, 70, 80, 150})),
          outsidePane(new TestPane(window.root, "Outside", {200, 50, 220, 100}))
    {
        group = window.Add("Group", kNotInControlArray, groupPane, groupPane->mBounds);
        button = window.Add("Button", kNotInControlArray, buttonPane, buttonPane->mBounds);
        inner = window.Add("Inner", kNotInControlArray, innerPane, innerPane->mBounds);
        label = window.Add("Label", kNotInControlArray, labelPane, labelPane->mBounds);
        outside = window.Add("Outside", kNotInControlArray, outsidePane, outsidePane->mBounds);
        panetest::Log().clear();
    }

    static RuntimeObject* O(RuntimeControl* control) { return &control->header; }
    // Forgets what was recorded but not the state: flags, bounds and parents stay as the earlier
    // steps of a case left them.
    void ClearRecords()
    {
        for (TestPane* pane : {groupPane, buttonPane, innerPane, labelPane, outsidePane}) {
            pane->actions.clear();
            pane->moves.clear();
        }
    }
    // The pane's own flags, button to label.
    std::vector<int> Visible() const
    {
        // These pane flags show what is in effect, which is not the same as the control's own
        // setting. A button in a hidden group has a flag of 0 here, yet comes back with the group
        // because its own setting was kept.
        return {buttonPane->mVisible, innerPane->mVisible, labelPane->mVisible};
    }
    std::vector<int> Enabled() const
    {
        return {buttonPane->mEnabled, innerPane->mEnabled, labelPane->mEnabled};
    }
    // The control's bounds and its pane's agree.
    static void ExpectPaneAt(RuntimeControl* control)
    {
        EXPECT_TRUE(QZ::EqualRect(&control->mBounds, &control->mPane->mBounds)) << control->mName;
    }

    // Members are made in this order and destroyed in the reverse one. The recorder comes first,
    // so it also hears alerts raised while the window is torn down; the window comes before the
    // panes because their initializers read window.root.
    AlertRecorder alerts;  // none expected
    TestWindow window;
    TestPane *groupPane, *buttonPane, *innerPane, *labelPane, *outsidePane;
    RuntimeControl *group, *button, *inner, *label, *outside;
};

TEST_F(ControlTree, ThePanesFindTheirParentsInTheWindow)
{
    EXPECT_EQ(groupPane->GetParent(), window.root);
    EXPECT_EQ(buttonPane->GetParent(), groupPane);
    EXPECT_EQ(innerPane->GetParent(), groupPane);
    // The label's rectangle lies inside the group's as well as the inner box's; the innermost
    // container is the one that counts.
    EXPECT_EQ(labelPane->GetParent(), innerPane);
    EXPECT_EQ(outsidePane->GetParent(), window.root);
}

TEST_F(ControlTree, HidingAContainerHidesItsControlsAndShowingItKeepsHiddenOnesHidden)
{
    ControlVisibleSetter(O(label), 0, 0);
    EXPECT_EQ(controlVisibleGetter(O(label), 0), 0);
    EXPECT_EQ(labelPane->mVisible, 0);
    ClearRecords();
    ControlVisibleSetter(O(group), 0, 0);
    EXPECT_EQ(group->mVisible, 0);
    // Panes record the action codes they receive: 8 on hiding and 7 on showing here, 6 on
    // disabling and 5 on enabling in the next case. Comparing the whole vector also proves that
    // the group's pane was told just once.
    EXPECT_EQ(groupPane->actions, std::vector<int>{8});
    EXPECT_EQ(groupPane->mVisible, 0);
    EXPECT_EQ(Visible(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(labelPane->actions.back(), 8);
    EXPECT_TRUE(outsidePane->actions.empty());
    EXPECT_EQ(outsidePane->mVisible, 1);

    ClearRecords();
    // Showing the group does not simply show what is inside. The button and the inner box return
    // to 1, while the label, hidden by its own setter before, is sent 8 again and keeps reporting
    // itself as not visible.
    ControlVisibleSetter(O(group), 0, 1);
    EXPECT_EQ(groupPane->actions, std::vector<int>{7});
    EXPECT_EQ(groupPane->mVisible, 1);
    EXPECT_EQ(Visible(), (std::vector<int>{1, 1, 0})) << "the label was hidden on its own";
    EXPECT_EQ(labelPane->actions.back(), 8);
    EXPECT_EQ(controlVisibleGetter(O(label), 0), 0);
}

TEST_F(ControlTree, DisablingAContainerDisablesItsControlsAndEnablingItKeepsDisabledOnesDisabled)
{
    controlEnabledSetter(O(button), 0, 0);
    EXPECT_EQ(Enabled(), (std::vector<int>{0, 1, 1}));
    ClearRecords();
    controlEnabledSetter(O(group), 0, 0);
    EXPECT_EQ(groupPane->actions, std::vector<int>{6});
    EXPECT_EQ(groupPane->mEnabled, 0);
    EXPECT_EQ(Enabled(), (std::vector<int>{0, 0, 0}));
    ClearRecords();
    controlEnabledSetter(O(group), 0, 1);
    EXPECT_EQ(controlEnabledGetter(O(group), 0), 1);
    EXPECT_EQ(groupPane->actions, std::vector<int>{5});
    EXPECT_EQ(groupPane->mEnabled, 1);
    EXPECT_EQ(Enabled(), (std::vector<int>{0, 1, 1})) << "the button was disabled on its own";
    // Enabling the group sends the button a disable, because its own setting was turned off first.
    EXPECT_EQ(buttonPane->actions.back(), 6);
    EXPECT_TRUE(outsidePane->actions.empty());
    EXPECT_EQ(outsidePane->mEnabled, 1);
}

TEST_F(ControlTree, LeftAndTopMoveTheControlsInsideWidthAndHeightDoNot)
{
    ctlPosSetter(O(group), kControlLeft, 10);  // from 50: 40 to the left
    EXPECT_EQ(ctlPosGetter(O(group), kControlLeft), 10);
    EXPECT_EQ(ctlPosGetter(O(group), kControlWidth), 200);
    // The group's shift of 10 - 50 = -40 is added to both edges of what it holds: the button goes
    // from 60..100 to 20..60 and the label from 70..150 to 30..110. The outside button is not in
    // the group and stays at 50.
    EXPECT_EQ(button->mBounds.left, 20);
    EXPECT_EQ(button->mBounds.right, 60);
    EXPECT_EQ(label->mBounds.left, 30) << "inside at any depth";
    EXPECT_EQ(label->mBounds.right, 110);
    EXPECT_EQ(outside->mBounds.left, 50);
    ASSERT_EQ(groupPane->moves.size(), 1u);
    EXPECT_EQ(groupPane->moves[0].left, 10);
    EXPECT_EQ(groupPane->moves[0].right, 210);
    // The group's pane moves the panes inside it along.
    for (RuntimeControl* control : {group, button, inner, label, outside}) ExpectPaneAt(control);
    EXPECT_TRUE(outsidePane->moves.empty());

    ctlPosSetter(O(group), kControlTop, 30);  // from 10: 20 down
    // The shift is 30 - 10 = 20, so the label goes from 60..80 to 80..100 and the button's top
    // from 20 to 40, the value the resizing below must leave alone.
    EXPECT_EQ(label->mBounds.top, 80);
    EXPECT_EQ(label->mBounds.bottom, 100);
    for (RuntimeControl* control : {group, button, inner, label, outside}) ExpectPaneAt(control);

    ClearRecords();
    ctlPosSetter(O(group), kControlWidth, 50);
    ctlPosSetter(O(group), kControlHeight, 60);
    EXPECT_EQ(ctlPosGetter(O(group), kControlWidth), 50);
    EXPECT_EQ(ctlPosGetter(O(group), kControlHeight), 60);
    // Two records, one for the width and one for the height: a resize reaches the group's own pane
    // as a move too, but is not passed on to the controls inside.
    EXPECT_EQ(groupPane->moves.size(), 2u);
    EXPECT_EQ(button->mBounds.left, 20);
    EXPECT_EQ(button->mBounds.top, 40);
    for (RuntimeControl* control : {group, button, inner, label, outside}) ExpectPaneAt(control);

    ClearRecords();
    ctlPosSetter(O(group), kControlLeft, 10);  // unchanged: no move
    EXPECT_TRUE(groupPane->moves.empty());
    EXPECT_EQ(ctlPosGetter(O(group), 7), 0) << "unknown selector";
}

TEST_F(ControlTree, TabPanelIndexReachesTheControlsInside)
{
    ControlTabPanelIndexSetter(O(group), 0, 3);
    EXPECT_EQ(intGetter(O(group), 44), 3);
    EXPECT_EQ(button->mTabPanelIndex, 3);
    EXPECT_EQ(label->mTabPanelIndex, 3);
    EXPECT_EQ(outside->mTabPanelIndex, 0);
    // The setter must reach both layers: the index field of the controls, read at offset 44 for
    // the group, and the panes that belong to them.
    EXPECT_EQ(groupPane->tabPanelIndexes, std::vector<long>{3});
    EXPECT_EQ(buttonPane->mTabPanelIndex, 3);
    EXPECT_EQ(labelPane->mTabPanelIndex, 3);
    EXPECT_EQ(outsidePane->mTabPanelIndex, 0);
    EXPECT_EQ(labelPane->GetParent(), innerPane) << "the panes inside stay where they were";
}

TEST_F(ControlTree, ParentIsTheControlWhosePaneHoldsThisOneDirectly)
{
    // The getter returns a reference that the caller owns, so a result that is not null has to be
    // unlocked again, as is done after both successful calls here.
    RuntimeObject* parent = ControlParentGetter(O(button), 0);
    EXPECT_EQ(parent, O(group));
    EXPECT_EQ(parent->refCount, 3) << "the test's, the map's and the caller's";
    RuntimeUnlockObject(parent);
    parent = ControlParentGetter(O(label), 0);
    EXPECT_EQ(parent, O(inner));
    RuntimeUnlockObject(parent);
    EXPECT_EQ(ControlParentGetter(O(group), 0), nullptr) << "in the window itself";
}

TEST_F(ControlTree, SettingTheParentMovesThePaneAndAppliesTheParentsState)
{
    controlEnabledSetter(O(outside), 0, 0);
    ClearRecords();
    ControlParentSetter(O(button), 0, O(outside));
    EXPECT_EQ(buttonPane->GetParent(), outsidePane);
    EXPECT_FALSE(groupPane->Contains(buttonPane, false));
    // The new parent is disabled and visible, so the button's pane is sent 6 and then 7. The
    // button's own setting is not changed by this: once it is back in the window, which a null
    // parent stands for, it is sent 5 and is enabled again.
    EXPECT_EQ(buttonPane->actions, (std::vector<int>{6, 7}));
    EXPECT_EQ(buttonPane->mEnabled, 0);
    EXPECT_EQ(buttonPane->mVisible, 1);

    ClearRecords();
    ControlParentSetter(O(button), 0, nullptr);
    EXPECT_EQ(buttonPane->GetParent(), window.root);
    EXPECT_EQ(buttonPane->actions, (std::vector<int>{5, 7}));
    EXPECT_EQ(buttonPane->mEnabled, 1);
    ClearRecords();
    ControlParentSetter(O(button), 0, nullptr);
    EXPECT_TRUE(buttonPane->actions.empty()) << "already in the window";

    // A hidden, disabled control takes neither state.
    button->mVisible = 0;
    button->mEnabled = 0;
    ControlParentSetter(O(button), 0, O(group));
    EXPECT_EQ(buttonPane->GetParent(), groupPane);
    EXPECT_TRUE(buttonPane->actions.empty());
}

TEST_F(ControlTree, AParentInAnotherWindowRaisesInvalidParentException)
{
    TestWindow other;
    TestPane* otherPane = new TestPane(other.root, "Stranger", {0, 0, 10, 10});
    RuntimeControl* stranger = other.Add("Stranger", kNotInControlArray, otherPane);
    RaiseRecorder raises;
    // The stranger's pane hangs under another window's root. The exception has to come before
    // anything is changed, so the button keeps its parent and its pane receives no action.
    ControlParentSetter(O(button), 0, O(stranger));
    EXPECT_EQ(raises.raised(), std::vector<std::string>{"InvalidParentException"});
    EXPECT_EQ(buttonPane->GetParent(), groupPane) << "the pane stays where it was";
    EXPECT_TRUE(buttonPane->actions.empty());
}

TEST_F(ControlTree, InitialParentIsFoundByNameWithoutRegardToCase)
{
    ControlInitialParentSetter(O(label), 0, string("gROUP").GetStringStorage());
    EXPECT_EQ(label->mInitialParent, group);
    ControlInitialParentSetter(O(label), 0, string("Nobody").GetStringStorage());
    EXPECT_EQ(label->mInitialParent, group) << "no match leaves it";
    ControlInitialParentSetter(O(label), 0, nullptr);
    EXPECT_EQ(label->mInitialParent, group);
}

// Filled by the close handlers below in the order they run. It outlives a single test, so a case
// that compares it clears it first. The pointers hold no references and serve for comparison only.
std::vector<RuntimeObject*> sClosed;

void RecordClose(RuntimeObject* self)
{
    sClosed.push_back(self);
}

// Closes its own control from inside that control's close. The record comes first, so a handler
// that was entered again would show up as a second entry.
void CloseAgain(RuntimeObject* self)
{
    sClosed.push_back(self);
    ControlClose(self);
}

// How often the log holds `text`.
size_t Occurrences(const std::string& text)
{
    const std::string& log = panetest::Log();
    size_t count = 0;
    // The log is a run of items such as "close Button;". Searching with the semicolon included
    // keeps a name from matching a longer one that begins with it.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

TEST_F(ControlTree, ClosingAContainerClosesTheControlsInsideIt)
{
    sClosed.clear();
    // Installed as "close" here and as "Close" below; both must run, since event names are matched
    // without regard to case.
    RuntimeInstallInstanceEventHandler(O(group), string("close").GetStringStorage(), (void*)RecordClose);
    RuntimeInstallInstanceEventHandler(O(label), string("Close").GetStringStorage(), (void*)RecordClose);
    SetFocusPane(groupPane);
    SubPaneWatcher watchers[] = {SubPaneWatcher(groupPane), SubPaneWatcher(buttonPane), SubPaneWatcher(innerPane),
                                 SubPaneWatcher(labelPane)};
    SubPaneWatcher watchOutside(outsidePane);
    // Taken before closing, because the test holds a reference besides the map's. That extra
    // reference also keeps the controls readable after they have left the window.
    const int32_t groupRefs = O(group)->refCount;
    panetest::Log().clear();
    ControlClose(O(group));
    EXPECT_EQ(GetFocusPane(), nullptr);
    EXPECT_EQ(sClosed, (std::vector<RuntimeObject*>{O(group), O(label)}));
    for (RuntimeControl* control : {group, button, inner, label}) {
        EXPECT_EQ(control->mPane, nullptr);
        EXPECT_EQ(window.map()->HasEntry(string(control->mName)), false) << control->mName;
        // Hidden, then closed, once; an unprotected pane goes at once.
        const std::string name = stringStorage::CString(control->mName);
        EXPECT_EQ(Occurrences("close " + name + ";"), 1u) << panetest::Log();
        // Matching the three items as one piece proves that nothing comes between them: a pane is
        // hidden, closed and deleted before the log goes on to another control.
        EXPECT_EQ(Occurrences("hide " + name + ";close " + name + ";~" + name + ";"), 1u) << panetest::Log();
    }
    for (SubPaneWatcher& watcher : watchers) EXPECT_EQ(watcher.GetPane(), nullptr);
    EXPECT_EQ(watchOutside.GetPane(), outsidePane);
    EXPECT_EQ(Occurrences("Outside"), 0u);
    EXPECT_EQ(window.Entry("Outside"), O(outside));
    EXPECT_EQ(O(group)->refCount, groupRefs - 1) << "the map's reference went with the entry";

    const std::string log = panetest::Log();
    // The test's own reference keeps the control alive for this second call. Its pane is null and
    // its entry gone, so the count must not drop again and the log must not grow.
    ControlClose(O(group));  // closed already: nothing more to give back
    EXPECT_EQ(O(group)->refCount, groupRefs - 1);
    EXPECT_EQ(panetest::Log(), log);
}

TEST_F(ControlTree, ACloseHandlerThatClosesItsControlAgainRunsOnce)
{
    sClosed.clear();
    RuntimeInstallInstanceEventHandler(O(button), string("Close").GetStringStorage(), (void*)CloseAgain);
    SubPaneWatcher watcher(buttonPane);
    // The handler calls ControlClose while this call is still running. The inner call has to see
    // that a close is under way and not run the handler again, or the two would call each other
    // without end.
    ControlClose(O(button));
    EXPECT_EQ(sClosed, std::vector<RuntimeObject*>{O(button)});
    EXPECT_EQ(Occurrences("close Button;"), 1u);
    EXPECT_EQ(watcher.GetPane(), nullptr);
    EXPECT_EQ(window.Entry("Button"), nullptr);
}

// A close handler is passed only the control being closed, so the container it should close
// reaches CloseTheGroup through this variable.
RuntimeObject* sGroup;

void CloseTheGroup(RuntimeObject* self)
{
    sClosed.push_back(self);
    ControlClose(sGroup);
}

TEST_F(ControlTree, ACloseHandlerThatClosesTheContainerLeavesNothingBehind)
{
    // The group's pane goes while the button's close is under way, and the
    // button's pane with it: the button's close touches neither again.
    sClosed.clear();
    sGroup = O(group);
    RuntimeInstallInstanceEventHandler(O(button), string("Close").GetStringStorage(), (void*)CloseTheGroup);
    RuntimeInstallInstanceEventHandler(O(group), string("Close").GetStringStorage(), (void*)RecordClose);
    SubPaneWatcher watchers[] = {SubPaneWatcher(groupPane), SubPaneWatcher(buttonPane), SubPaneWatcher(innerPane),
                                 SubPaneWatcher(labelPane)};
    // The button's handler closes the group, whose handler runs next; the group then closes what
    // it holds, the button included, whose close has not returned yet. The expected list, button
    // then group, shows that the button's handler is not run a second time. When the outer call
    // resumes, the button's pane and entry are already gone, and it must not release or delete
    // them again.
    ControlClose(O(button));
    EXPECT_EQ(sClosed, (std::vector<RuntimeObject*>{O(button), O(group)}));
    for (SubPaneWatcher& watcher : watchers) EXPECT_EQ(watcher.GetPane(), nullptr);
    for (const char* name : {"Group", "Button", "Inner", "Label"}) {
        EXPECT_EQ(window.Entry(name), nullptr) << name;
        EXPECT_EQ(Occurrences(std::string("close ") + name + ";"), 1u) << panetest::Log();
    }
    EXPECT_EQ(window.Entry("Outside"), O(outside));
}

TEST(ControlArrays, ClosingAMemberRenumbersTheOnesAfterIt)
{
    AlertRecorder alerts;
    TestWindow window;
    RuntimeControl* rows[4];
    for (int32_t i = 0; i < 4; ++i) rows[i] = window.Add("Row", i, nullptr);
    RuntimeControl* other = window.Add("Rows", 7, nullptr);
    const int32_t refs = rows[1]->header.refCount;

    // Members are listed as name, "$" and index, so closing "Row$1" moves the third row to "Row$1"
    // and the fourth to "Row$2", in the map and in mIndex alike. "Rows$7" begins with the same
    // letters but is another array and keeps its index. Five entries less one leaves four.
    ControlClose(&rows[1]->header);
    EXPECT_EQ(rows[1]->header.refCount, refs - 1);
    EXPECT_EQ(window.Entry("Row$0"), &rows[0]->header);
    EXPECT_EQ(window.Entry("Row$1"), &rows[2]->header);
    EXPECT_EQ(window.Entry("Row$2"), &rows[3]->header);
    EXPECT_EQ(window.Entry("Row$3"), nullptr);
    EXPECT_EQ(rows[0]->mIndex, 0);
    EXPECT_EQ(rows[2]->mIndex, 1);
    EXPECT_EQ(rows[3]->mIndex, 2);
    EXPECT_EQ(window.Entry("Rows$7"), &other->header);
    EXPECT_EQ(other->mIndex, 7);
    EXPECT_EQ(window.map()->entryCount, 4u);

    // The last member leaves no gap to close.
    ControlClose(&rows[3]->header);
    EXPECT_EQ(window.Entry("Row$2"), nullptr);
    EXPECT_EQ(window.Entry("Row$1"), &rows[2]->header);
}

TEST(ControlArrays, ClosingALoneControlRemovesItsEntryAndReference)
{
    AlertRecorder alerts;
    TestWindow window;
    RuntimeControl* lone = window.Add("Lone", kNotInControlArray, nullptr);
    RuntimeControl* renamed = window.Add("AsAdded", kNotInControlArray, nullptr);
    // Offset 36 is the Name field. The plain setter changes the field and leaves the map alone, so
    // the control is still listed as "AsAdded" although it now calls itself "Renamed".
    stringSetter(&renamed->header, 36, string("Renamed").GetStringStorage());
    const int32_t refs = lone->header.refCount;

    ControlClose(&lone->header);
    EXPECT_EQ(window.Entry("Lone"), nullptr);
    EXPECT_EQ(lone->header.refCount, refs - 1);
    // A control whose Name changed after it was added is found by its entry.
    ControlClose(&renamed->header);
    EXPECT_EQ(window.Entry("AsAdded"), nullptr);
    EXPECT_EQ(window.map()->entryCount, 0u);
}

TEST(ControlArrays, TheLastReleaseTakesTheControlOutOfItsWindow)
{
    AlertRecorder alerts;
    TestWindow window;
    // A control the map still lists without holding a reference (the
    // window let go of it while someone else held it).
    RuntimeObject* object = CreateInstance(RectControlClass());
    RuntimeControl* control = reinterpret_cast<RuntimeControl*>(object);
    control->m_view = window.view;
    stringSetter(object, 36, string("Kept").GetStringStorage());
    controlHelpTagSetter(object, 0, string("tip").GetStringStorage());
    window.map()->AddEntry(string("Kept"), object);
    // Drops the only reference and destroys the control, so neither object nor control may be used
    // after this line. The entry has to be removed on the way, or the map would keep a pointer to
    // a control that no longer exists.
    RuntimeUnlockObject(object);
    EXPECT_FALSE(window.map()->HasEntry(string("Kept")));
}

}  // namespace
