// The SpecialFolder class through its description: each property's getter
// with its own parameter word, as compiled code calls it.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/ObjectDefinition.h"
#include "support/HeldObject.h"

#include <gtest/gtest.h>

#include <string>

// Names with C linkage carry no parameter types, so the linker would not notice if these
// declarations and the definitions disagreed; keep them in step by hand.
extern "C" RuntimeObject* systemGetSpecialFoldersClass();
extern "C" RuntimeObject* GetSpecialFolderFromCode(RuntimeObject*, stringStorage*);

namespace {

// The description stores getters under another pointer type, and the cast back to this one
// silences the compiler, so the signature has to match the real getters.
typedef RuntimeObject* (*FolderGetter)(RuntimeObject*, int32_t);

// An object without an item reads as "(nil)", which lets the table of cases below hold paths and
// missing folders alike as plain text.
std::string PathOf(RuntimeObject* object)
{
    FolderItemImp* item = ItemOf(object);
    if (!item) return "(nil)";
    const string path = item->GetAbsolutePath();
    return std::string(path.CString(), (size_t)path.Length());
}

// Walks the linked property list and gives null for an unknown name, so callers have to test the
// result before using its getter.
const InstanceVariable* Property(const char* name)
{
    for (const InstanceVariable* p = SpecialFoldersClass()->GetPropertyListHead(); p; p = p->Next())
        if (p->name == name) return p;
    return nullptr;
}

TEST(SpecialFolderClass, FoldersAreFoundByTheirPropertiesCodes)
{
    HeldObject special(systemGetSpecialFoldersClass());
    ASSERT_NE(special.object, nullptr);
    EXPECT_STREQ(SpecialFoldersClass()->className.CString(), "SpecialFolder");

    // The walk covers the whole list: each property must lack a setter and have the FolderItem
    // class as its type. The total is fixed, so adding or removing a property means changing the
    // count here.
    int count = 0;
    for (const InstanceVariable* p = SpecialFoldersClass()->GetPropertyListHead(); p; p = p->Next()) {
        ++count;
        EXPECT_EQ(p->setter, nullptr) << p->name.CString();
        EXPECT_EQ(p->type, FolderItemClass()) << p->name.CString();
        EXPECT_NE(p->parameter, 1028);
    }
    EXPECT_EQ(count, 45);

    struct Case {
        const char* property;
        const char* path;
    } cases[] = {{"Etc", "/etc/"}, {"Bin", "/bin/"}, {"Trash", "(nil)"}, {"Desktop", "(nil)"}};
    for (const Case& c : cases) {
        const InstanceVariable* p = Property(c.property);
        ASSERT_NE(p, nullptr) << c.property;
        // The getter takes the property's own parameter word, as the description pairs them;
        // passing another property's word would ask for a different folder.
        HeldObject folder(reinterpret_cast<FolderGetter>(p->getter)(special, p->parameter));
        EXPECT_EQ(PathOf(folder), c.path) << c.property;
    }

    // Every lookup is an object of its own.
    const InstanceVariable* etc = Property("Etc");
    HeldObject first(reinterpret_cast<FolderGetter>(etc->getter)(special, etc->parameter));
    // The first object is still held while the second is made. Were it released earlier, its
    // address could be used again and the comparison would prove nothing.
    HeldObject second(reinterpret_cast<FolderGetter>(etc->getter)(special, etc->parameter));
    EXPECT_NE(first.object, second.object);
}

TEST(SpecialFolderClass, TextCodesNameNoUnixFolder)
{
    HeldObject special(systemGetSpecialFoldersClass());
    // The codes cover the empty text, four characters with and without a trailing blank, and a
    // text shorter than four; each has to give nil.
    for (const char* code : {"", "etc ", "desk", "ab"}) {
        const string text(code);
        EXPECT_EQ(GetSpecialFolderFromCode(special, text.GetStringStorage()), nullptr) << code;
    }
}

}  // namespace
