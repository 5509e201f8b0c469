/*
 * Implements the variant: a value is boxed in an object of one of five value classes, while dates
 * and other objects serve as their own variants and nil is the empty one. The ConvertObjectTo
 * functions find a class's conversion operator by link name and report failure by returning false;
 * the variantTo functions build on them and raise instead. VarType sorts a value into a type code,
 * ComputeCommonType picks the type in which two values meet, and comparison, addition, subtraction
 * and multiplication branch on that. Lookups by class are cached for the life of the program.
 */
#include "Common/builtins/Variant.h"

#include <limits.h>

#include "Common/builtins/DateClass.h"
#include "Common/builtins/StringConversions.h"
#include "Common/builtins/StringSearch.h"
#include "Common/database/SQLDateHelpers.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FailedAssertion.h"
#include "Universal/IntMap.h"
#include "Universal/StringEntryPoints.h"

namespace {

const char kVariantSource[] = "../Common/variant";

RuntimeObject* Box(ObjectDefinition* definition)
{
    return CreateInstance(definition);
}

bool IsA(RuntimeObject* object, ObjectDefinition* definition)
{
    return object && RuntimeObjectIsa(object, LookupObjectDefinition(definition)) != 0;
}

// A class is known by its address, so the caches hold one answer for each class and not for each
// object.
int ClassKey(RuntimeObject* object)
{
    return (int)(intptr_t)object->objectClass;
}

// The function of the first entry whose name contains the pattern, case
// ignored.
void* SearchTable(const RuntimeTableEntry* table, int32_t count, const string& pattern)
{
    // A class without a table simply finds nothing, since the pointer is tested before any entry
    // is read. InStr is 0-based here: a match at the very start is 0, so the test has to be >= 0.
    for (int32_t i = 0; table && i < count; ++i)
        if (table[i].name && InStr(0, string(table[i].name), pattern, false) >= 0) return table[i].function;
    return nullptr;
}

// The method of the object's class whose link name contains the pattern,
// from the method table, else from the static methods; the answer (also
// none) is kept per class.
void* FindMethod(RuntimeObject* object, IntMap<void*>& cache, const char* pattern)
{
    void* function = nullptr;
    // GetEntry reports whether an entry exists apart from its value, so a stored nil counts as an
    // answer and a class without the operator is searched only once.
    if (cache.GetEntry(ClassKey(object), function)) return function;
    const RuntimeClass* c = object->objectClass;
    const string text(pattern);
    function = SearchTable(c->methodTable, c->methodCount, text);
    if (!function) function = SearchTable(c->staticMethodTable, c->staticMethodCount, text);
    cache.AddEntry(ClassKey(object), function);
    return function;
}

// The order must match kPatterns in FindConvertOperator, which is indexed by these values;
// kConvertKinds is their count.
enum ConvertKind { kToInteger, kToColor, kToBoolean, kToDouble, kToString, kConvertKinds };

void* FindConvertOperator(RuntimeObject* object, ConvertKind kind)
{
    // Each kind has its own cache, because the key is only the class and one class has a different
    // function for each kind.
    static IntMap<void*> caches[kConvertKinds];
    // Each pattern stops at "<" and is matched as a substring, so whatever stands before or after
    // it in the link name does not matter.
    static const char* const kPatterns[kConvertKinds] = {
        "Operator_Convert%i%o<", "Operator_Convert%c%o<", "Operator_Convert%b%o<", "Operator_Convert%d%o<",
        "Operator_Convert%s%o<"};
    return FindMethod(object, caches[kind], kPatterns[kind]);
}

void* FindHashOperator(RuntimeObject* object)
{
    static IntMap<void*> cache;
    return FindMethod(object, cache, "Operator_Hash%i%o<");
}

bool IsDate(RuntimeObject* object)
{
    return IsA(object, DateClass());
}

double TotalSeconds(RuntimeObject* date)
{
    return dateTotalSecondsGetter(date, 0);
}

typedef int32_t (*IntOperator)(RuntimeObject*);
typedef double (*DoubleOperator)(RuntimeObject*);
typedef stringStorage* (*StringOperator)(RuntimeObject*);

// Shared by the integer and color conversions. The class's own operator goes first and the date's
// total seconds are the fallback; false leaves the result untouched and raises nothing. The line
// number only serves the report of a missing result pointer.
bool ConvertToInt(RuntimeObject* object, int32_t* result, ConvertKind kind, long line)
{
    if (!result) {
        DisplayRuntimeError(4, kVariantSource, line, "out", nullptr);
        return false;
    }
    if (!object) return false;
    if (void* function = FindConvertOperator(object, kind)) {
        *result = reinterpret_cast<IntOperator>(function)(object);
        return true;
    }
    if (IsDate(object)) {
        *result = FPToInt(TotalSeconds(object));
        return true;
    }
    return false;
}

RuntimeObject* NewInteger(int32_t value)
{
    return intToVariant(value);
}

void RaiseTypeMismatch()
{
    RaiseExceptionClass(TypeMismatchExceptionClass());
}

// variantToInt and variantToDouble for the operations of two operands:
// false once the value could not be converted and typeMismatchException is
// raised (nil is 0 and raises nothing). The operation then returns at once:
// another raise, for the other operand or for the result, would find no
// handler, since the first one has it.
bool IntOf(RuntimeObject* value, int32_t* result)
{
    *result = 0;
    if (!value || ConvertObjectToInt(value, result)) return true;
    *result = 0;
    RaiseTypeMismatch();
    return false;
}

bool DoubleOf(RuntimeObject* value, double* result)
{
    *result = 0.0;
    if (!value || ConvertObjectToDouble(value, result)) return true;
    *result = 0.0;
    RaiseTypeMismatch();
    return false;
}

// Integer division and modulo: a zero divisor and the smallest integer
// divided by -1 raise instead of trapping the process.
bool DivisionIsDefined(int32_t dividend, int32_t divisor)
{
    if (divisor == 0) {
        RaiseExceptionClassWMessage(RuntimeExceptionClass(), string("Division by zero"), 0);
        return false;
    }
    // The quotient would be 2147483648, one more than an int32_t can hold.
    if (dividend == INT32_MIN && divisor == -1) {
        RaiseExceptionClassWMessage(RuntimeExceptionClass(), string("Integer overflow"), 0);
        return false;
    }
    return true;
}

// The two operands of an integer division or modulo, or false once one of
// them or the division raised.
bool DivisionOperands(RuntimeObject* a, RuntimeObject* b, int32_t* x, int32_t* y)
{
    // The order of the tests matters: b is not converted once a has raised, and the division is
    // judged only when both numbers are set.
    return IntOf(a, x) && IntOf(b, y) && DivisionIsDefined(*x, *y);
}

}  // namespace

