// The generic field accessors, the numeric conversions and the value
// operations of the built-in types. How images call them (ST(0) for Single
// and Double) is tested from a test image (ObjectImageTest).
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/FieldAccessors.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Checks field access by byte offset, then numeric conversions, then the value operations of the
// built-in types. This struct is laid over a real runtime object: a test writes through an
// accessor with a numeric offset and reads the member, or the other way round. The offsets in the
// comments are repeated as plain numbers in the tests, so inserting or resizing a member means
// changing both. For strings and objects the reference counts matter as much as the values. The
// conversion and built-in type tests need no object and do without the fixture.
struct Fields {
    RuntimeObject header;
    int32_t i;         // 24
    int16_t s;         // 28
    uint8_t b;         // 30
    uint8_t pad;
    float f;           // 32
    double d;          // 36 (unaligned for a double on purpose)
    stringStorage* ss; // 44
    RuntimeObject* o;  // 48
    string str;        // 52
};

// Every test gets a new class and one object of it. TearDown releases the string and object fields
// even in tests that never set them, so it counts on a new object holding nothing there.
class FieldAccessors : public ::testing::Test {
protected:
    void SetUp() override
    {
        cls = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        // Must be set before the object is created, since the instance needs room for the whole
        // struct.
        cls->instanceSize = sizeof(Fields);
        object = RuntimeNewObject(cls);
        f = reinterpret_cast<Fields*>(object);
    }
    void TearDown() override
    {
        // The fields are released before the object, because f points into the object's own
        // memory.
        stringStorage::RemoveReference(f->ss);
        RuntimeUnlockObject(f->o);
        f->str.~string();
        RuntimeUnlockObject(object);
    }
    RuntimeClass* cls;
    RuntimeObject* object;
    Fields* f;
};

TEST_F(FieldAccessors, PlainFieldsAtTheirOffsets)
{
    intSetter(object, 24, -123456);
    EXPECT_EQ(-123456, f->i);
    EXPECT_EQ(-123456, intGetter(object, 24));

    shortSetter(object, 28, 0x12345678);  // the low 16 bits
    EXPECT_EQ(0x5678, f->s);
    // All 16 bits set must come back sign-extended as -1, not as 65535.
    f->s = (int16_t)0xFFFF;
    EXPECT_EQ(-1, shortGetter(object, 28));

    // 0x1FF is cut to 0xFF and read back as 255: the setter does not reduce a true value to 1, and
    // the getter does not extend the sign.
    boolSetter(object, 30, 0x1FF);  // the low byte
    EXPECT_EQ(0xFF, f->b);
    EXPECT_EQ(0xFF, boolGetter(object, 30));
    boolSetter(object, 30, 1);
    EXPECT_EQ(1, boolGetter(object, 30));

    singleSetter(object, 32, 2.5f);
    EXPECT_EQ(2.5f, f->f);
    EXPECT_EQ(2.5f, singleGetter(object, 32));

    // A value this large does not fit a Single, so a detour through one would show.
    doubleSetter(object, 36, -1.0e300);
    double stored;
    // Copies the bytes out because offset 36 is no multiple of 8, and checks the setter without
    // relying on the getter.
    memcpy(&stored, reinterpret_cast<char*>(object) + 36, sizeof stored);
    EXPECT_EQ(-1.0e300, stored);
    EXPECT_EQ(-1.0e300, doubleGetter(object, 36));
}

TEST_F(FieldAccessors, StringFieldCountsReferences)
{
    string a("alpha"), b("beta");
    stringStorage* ra = a.GetStringStorage();
    stringStorage* rb = b.GetStringStorage();

    // The setter adds the field's own reference to the one held by the local string, which makes
    // 2.
    stringSetter(object, 44, ra);
    EXPECT_EQ(ra, f->ss);
    EXPECT_EQ(2, ra->refCount);
    stringSetter(object, 44, ra);  // the value it already holds
    EXPECT_EQ(2, ra->refCount);
    // The getter hands its caller a new reference, so the count rises to 3 and the caller has to
    // give it back.
    stringStorage* got = stringGetter(object, 44);
    EXPECT_EQ(ra, got);
    EXPECT_EQ(3, ra->refCount);
    stringStorage::RemoveReference(got);

    // Replacing the value drops the field's reference to the old string (2 to 1) and takes one on
    // the new (1 to 2).
    stringSetter(object, 44, rb);
    EXPECT_EQ(1, ra->refCount);
    EXPECT_EQ(2, rb->refCount);
    stringSetter(object, 44, nullptr);
    EXPECT_EQ(nullptr, f->ss);
    EXPECT_EQ(1, rb->refCount);
    EXPECT_EQ(nullptr, stringGetter(object, 44));

    // Last reference held by the field: storing it again keeps it alive.
    stringStorage* only = string("solo").ExtractStringStorage();
    stringSetter(object, 44, only);
    stringStorage::RemoveReference(only);
    // The field now holds the only reference. A setter that released the old value before
    // retaining the new one would bring the count to 0 and free the text it is about to store.
    stringSetter(object, 44, only);
    EXPECT_EQ(1, only->refCount);
    EXPECT_STREQ("solo", stringStorage::CString(only));
}

