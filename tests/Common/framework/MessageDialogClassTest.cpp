// The language classes MessageDialog and MessageDialogButton driven through
// their entry points, as compiled code calls them. Showing the dialog is in
// MessageDialogTest (it needs a display).
#include "Common/framework/MessageDialogClass.h"

#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/HeldObject.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds its own string from the storage before the getter's reference goes, then returns a
// std::string with its own characters, so nothing the caller compares depends on the storage's
// count.
std::string Text(stringStorage* storage)
{
    const string s(storage);
    stringStorage::RemoveReference(storage);  // the getter's reference
    return s.CString();
}

// Passed to both intGetter and MDIconSetter, so it must stay the icon's place in the dialog
// object. The title is reached at 40 in the same way.
const int32_t kIconOffset = 36;

TEST(MessageDialogClassTest, NewDialogHasItsButtonsAndDefaults)
{
    HeldObject dialog(CreateInstance(MessageDialogClass()));
    ASSERT_NE(dialog.object, nullptr);
    EXPECT_EQ(intGetter(dialog, kIconOffset), MessageDialog::kIconNote);
    // The three flags stand in the order of the boolean property indices read below: 0 visible, 1
    // default, 2 cancel.
    const struct {
        int32_t index;
        const char* className;
        bool visible, isDefault, isCancel;
    } buttons[] = {{MessageDialog::kActionButton, "_ActionButton", true, true, false},
                   {MessageDialog::kCancelButton, "_CancelButton", false, false, true},
                   {MessageDialog::kAlternateButton, "_AlternateActionButton", false, false, false}};
    for (const auto& b : buttons) {
        // HeldObject takes over the getter's reference and adds none, which is why the count
        // checked below is 2 and not 3.
        HeldObject button(MDButtonGetter(dialog, b.index));
        ASSERT_NE(button.object, nullptr) << b.className;
        EXPECT_EQ(RaiseRecorder::ClassNameOf(button), b.className);
        // Each button has a class of its own, so the shared class is looked for one step up.
        ASSERT_NE(button.object->objectClass->superclass, nullptr);
        EXPECT_STREQ(string(button.object->objectClass->superclass->name).CString(), "MessageDialogButton");
        EXPECT_EQ(MDBBooleanGetter(button, 0), b.visible) << b.className;
        EXPECT_EQ(MDBBooleanGetter(button, 1), b.isDefault) << b.className;
        EXPECT_EQ(MDBBooleanGetter(button, 2), b.isCancel) << b.className;
        EXPECT_EQ(Text(MDBCaptionGetter(button, 0)), "") << "empty: the default caption when shown";
        EXPECT_EQ(button.object->refCount, 2) << "the dialog's and the getter's";
    }
    EXPECT_EQ(MDButtonGetter(dialog, 5), nullptr);
}

