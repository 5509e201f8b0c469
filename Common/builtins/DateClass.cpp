/*
 * Implements the language's Date on top of a platform date object that each instance owns.
 * Property reads and writes arrive with a field or format number and are passed on to that object,
 * and the SQL text forms are built from and split into the same numbered fields. Comparison goes
 * through total seconds. A missing object or platform date is tolerated by the accessors: getters
 * answer 0 or null and setters do nothing.
 */
#include "Common/builtins/DateClass.h"

#include "Common/builtins/StringFields.h"

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/DateImp/DateImpUnix.h"
#include "Universal/NumberFormatting.h"
#include "Universal/NumberText.h"
#include "Universal/StringEntryPoints.h"

namespace {

// The one place that looks for a missing date; the accessors rely on its null answer instead of
// testing the object themselves.
DateImp* Imp(RuntimeObject* object)
{
    return object ? reinterpret_cast<DateObject*>(object)->date : nullptr;
}

void DestroyDate(RuntimeObject* object)
{
    DateObject* date = reinterpret_cast<DateObject*>(object);
    // DateImp has no virtual destructor; every one is made by DateImp::New.
    delete static_cast<DateImpUnix*>(date->date);
    // Leaves Imp answering null, so a later accessor call would find no date, not a freed one.
    date->date = nullptr;
}

// Field n (1-based) of `text` between `delimiter`s, read as a decimal
// integer; at most `maxBytes` of it when given.
long FieldNumber(const string& text, const char* delimiter, int n, long maxBytes = -1)
{
    const string field = nthField(text, string(delimiter), n);
    // A negative limit means the whole field. For "2024-05-06 10:20:30", field 3 between dashes is
    // "06 10:20:30"; a limit of 2 cuts it to "06", which reads as 6.
    const long size = maxBytes >= 0 && field.Length() > maxBytes ? maxBytes : field.Length();
    return uatol(field.CString(), size);
}

// Joins the fields with the separator that stands before each one: three for a date, six with the
// time. 6 May 2024 at 9:07:03 gives "2024-05-06" or "2024-05-06 09:07:03". The two tables must
// stay in step.
stringStorage* SQLText(RuntimeObject* object, bool withTime)
{
    static const int32_t kFieldsInOrder[] = {DateImp::kYear, DateImp::kMonth, DateImp::kDay,
                                             DateImp::kHour, DateImp::kMinute, DateImp::kSecond};
    static const char* const kBefore[] = {"", "-", "-", " ", ":", ":"};
    // The zeros in the patterns pad the year to four digits and the other fields to two.
    const string year("0000"), other("00");
    string text;
    for (int i = 0; i < (withTime ? 6 : 3); ++i) {
        text += kBefore[i];
        text += FormatNumber(dateFieldGetter(object, kFieldsInOrder[i]), i == 0 ? year : other);
    }
    text.SetEncoding(kEncodingASCII);
    return text.ExtractStringStorage();
}

void RaiseUnsupportedFormat()
{
    RaiseExceptionClass(UnsupportedFormatExceptionClass());
}

}  // namespace

extern "C" void AutoInitDate(RuntimeObject* object)
{
    DateObject* date = reinterpret_cast<DateObject*>(object);
    // A platform date already present is kept and initialized again, so a repeated call does not
    // leak it.
    if (!date->date) date->date = DateImp::New();
    date->date->AutoInit();
}

// One getter serves nine properties; the number in each property's table row arrives here as the
// field.
extern "C" int32_t dateFieldGetter(RuntimeObject* object, int32_t field)
{
    DateImp* date = Imp(object);
    return date ? (int32_t)date->GetLongField((DateImp::DateField)field) : 0;
}

extern "C" void dateFieldSetter(RuntimeObject* object, int32_t field, int32_t value)
{
    if (DateImp* date = Imp(object)) date->SetLongField((DateImp::DateField)field, value);
}

// The format number likewise comes from the property table and selects one of the five text
// properties.
extern "C" stringStorage* dateStringGetter(RuntimeObject* object, int32_t format)
{
    DateImp* date = Imp(object);
    return date ? date->GetDateString((DateImp::DateFormat)format).ExtractStringStorage() : nullptr;
}

extern "C" double dateTotalSecondsGetter(RuntimeObject* object, int32_t)
{
    DateImp* date = Imp(object);
    return date ? date->GetTotalSeconds() : 0;
}

