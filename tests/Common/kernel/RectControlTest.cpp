// RectControl's accessors and methods on one control, with and without a
// pane, the accessors of pane-mirrored properties, menu handlers and the
// font record of control classes.
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/RectControl.h"
#include "support/AlertRecorder.h"
#include "support/TestPanes.h"

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

namespace {

// Each test starts with a fresh control, reached both as a RuntimeObject and as a RuntimeControl
// at the same address, and a pane that is not yet attached. A test attaches one by writing mPane
// itself and must set it back to null before it ends, because the destructor releases the control
// and closes the pane separately.
class OneControl : public ::testing::Test {
protected:
    OneControl()
        : object(CreateInstance(RectControlClass())),
          control(reinterpret_cast<RuntimeControl*>(object)),
          pane(new TestPane(nullptr))
    {
    }
    ~OneControl() override
    {
        RuntimeUnlockObject(object);
        pane->Close();
    }

    // As the first member it is constructed before the control is created and destroyed after the
    // destructor body, so it covers the set-up and the clean-up too.
    AlertRecorder alerts;  // none expected
    RuntimeObject* object;
    RuntimeControl* control;
    TestPane* pane;  // a pane of its own, outside any window
};

TEST_F(OneControl, WithoutPaneTheAccessorsOnlyStoreTheirFields)
{
    // Each accessor pair is checked against the raw field as well. A getter and setter that agreed
    // with each other but used a neighbouring field would pass the first check and fail at
    // boolGetter, which reads at the offset it is given.
    struct Flag {
        int32_t (*getter)(RuntimeObject*, int32_t);
        void (*setter)(RuntimeObject*, int32_t, int32_t);
        size_t offset;
    } flags[] = {
        {controlVisibleGetter, ControlVisibleSetter, offsetof(RuntimeControl, mVisible)},
        {controlEnabledGetter, controlEnabledSetter, offsetof(RuntimeControl, mEnabled)},
        {controlAutoDeactivateGetter, controlAutoDeactivateSetter, offsetof(RuntimeControl, mAutoDeactivate)},
        {controlLockLeftGetter, controlLockLeftSetter, offsetof(RuntimeControl, mLockLeft)},
        {controlLockTopGetter, controlLockTopSetter, offsetof(RuntimeControl, mLockTop)},
        {controlLockRightGetter, controlLockRightSetter, offsetof(RuntimeControl, mLockRight)},
        {controlLockBottomGetter, controlLockBottomSetter, offsetof(RuntimeControl, mLockBottom)},
    };
    for (const Flag& flag : flags) {
        flag.setter(object, 0, 1);
        EXPECT_EQ(flag.getter(object, 0), 1) << flag.offset;
        EXPECT_EQ(boolGetter(object, (int32_t)flag.offset), 1) << flag.offset;
        flag.setter(object, 0, 0);
        EXPECT_EQ(flag.getter(object, 0), 0) << flag.offset;
    }
    // Setting the width moves the right edge and leaves the left one alone: 5 + 20 = 25.
    ctlPosSetter(object, kControlLeft, 5);
    ctlPosSetter(object, kControlWidth, 20);
    EXPECT_EQ(control->mBounds.right, 25);
    // Values beyond 16 bits keep their low 16 bits, whatever the old edges.
    ctlPosSetter(object, kControlLeft, INT32_MIN);
    // INT32_MIN is 0x80000000, whose low 16 bits are 0. Moving the left edge keeps the width of
    // 20, so the right edge goes from 25 to 0 + 20 = 20.
    EXPECT_EQ(control->mBounds.left, 0);
    EXPECT_EQ(control->mBounds.right, 20);
    ctlPosSetter(object, kControlTop, 3);
    ctlPosSetter(object, kControlHeight, INT32_MAX);
    // With the top at 3, the bottom becomes 3 + 0x7FFFFFFF = 0x80000002, stored as 2 in 16 bits.
    // The height read back is therefore 2 - 3 = -1.
    EXPECT_EQ(ctlPosGetter(object, kControlHeight), -1);
    // State that belongs to the pane reads as 0 or null while mPane is null; the getters must test
    // for that before they follow the pointer.
    EXPECT_EQ(controlActiveGetter(object, 0), 0);
    EXPECT_EQ(controlMouseXGetter(object, 0), 0);
    EXPECT_EQ(controlMouseYGetter(object, 0), 0);
    EXPECT_EQ(controlMacControlHandleGetter(object, 0), 0);
    EXPECT_EQ(controlWindowGetter(object, 0), nullptr);
    // The temporary string ends with this statement, so the next line also shows that the text in
    // mHelpTag outlives the string it came from.
    controlHelpTagSetter(object, 0, string("tag").GetStringStorage());
    EXPECT_STREQ(stringStorage::CString(control->mHelpTag), "tag");
    // These calls leave nothing to compare. What counts is that each one returns although there is
    // no pane to refresh, focus or give a drop type to.
    RuntimeControlRefresh(object, 1);
    RuntimeSetFocus(object);
    controlAcceptTextDrop(object);
    controlAcceptFileDrop(object, string("TEXT").GetStringStorage());
}

TEST_F(OneControl, WithAPaneTheAccessorsReachIt)
{
    control->mPane = pane;
    controlAutoDeactivateSetter(object, 0, 1);
    EXPECT_EQ(pane->mAutoDeactivate, 1);
    EXPECT_EQ(controlActiveGetter(object, 0), 1) << "a new pane is active";
    // Only the pane is changed here, so the 0 that follows shows that the getter asks the pane
    // each time and keeps no copy in the control.
    pane->mActive = 0;
    EXPECT_EQ(controlActiveGetter(object, 0), 0);
    int widget = 0;
    pane->handle = reinterpret_cast<GtkWidget*>(&widget);
    // The getter returns 32 bits, so the expected address goes through the same narrowing cast; on
    // a 64-bit build just the low half is compared.
    EXPECT_EQ(controlMacControlHandleGetter(object, 0), (int32_t)(intptr_t)&widget);

    controlHelpTagSetter(object, 0, string("help").GetStringStorage());
    controlBalloonHelpSetter(object, 0, string("balloon").GetStringStorage());
    controlDisabledBalloonHelpSetter(object, 0, string("off").GetStringStorage());
    // The pane logs the three kinds of help in separate lists, so a text sent to the wrong one
    // would show up in two of these checks.
    EXPECT_EQ(pane->helpTags, std::vector<std::string>{"help"});
    EXPECT_EQ(pane->balloonHelps, std::vector<std::string>{"balloon"});
    EXPECT_EQ(pane->disabledBalloonHelps, std::vector<std::string>{"off"});
    // The balloon text is read back from the control at byte offset 80. stringGetter hands out a
    // reference of its own, which is given back below.
    stringStorage* text = stringGetter(object, 80);
    EXPECT_STREQ(stringStorage::CString(text), "balloon");
    stringStorage::RemoveReference(text);

    // Refresh redraws only a control that shows.
    control->mVisible = 1;
    // This is the one call that may reach the pane, and it passes 0. The two blocked calls below
    // pass 1, so a redraw that slipped through would appear in the list as a 1.
    RuntimeControlRefresh(object, 0);
    pane->mTabVisible = 0;
    RuntimeControlRefresh(object, 1);
    pane->mTabVisible = 1;
    control->mVisible = 0;
    RuntimeControlRefresh(object, 1);
    EXPECT_EQ(pane->invalidations, std::vector<unsigned char>{0});

    // The drop types go to the pane.
    controlAcceptPictureDrop(object);
    controlAcceptMacDataDrop(object, string("abcd").GetStringStorage());
    EXPECT_TRUE(pane->SupportsDropType(string("PICT")));
    EXPECT_TRUE(pane->SupportsDropType(string("abcd")));
    EXPECT_FALSE(pane->SupportsDropType(string("TEXT")));
    control->mPane = nullptr;
}

TEST_F(OneControl, TheMouseCursorIsCountedAndHandedToThePane)
{
    RuntimeClass* cursorClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    cursorClass->instanceSize = sizeof(MouseCursorObject);
    RuntimeObject* cursor = RuntimeNewObject(cursorClass);
    // This is just a distinct address to compare with; the test never looks behind it as a cursor.
    MouseCursor* native = reinterpret_cast<MouseCursor*>(&cursorClass);
    reinterpret_cast<MouseCursorObject*>(cursor)->cursor = native;
    control->mPane = pane;
    controlMouseCursorSetter(object, 0, cursor);
    // One reference belongs to the test and one to the control.
    EXPECT_EQ(cursor->refCount, 2);
    EXPECT_EQ(pane->mCursor, native);
    // The getter adds a reference, taking the count from 2 to 3, and the unlock brings it back to
    // 2. That is why clearing the property leaves exactly 1.
    RuntimeObject* read = objGetter(object, 76);
    EXPECT_EQ(read, cursor);
    RuntimeUnlockObject(read);
    controlMouseCursorSetter(object, 0, nullptr);
    EXPECT_EQ(cursor->refCount, 1);
    EXPECT_EQ(pane->mCursor, nullptr);
    controlMouseCursorSetter(object, 0, cursor);
    control->mPane = nullptr;
    RuntimeUnlockObject(object);  // the control lets its cursor go
    // The fixture's destructor unlocks whatever object holds, so a new control has to take the
    // place of the released one.
    object = CreateInstance(RectControlClass());
    EXPECT_EQ(cursor->refCount, 1);
    RuntimeUnlockObject(cursor);
}

// A pane that records where it is asked to draw itself off screen.
class DrawnPane : public TestPane {
public:
    using TestPane::TestPane;
    void DrawIntoOffscreen(Graphics* g, long x, long y) override
    {
        draws.push_back({g, x, y});
    }
    struct Draw {
        Graphics* g;
        long x, y;
        // EXPECT_EQ on the two vectors below needs this to compare their elements.
        bool operator==(const Draw& o) const { return g == o.g && x == o.x && y == o.y; }
    };
    std::vector<Draw> draws;
};

TEST_F(OneControl, DrawIntoDrawsThePaneAtThePlaceInTheGraphicsCoordinates)
{
    DrawnPane* drawn = new DrawnPane(nullptr, "drawn");
    // A Graphics object of a pane whose corner is at (20, 30) of its
    // window: its coordinates count from there.
    TestPane* target = new TestPane(nullptr, "target", QZ::Rect{30, 20, 90, 120});
    // The rectangle above lists the top before the left edge: 30 is the y and 20 the x of the
    // pane's corner.
    Graphics* context = new Graphics(target);
    RuntimeObject* graphics = NewGraphicsObject(context);
    ASSERT_NE(graphics, nullptr);

    RuntimeControlDrawInto(object, graphics, 5, 7);  // no pane yet: nothing to draw
    control->mPane = drawn;
    // The pane's corner is added to the place asked for: 5 + 20 = 25 and 7 + 30 = 37. The two
    // calls after this one have a null graphics or a null control and must record nothing.
    RuntimeControlDrawInto(object, graphics, 5, 7);
    RuntimeControlDrawInto(object, nullptr, 5, 7);
    RuntimeControlDrawInto(nullptr, graphics, 5, 7);
    context->mPane = nullptr;  // a context of its own, not of a pane
    // Without a pane there is no corner to add, so -4 and 9 arrive unchanged, the negative value
    // included.
    RuntimeControlDrawInto(object, graphics, -4, 9);
    context->mPane = target;
    EXPECT_EQ(drawn->draws, (std::vector<DrawnPane::Draw>{{context, 25, 37}, {context, -4, 9}}));

    // A Graphics object whose context went draws nothing.
    reinterpret_cast<RuntimeGraphics*>(graphics)->mGraphics = nullptr;
    RuntimeControlDrawInto(object, graphics, 5, 7);
    EXPECT_EQ(drawn->draws.size(), 2u);
    // The context is put back so that the object is released in the state in which it was made.
    reinterpret_cast<RuntimeGraphics*>(graphics)->mGraphics = context;

    control->mPane = nullptr;
    // The Graphics object goes before the target pane, since its context points to that pane.
    RuntimeUnlockObject(graphics);
    drawn->Close();
    target->Close();
}

TEST_F(OneControl, TheWindowGetterAddsAReference)
{
    TestWindow window;
    control->m_view = window.view;
    RuntimeObject* got = controlWindowGetter(object, 0);
    EXPECT_EQ(got, window.view);
    // Writing m_view directly counted nothing, so the 2 is the window's own reference plus the one
    // the getter added. For the same reason the field is cleared before the control is released.
    EXPECT_EQ(got->refCount, 2);
    RuntimeUnlockObject(got);
    control->m_view = nullptr;
}

TEST(RectControlMenuHandlers, AreEnteredByNameAndReplaced)
{
    AlertRecorder alerts;
    RuntimeObject* object = CreateInstance(RectControlClass());
    RuntimeControl* control = reinterpret_cast<RuntimeControl*>(object);
    int first = 0, second = 0;
    ControlAddMenuHandler(object, string("FileOpen").GetStringStorage(), nullptr);
    EXPECT_EQ(control->mMenuHandlers, nullptr) << "a null handler makes no map";
    ControlAddMenuHandler(object, string("FileOpen").GetStringStorage(), &first);
    // The name differs from the first in letter case alone, so this replaces the handler: the map
    // still has one entry, and it now holds the address of second.
    ControlAddMenuHandler(object, string("fileopen").GetStringStorage(), &second);
    void* handler = nullptr;
    ASSERT_NE(control->mMenuHandlers, nullptr);
    EXPECT_TRUE(control->mMenuHandlers->GetEntry(string("FILEOPEN"), handler));
    EXPECT_EQ(handler, &second);
    EXPECT_EQ(control->mMenuHandlers->entryCount, 1u);
    EXPECT_EQ(alerts.count(), 0u);

    ControlAddMenuHandler(nullptr, string("x").GetStringStorage(), &first);
    EXPECT_TRUE(alerts.firedOnce("../Common/runctl", 1360, "self"));
    // The log is emptied so that the next firedOnce sees the alert for the null name alone.
    alerts.clear();
    ControlAddMenuHandler(object, nullptr, &first);
    EXPECT_TRUE(alerts.firedOnce("../Common/runctl", 1361, "name"));
    RuntimeUnlockObject(object);
}

TEST(PaneAccessors, ReadThePaneWhileThereIsOneAndWriteBoth)
{
    AlertRecorder alerts;
    // A pane class with fields of its own, after the SubPane part.
    struct FieldPane : TestPane {
        FieldPane() : TestPane(nullptr) {}
        ~FieldPane() override { stringStorage::RemoveReference(text); }
        int32_t number = 0;
        int16_t small = 0;
        uint8_t flag = 0;
        stringStorage* text = nullptr;
    }* pane = new FieldPane;
    // Offsets are measured from the SubPane part, because a derived object's address need not
    // equal that of its base part.
    auto offset = [pane](const void* field) {
        return (int32_t)((const char*)field - (const char*)static_cast<SubPane*>(pane));
    };
    const int32_t paneNumber = offset(&pane->number);
    const int32_t paneSmall = offset(&pane->small);
    const int32_t paneFlag = offset(&pane->flag);
    const int32_t paneText = offset(&pane->text);
    ASSERT_LT(paneText, 1024) << "pane offsets have ten bits";
    // The control's field in bits 0-9, the pane's in bits 20-29 (the three-
    // dimensional look is on); bits 10-19 name a field that must not be used.
    auto word = [](int32_t controlField, int32_t paneField) { return controlField | (1000 << 10) | (paneField << 20); };

    RuntimeObject* object = CreateInstance(RectControlClass());
    RuntimeControl* control = reinterpret_cast<RuntimeControl*>(object);
    // Without a pane the value goes to the control's field and is read back from there.
    paneIntSetter(object, word(44, paneNumber), 7);
    EXPECT_EQ(control->mTabPanelIndex, 7);
    EXPECT_EQ(paneIntGetter(object, word(44, paneNumber)), 7);

    control->mPane = pane;
    paneIntSetter(object, word(44, paneNumber), 9);
    paneShortSetter(object, word(58, paneSmall), -3);
    paneBoolSetter(object, word(48, paneFlag), 1);
    paneStringSetter(object, word(36, paneText), string("both").GetStringStorage());
    EXPECT_EQ(pane->number, 9);
    EXPECT_EQ(control->mTabPanelIndex, 9);
    EXPECT_EQ(pane->small, -3);
    EXPECT_EQ(control->mBounds.top, -3);
    EXPECT_EQ(pane->flag, 1);
    EXPECT_EQ(control->mVisible, 1);
    EXPECT_STREQ(stringStorage::CString(pane->text), "both");
    EXPECT_STREQ(stringStorage::CString(control->mName), "both");
    // One redraw for each of the four setters called with the pane attached; the earlier write of
    // 7 had no pane to redraw.
    EXPECT_EQ(pane->invalidations, (std::vector<unsigned char>{1, 1, 1, 1}));

    // Now the two copies differ, 11 in the pane and 9 in the control, which shows which of them
    // the getter prefers.
    pane->number = 11;
    EXPECT_EQ(paneIntGetter(object, word(44, paneNumber)), 11) << "the pane's value";
    EXPECT_EQ(paneShortGetter(object, word(58, paneSmall)), -3);
    stringStorage* text = paneStringGetter(object, word(36, paneText));
    EXPECT_EQ(text, pane->text);
    // The three references are the pane's, the control's and the one just handed out.
    EXPECT_EQ(text->refCount, 3);
    stringStorage::RemoveReference(text);
    control->mPane = nullptr;
    RuntimeUnlockObject(object);
    pane->Close();
}

TEST(ObjFontStructure, BecomesTheFrameworksFontRecord)
{
    // ExtractStringStorage hands the storage over to the record, which does not release it by
    // itself here; the test does so near the end. The three flags are bold, italic and underline.
    ObjFontStructure record = {string("Courier").ExtractStringStorage(), 14, 1, 0, 1};
    FontStructure font = record.getFont();
    EXPECT_STREQ(font.name.CString(), "Courier");
    EXPECT_EQ(font.size, 14);
    EXPECT_EQ(font.getMacStyle(), kFontStyleBold | kFontStyleUnderline);
    FontStructure existing("System", 9);
    // Italic is set beforehand to show that copying overwrites the style flags and does not merge
    // them: the record's 0 must win.
    existing.italic = 1;
    record.CopyToFontStructure(existing);
    EXPECT_EQ(existing.italic, 0);
    EXPECT_STREQ(existing.name.CString(), "Courier");
    stringStorage::RemoveReference(record.textFont);
    EXPECT_EQ(ObjFontStructure().getFont().name.Length(), 0);
}

}  // namespace