// The button objects act as views: their setters change fields of the dialog, and the checks read
// those fields directly. The fields reference points into the object, so it is good only while
// dialog is held.
TEST(MessageDialogClassTest, ButtonPropertiesWriteTheDialog)
{
    HeldObject dialog(CreateInstance(MessageDialogClass()));
    HeldObject action(MDButtonGetter(dialog, MessageDialog::kActionButton));
    HeldObject cancel(MDButtonGetter(dialog, MessageDialog::kCancelButton));
    HeldObject alternate(MDButtonGetter(dialog, MessageDialog::kAlternateButton));
    MessageDialog& fields = reinterpret_cast<MessageDialogObject*>(dialog.object)->dialog;

    MDBBooleanSetter(action, 0, 0);
    EXPECT_EQ(MDBBooleanGetter(action, 0), 1) << "the action button is always shown";
    MDBBooleanSetter(cancel, 0, 1);
    MDBBooleanSetter(alternate, 0, 1);
    EXPECT_EQ(fields.cancelButtonVisible, 1);
    EXPECT_EQ(fields.alternateActionButtonVisible, 1);

    // The dialog keeps one default index, not a flag for each button, so making the alternate
    // button the default takes it from the action button.
    MDBBooleanSetter(alternate, 1, 1);
    EXPECT_EQ(fields.defaultButtonIndex, MessageDialog::kAlternateButton);
    EXPECT_EQ(MDBBooleanGetter(action, 1), 0);
    // The alternate button is the default here, yet writing false through the action button still
    // moves the index to kNoButton.
    MDBBooleanSetter(action, 1, 0);
    EXPECT_EQ(fields.defaultButtonIndex, MessageDialog::kNoButton) << "false on any button clears the default";

    // The cancel role works the same way, with a single index: giving it to the action button
    // takes it from the cancel button.
    MDBBooleanSetter(action, 2, 1);
    EXPECT_EQ(fields.cancelButtonIndex, MessageDialog::kActionButton);
    EXPECT_EQ(MDBBooleanGetter(cancel, 2), 0);
    MDBBooleanSetter(cancel, 2, 0);
    EXPECT_EQ(fields.cancelButtonIndex, MessageDialog::kNoButton);

    const string save("&Save"), later("Later");
    MDBCaptionSetter(action, 0, save.GetStringStorage());
    MDBCaptionSetter(alternate, 0, later.GetStringStorage());
    EXPECT_EQ(Text(MDBCaptionGetter(action, 0)), "&Save");
    EXPECT_EQ(Text(MDBCaptionGetter(alternate, 0)), "Later");
    EXPECT_EQ(std::string(fields.actionCaption.CString()), "&Save");
    EXPECT_EQ(Text(MDBCaptionGetter(cancel, 0)), "");
}

// Tries both ends of the accepted range, -1 and 3, and then the first value beyond each, -2 and 4.
TEST(MessageDialogClassTest, IconOutsideTheRangeRaisesAndKeepsTheIcon)
{
    HeldObject dialog(CreateInstance(MessageDialogClass()));
    RaiseRecorder raises;
    // 2 comes last because the second loop expects it as the icon that survives each refused
    // write.
    for (int32_t icon : {-1, 3, 2}) {
        MDIconSetter(dialog, kIconOffset, icon);
        EXPECT_EQ(intGetter(dialog, kIconOffset), icon);
    }
    EXPECT_TRUE(raises.raised().empty());
    for (int32_t bad : {4, -2}) {
        // Emptied on each pass, so the comparison sees the raise from this value alone.
        raises.clear();
        MDIconSetter(dialog, kIconOffset, bad);
        ASSERT_EQ(raises.raised(), std::vector<std::string>{"OutOfBoundsException"}) << bad;
        EXPECT_EQ(raises.messages()[0], "The integer value " + std::to_string(bad) +
                                            " is not in the range of enumerated icons for the MessageDialog class.");
        EXPECT_EQ(intGetter(dialog, kIconOffset), 2) << "the old icon stays";
    }
}

TEST(MessageDialogClassTest, AButtonKeptLongerThanItsDialogReadsNothingFreed)
{
    // A plain pointer, because the test gives up the dialog's only reference itself, halfway
    // through.
    RuntimeObject* dialog = CreateInstance(MessageDialogClass());
    const string title("Title");
    stringSetter(dialog, 40, title.GetStringStorage());
    HeldObject cancel(MDButtonGetter(dialog, MessageDialog::kCancelButton));
    // Destroys the dialog. The cancel button drops from two references to one, the getter's, and
    // from here on has no dialog to ask.
    RuntimeUnlockObject(dialog);
    EXPECT_EQ(cancel.object->refCount, 1) << "the dialog let its button go";
    // A new dialog's cancel button answers true here, so 0 shows that the value no longer comes
    // from the dialog.
    EXPECT_EQ(MDBBooleanGetter(cancel, 2), 0);
    MDBBooleanSetter(cancel, 0, 1);
    // Null, where a button with a live dialog gives storage holding an empty text, so the result
    // is compared directly and not passed through Text.
    EXPECT_EQ(MDBCaptionGetter(cancel, 0), nullptr);
}

}  // namespace