// The order of this list must follow the members of BoxedValueClasses, since VarType tells the
// types apart by these members.
BoxedValueClasses MakeBoxedValueClasses()
{
    return {LookupObjectDefinition(IntegerValueClass()), LookupObjectDefinition(StringValueClass()),
            LookupObjectDefinition(DoubleValueClass()), LookupObjectDefinition(BooleanValueClass()),
            LookupObjectDefinition(ColorValueClass())};
}

// ---------------------------------------------------------------------------
// Conversions.

bool ConvertObjectToInt(RuntimeObject* object, int32_t* result)
{
    return ConvertToInt(object, result, kToInteger, 579);
}

bool ConvertObjectToColor(RuntimeObject* object, int32_t* result)
{
    return ConvertToInt(object, result, kToColor, 632);
}

bool ConvertObjectToBoolean(RuntimeObject* object, bool* result)
{
    if (!object || !result) return false;
    // Only the low byte of the operator's answer counts: 0x100 is false and 0x101 is true.
    if (void* function = FindConvertOperator(object, kToBoolean)) {
        *result = (reinterpret_cast<IntOperator>(function)(object) & 0xFF) != 0;
        return true;
    }
    if (IsDate(object)) {
        *result = TotalSeconds(object) != 0;
        return true;
    }
    return false;
}

