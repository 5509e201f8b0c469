// Plug-ins fetching functions by prototype: the framework's global functions
// and the methods of an object's run-time class, whose declarations are
// written back from their link names.
#include <gtest/gtest.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/controls/ControlClasses.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/IntrinsicFunctions.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/plugins/PluginMethodLookup.h"
#include "StartUpClasses.h"

extern "C" {
RuntimeObject* RuntimeGetFolderItem(stringStorage* path, int32_t mode);
RuntimeObject* FolderItemGetRelative(RuntimeObject* object, stringStorage* saveInfo);
}

namespace {

// The classes the cases name.
void RegisterClasses()
{
    RegisterAsStartUpDoes({FolderItemClass(), CheckBoxClass(), PushButtonClass()});
}

int32_t MakeCheckBox(stringStorage*, int32_t*)
{
    return 0;
}

// A global function of the test's own: a CheckBox from a text and an
// Integer passed by reference.
void RegisterTestFunction()
{
    static bool registered = false;
    if (registered) return;
    registered = true;
    static ObjectParameterTemplate parameters[2] = {
        {"name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"count", &integerType, 1, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod record;
    SetUpMethod(record, "QZLookupMakeCheckBox", parameters, 2, CheckBoxClass(), (void*)MakeCheckBox,
                "QZLookupMakeCheckBox");
    AddIntrinsicFunction(&record);
}

TEST(PluginMethodLookup, GlobalFunctionsAreFoundByTheirSignature)
{
    RegisterClasses();
    CreateIntrinsicFunctions();
    RegisterTestFunction();
    struct Case {
        const char* prototype;
        void* function;
    } cases[] = {
        {"GetFolderItem(saveInfo as String, mode as integer) as FolderItem", (void*)RuntimeGetFolderItem},
        {"function getfolderitem(p AS string, m As Integer) As FOLDERITEM", (void*)RuntimeGetFolderItem},
        {"GetFolderItem(saveInfo as String) as FolderItem", nullptr},
        {"GetFolderItem(saveInfo as String, mode as Double) as FolderItem", nullptr},
        {"GetFolderItem(saveInfo as String, mode as integer) as String", nullptr},
        {"GetFolderItem(saveInfo as String, mode as integer)", nullptr},
        {"GetFolderItem(saveInfo as String, mode as NoSuchClass) as FolderItem", nullptr},
        {"NoSuchFunction() as Integer", nullptr},
        // The result may be a subclass of the class asked for; a parameter
        // passed by reference must be asked for so.
        {"QZLookupMakeCheckBox(n As String, ByRef c As Integer) As CheckBox", (void*)MakeCheckBox},
        {"QZLookupMakeCheckBox(n As String, ByRef c As Integer) As RectControl", (void*)MakeCheckBox},
        {"QZLookupMakeCheckBox(n As String, ByRef c As Integer) As PushButton", nullptr},
        {"QZLookupMakeCheckBox(n As String, c As Integer) As CheckBox", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.function, ZEFALoadGlobalMethod(nullptr, c.prototype)) << c.prototype;
    EXPECT_EQ(nullptr, ZEFALoadGlobalMethod("any module", nullptr));
}

void Scale() {}
void Assign() {}
void Hidden() {}

TEST(PluginMethodLookup, AnObjectsMethodsAreReadFromTheirLinkNames)
{
    RegisterClasses();
    // A class as compiled code lays it out: methods with their link names
    // (the first parameter code is the object itself).
    RuntimeClass* cls = RuntimeNewClass(nullptr, 3, 0, 0, 0, 0);
    ASSERT_NE(nullptr, cls);
    const char* linkNames[3] = {"Shape.Scale%d%o<Shape>&dAio<FolderItem>", "Shape.=Size%%o<Shape>ii",
                                "Shape.Hidden%%o<Shape>"};
    void* functions[3] = {(void*)Scale, (void*)Assign, (void*)Hidden};
    for (int i = 0; i < 3; ++i) {
        cls->methodTable[i].function = functions[i];
        cls->methodTable[i].name = string(linkNames[i]).ExtractStringStorage();
    }
    cls->methodTable[2].function = nullptr;  // an entry without a function is no method
    RuntimeObject object{};
    object.objectClass = cls;
    struct Case {
        const char* prototype;
        void* function;
    } cases[] = {
        {"Scale(ByRef by As Double, steps() As Integer, where As FolderItem) As Double", (void*)Scale},
        {"SCALE(ByRef by As Double, steps() As Integer, where As FolderItem) As Double", (void*)Scale},
        {"Scale(by As Double, steps() As Integer, where As FolderItem) As Double", nullptr},
        {"Scale(ByRef by As Double, steps As Integer, where As FolderItem) As Double", nullptr},
        {"Size(width As Integer, Assigns height As Integer)", (void*)Assign},
        {"Size(width As Integer)", nullptr},
        {"Hidden()", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.function, ZEFALoadObjectMethod(&object, c.prototype)) << c.prototype;
    EXPECT_EQ(nullptr, ZEFALoadObjectMethod(nullptr, "Scale() As Double"));
    EXPECT_EQ(nullptr, ZEFALoadObjectMethod(&object, "Scale(("));
}

TEST(PluginMethodLookup, AFolderItemsGetRelativeIsFound)
{
    RegisterClasses();
    RuntimeObject* item = NewFolderItemObject(new FolderItemImpUnix(string("/tmp/"), nullptr));
    ASSERT_NE(nullptr, item);
    EXPECT_EQ((void*)FolderItemGetRelative, ZEFALoadObjectMethod(item, "GetRelative(saveInfo as String) as FolderItem"));
    EXPECT_EQ(nullptr, ZEFALoadObjectMethod(item, "GetRelative(saveInfo as Integer) as FolderItem"));
    RuntimeUnlockObject(item);
}

}  // namespace
