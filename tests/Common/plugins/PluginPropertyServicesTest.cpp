// Plug-ins reading and writing properties by name: the kinds each service
// takes and converts, accessors of the property table or the generic field
// accessors, and what an object without the property answers.
#include <gtest/gtest.h>

#include <stddef.h>

#include "Common/builtins/Variant.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/plugins/PluginPropertyServices.h"
#include "Universal/QZString.h"
#include "Universal/StringEntryPoints.h"

namespace {

// An object as compiled code lays one out: the header, then its fields.
struct Shape {
    // First in the struct, so a pointer to the header is also a pointer to the Shape: Object()
    // hands it out and AreaMethod casts it back.
    RuntimeObject header;
    int32_t width;
    double ratio;
    float scale;
    stringStorage* caption;
    uint8_t visible;
    RuntimeObject* other;
    int32_t counted;
};

// The factor of ten shows which path was taken: a stored 5 comes back as 50 through this getter,
// but as 5 from a plain read of the field.
int32_t CountedGetter(RuntimeObject* object, int32_t offset)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(object) + offset) * 10;
}

// Shaped as its link name in SetUp states: the object is the only argument and an Integer is the
// result.
int32_t AreaMethod(RuntimeObject* object)
{
    return reinterpret_cast<Shape*>(object)->width * 3;
}

// A marker, not an address to call: a table entry holding it has its field read or written
// directly, at the offset kept in the entry's parameter.
void* const kGeneric = (void*)1;

// Each test gets a fresh class and Shape, so a value written by one test is not seen by the next.
class PluginPropertyServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Room for one method and seven properties; the rows and the loop below must match these
        // counts.
        cls = RuntimeNewClass(nullptr, 1, 0, 0, 0, 7);
        ASSERT_NE(nullptr, cls);
        struct Row {
            const char* linkName;
            size_t offset;
            void* getter;
            void* setter;
        } rows[7] = {
            {"Width%i", offsetof(Shape, width), kGeneric, kGeneric},
            {"Ratio%d", offsetof(Shape, ratio), kGeneric, kGeneric},
            {"Scale%f", offsetof(Shape, scale), kGeneric, kGeneric},
            {"Caption%s", offsetof(Shape, caption), kGeneric, kGeneric},
            {"Visible%b", offsetof(Shape, visible), kGeneric, kGeneric},
            {"Other%o<Shape>", offsetof(Shape, other), kGeneric, kGeneric},
            // Read through its own getter, and without a setter.
            {"Counted%i", offsetof(Shape, counted), (void*)CountedGetter, nullptr},
        };
        for (int i = 0; i < 7; ++i) {
            // A link name is the property's name, a percent sign and its kind: i Integer, d
            // Double, f a float, s text, b truth, o an object with its class in angle brackets.
            // The declared kind must match the field's C++ type, since the field is accessed by
            // it.
            cls->propertyTable[i].linkName = string(rows[i].linkName).ExtractStringStorage();
            // The byte offset from the start of the object; CountedGetter receives it as its
            // second argument.
            cls->propertyTable[i].parameter = (int32_t)rows[i].offset;
            cls->propertyTable[i].getter = rows[i].getter;
            cls->propertyTable[i].setter = rows[i].setter;
        }
        cls->methodTable[0].function = (void*)AreaMethod;
        // After the name come the result kind, then the parameters, the first being the object
        // itself.
        cls->methodTable[0].name = string("Shape.Area%i%o<Shape>").ExtractStringStorage();
        shape.header.objectClass = cls;
        shape.header.methodTable = cls->methodTable;
        shape.width = 4;
        // 2.9 and -2.9 tell cutting from other conversions: rounding would give 3 and -3, and
        // rounding down would give -3 for the second.
        shape.ratio = 2.9;
        shape.scale = -2.9f;
        shape.visible = 1;
        shape.counted = 5;
    }
    // Gives up the text the caption field holds; in tests that set none, the field is still null
    // here.
    void TearDown() override { RuntimeUnlockString(shape.caption); }

    RuntimeObject* Object() { return &shape.header; }

    RuntimeClass* cls = nullptr;
    // Zeroed, so caption and other start as null and a first write has no old value to release.
    Shape shape{};
};

TEST_F(PluginPropertyServices, NumbersAreReadAndWrittenAcrossTheirKinds)
{
    int32_t i = 0;
    double d = 0;
    // The lower-case name finds "Width%i": case does not matter in a lookup.
    EXPECT_EQ(1, ZEFAGetPropValueInt(Object(), "width", &i));
    EXPECT_EQ(4, i);
    // Fractions are cut toward zero.
    EXPECT_EQ(1, ZEFAGetPropValueInt(Object(), "Ratio", &i));
    EXPECT_EQ(2, i);
    EXPECT_EQ(1, ZEFAGetPropValueInt(Object(), "Scale", &i));
    EXPECT_EQ(-2, i);
    EXPECT_EQ(1, ZEFAGetPropValueDouble(Object(), "Width", &d));
    EXPECT_EQ(4.0, d);
    EXPECT_EQ(1, ZEFAGetPropValueDouble(Object(), "Ratio", &d));
    EXPECT_EQ(2.9, d);
    // The property's own getter.
    EXPECT_EQ(1, ZEFAGetPropValueInt(Object(), "Counted", &i));
    EXPECT_EQ(50, i);

    EXPECT_EQ(1, ZEFASetPropValueInt(Object(), "Ratio", 7));
    EXPECT_EQ(7.0, shape.ratio);
    EXPECT_EQ(1, ZEFASetPropValueDouble(Object(), "Width", -3.75));
    EXPECT_EQ(-3, shape.width);
    // A value beyond the Integer range is neither refused nor limited to the largest Integer: the
    // call still answers 1 and the field becomes INT32_MIN.
    EXPECT_EQ(1, ZEFASetPropValueDouble(Object(), "Width", 1e12));
    EXPECT_EQ(INT32_MIN, shape.width);
    EXPECT_EQ(1, ZEFASetPropValueDouble(Object(), "Scale", 0.5));
    EXPECT_EQ(0.5f, shape.scale);
    // No setter, or a property of another kind: false, nothing changes.
    EXPECT_EQ(0, ZEFASetPropValueInt(Object(), "Counted", 9));
    EXPECT_EQ(5, shape.counted);
    EXPECT_EQ(0, ZEFASetPropValueInt(Object(), "Caption", 9));
    EXPECT_EQ(0, ZEFAGetPropValueInt(Object(), "Caption", &i));
    EXPECT_EQ(0, ZEFASetPropValueInt(Object(), "NoSuch", 9));
}