bool ConvertObjectToDouble(RuntimeObject* object, double* result)
{
    if (!object || !result) return false;
    if (void* function = FindConvertOperator(object, kToDouble)) {
        *result = reinterpret_cast<DoubleOperator>(function)(object);
        return true;
    }
    if (IsDate(object)) {
        *result = TotalSeconds(object);
        return true;
    }
    return false;
}

// On success the caller owns a reference to the storage: VariantCompare unlocks it, and other
// callers hand it to OwningString. Dates become their database text.
bool ConvertObjectToString(RuntimeObject* object, stringStorage** result)
{
    if (!result) {
        DisplayRuntimeError(4, kVariantSource, 786, "out", nullptr);
        return false;
    }
    if (!object) return false;
    if (void* function = FindConvertOperator(object, kToString)) {
        *result = reinterpret_cast<StringOperator>(function)(object);
        return true;
    }
    if (IsDate(object)) {
        *result = QZDateToDBDate(object).ExtractStringStorage();
        return true;
    }
    return false;
}

// On success the caller owns a reference to the date, whether it is new or the value itself. Nil
// and types that cannot become a date raise; text that gives no date only returns false here.
bool ConvertObjectToDate(RuntimeObject* value, RuntimeObject** date)
{
    *date = nullptr;
    switch (VarType(value)) {
    case VariantObject::kNil:
        RaiseNilObjectException();
        return false;
    case VariantObject::kInteger:
    case VariantObject::kBoolean:
    case VariantObject::kColor:
    case VariantObject::kDouble: {
        // Values other than doubles pass through uint32_t, so an integer -1 counts as 4294967295
        // seconds and not as a negative time.
        const double seconds = VarType(value) == VariantObject::kDouble ? variantToDouble(value)
                                                                        : (double)(uint32_t)variantToInt(value);
        *date = CreateInstance(DateClass());
        if (!*date) return false;
        dateTotalSecondsSetter(*date, 0, seconds);
        return true;
    }
    case VariantObject::kDate:
        *date = value;
        // The same object is handed back, so it needs one more reference to match the new objects
        // of the other cases.
        RuntimeLockObject(value);
        return true;
    case VariantObject::kString: {
        const string text = OwningString(variantToString(value));
        *date = dbDateToQZDate(text);
        return *date != nullptr;
    }
    default:
        RaiseTypeMismatch();
        return false;
    }
}

// ---------------------------------------------------------------------------
// Boxing and unboxing.

extern "C" RuntimeObject* intToVariant(int32_t value)
{
    RuntimeObject* box = Box(IntegerValueClass());
    if (box) reinterpret_cast<IntegerValue*>(box)->value = value;
    return box;
}

extern "C" RuntimeObject* doubleToVariant(double value)
{
    RuntimeObject* box = Box(DoubleValueClass());
    if (box) reinterpret_cast<DoubleValue*>(box)->value = value;
    return box;
}

extern "C" RuntimeObject* stringToVariant(stringStorage* value)
{
    RuntimeObject* box = Box(StringValueClass());
    // The box takes its own reference, and the caller keeps the one it had.
    if (box) reinterpret_cast<StringValue*>(box)->value = RuntimeLockString(value);
    return box;
}

extern "C" RuntimeObject* booleanToVariant(int32_t value)
{
    RuntimeObject* box = Box(BooleanValueClass());
    // Only the low byte is stored, in line with the low byte that ConvertObjectToBoolean reads.
    if (box) reinterpret_cast<BooleanValue*>(box)->value = (uint8_t)value;
    return box;
}

