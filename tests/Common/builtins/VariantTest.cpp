// Variants as compiled code uses them: boxing every type, the conversion
// matrix, VarType, common types, comparison, arithmetic across types,
// hashing, IsNumeric and CStr, and conversion operators found by name in
// a class of the application.
#include "Common/builtins/DateClass.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/StringEntryPoints.h"

#include "support/AlertRecorder.h"
#include "support/GeneratedLocale.h"
#include "support/HeldObject.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <math.h>
#include <string.h>

#include <string>

namespace {


// Takes over the caller's reference and releases it when text goes out of scope, so a record must
// not be used after this call unless another reference exists. The length comes from the string,
// so zero bytes inside would not cut the copy short.
std::string Take(stringStorage* record)
{
    const string text = OwningString(record);
    return std::string(text.CString(), (size_t)text.Length());
}

// The temporary string dies at the end of the statement, but the box keeps a reference of its own,
// so the characters live as long as the box. The caller owns the box.
RuntimeObject* Str(const char* text)
{
    return stringToVariant(string(text).GetStringStorage());
}

// Seconds count from 1904-01-01 00:00:00, so 0 is that moment and 86400 is one day later. The
// caller owns the Date.
RuntimeObject* NewDate(double seconds)
{
    RuntimeObject* date = CreateInstance(DateClass());
    dateTotalSecondsSetter(date, 0, seconds);
    return date;
}

// A plain object of a class without conversion operators.
RuntimeObject* PlainObject()
{
    // Static, because the class description must outlive the objects made from it. The empty class
    // name marks the first call, so the fields are filled in once and all plain objects share one
    // class.
    static ObjectDefinition definition;
    if (definition.className.IsEmpty()) {
        definition.objectSize = 24;
        definition.className = string("PlainThing");
    }
    return CreateInstance(&definition);
}

TEST(VariantTest, BoxingAndVarType)
{
    // The Boolean is made from 0x101 to show that only the low byte counts: a nonzero byte above
    // it must not reach the stored value, which has to be 1.
    HeldObject i(intToVariant(5)), d(doubleToVariant(2.5)), s(Str("x")), b(booleanToVariant(0x101)),
        c(colorToVariant(0xFF)), date(NewDate(0)), plain(PlainObject()), empty(stringToVariant(nullptr));
    EXPECT_EQ(VarType(nullptr), 0);
    EXPECT_EQ(VarType(i), 2);
    EXPECT_EQ(VarType(d), 5);
    EXPECT_EQ(VarType(date), 7);
    EXPECT_EQ(VarType(s), 8);
    // A box around a null string is still a String variant, type 8; only a null variant has type
    // 0.
    EXPECT_EQ(VarType(empty), 8);
    EXPECT_EQ(VarType(plain), 9);
    EXPECT_EQ(VarType(b), 11);
    EXPECT_EQ(VarType(c), 16);
    EXPECT_EQ(reinterpret_cast<BooleanValue*>(b.object)->value, 1) << "the low byte";
    EXPECT_EQ(IsNull(nullptr), 1);
    EXPECT_EQ(IsNull(i), 0);

    // Objects and Dates are themselves, one more reference each.
    const int32_t before = date.object->refCount;
    // again adds one reference to the Date it wraps, which the count below relies on; no new
    // object is made for a Date, a plain object or a boxed value.
    HeldObject again(DateToVariant(date)), object(objectToVariant(plain)), value(variantToObject(i));
    EXPECT_EQ(again.object, date.object);
    EXPECT_EQ(date.object->refCount, before + 1);
    EXPECT_EQ(object.object, plain.object);
    EXPECT_EQ(value.object, i.object);
    EXPECT_EQ(objectToVariant(nullptr), nullptr);

    // The string box holds its own reference.
    string text("held");
    stringStorage* record = text.GetStringStorage();
    // Counted after the record is fetched, so the difference seen below comes from the box alone.
    const int32_t references = record->refCount;
    {
        // The inner block ends the box's life, so the count after it shows that the box gives its
        // reference back.
        HeldObject box(stringToVariant(record));
        EXPECT_EQ(record->refCount, references + 1);
    }
    EXPECT_EQ(record->refCount, references);
}

TEST(VariantTest, ConversionMatrix)
{
    // Collects the names of raised exceptions, so a test can go on after a raise and count them.
    RaiseRecorder raises;
    TypeMismatchExceptionClass();
    HeldObject i(intToVariant(-7)), d(doubleToVariant(-12.9)), s(Str("12.9")), sn(Str("-12.9")), t(booleanToVariant(1)),
        f(booleanToVariant(0)), c(colorToVariant(0x0000FF)), date(NewDate(86400.75)), plain(PlainObject());
    // Doubles and numeric texts are cut toward zero: -12.9 gives -12, not -13. The text 12.9 is
    // False, as only certain words make a text True. True becomes the color 0xFFFFFF but the
    // integer 1. The Date was made with 86400.75 seconds and keeps only the whole ones.
    const struct {
        RuntimeObject* value;
        int32_t integer;
        int32_t boolean;
        double dbl;
        int32_t color;
        const char* text;
    } rows[] = {
        {i, -7, 1, -7, -7, "-7"},
        {d, -12, 1, -12.9, -12, "-1.29e+1"},
        {s, 12, 0, 12.9, 12, "12.9"},
        {sn, -12, 0, -12.9, -12, "-12.9"},
        {t, 1, 1, 1, 0xFFFFFF, "True"},
        {f, 0, 0, 0, 0, "False"},
        {c, 255, 1, 255, 255, "&h0000FF"},
        {date, 86400, 1, 86400, 86400, "1904-01-02 00:00:00"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(variantToInt(r.value), r.integer) << r.text;
        EXPECT_EQ(variantToBoolean(r.value), r.boolean) << r.text;
        EXPECT_EQ(variantToColor(r.value), r.color) << r.text;
        // Take also releases the string that each conversion hands out.
        EXPECT_EQ(Take(variantToString(r.value)), r.text);
    }
    EXPECT_EQ(variantToDouble(d), -12.9);
    EXPECT_EQ(variantToDouble(date), 86400) << "whole seconds";
    // Every conversion so far had an answer, so nothing may have been raised.
    EXPECT_TRUE(raises.raised().empty());

    // Booleans from text; texts of doubles.
    for (const char* yes : {"TRUE", "true", "1"}) {
        HeldObject v(Str(yes));
        EXPECT_EQ(variantToBoolean(v), 1) << yes;
    }
    for (const char* no : {"yes", "", "2"}) {
        HeldObject v(Str(no));
        EXPECT_EQ(variantToBoolean(v), 0) << no;
    }
    // In these rows a magnitude from 1 up to 10, and zero, is written plainly and anything else
    // with an exponent, always with a digit after the point: 100 is 1.0e+2 and 0.5 is 5.0e-01. The
    // last row shows 17 significant digits, enough to read the same double back.
    const struct {
        double value;
        const char* text;
    } doubles[] = {{1.5, "1.5"}, {100, "1.0e+2"}, {0, "0.0"}, {0.5, "5.0e-01"}, {2.5, "2.5"}, {-3, "-3.0"},
                   {0.1, "1.0000000000000001e-01"}};
    for (const auto& x : doubles) {
        HeldObject v(doubleToVariant(x.value));
        EXPECT_EQ(Take(variantToString(v)), x.text) << x.value;
    }
    HeldObject zero(doubleToVariant(0.0)), half(doubleToVariant(0.5));
    EXPECT_EQ(variantToBoolean(zero), 0);
    // A double is tested against zero directly; cutting 0.5 to an integer first would make it
    // False.
    EXPECT_EQ(variantToBoolean(half), 1);

    // Nil gives the empty values; an object without operators mismatches.
    EXPECT_EQ(variantToInt(nullptr), 0);
    EXPECT_EQ(variantToDouble(nullptr), 0.0);
    EXPECT_EQ(variantToString(nullptr), nullptr);
    EXPECT_EQ(variantToBoolean(nullptr), 0);
    // Nil must have raised nothing, so the five counted below come from the plain object alone.
    EXPECT_TRUE(raises.raised().empty());
    EXPECT_EQ(variantToInt(plain), 0);
    EXPECT_EQ(variantToColor(plain), 0);
    EXPECT_EQ(variantToBoolean(plain), 0);
    EXPECT_EQ(variantToDouble(plain), 0.0);
    EXPECT_EQ(variantToString(plain), nullptr);
    // One raise for each of the five conversions above, each of which still returns its empty
    // value.
    EXPECT_EQ(raises.count("typeMismatchException"), 5);
}

TEST(VariantTest, DatesFromEveryType)
{
    RaiseRecorder raises;
    TypeMismatchExceptionClass();
    // The integer is taken as unsigned: -1 becomes 4294967295 seconds. The double is cut toward
    // zero, so -86400.5 gives -86400, one day before the start of 1904. The text is read as a date
    // and a time.
    const struct {
        RuntimeObject* value;
        double seconds;
    } rows[] = {
        {intToVariant(-1), 4294967295.0},
        {booleanToVariant(1), 1},
        {colorToVariant(0x10), 16},
        {doubleToVariant(-86400.5), -86400},
        {Str("2004-03-07 10:20:30"), 3161499630.0},
    };
    for (const auto& r : rows) {
        // The table holds bare references; each one is taken over here so that it is released
        // after its row.
        HeldObject value(r.value);
        HeldObject date(VariantToDate(value));
        ASSERT_NE(date.object, nullptr);
        EXPECT_EQ(VarType(date), 7);
        EXPECT_EQ(dateTotalSecondsGetter(date, 0), r.seconds);
    }
    HeldObject date(NewDate(5));
    // A Date comes back as itself with one more reference, not as a copy.
    HeldObject same(VariantToDate(date));
    EXPECT_EQ(same.object, date.object);

    // Nil has no empty Date to stand for it, so it raises, unlike the conversions to numbers and
    // text.
    EXPECT_EQ(VariantToDate(nullptr), nullptr);
    EXPECT_EQ(raises.count("NilObjectException"), 1);
    HeldObject plain(PlainObject());
    EXPECT_EQ(VariantToDate(plain), nullptr);
    EXPECT_EQ(raises.count("typeMismatchException"), 1);
}

TEST(VariantTest, CommonTypesAndComparison)
{
    // All 49 ordered pairs are tried both ways round: the common type must not depend on which
    // operand comes first.
    const int32_t codes[] = {2, 5, 7, 8, 9, 11, 16};
    for (int32_t a : codes)
        for (int32_t b : codes)
            EXPECT_EQ(VariantObject::ComputeCommonType(a, b), VariantObject::ComputeCommonType(b, a)) << a << " " << b;
    EXPECT_EQ(VariantObject::ComputeCommonType(2, 5), 5);
    EXPECT_EQ(VariantObject::ComputeCommonType(7, 9), 9);
    EXPECT_EQ(VariantObject::ComputeCommonType(11, 16), 16);
    // 0 means the pair has no common type; it is a valid answer and fires no alert.
    EXPECT_EQ(VariantObject::ComputeCommonType(7, 11), 0);
    {
        AlertRecorder alerts;
        // Two separate checks guard the lookup. 17 fails the range check on the code itself, while
        // 3 lies within 0 to 16 but has no place among the known types, so the check on its index
        // fires. Both return 0. The recorder matches source name, line and condition text exactly,
        // so moving those checks changes what is expected here.
        EXPECT_EQ(VariantObject::ComputeCommonType(17, 2), 0);
        EXPECT_TRUE(alerts.firedOnce("../Common/variant", 1071, "a >= 0 && a <= 16"));
        // Needed because firedOnce is asked again: the first alert must not count for the second
        // check.
        alerts.clear();
        EXPECT_EQ(VariantObject::ComputeCommonType(2, 3), 0);
        EXPECT_TRUE(alerts.firedOnce("../Common/variant", 1076, "bindex >= 0 && bindex <= 7"));
    }

    // big and minus are the pair that a comparison by subtraction gets wrong, as 2147483647 - (-1)
    // does not fit in 32 bits.
    HeldObject big(intToVariant(2147483647)), minus(intToVariant(-1)), one(intToVariant(1)), oneD(doubleToVariant(1.0)),
        a(Str("apple")), A(Str("APPLE")), b(Str("banana")), t(booleanToVariant(1)), f(booleanToVariant(0)),
        early(NewDate(10)), late(NewDate(20)), x(PlainObject()), y(PlainObject()), nan(doubleToVariant(NAN));
    // Some orders are unusual: nil comes after a value, and True before False. Texts compare
    // without case. An object against an integer, a Date against a Boolean and NaN against a
    // number all count as equal, with result 0.
    const struct {
        RuntimeObject *a, *b;
        int sign;
    } cases[] = {
        {nullptr, nullptr, 0}, {nullptr, one, 1},  {one, nullptr, -1}, {big, minus, 1},  {minus, big, -1},
        {one, oneD, 0},        {a, A, 0},          {a, b, -1},         {one, a, -1},     {t, f, -1},
        {f, t, 1},             {t, t, 0},          {early, late, -1},  {late, early, 1}, {x, x, 0},
        {x, one, 0},           {early, t, 0},      {nan, one, 0},      {late, oneD, 1},
    };
    for (const auto& c : cases) {
        const int order = VariantCompare(c.a, c.b);
        // Only the sign is compared, since the size of the result is not part of what callers may
        // rely on. The printed number is the row's index in the table.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << &c - cases;
        EXPECT_EQ(VariantEqual(c.a, c.b), c.sign == 0) << &c - cases;
    }
    // Which of two different objects comes first is not fixed, so the test asks only that they
    // differ and that swapping them flips the sign.
    EXPECT_NE(VariantCompare(x, y), 0);
    EXPECT_EQ(VariantCompare(x, y), -VariantCompare(y, x));
}

TEST(VariantTest, ArithmeticAcrossTypes)
{
    RaiseRecorder raises;
    TypeMismatchExceptionClass();
    RuntimeExceptionClass();
    // Takes over the result and releases it. The fatal check leaves only the lambda, so the
    // operations after a failing one still run.
    auto check = [](RuntimeObject* result, int32_t type, const char* text) {
        HeldObject held(result);
        ASSERT_NE(result, nullptr) << text;
        EXPECT_EQ(VarType(result), type) << text;
        EXPECT_EQ(Take(variantToString(result)), text);
    };
    HeldObject one(intToVariant(1)), half(doubleToVariant(0.5)), a(Str("a")), b(Str("b")), ten(Str("10")),
        three(intToVariant(3)), seven(intToVariant(7)), minusSeven(intToVariant(-7)), max(intToVariant(INT32_MAX)),
        min(intToVariant(INT32_MIN)), minusOne(intToVariant(-1)), zero(intToVariant(0)), t(booleanToVariant(1)),
        early(NewDate(100)), late(NewDate(250));
    check(VariantAdd(one, half), 5, "1.5");
    check(VariantAdd(a, one), 8, "a1");
    // The Right forms take their operands swapped: the first argument is the right-hand one, so
    // this is b + a.
    check(VariantAddRight(a, b), 8, "ba");
    // Integer addition wraps around at 32 bits; it neither raises nor turns into a double.
    check(VariantAdd(max, one), 2, "-2147483648");
    check(VariantAdd(t, one), 2, "2");
    // Subtraction turns text into a double, so "10" - 3 is 7.0 with type 5, where VariantAdd with
    // text joins it instead.
    check(VariantSubtract(ten, three), 5, "7.0");
    // The difference of two Dates is a number of seconds, 250 - 100, and not a Date.
    check(VariantSubtract(late, early), 5, "1.5e+2");
    check(VariantSubtractRight(three, seven), 2, "4");
    check(VariantMultiply(three, seven), 2, "21");
    check(VariantMultiply(half, three), 5, "1.5");
    check(VariantDivide(seven, three), 5, "2.3333333333333335");
    // Nil on the left of a division counts as 0, while nil in the sums and products below raises.
    check(VariantDivide(nullptr, three), 5, "0.0");
    check(VariantDivideRight(three, seven), 5, "2.3333333333333335");
    // The quotient is cut toward zero and the remainder takes the sign of the left operand, so the
    // two fit together: -2 * 3 + -1 is -7.
    check(VariantIntegerDivide(minusSeven, three), 2, "-2");
    check(VariantModulo(minusSeven, three), 2, "-1");
    check(VariantIntegerDivideRight(three, seven), 2, "2");
    check(VariantModuloRight(three, seven), 2, "1");
    check(VariantNegate(seven), 2, "-7");
    // The smallest integer has no positive counterpart in 32 bits, so its negation wraps back to
    // itself.
    check(VariantNegate(min), 2, "-2147483648");
    check(VariantNegate(half), 5, "-5.0e-01");
    check(VariantNegate(ten), 5, "-1.0e+1");
    // None of the operations above may raise, which also means the counts below start from zero.
    EXPECT_TRUE(raises.raised().empty());

    HeldObject divided(VariantDivide(one, zero));
    EXPECT_TRUE(isinf(variantToDouble(divided))) << "floating-point rules";

    // Two Booleans cannot be added, though a Boolean and an integer can; two Dates can be
    // subtracted but not added.
    EXPECT_EQ(VariantAdd(t, t), nullptr);
    EXPECT_EQ(VariantAdd(early, late), nullptr);
    EXPECT_EQ(raises.count("typeMismatchException"), 2);
    EXPECT_EQ(VariantAdd(nullptr, one), nullptr);
    EXPECT_EQ(VariantSubtract(one, nullptr), nullptr);
    EXPECT_EQ(VariantMultiply(nullptr, nullptr), nullptr);
    EXPECT_EQ(raises.count("NilObjectException"), 3);

    // No SIGFPE: a zero divisor and the smallest integer over -1 raise.
    EXPECT_EQ(VariantIntegerDivide(seven, zero), nullptr);
    EXPECT_EQ(VariantModulo(seven, zero), nullptr);
    EXPECT_EQ(VariantIntegerDivide(min, minusOne), nullptr);
    EXPECT_EQ(VariantModulo(min, minusOne), nullptr);
    // The first argument is the divisor in this form, so this is 7 Mod 0.
    EXPECT_EQ(VariantModuloRight(zero, seven), nullptr);
    EXPECT_EQ(raises.count("RuntimeException"), 5);
}

// An operand that cannot be converted raises typeMismatchException, and the
// operation stops there: a second raise, for the other operand or for a
// zero divisor, would find no handler and end the application.
TEST(VariantTest, AnOperandThatCannotBeConvertedRaisesOnce)
{
    RaiseRecorder raises;
    TypeMismatchExceptionClass();
    RuntimeExceptionClass();
    // The one class without conversion operators supplies two different objects, so rows with an
    // object on both sides could raise twice.
    HeldObject plain(PlainObject()), other(PlainObject()), zero(intToVariant(0)), one(intToVariant(1));
    typedef RuntimeObject* (*Operation)(RuntimeObject*, RuntimeObject*);
    // In the row with nil the object's mismatch comes first and must keep the nil from raising as
    // well. The last row puts the object on the right, where the left operand converts without
    // trouble.
    const struct {
        const char* name;
        Operation operation;
        RuntimeObject* a;
        RuntimeObject* b;
    } kCases[] = {
        {"object \\ 0", VariantIntegerDivide, plain, zero},
        {"object Mod 0", VariantModulo, plain, zero},
        {"object \\ nil", VariantIntegerDivide, plain, nullptr},
        {"object \\ object", VariantIntegerDivide, plain, other},
        {"object Mod object", VariantModulo, plain, other},
        {"object / object", VariantDivide, plain, other},
        {"object - object", VariantSubtract, plain, other},
        {"object * object", VariantMultiply, plain, other},
        {"1 - object", VariantSubtract, one, plain},
    };
    for (const auto& c : kCases) {
        // Each row must see only its own raises.
        raises.clear();
        EXPECT_EQ(c.operation(c.a, c.b), nullptr) << c.name;
        // Compares the whole list and not the count of one name, so a second exception of any
        // other class fails the row too.
        EXPECT_EQ(raises.raised(), std::vector<std::string>{"typeMismatchException"}) << c.name;
    }
}

TEST(VariantTest, Hashes)
{
    HeldObject one(intToVariant(1)), ab(Str("ab")), AB(Str("AB")), c(colorToVariant(1)), t(booleanToVariant(1)),
        d(doubleToVariant(1.0)), date(NewDate(1.0)), plain(PlainObject());
    EXPECT_EQ(VariantHash(nullptr), 0);
    // An integer is rotated by 16 bits and combined with itself: 1 becomes 65536, and 65536 ^ 1 is
    // 65537. The color 1 takes the same path.
    EXPECT_EQ(VariantHash(one), 65537);
    EXPECT_EQ(VariantHash(c), 65537);
    // Each character is put in upper case and added to 31 times the hash so far: 65 * 31 + 66 is
    // 2081.
    EXPECT_EQ(VariantHash(ab), 2081);
    EXPECT_EQ(VariantHash(AB), 2081) << "case does not count";
    EXPECT_EQ(VariantHash(t), 1);
    // 1.0 is 0x3FF00000 00000000: rotl16(low word 0) ^ high ^ low.
    EXPECT_EQ(VariantHash(d), 0x3FF00000);
    EXPECT_EQ(VariantHash(date), 0x3FF00000) << "the total seconds";
    // An object hashes by the low 32 bits of its address, so the expected value has to be worked
    // out at run time.
    const uint32_t address = (uint32_t)(uintptr_t)plain.object;
    EXPECT_EQ((uint32_t)VariantHash(plain), ((address << 16) | (address >> 16)) ^ address);
    HeldObject accented(Str("\xE9z"));
    // 0xE9 as a signed byte is -23, and z counts as Z, 90: -23 * 31 + 90 is -623. With unsigned
    // bytes the result would be 7313.
    EXPECT_EQ(VariantHash(accented), (int32_t)(-23 * 31 + 'Z')) << "bytes count as signed";
}

TEST(VariantTest, IsNumericAndCStr)
{
    HeldObject one(intToVariant(1)), d(doubleToVariant(2.5)), n(Str("1e5")), bad(Str("12 ")), empty(Str("")),
        t(booleanToVariant(1)), c(colorToVariant(5)), date(NewDate(0));
    // "1e5" is numeric and CStr writes its value, 100000, not its characters or the exponent form
    // of variantToString. A trailing blank makes "12 " not numeric, so it passes through
    // unchanged. Booleans, colors and Dates convert to numbers but are not numeric.
    const struct {
        RuntimeObject* value;
        int32_t numeric;
        const char* text;
    } rows[] = {{nullptr, 0, ""},    {one, 1, "1"},     {d, 1, "2.5"},     {n, 1, "100000"},
                {bad, 0, "12 "},     {empty, 0, ""},    {t, 0, "True"},    {c, 0, "&h000005"},
                {date, 0, "1904-01-01 00:00:00"}};
    for (const auto& r : rows) {
        EXPECT_EQ(RuntimeIsNumeric(r.value), r.numeric) << r.text;
        EXPECT_EQ(Take(runCStr(r.value)), r.text);
    }
    const char* german = GeneratedLocale("de_DE");
    // Stops before the locale is touched, as a null name would only query it and the checks below
    // would then run with the old decimal point.
    ASSERT_NE(german, nullptr);
    // Copied into a string because the buffer that setlocale returns may be overwritten by the
    // next call.
    const std::string saved = setlocale(LC_NUMERIC, nullptr);
    setlocale(LC_NUMERIC, german);
    EXPECT_EQ(Take(runCStr(d)), "2,5") << "the user's decimal point";
    HeldObject comma(Str("2,5"));
    EXPECT_EQ(Take(runCStr(comma)), "2") << "a number to IsNumeric, but Val stops at the comma";
    // The locale belongs to the whole process; left German, it would change the number texts of
    // tests that run later.
    setlocale(LC_NUMERIC, saved.c_str());
}

// A class of the application with its own conversion and hash operators,
// found by their link names like compiled code's methods.
extern "C" int32_t AppThingToInteger(RuntimeObject*)
{
    return 42;
}
extern "C" stringStorage* AppThingToString(RuntimeObject*)
{
    // Extracting passes the reference to the caller, so the text survives the temporary string; in
    // the test, Take releases it.
    return string("thing").ExtractStringStorage();
}
extern "C" int32_t AppThingHash(RuntimeObject*)
{
    return 7;
}

// The entry of the object's class whose link name holds `text`: a method
// or a static method.
RuntimeTableEntry* MethodNamed(RuntimeObject* object, const char* text)
{
    const RuntimeClass* c = object->objectClass;
    for (int32_t i = 0; i < c->methodCount; ++i)
        if (strstr(stringStorage::CString(c->methodTable[i].name), text)) return &c->methodTable[i];
    for (int32_t i = 0; i < c->staticMethodCount; ++i)
        if (strstr(stringStorage::CString(c->staticMethodTable[i].name), text)) return &c->staticMethodTable[i];
    return nullptr;
}

// Boxed values are hashed and compared without finding their operators:
// the answers stay those of the operators and of VariantCompare.
TEST(VariantTest, BoxedValuesAnswerAsTheirOperators)
{
    // The list mixes equal pairs with near misses: two boxes of the same number, both zeros, NaN,
    // and texts that differ only in case or by one letter.
    HeldObject values[] = {intToVariant(-7),         intToVariant(-7),          intToVariant(65536),
                     colorToVariant(0xFF00FF), colorToVariant(0xFF00FF),  doubleToVariant(0.0),
                     doubleToVariant(-0.0),    doubleToVariant(NAN),      doubleToVariant(2.5),
                     Str("Key"),               Str("KEY"),                Str("keys"),
                     booleanToVariant(2),      booleanToVariant(1),       booleanToVariant(0)};
    typedef int32_t (*HashMethod)(RuntimeObject*);
    for (const HeldObject& value : values) {
        // The percent sign that follows the name in the link name keeps a longer method name with
        // the same beginning from matching.
        const RuntimeTableEntry* entry = MethodNamed(value, "Operator_Hash%");
        ASSERT_NE(entry, nullptr);
        const HashMethod hash = reinterpret_cast<HashMethod>(entry->function);
        EXPECT_EQ(VariantHash(value), hash(value)) << &value - values;
        // Every ordered pair is tried, each value with itself included, so a shortcut in
        // VariantEqual has to agree with VariantCompare even for NaN.
        for (const HeldObject& other : values)
            EXPECT_EQ(VariantEqual(value, other), VariantCompare(value, other) == 0)
                << &value - values << " " << &other - values;
    }

    // A class derived from a boxed one goes the general way: its own hash.
    RuntimeClass* integer = LookupObjectDefinition(IntegerValueClass());
    // The derived class gets as many method slots as Integer has, so the inherited hash has an
    // entry here that can be replaced below.
    RuntimeClass* derived =
        RuntimeNewClass(integer, integer->methodCount, 0, 0, integer->staticMethodCount, 0);
    ASSERT_NE(derived, nullptr);
    // The instances need room for the inherited value, so the size is taken over from Integer.
    derived->instanceSize = integer->instanceSize;
    HeldObject mine(RuntimeNewObject(derived));
    RuntimeTableEntry* entry = MethodNamed(mine, "Operator_Hash%");
    ASSERT_NE(entry, nullptr);
    entry->function = (void*)AppThingHash;
    // 7 can only come from the replaced entry: a shortcut that took this object for a plain
    // Integer would skip the table.
    EXPECT_EQ(VariantHash(mine), 7);
}

TEST(VariantTest, OperatorsOfAnApplicationClass)
{
    RuntimeClass* thing = RuntimeNewClass(nullptr, 3, 0, 0, 0, 0);
    ASSERT_NE(thing, nullptr);
    thing->instanceSize = 24;
    // The second name is in capitals, and the conversion to text still has to find it: operator
    // names match without regard to case.
    const char* names[3] = {"Operator_Convert%i%o<Thing>", "OPERATOR_CONVERT%S%O<Thing>", "Operator_Hash%i%o<Thing>"};
    void* functions[3] = {(void*)AppThingToInteger, (void*)AppThingToString, (void*)AppThingHash};
    for (int k = 0; k < 3; ++k) {
        thing->methodTable[k].function = functions[k];
        // The table takes over the name's reference, so the name stays valid after the temporary
        // string is gone.
        thing->methodTable[k].name = string(names[k]).ExtractStringStorage();
    }
    HeldObject object(RuntimeNewObject(thing));
    // Conversion operators do not change the type: an application object remains type 9, however
    // many it has.
    EXPECT_EQ(VarType(object), 9);
    EXPECT_EQ(variantToInt(object), 42);
    EXPECT_EQ(variantToInt(object), 42) << "from the cache";
    EXPECT_EQ(Take(variantToString(object)), "thing");
    EXPECT_EQ(VariantHash(object), 7);
    RaiseRecorder raises;
    TypeMismatchExceptionClass();
    EXPECT_EQ(variantToDouble(object), 0.0) << "no Double operator";
    EXPECT_EQ(raises.count("typeMismatchException"), 1);
}

}  // namespace