TEST_F(FieldAccessors, StringValueField)
{
    // Starts the life of the string member in the object's raw memory; TearDown calls the
    // destructor by hand to match.
    new (&f->str) string();
    string text("gamma");
    // The field shares the storage instead of copying the text: same pointer, count 2.
    SSToStringSetter(object, 52, text.GetStringStorage());
    EXPECT_EQ(text.GetStringStorage(), f->str.GetStringStorage());
    EXPECT_EQ(2, text.GetStringStorage()->refCount);
    stringStorage* got = StringToSSGetter(object, 52);
    EXPECT_EQ(text.GetStringStorage(), got);
    EXPECT_EQ(3, got->refCount);
    stringStorage::RemoveReference(got);
    SSToStringSetter(object, 52, nullptr);
    EXPECT_TRUE(f->str.IsEmpty());
    EXPECT_EQ(1, text.GetStringStorage()->refCount);
}

TEST_F(FieldAccessors, ObjectFieldCountsReferences)
{
    RuntimeObject* other = RuntimeNewObject(cls);
    objSetter(object, 48, other);
    EXPECT_EQ(2, other->refCount);
    RuntimeUnlockObject(other);  // the field holds the last reference
    // Same hazard as with strings: releasing first would destroy the object while it is being
    // stored.
    objSetter(object, 48, other);
    EXPECT_EQ(1, other->refCount);
    RuntimeObject* got = objGetter(object, 48);
    EXPECT_EQ(other, got);
    EXPECT_EQ(2, other->refCount);
    RuntimeUnlockObject(got);

    long before = CountAllocatedObjects();
    objSetter(object, 48, nullptr);  // releases the last reference
    EXPECT_EQ(before - 1, CountAllocatedObjects());
    EXPECT_EQ(nullptr, objGetter(object, 48));
}

// Any input whose truncated value does not fit gives INT32_MIN, whatever its sign: 3e9 does not
// become INT32_MAX. 2147483647.9 still fits, as the fraction goes first.
TEST(NumericConversions, TruncateTowardZeroAndSaturateToMinimum)
{
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {2.9, 2},           {-2.9, -2},          {0.0, 0},           {-0.5, 0},
        {2147483647.0, 2147483647}, {2147483647.9, 2147483647}, {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN}, {2147483648.0, INT32_MIN},  {3e9, INT32_MIN}, {-3e9, INT32_MIN},
        {__builtin_nan(""), INT32_MIN}, {__builtin_inf(), INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, FPToInt(c.in)) << c.in;
    const struct {
        float in;
        int32_t out;
    } singles[] = {{2.9f, 2}, {-2.9f, -2}, {3e9f, INT32_MIN}, {-3e9f, INT32_MIN}, {16777216.0f, 16777216}};
    for (const auto& c : singles) EXPECT_EQ(c.out, SingleToInt(c.in)) << c.in;
    EXPECT_EQ(-7.0, IntToFP(-7));
    // INT32_MAX is exact in a double, whereas a Single would round it to 2147483648.
    EXPECT_EQ(2147483647.0, IntToFP(INT32_MAX));
}

TEST(BuiltinTypes, TextConversions)
{
    EXPECT_STREQ("-42", integerType.toText(-42).CString());
    // Leading spaces are skipped and reading stops at the first character that is not a digit.
    EXPECT_EQ(1234, integerType.fromText(string("  1234x")));
    // Colours are written in decimal: 0xFF0000 is 255 * 65536 = 16711680.
    EXPECT_STREQ("16711680", colourType.toText(0xFF0000).CString());

    EXPECT_STREQ("True", booleanType.toText(1).CString());
    EXPECT_STREQ("False", booleanType.toText(0).CString());
    const struct {
        const char* text;
        int32_t value;
    } booleans[] = {{"True", 1}, {"true", 1}, {"TRUE", 1}, {"1", 0}, {"Truex", 0}, {"Tru", 0}, {"", 0}};
    for (const auto& c : booleans) EXPECT_EQ(c.value, booleanType.fromText(string(c.text))) << c.text;

    float single = 1234.5678f;
    int32_t bits;
    // Values travel as 32-bit integers, so a Single is passed as its bit pattern, not converted to
    // a whole number. Its text has seven significant digits: 1234.5678 gives 1234.568.
    memcpy(&bits, &single, sizeof bits);
    EXPECT_STREQ("1234.568", singleType.toText(bits).CString());

    string text("delta");
    // A string value is its storage pointer held in the integer, and fromText takes a reference
    // for it (2). The retain makes 3 and the two releases leave 1.
    int32_t value = stringType.fromText(text);
    EXPECT_EQ(reinterpret_cast<int32_t>(text.GetStringStorage()), value);
    EXPECT_EQ(2, text.GetStringStorage()->refCount);
    stringType.retain(value);
    EXPECT_EQ(3, text.GetStringStorage()->refCount);
    stringType.release(value);
    stringType.release(value);
    EXPECT_EQ(text.GetStringStorage(), stringType.toText(value).GetStringStorage());
    // The temporary string made by toText has given its reference back by now.
    EXPECT_EQ(1, text.GetStringStorage()->refCount);

    // These types have null pointers for all four operations, so code that calls one has to test
    // it first.
    for (const BuiltinPropertyType* none : {&doubleType, &formType, &externalShortType, &externalPtrType})
        EXPECT_TRUE(!none->toText && !none->fromText && !none->release && !none->retain) << none->name;
}

TEST(BuiltinTypes, SpawnTableOrder)
{
    // The position in the table identifies the type, from 0 for String to 11 for Short, so a
    // reordering is caught here.
    PropertyType* table[12] = {};
    FillSpawnTypeTable(table);
    const char* names[] = {"String", "Integer", "Boolean", "Single", "Double", "Color",
                           "Ptr",    "WindowPtr", "OSType", "CString", "PString", "Short"};
    for (int i = 0; i < 12; ++i) EXPECT_STREQ(names[i], table[i]->GetName().CString()) << i;
}

}  // namespace