extern "C" RuntimeObject* colorToVariant(int32_t value)
{
    RuntimeObject* box = Box(ColorValueClass());
    if (box) reinterpret_cast<ColorValue*>(box)->value = value;
    return box;
}

// An object is its own variant: no box is made, the same pointer comes back with one more
// reference for the caller. Nil stays nil.
extern "C" RuntimeObject* objectToVariant(RuntimeObject* object)
{
    if (object) RuntimeLockObject(object);
    return object;
}

extern "C" RuntimeObject* DateToVariant(RuntimeObject* date)
{
    return objectToVariant(date);
}

extern "C" RuntimeObject* variantToObject(RuntimeObject* value)
{
    return objectToVariant(value);
}

extern "C" int32_t variantToInt(RuntimeObject* value)
{
    // Needs no initial value, because IntOf sets it to 0 before anything else and leaves 0 behind
    // when it raises.
    int32_t result;
    IntOf(value, &result);
    return result;
}

// Uses the color operator and not the integer one, so a class may answer the two differently. Nil
// gives 0 without raising.
extern "C" int32_t variantToColor(RuntimeObject* value)
{
    int32_t result = 0;
    if (value && !ConvertObjectToColor(value, &result)) {
        RaiseTypeMismatch();
        return 0;
    }
    return result;
}

extern "C" int32_t variantToBoolean(RuntimeObject* value)
{
    bool result = false;
    if (value && !ConvertObjectToBoolean(value, &result)) {
        RaiseTypeMismatch();
        return 0;
    }
    return result ? 1 : 0;
}

extern "C" double variantToDouble(RuntimeObject* value)
{
    double result;
    DoubleOf(value, &result);
    return result;
}

// Nil gives nil storage without raising. Any other result carries a reference that the caller must
// release.
extern "C" stringStorage* variantToString(RuntimeObject* value)
{
    stringStorage* result = nullptr;
    if (value && !ConvertObjectToString(value, &result)) {
        RaiseTypeMismatch();
        return nullptr;
    }
    return result;
}

// Unlike the number and string conversions, nil raises here. The date comes with a reference for
// the caller, or is nil after a failure.
extern "C" RuntimeObject* VariantToDate(RuntimeObject* value)
{
    if (!value) {
        RaiseNilObjectException();
        return nullptr;
    }
    RuntimeObject* date = nullptr;
    ConvertObjectToDate(value, &date);
    return date;
}

// ---------------------------------------------------------------------------
// Types, hashing, IsNumeric and CStr.

extern "C" int32_t VarType(RuntimeObject* value)
{
    if (!value) return VariantObject::kNil;
    const RuntimeClass* c = value->objectClass;
    const BoxedValueClasses& boxed = BoxedClasses();
    // Values of exactly the five box classes are settled by comparing pointers, without a lookup.
    if (c == boxed.integer) return VariantObject::kInteger;
    if (c == boxed.text) return VariantObject::kString;
    if (c == boxed.real) return VariantObject::kDouble;
    if (c == boxed.boolean) return VariantObject::kBoolean;
    if (c == boxed.color) return VariantObject::kColor;
    // What gets this far is a subclass of a box class, a date or some other object. The walk
    // through the class tests runs once for each class; its result is then kept.
    static IntMap<int> cache;
    int type = 0;
    if (cache.GetEntry(ClassKey(value), type)) return type;
    if (IsA(value, IntegerValueClass()))
        type = VariantObject::kInteger;
    else if (IsA(value, StringValueClass()))
        type = VariantObject::kString;
    else if (IsA(value, DoubleValueClass()))
        type = VariantObject::kDouble;
    else if (IsA(value, BooleanValueClass()))
        type = VariantObject::kBoolean;
    else if (IsA(value, ColorValueClass()))
        type = VariantObject::kColor;
    else if (IsDate(value))
        type = VariantObject::kDate;
    else
        type = VariantObject::kObject;
    cache.AddEntry(ClassKey(value), type);
    return type;
}

