// The small services compiled code calls on a window's controls, on class
// descriptions and in its loops, and the Runtime class's reports on objects
// without a run-time class.
#include "Common/builtins/RuntimeArray.h"
#include "Common/files/MacType.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/Toolbox.h"
#include "support/AlertRecorder.h"
#include "support/RaiseRecorder.h"
#include "support/TestPanes.h"

#include <gtest/gtest.h>

extern "C" {
// These services are declared by hand with C linkage. Parameter types are not part of such a
// symbol, so a declaration that drifts from its definition still links and fails only when called.
RuntimeObject* RuntimeControlFetch(RuntimeObject* window, stringStorage* name);
RuntimeObject* RuntimeControlReference(RuntimeObject* window, stringStorage* name);
RuntimeObject* RuntimeControlArrayItemReference(RuntimeObject* window, stringStorage* name, int32_t index);
void formSetFocus(RuntimeObject* control);
void clearFocus();
int32_t ObjectIsa(RuntimeObject* object, ObjectDefinition* definition);
void RuntimeBackgroundTask();
int32_t RuntimeDirectReadIntArray(RuntimeArray* array, int32_t index);
// The element comes back with a reference added, which the caller must unlock.
RuntimeObject* RuntimeDirectReadObjectArray(RuntimeArray* array, int32_t index);
void RuntimeIntArrayAppend(RuntimeArray* array, int32_t value);
void RuntimeDirectWriteObjectArray(RuntimeArray* array, int32_t index, RuntimeObject* value);
RuntimeObject* RuntimeDebugInstance();
stringStorage* RuntimeDebugObjectClass(RuntimeObject* self, int32_t index);
}

namespace {

// The two array services no entry row names (the image test reads arrays
// through the others).
TEST(ArrayServices, AppendAfterTheLastElementAndWriteWithBoundsChecked)
{
    RaiseRecorder raises;
    // An upper bound of -1 makes an empty array; two appends bring the bound to 1.
    RuntimeArray* numbers = CreateArray(1, kArrayInteger, -1);
    RuntimeIntArrayAppend(numbers, 5);
    RuntimeIntArrayAppend(numbers, -9);
    EXPECT_EQ(1, RuntimeUBound(numbers));
    EXPECT_EQ(5, RuntimeDirectReadIntArray(numbers, 0));
    EXPECT_EQ(-9, RuntimeDirectReadIntArray(numbers, 1));
    // Index 2 lies one past the bound, so the read must raise.
    RuntimeDirectReadIntArray(numbers, 2);
    EXPECT_EQ(1, raises.count("OutOfBoundsException"));
    RuntimeUnlockArray(numbers);

    RuntimeArray* objects = CreateArray(1, kArrayObject, 0);
    RuntimeObject* control = CreateInstance(RectControlClass());
    RuntimeDirectWriteObjectArray(objects, 0, control);
    // One reference from creation and one held by the array.
    EXPECT_EQ(2, control->refCount) << "the array holds a reference";
    RuntimeDirectWriteObjectArray(objects, 1, control);
    // The recorder covers the whole test: this is the earlier failed read plus the write at index
    // 1 of an array whose only index is 0.
    EXPECT_EQ(2, raises.count("OutOfBoundsException"));
    RuntimeObject* back = RuntimeDirectReadObjectArray(objects, 0);
    EXPECT_EQ(control, back);
    RuntimeUnlockObject(back);
    RuntimeUnlockArray(objects);
    // The array gives up its reference when it is freed, which leaves the one from creation.
    EXPECT_EQ(1, control->refCount);
    RuntimeUnlockObject(control);

    // A nil array is a nil-object error, not a crash.
    RuntimeIntArrayAppend(nullptr, 1);
    EXPECT_EQ(0, RuntimeDirectReadIntArray(nullptr, 0));
    RuntimeDirectWriteObjectArray(nullptr, 0, nullptr);
    // One raise each for the append, the read and the write.
    EXPECT_EQ(3, raises.count("NilObjectException"));
}

TEST(ControlLookup, FindsControlsAndArrayMembersByNameInTheWindowsMap)
{
    TestWindow window;
    // Index -1 marks a control outside any control array. The next one shares its name and differs
    // only by index 2, so the lookups must tell the two apart.
    RuntimeControl* button = window.Add("PushButton1", -1, nullptr);
    RuntimeControl* member = window.Add("PushButton1", 2, nullptr);
    const string name("pushbutton1");  // names are found without regard to case

    // The window may hold references of its own, so the counts are compared with this value and
    // not with a fixed number.
    const int32_t before = button->header.refCount;
    EXPECT_EQ(&button->header, RuntimeControlFetch(window.view, name.GetStringStorage()));
    EXPECT_EQ(before, button->header.refCount) << "a fetch adds no reference";
    EXPECT_EQ(&button->header, RuntimeControlReference(window.view, name.GetStringStorage()));
    EXPECT_EQ(before + 1, button->header.refCount);
    RuntimeUnlockObject(&button->header);

    // Returns a counted reference, as RuntimeControlReference does, so it is unlocked after the
    // check.
    EXPECT_EQ(&member->header, RuntimeControlArrayItemReference(window.view, name.GetStringStorage(), 2));
    RuntimeUnlockObject(&member->header);
    // The name exists, but no member has index 3, and neither of the other two controls is offered
    // in its place.
    EXPECT_EQ(nullptr, RuntimeControlArrayItemReference(window.view, name.GetStringStorage(), 3));
    EXPECT_EQ(nullptr, RuntimeControlFetch(window.view, string("Other").GetStringStorage()));
    EXPECT_EQ(nullptr, RuntimeControlFetch(nullptr, name.GetStringStorage()));
    EXPECT_EQ(nullptr, RuntimeControlReference(nullptr, name.GetStringStorage()));

    // A window without its map finds nothing and raises nothing.
    StringMap<RuntimeObject*>* map = window.View()->controls;
    window.View()->controls = nullptr;
    EXPECT_EQ(nullptr, RuntimeControlFetch(window.view, name.GetStringStorage()));
    EXPECT_EQ(nullptr, RuntimeControlArrayItemReference(window.view, name.GetStringStorage(), 2));
    window.View()->controls = map;
}

TEST(ControlFocus, GoesToTheControlsPaneAndIsCleared)
{
    TestWindow window;
    TestPane* pane = new TestPane(window.root, "field");
    RuntimeControl* field = window.Add("Field", -1, pane);
    RuntimeControl* paneless = window.Add("Timer", -1, nullptr);

    formSetFocus(&field->header);
    EXPECT_EQ(pane, GetFocusPane());
    formSetFocus(&paneless->header);
    EXPECT_EQ(pane, GetFocusPane()) << "a control without a pane leaves the focus alone";
    // Focus is shared state; clearing it also keeps it from pointing at this window's pane after
    // the test.
    clearFocus();
    EXPECT_EQ(nullptr, GetFocusPane());
}

TEST(ObjectIsaService, AnswersThroughTheDescriptionsRunTimeClass)
{
    RuntimeObject* control = CreateInstance(RectControlClass());
    // The instance is of the rect control class, so a yes for the control class has to come
    // through the superclass chain. A null object answers no and not an error.
    EXPECT_TRUE(ObjectIsa(control, ControlClass()));
    EXPECT_TRUE(ObjectIsa(control, RectControlClass()));
    EXPECT_FALSE(ObjectIsa(control, ThreadClass()));
    EXPECT_FALSE(ObjectIsa(nullptr, ControlClass()));
    RuntimeUnlockObject(control);
}

class CountingTask : public BackgroundTask {
public:
    // Construction alone enrols the task: the test never registers it, yet the checkpoint calls
    // PerformTask.
    CountingTask() : BackgroundTask(0) {}
    void PerformTask() override { ++runs; }
    int runs = 0;
};

TEST(LoopCheckpoint, DoesItsWorkAtMostOncePerTick)
{
    CountingTask task;
    // Start right after a tick begins, so both calls fall in one tick on
    // all but a badly stalled machine; a stall that crosses a tick is seen
    // and the check repeated.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const uint32_t start = QZ::TickCount();
        // Spins until the tick changes, which leaves almost a full tick for the two calls.
        while (QZ::TickCount() == start) {
        }
        const uint32_t tick = QZ::TickCount();
        // Reset on each attempt, because an abandoned attempt may already have run the task.
        task.runs = 0;
        RuntimeBackgroundTask();
        RuntimeBackgroundTask();
        // If the tick has moved on, the second call may rightly have done the work again and a
        // count of 2 would prove nothing, so the attempt is dropped.
        if (QZ::TickCount() != tick) continue;
        EXPECT_EQ(1, task.runs);
        return;
    }
    FAIL() << "no two calls fell in one tick";
}