extern "C" void dateTotalSecondsSetter(RuntimeObject* object, int32_t, double seconds)
{
    if (DateImp* date = Imp(object)) date->SetTotalSeconds(seconds);
}

extern "C" stringStorage* dateSQLDateGetter(RuntimeObject* object, int32_t)
{
    // Checked before SQLText, because the field getter answers 0 for a missing date and the result
    // would be a text of zeros.
    return Imp(object) ? SQLText(object, false) : nullptr;
}

extern "C" stringStorage* dateSQLDateTimeGetter(RuntimeObject* object, int32_t)
{
    return Imp(object) ? SQLText(object, true) : nullptr;
}

extern "C" void dateSQLDateSetter(RuntimeObject* object, int32_t, stringStorage* record)
{
    if (!Imp(object)) return;
    const string text(record);
    // Only the number of dash-separated fields is tested, and before any field is set, so a
    // refused text leaves the date as it was.
    if (countFields(text, string("-")) != 3) {
        RaiseUnsupportedFormat();
        return;
    }
    // Only the first two bytes of the day: a time after it is ignored.
    const long year = FieldNumber(text, "-", 1), month = FieldNumber(text, "-", 2), day = FieldNumber(text, "-", 3, 2);
    dateFieldSetter(object, DateImp::kYear, (int32_t)year);
    dateFieldSetter(object, DateImp::kMonth, (int32_t)month);
    dateFieldSetter(object, DateImp::kDay, (int32_t)day);
}

extern "C" void dateSQLDateTimeSetter(RuntimeObject* object, int32_t, stringStorage* record)
{
    if (!Imp(object)) return;
    const string text(record);
    // Both parts are required: "2024-05-06" alone has a single colon field and is refused.
    if (countFields(text, string("-")) != 3 || countFields(text, string(":")) != 3) {
        RaiseUnsupportedFormat();
        return;
    }
    // The date is what stands before the first space, the time what stands between it and the next
    // one.
    const string date = nthField(text, string(" "), 1), time = nthField(text, string(" "), 2);
    // The loop below uses the field number as the index, so these must stay in the order of the
    // field constants, with kYear at 0 and kSecond at 5.
    const int32_t values[] = {(int32_t)FieldNumber(date, "-", 1), (int32_t)FieldNumber(date, "-", 2),
                              (int32_t)FieldNumber(date, "-", 3), (int32_t)FieldNumber(time, ":", 1),
                              (int32_t)FieldNumber(time, ":", 2), (int32_t)FieldNumber(time, ":", 3)};
    for (int32_t field = DateImp::kYear; field <= DateImp::kSecond; ++field)
        dateFieldSetter(object, field, values[field]);
}