extern "C" int32_t IsNull(RuntimeObject* value)
{
    return value == nullptr;
}

extern "C" int32_t VariantHash(RuntimeObject* value)
{
    if (!value) return 0;
    int32_t hash;
    // The boxed values come first, then the class's own hash operator, and only then the fallbacks
    // for dates and other objects.
    if (BoxedValueHash(value, &hash)) return hash;
    if (void* function = FindHashOperator(value)) return reinterpret_cast<IntOperator>(function)(value);
    if (IsDate(value)) {
        const double seconds = TotalSeconds(value);
        // Dates hash by their time, so two date objects for the same moment get the same hash
        // although they are separate objects.
        return ObjectWordHash(&seconds, 8);
    }
    // This hashes the pointer itself and not what it points to, so such objects hash by identity.
    return ObjectWordHash(&value, 4);
}

extern "C" int32_t RuntimeIsNumeric(RuntimeObject* value)
{
    switch (VarType(value)) {
    case VariantObject::kInteger:
    case VariantObject::kDouble: return 1;
    case VariantObject::kString: {
        const string text = OwningString(variantToString(value));
        if (text.IsEmpty()) return 0;
        // Preset to a failure: the text counts as numeric only if StringValHelper sets this to 0.
        int32_t error = 1;
        StringValHelper(text.GetStringStorage(), &error);
        return error == 0;
    }
    default: return 0;
    }
}

extern "C" stringStorage* runCStr(RuntimeObject* value)
{
    if (!value || IsNull(value)) return nullptr;
    // Text that reads as a number takes this path too, so its result is written anew from the
    // number and may differ from the original text.
    if (RuntimeIsNumeric(value)) {
        double number = 0;
        ConvertObjectToDouble(value, &number);
        return CStrFromDouble(number).ExtractStringStorage();
    }
    return variantToString(value);
}

// ---------------------------------------------------------------------------
// Common types, comparison and arithmetic.

int32_t VariantObject::ComputeCommonType(int32_t a, int32_t b)
{
    // Positions in this list are the row and column numbers of kTable, where 0 means no common
    // type. For 2 and 5 the indexes are 0 and 1 and the entry is 5; 7 and 9 meet in 9, while 7 and
    // 11 have none. The table is symmetric, so the order of the operands does not change the type;
    // a new code needs its row and its column.
    static const int32_t kCodes[7] = {2, 5, 7, 8, 9, 11, 16};
    static const int32_t kTable[7][7] = {
        {2, 5, 5, 8, 0, 2, 2},   {5, 5, 5, 8, 0, 5, 5},   {5, 5, 7, 8, 9, 0, 0},   {8, 8, 8, 8, 0, 8, 8},
        {0, 0, 9, 0, 9, 0, 0},   {2, 5, 0, 8, 0, 11, 16}, {2, 5, 0, 8, 0, 16, 16},
    };
    bool valid = true;
    if (!(a >= 0 && a <= 16)) {
        DisplayRuntimeError(4, kVariantSource, 1071, "a >= 0 && a <= 16", nullptr);
        valid = false;
    }
    if (!(b >= 0 && b <= 16)) {
        DisplayRuntimeError(4, kVariantSource, 1072, "b >= 0 && b <= 16", nullptr);
        valid = false;
    }
    // Both arguments are checked before this return, so that two bad codes give two reports.
    if (!valid) return 0;
    // Equal codes are their own common type and never reach the table, so this also holds for
    // codes that kCodes does not list.
    if (a == b) return a;
    int aindex = -1, bindex = -1;
    for (int i = 0; i < 7; ++i) {
        if (kCodes[i] == a) aindex = i;
        if (kCodes[i] == b) bindex = i;
    }
    if (!(aindex >= 0 && aindex <= 7)) {
        DisplayRuntimeError(4, kVariantSource, 1075, "aindex >= 0 && aindex <= 7", nullptr);
        return 0;
    }
    if (!(bindex >= 0 && bindex <= 7)) {
        DisplayRuntimeError(4, kVariantSource, 1076, "bindex >= 0 && bindex <= 7", nullptr);
        return 0;
    }
    return kTable[aindex][bindex];
}