TEST(RuntimeDebugReports, AnObjectWithoutClassNameIsAFailedCheck)
{
    AlertRecorder alerts;
    // The name of a new class is null and is left so here; that is what the check trips over.
    RuntimeClass* anonymous = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    anonymous->instanceSize = 24;
    RuntimeObject* object = RuntimeNewObject(anonymous);
    RuntimeObject* runtime = RuntimeDebugInstance();
    // Index 0 is the newest object apart from the Runtime object itself, so it finds the anonymous
    // one although the Runtime instance was asked for later.
    EXPECT_EQ(nullptr, RuntimeDebugObjectClass(runtime, 0));
    EXPECT_TRUE(alerts.firedOnce("../Common/RuntimeDebug", 154, "defn->name", nullptr));
    // RuntimeDebugInstance hands out a reference that the caller must give back.
    RuntimeUnlockObject(runtime);
    RuntimeUnlockObject(object);
}

TEST(MacType, TakesTheFirstFourMacRomanBytes)
{
    const uint32_t text = StringToMacType(string("TEXTual"));
    // Compares the bytes in memory, so the first character must be at the lowest address whatever
    // number that makes.
    EXPECT_EQ(0, memcmp(&text, "TEXT", 4));
    const uint32_t shortCode = StringToMacType(string("ab"));
    // Shorter text is padded with spaces to four bytes.
    EXPECT_EQ(0, memcmp(&shortCode, "ab  ", 4));
    // An empty string gives four question marks (0x3F each), not spaces.
    EXPECT_EQ(0x3F3F3F3Fu, StringToMacType(string()));
    string accented("\xC3\xA9t\xC3\xA9s");  // "étés" in UTF-8
    // The conversion depends on this mark. Each accented letter takes two bytes in UTF-8 but one
    // in Mac Roman, 0x8E, so the first four bytes become 8E 74 8E 73. Cutting the UTF-8 text
    // unconverted would give C3 A9 74 C3.
    accented.SetEncoding(kEncodingUTF8);
    const uint32_t converted = StringToMacType(accented);
    EXPECT_EQ(0, memcmp(&converted, "\x8Et\x8Es", 4));
}

}  // namespace