TEST_F(PluginPropertyServices, TextsTruthsAndObjectsTakeTheirOwnKindOnly)
{
    string text("hello");
    // The field keeps a reference of its own, so it stays valid after the local string is gone.
    EXPECT_EQ(1, ZEFASetPropValueString(Object(), "Caption", text.GetStringStorage()));
    stringStorage* read = nullptr;
    EXPECT_EQ(1, ZEFAGetPropValueString(Object(), "CAPTION", &read));
    EXPECT_EQ("hello", std::string(stringStorage::CString(read)));
    // A text read this way comes with a reference that the caller must release.
    RuntimeUnlockString(read);
    EXPECT_EQ(0, ZEFAGetPropValueString(Object(), "Width", &read));

    bool flag = false;
    EXPECT_EQ(1, ZEFAGetPropValueBool(Object(), "Visible", &flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(1, ZEFASetPropValueBoolean(Object(), "Visible", false));
    EXPECT_EQ(0, shape.visible);
    EXPECT_EQ(0, ZEFASetPropValueBoolean(Object(), "Width", true));

    Shape other{};
    other.header.objectClass = cls;
    // This object lives on the stack, so its count must not reach zero. Starting at 1, it goes to
    // 2 when stored, 3 when read, and back to 2 when the property is set to null.
    other.header.refCount = 1;
    EXPECT_EQ(1, ZEFASetPropValueObject(Object(), "Other", &other.header));
    EXPECT_EQ(2, other.header.refCount);
    RuntimeObject* got = nullptr;
    EXPECT_EQ(1, ZEFAGetPropValueObject(Object(), "Other", &got));
    EXPECT_EQ(&other.header, got);
    EXPECT_EQ(3, other.header.refCount);
    // A refused write must take no reference; the final count of 2 would show one.
    EXPECT_EQ(0, ZEFASetPropValueObject(Object(), "Caption", &other.header));
    EXPECT_EQ(1, ZEFASetPropValueObject(Object(), "Other", nullptr));
    EXPECT_EQ(2, other.header.refCount);
}

TEST_F(PluginPropertyServices, WithoutThePropertyAMethodOrTheValueItselfAnswers)
{
    int32_t i = 0;
    // A getter method of the name and kind.
    EXPECT_EQ(1, ZEFAGetPropValueInt(Object(), "Area", &i));
    // AreaMethod ran on the width of 4: 4 * 3 = 12.
    EXPECT_EQ(12, i);
    double d = 0;
    // A method's result is not converted as a field's value is: Area returns an Integer, so asking
    // for a Double fails.
    EXPECT_EQ(0, ZEFAGetPropValueDouble(Object(), "Area", &d));
    EXPECT_EQ(0, ZEFAGetPropValueInt(Object(), "Missing", &i));
    EXPECT_EQ(0, ZEFAGetPropValueInt(nullptr, "Width", &i));

    // A Variant converts itself for "Value" and the kind's own name, and
    // tells its type for "Type".
    RuntimeObject* number = doubleToVariant(6.5);
    ASSERT_NE(nullptr, number);
    EXPECT_EQ(1, ZEFAGetPropValueDouble(number, "DoubleValue", &d));
    EXPECT_EQ(6.5, d);
    // The plain name "value" converts to the kind asked for, here cutting 6.5 to 6.
    EXPECT_EQ(1, ZEFAGetPropValueInt(number, "value", &i));
    EXPECT_EQ(6, i);
    EXPECT_EQ(1, ZEFAGetPropValueInt(number, "Type", &i));
    EXPECT_EQ(VarType(number), i);
    stringStorage* text = nullptr;
    EXPECT_EQ(1, ZEFAGetPropValueString(number, "StringValue", &text));
    EXPECT_EQ("6.5", std::string(stringStorage::CString(text)));
    RuntimeUnlockString(text);
    RuntimeObject* same = nullptr;
    EXPECT_EQ(1, ZEFAGetPropValueObject(number, "ObjectValue", &same));
    EXPECT_EQ(number, same);
    // The object handed back is the Variant itself with one more reference, so it is released here
    // and again as number below.
    RuntimeUnlockObject(same);
    EXPECT_EQ(0, ZEFAGetPropValueInt(number, "Other", &i));
    RuntimeUnlockObject(number);
}

}  // namespace