// Nil gives 0, the same answer as two types without a common one, so a caller that treats the two
// differently has to test for nil itself.
int32_t CommonVariantType(RuntimeObject* a, RuntimeObject* b)
{
    if (!a || !b) return 0;
    return VariantObject::ComputeCommonType(VarType(a), VarType(b));
}

extern "C" int32_t VariantCompare(RuntimeObject* a, RuntimeObject* b)
{
    switch (CommonVariantType(a, b)) {
    case 0:
        // Two nils are equal, and a value comes before nil: (value, nil) gives -1 and (nil, value)
        // gives 1.
        if (!a || !b) return a == b ? 0 : a ? -1 : 1;
        return 0;
    case VariantObject::kInteger:
    case VariantObject::kColor: {
        const int32_t x = variantToInt(a), y = variantToInt(b);
        // Compared and not subtracted, since the difference of two int32_t values can overflow and
        // turn the sign around.
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case VariantObject::kDouble: {
        const double x = variantToDouble(a), y = variantToDouble(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case VariantObject::kDate: {
        RuntimeObject* x = VariantToDate(a);
        RuntimeObject* y = VariantToDate(b);
        const int32_t order = DateCompare(x, y);
        // VariantToDate gave a reference even where the variant was already a date, so both are
        // released; a failed conversion left nil.
        if (x) RuntimeUnlockObject(x);
        if (y) RuntimeUnlockObject(y);
        return order;
    }
    case VariantObject::kString: {
        stringStorage* x = variantToString(a);
        stringStorage* y = variantToString(b);
        const int32_t order = RuntimeStringCompare(x, y);
        RuntimeUnlockString(x);
        RuntimeUnlockString(y);
        return order;
    }
    case VariantObject::kObject:
        // Objects are ordered by address, which is stable while they live but says nothing about
        // their content.
        return a == b ? 0 : (uintptr_t)a < (uintptr_t)b ? -1 : 1;
    case VariantObject::kBoolean:
        // True comes before false: for (true, false) this is 0 - 1 = -1.
        return (variantToBoolean(a) == 0) - (variantToBoolean(b) == 0);
    default:
        RaiseTypeMismatch();
        return 0;
    }
}

// BoxedValuesEqual settles the pairs it can judge by itself; the others go through the full
// comparison.
extern "C" int32_t VariantEqual(RuntimeObject* a, RuntimeObject* b)
{
    bool equal;
    if (BoxedValuesEqual(a, b, &equal)) return equal;
    return VariantCompare(a, b) == 0;
}

extern "C" RuntimeObject* VariantAdd(RuntimeObject* a, RuntimeObject* b)
{
    if (!a || !b) {
        RaiseNilObjectException();
        return nullptr;
    }
    switch (CommonVariantType(a, b)) {
    case VariantObject::kInteger:
        // Added as unsigned numbers, where wrapping is defined: 2147483647 + 1 gives -2147483648,
        // while signed overflow would be undefined.
        return NewInteger((int32_t)((uint32_t)variantToInt(a) + (uint32_t)variantToInt(b)));
    case VariantObject::kDouble:
        return doubleToVariant(variantToDouble(a) + variantToDouble(b));
    case VariantObject::kString: {
        const string x = OwningString(variantToString(a));
        const string y = OwningString(variantToString(b));
        const string sum = x + y;
        // The box locks the storage for itself, so the text outlives the local sum.
        return stringToVariant(sum.GetStringStorage());
    }
    default:
        RaiseTypeMismatch();
        return nullptr;
    }
}

namespace {

// The shared body of subtraction and multiplication. Two operands whose common type is integer
// stay integer; all other pairs are converted to double, and an operand that cannot be converted
// raises there.
RuntimeObject* IntegerOrDouble(RuntimeObject* a, RuntimeObject* b, bool multiply)
{
    if (!a || !b) {
        RaiseNilObjectException();
        return nullptr;
    }
    if (CommonVariantType(a, b) == VariantObject::kInteger) {
        const uint32_t x = (uint32_t)variantToInt(a), y = (uint32_t)variantToInt(b);
        // The low 32 bits are the same for signed and unsigned factors: -2 * 3 is 0xFFFFFFFE * 3,
        // cut to 0xFFFFFFFA, which is -6.
        return NewInteger((int32_t)(multiply ? x * y : x - y));
    }
    double x, y;
    if (!DoubleOf(a, &x) || !DoubleOf(b, &y)) return nullptr;
    return doubleToVariant(multiply ? x * y : x - y);
}

}  // namespace

extern "C" RuntimeObject* VariantSubtract(RuntimeObject* a, RuntimeObject* b)
{
    return IntegerOrDouble(a, b, false);
}

extern "C" RuntimeObject* VariantMultiply(RuntimeObject* a, RuntimeObject* b)
{
    return IntegerOrDouble(a, b, true);
}

// Always works in doubles, so integers 7 and 2 give 3.5. Nil counts as 0 here, and a zero divisor
// raises nothing: the result is an infinity or NaN by the floating-point rules.
extern "C" RuntimeObject* VariantDivide(RuntimeObject* a, RuntimeObject* b)
{
    double x, y;
    if (!DoubleOf(a, &x) || !DoubleOf(b, &y)) return nullptr;
    return doubleToVariant(x / y);
}

extern "C" RuntimeObject* VariantIntegerDivide(RuntimeObject* a, RuntimeObject* b)
{
    int32_t x, y;
    if (!DivisionOperands(a, b, &x, &y)) return nullptr;
    // Truncates toward zero: -7 by 2 gives -3. The remainder in VariantModulo fits this and takes
    // the sign of the dividend, here -1.
    return NewInteger(x / y);
}

extern "C" RuntimeObject* VariantModulo(RuntimeObject* a, RuntimeObject* b)
{
    int32_t x, y;
    if (!DivisionOperands(a, b, &x, &y)) return nullptr;
    return NewInteger(x % y);
}

extern "C" RuntimeObject* VariantNegate(RuntimeObject* a)
{
    // Subtracting from an unsigned 0 keeps the smallest integer defined: it comes back as itself.
    // Every other type, nil included, is negated as a double.
    if (VarType(a) == VariantObject::kInteger) return NewInteger((int32_t)(0u - (uint32_t)variantToInt(a)));
    return doubleToVariant(-variantToDouble(a));
}

// In the Right forms the first argument is the right-hand operand, so each swaps its arguments:
// VariantSubtractRight of 2 and 10 computes 10 - 2 = 8. For addition the swap matters with text,
// where the order decides the result.
extern "C" RuntimeObject* VariantAddRight(RuntimeObject* a, RuntimeObject* b)
{
    return VariantAdd(b, a);
}

extern "C" RuntimeObject* VariantSubtractRight(RuntimeObject* a, RuntimeObject* b)
{
    return VariantSubtract(b, a);
}

extern "C" RuntimeObject* VariantDivideRight(RuntimeObject* a, RuntimeObject* b)
{
    return VariantDivide(b, a);
}

extern "C" RuntimeObject* VariantIntegerDivideRight(RuntimeObject* a, RuntimeObject* b)
{
    return VariantIntegerDivide(b, a);
}

extern "C" RuntimeObject* VariantModuloRight(RuntimeObject* a, RuntimeObject* b)
{
    return VariantModulo(b, a);
}