extern "C" int32_t DateCompare(RuntimeObject* lhs, RuntimeObject* rhs)
{
    // Two nulls are equal, and a null sorts before any Date.
    if (!lhs || !rhs) return lhs == rhs ? 0 : lhs ? 1 : -1;
    const double a = dateTotalSecondsGetter(lhs, 0), b = dateTotalSecondsGetter(rhs, 0);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Parses into a new Date, so on failure the caller's variable keeps what it held. Answers 1 on
// success and 0 otherwise.
extern "C" int32_t parseDate(stringStorage* text, RuntimeObject** value)
{
    RuntimeObject* date = CreateInstance(DateClass());
    if (!date) return 0;
    DateImp* imp = Imp(date);
    // A null destination counts as failure too, but is tested last, after the text has been
    // parsed.
    if (!imp || !imp->ParseDate(string(text)) || !value) {
        RuntimeUnlockObject(date);
        return 0;
    }
    // The old value's reference is given up and the new Date's reference passes to the caller
    // without another lock, so the variable must hold null or a live object on entry.
    if (*value) RuntimeUnlockObject(*value);
    *value = date;
    return 1;
}

extern "C" void UpdateDate(RuntimeObject* object)
{
    if (DateImp* date = Imp(object)) date->Update();
}

// Builds the definition once; the class name, set last, marks it as finished for later calls.
ObjectDefinition* DateClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    const int32_t kConsole = 4;
    // The number near the end of each row is what the accessors receive as their second argument.
    // Rows with null in the setter places, such as DayOfWeek and the formatted texts, are
    // read-only. The last three properties have accessors of their own that ignore the number.
    static ObjectInstanceTemplate properties[] = {
        {kConsole, "Year", &integerType, (void*)dateFieldGetter, "dateFieldGetter", (void*)dateFieldSetter,
         "dateFieldSetter", DateImp::kYear, 0},
        {kConsole, "Month", &integerType, (void*)dateFieldGetter, "dateFieldGetter", (void*)dateFieldSetter,
         "dateFieldSetter", DateImp::kMonth, 0},
        {kConsole, "Day", &integerType, (void*)dateFieldGetter, "dateFieldGetter", (void*)dateFieldSetter,
         "dateFieldSetter", DateImp::kDay, 0},
        {kConsole, "Hour", &integerType, (void*)dateFieldGetter, "dateFieldGetter", (void*)dateFieldSetter,
         "dateFieldSetter", DateImp::kHour, 0},
        {kConsole, "Minute", &integerType, (void*)dateFieldGetter, "dateFieldGetter", (void*)dateFieldSetter,
         "dateFieldSetter", DateImp::kMinute, 0},
        {kConsole, "Second", &integerType, (void*)dateFieldGetter, "dateFieldGetter", (void*)dateFieldSetter,
         "dateFieldSetter", DateImp::kSecond, 0},
        {kConsole, "DayOfWeek", &integerType, (void*)dateFieldGetter, "dateFieldGetter", nullptr, nullptr,
         DateImp::kDayOfWeek, 0},
        {kConsole, "DayOfYear", &integerType, (void*)dateFieldGetter, "dateFieldGetter", nullptr, nullptr,
         DateImp::kDayOfYear, 0},
        {kConsole, "WeekOfYear", &integerType, (void*)dateFieldGetter, "dateFieldGetter", nullptr, nullptr,
         DateImp::kWeekOfYear, 0},
        {kConsole, "ShortDate", &stringType, (void*)dateStringGetter, "dateStringGetter", nullptr, nullptr,
         DateImp::kShortDate, 0},
        {kConsole, "LongDate", &stringType, (void*)dateStringGetter, "dateStringGetter", nullptr, nullptr,
         DateImp::kLongDate, 0},
        {kConsole, "AbbreviatedDate", &stringType, (void*)dateStringGetter, "dateStringGetter", nullptr, nullptr,
         DateImp::kAbbrevDate, 0},
        {kConsole, "ShortTime", &stringType, (void*)dateStringGetter, "dateStringGetter", nullptr, nullptr,
         DateImp::kShortTime, 0},
        {kConsole, "LongTime", &stringType, (void*)dateStringGetter, "dateStringGetter", nullptr, nullptr,
         DateImp::kLongTime, 0},
        {kConsole, "TotalSeconds", &doubleType, (void*)dateTotalSecondsGetter, "dateTotalSecondsGetter",
         (void*)dateTotalSecondsSetter, "dateTotalSecondsSetter", 0, 0},
        {kConsole, "SQLDate", &stringType, (void*)dateSQLDateGetter, "dateSQLDateGetter", (void*)dateSQLDateSetter,
         "dateSQLDateSetter", 0, 0},
        {kConsole, "SQLDateTime", &stringType, (void*)dateSQLDateTimeGetter, "dateSQLDateTimeGetter",
         (void*)dateSQLDateTimeSetter, "dateSQLDateTimeSetter", 0, 0},
    };
    static ObjectParameterTemplate compareParameters[1] = {};
    compareParameters[0].name = "someDate";
    // Points at the definition being built; calling DateClass here would start building again,
    // since the name is not set yet.
    compareParameters[0].parameterType = &definition;
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "Operator_Compare", compareParameters, 1, &integerType, (void*)DateCompare,
                "DateCompare");
    methods[0].implementations[1].attributes[0] = 4;  // carried, never read

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(DateObject);
    // These two manage the owned platform date: the constructor makes it, the destructor deletes
    // it.
    definition.constructor = AutoInitDate;
    definition.destructor = DestroyDate;
    // The count has to follow the table above whenever a property is added or removed.
    definition.SetPropertyListHead(FillInstances(properties, 17));
    definition.methods = FillMethods(methods, 1);
    definition.className = string("Date");
    return &definition;
}
