// The Keyboard: its class, the modifier bits of the last press, the keys
// held now (as the key snooper records them) and the key names.
#include "Common/Linux/GTKHelper.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/Keyboard.h"
#include "Common/kernel/ObjectDefinition.h"
#include "ClassRows.h"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

using namespace panetest;

namespace {

// Calls the key snooper directly with a made-up event, so a press or release takes effect at once,
// without a window or an event loop. Every event field but type and keyval stays zero.
void Snoop(GdkEventType type, guint value)
{
    GdkEventKey event = {};
    event.type = type;
    event.keyval = value;
    GTKHelper::KeySnooperCallBack(nullptr, &event, nullptr);
}

std::string Name(int32_t code)
{
    string name(keyboardKeyName(nullptr, code));
    // The name variable still reads the text after this call, so only the reference handed out by
    // keyboardKeyName is dropped here. The return then copies the characters into a std::string
    // before the variable is destroyed.
    stringStorage::RemoveReference(name.GetStringStorage());  // the entry's reference
    return name.CString();
}

TEST(KeyboardTest, TheClassAndANewObjectPerUse)
{
    ObjectDefinition* d = KeyboardClass();
    EXPECT_EQ(d->className, string("_Keyboard"));
    EXPECT_EQ(d->super, nullptr);
    // A key has the same number in its plain and its Async row, 512 for both Shift rows for
    // example; only the getter differs.
    EXPECT_EQ(PropertyRows(d),
              (std::vector<std::string>{
                  "ShiftKey modifierKeyGetter - 512", "CommandKey modifierKeyGetter - 256",
                  "ControlKey modifierKeyGetter - 4096", "OptionKey modifierKeyGetter - 2048",
                  "AsyncShiftKey asyncModifierKeyGetter - 512", "AsyncCommandKey asyncModifierKeyGetter - 256",
                  "AsyncControlKey asyncModifierKeyGetter - 4096",
                  "AsyncOptionKey asyncModifierKeyGetter - 2048"}));
    EXPECT_EQ(MethodRows(d), (std::vector<std::string>{"AsyncKeyDown keyboardAsyncKeyDown",
                                                        "KeyName keyboardKeyName"}));
    EXPECT_STREQ(d->methods->BuildPrototype().CString(), "Function AsyncKeyDown(KeyCode As Integer) As Boolean");
    EXPECT_STREQ(d->methods->Next()->BuildPrototype().CString(), "Function KeyName(KeyCode As Integer) As String");

    // Each call makes a separate object with a count of one that belongs to the caller, so both
    // need their own unlock.
    RuntimeObject* a = getKeyboardObject();
    RuntimeObject* b = getKeyboardObject();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->refCount, 1);
    RuntimeUnlockObject(a);
    RuntimeUnlockObject(b);
}

TEST(KeyboardTest, KeyNames)
{
    // Several codes may share a name, as 36, 52 and 76 do. A code without a name gives "key" and
    // its 32 bits as eight upper-case hex digits, so 255 ends in 000000FF and -1 in FFFFFFFF.
    const struct {
        int32_t code;
        const char* name;
    } rows[] = {{36, "Enter"},  {52, "Enter"},        {76, "Enter"},       {67, "KP-"},         {78, "KP-"},
                {53, "Esc"},    {105, "PrintScreen"}, {113, "Pause/Break"}, {62, "Control(R)"}, {124, "Right"},
                {255, "key000000FF"}, {0, "key00000000"}, {-1, "keyFFFFFFFF"}};
    for (const auto& row : rows) EXPECT_EQ(Name(row.code), row.name) << row.code;
}

TEST(KeyboardTest, ModifiersOfTheLastPressAndKeysHeldNow)
{
    gLastModifiers = kModifierShift | kModifierControl;
    EXPECT_TRUE(modifierKeyGetter(nullptr, kModifierShift));
    EXPECT_TRUE(modifierKeyGetter(nullptr, kModifierControl));
    EXPECT_FALSE(modifierKeyGetter(nullptr, kModifierOption));
    EXPECT_FALSE(modifierKeyGetter(nullptr, kModifierCommand)) << "never set on this platform";
    gLastModifiers = 0;
    EXPECT_FALSE(asyncModifierKeyGetter(nullptr, kModifierShift)) << "the last press says nothing of now";

    const struct {
        guint value;
        int32_t mask;
    } keys[] = {{GDK_KEY_Shift_L, kModifierShift},     {GDK_KEY_Shift_R, kModifierShift},
                {GDK_KEY_Control_R, kModifierControl}, {GDK_KEY_Alt_L, kModifierOption},
                {GDK_KEY_Alt_R, kModifierOption},      {GDK_KEY_Super_R, kModifierCommand}};
    for (const auto& key : keys) {
        Snoop(GDK_KEY_PRESS, key.value);
        // Tries all four masks against the one held key: with Shift_L down only kModifierShift may
        // answer true, and the other three must answer false.
        for (int32_t mask : {kModifierShift, kModifierControl, kModifierOption, kModifierCommand})
            EXPECT_EQ(asyncModifierKeyGetter(nullptr, mask) != 0, mask == key.mask) << key.value << " " << mask;
        EXPECT_FALSE(asyncModifierKeyGetter(nullptr, 0x40)) << "not a modifier";
        // The release must come before the next press. A key left held would keep its mask true
        // and break the comparison for the following row.
        Snoop(GDK_KEY_RELEASE, key.value);
        EXPECT_FALSE(asyncModifierKeyGetter(nullptr, key.mask));
    }

    Snoop(GDK_KEY_PRESS, GDK_KEY_F5);
    // The same held key answers to its key code, 96, and to its GDK key value; the neighbouring
    // code 97 must stay false.
    EXPECT_TRUE(keyboardAsyncKeyDown(nullptr, 96));
    EXPECT_TRUE(keyboardAsyncKeyDown(nullptr, GDK_KEY_F5));
    EXPECT_FALSE(keyboardAsyncKeyDown(nullptr, 97));
    Snoop(GDK_KEY_RELEASE, GDK_KEY_F5);
    EXPECT_FALSE(keyboardAsyncKeyDown(nullptr, 96));
}

}  // namespace
