// The Date class as compiled code uses it through its accessors, the SQL
// text forms, comparison, ParseDate, and the database's date helpers.
#include "Common/builtins/DateClass.h"
#include "Common/database/SQLDateHelpers.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/StringEntryPoints.h"

#include "support/AlertRecorder.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises Date objects through the accessor functions, which pick a field or a text form by
// number, and checks most results as SQL text. Take takes ownership of a returned string record,
// insists that it is ASCII and hands back plain text. DateRef owns one reference to a Date, and
// Set writes the six settable fields in turn. Bad input is observed through RaiseRecorder for
// exceptions and AlertRecorder for alerts, and the date is read again afterwards to show that it
// did not change.
std::string Take(stringStorage* record)
{
    const string text = OwningString(record);
    EXPECT_EQ(text.GetEncoding(), (unsigned long)kEncodingASCII);
    return text.CString();
}

// Either creates a Date or takes over a reference the caller already owns, such as the one from
// ConstructDate. It may hold null. Copying is deleted because two owners would unlock the same
// reference twice.
struct DateRef {
    RuntimeObject* object;
    explicit DateRef(RuntimeObject* o) : object(o) {}
    DateRef() : object(CreateInstance(DateClass())) {}
    ~DateRef()
    {
        if (object) RuntimeUnlockObject(object);
    }
    DateRef(const DateRef&) = delete;
    DateRef& operator=(const DateRef&) = delete;
    operator RuntimeObject*() const { return object; }
};

// The fields are written one at a time, year first, so the month is set while the old day is still
// in place. The tests use January and March, whose 31 days hold whatever day a new Date starts
// with; a shorter month could normalise day 31 into the month after it.
void Set(RuntimeObject* date, int year, int month, int day, int hour, int minute, int second)
{
    const int values[] = {year, month, day, hour, minute, second};
    for (int field = 0; field < 6; ++field) dateFieldSetter(date, field, values[field]);
}

TEST(DateClassTest, DescriptionListsTheProperties)
{
    ObjectDefinition* definition = DateClass();
    EXPECT_EQ(std::string(definition->className.CString()), "Date");
    EXPECT_EQ(definition->objectSize, 28);
    const char* names[] = {"Year",      "Month",     "Day",        "Hour",      "Minute",          "Second",
                           "DayOfWeek", "DayOfYear", "WeekOfYear", "ShortDate", "LongDate",        "AbbreviatedDate",
                           "ShortTime", "LongTime",  "TotalSeconds", "SQLDate", "SQLDateTime"};
    int i = 0;
    for (InstanceVariable* p = definition->GetPropertyListHead(); p; p = p->Next(), ++i) {
        // Stops before names[i] would read past the 17 entries; the count after the loop catches a
        // list that is too short.
        ASSERT_LT(i, 17);
        EXPECT_EQ(std::string(p->name.CString()), names[i]);
        // DayOfWeek at 6 through LongTime at 13 are derived from the date and have no setter.
        // TotalSeconds and the two SQL forms after them can be written.
        EXPECT_EQ(p->setter == nullptr, i >= 6 && i <= 13) << names[i];
    }
    EXPECT_EQ(i, 17);
    ASSERT_NE(definition->methods, nullptr);
    // A find result of 0 means that the link name starts with this text.
    EXPECT_EQ(std::string(definition->methods->BuildLinkName(definition).CString()).find("Operator_Compare"), 0u);
}

TEST(DateClassTest, FieldsTextsAndSQLForms)
{
    DateRef date;
    ASSERT_NE(date.object, nullptr);
    ASSERT_NE(reinterpret_cast<DateObject*>(date.object)->date, nullptr) << "a new Date holds the current time";
    // Seconds count from the start of 1904: 120 years with 30 leap days are 43830 days, times
    // 86400.
    EXPECT_GT(dateTotalSecondsGetter(date, 0), 3786912000.0) << "after 2024";

    Set(date, 2004, 3, 5, 14, 7, 9);
    EXPECT_EQ(Take(dateSQLDateGetter(date, 0)), "2004-03-05");
    EXPECT_EQ(Take(dateSQLDateTimeGetter(date, 0)), "2004-03-05 14:07:09");
    // Days of the week count from Sunday as 1.
    EXPECT_EQ(dateFieldGetter(date, 6), 6) << "a Friday";
    // 2004 is a leap year: 31 + 29 + 5.
    EXPECT_EQ(dateFieldGetter(date, 7), 65);
    const string longDate = OwningString(dateStringGetter(date, 1));
    EXPECT_STREQ(longDate.CString(), "Friday, March 05, 2004");

    // A two-digit year is taken as it stands, with no century added, and is padded to four digits
    // in the text.
    Set(date, 99, 1, 1, 0, 0, 0);
    EXPECT_EQ(Take(dateSQLDateGetter(date, 0)), "0099-01-01");

    // One day after the start of the count.
    dateTotalSecondsSetter(date, 0, 86400);
    EXPECT_EQ(Take(dateSQLDateTimeGetter(date, 0)), "1904-01-02 00:00:00");

    // Nil objects: nothing happens, zero or empty results.
    EXPECT_EQ(dateFieldGetter(nullptr, 0), 0);
    EXPECT_EQ(dateStringGetter(nullptr, 0), nullptr);
    EXPECT_EQ(dateSQLDateGetter(nullptr, 0), nullptr);
    EXPECT_EQ(dateTotalSecondsGetter(nullptr, 0), 0);
    dateFieldSetter(nullptr, 0, 5);
    UpdateDate(nullptr);
}

TEST(DateClassTest, SQLSettersReadTheirFormsAndRejectOthers)
{
    RaiseRecorder raises;
    UnsupportedFormatExceptionClass();
    DateRef date;
    // The time of 10:00 is a marker: setting SQLDate from a text that holds another time must
    // leave it alone.
    Set(date, 2000, 1, 1, 10, 0, 0);
    string dateOnly("2004-03-05 10:00:00"), full("2004-03-05 14:07:09"), shortText("2004-03-05");
    dateSQLDateSetter(date, 0, string("2004-03-05 23:59:58").GetStringStorage());
    EXPECT_EQ(Take(dateSQLDateTimeGetter(date, 0)), "2004-03-05 10:00:00") << "the time is left alone";
    dateSQLDateTimeSetter(date, 0, full.GetStringStorage());
    EXPECT_EQ(Take(dateSQLDateTimeGetter(date, 0)), "2004-03-05 14:07:09");
    EXPECT_TRUE(raises.raised().empty());

    // In order: no time, nothing at all, no date, two date parts and four date parts. Each must
    // raise and leave the previous value whole.
    const char* bad[] = {"2004-03-05", "", "12:00:00", "2004-03 12:00:00", "2004-03-05-01 1:2:3"};
    for (const char* text : bad) {
        dateSQLDateTimeSetter(date, 0, string(text).GetStringStorage());
        EXPECT_EQ(Take(dateSQLDateTimeGetter(date, 0)), "2004-03-05 14:07:09") << text;
    }
    dateSQLDateSetter(date, 0, string("2004/03/05").GetStringStorage());
    dateSQLDateSetter(date, 0, nullptr);
    // Five from the loop, one for the slashes and one for the null text.
    EXPECT_EQ(raises.count("UnsupportedFormatException"), 7);
    EXPECT_EQ(Take(dateSQLDateTimeGetter(date, 0)), "2004-03-05 14:07:09");

    // Out-of-range fields normalise like any field set.
    dateSQLDateSetter(date, 0, string("2023-13-01").GetStringStorage());
    EXPECT_EQ(Take(dateSQLDateGetter(date, 0)), "2024-01-01");
}

TEST(DateClassTest, CompareOrdersNilFirst)
{
    DateRef a, b;
    dateTotalSecondsSetter(a, 0, 100);
    dateTotalSecondsSetter(b, 0, 200);
    EXPECT_EQ(DateCompare(nullptr, nullptr), 0);
    EXPECT_EQ(DateCompare(a, nullptr), 1);
    EXPECT_EQ(DateCompare(nullptr, a), -1);
    EXPECT_EQ(DateCompare(a, b), -1);
    EXPECT_EQ(DateCompare(b, a), 1);
    // The half second is ignored, so 100 and 100.5 compare as equal.
    dateTotalSecondsSetter(b, 0, 100.5);
    EXPECT_EQ(DateCompare(a, b), 0) << "whole seconds";
}

TEST(DateClassTest, ParseDateReplacesTheVariableOnlyOnSuccess)
{
    RuntimeObject* value = nullptr;
    EXPECT_FALSE(parseDate(string("tomorrow").GetStringStorage(), &value));
    EXPECT_EQ(value, nullptr);
    // The month comes first, the year 24 is read as 2024 and the time is midnight.
    EXPECT_TRUE(parseDate(string("03/07/24").GetStringStorage(), &value));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Take(dateSQLDateTimeGetter(value, 0)), "2024-03-07 00:00:00");
    RuntimeObject* first = value;
    // A failed parse must leave the variable pointing at the same object, not at null or at a new
    // Date.
    EXPECT_FALSE(parseDate(nullptr, &value));
    EXPECT_EQ(value, first) << "keeps its Date";
    EXPECT_TRUE(parseDate(string("Friday, March 5, 2004").GetStringStorage(), &value));
    EXPECT_NE(value, nullptr);
    EXPECT_EQ(Take(dateSQLDateGetter(value, 0)), "2004-03-05");
    // The variable holds a reference that belongs to the caller.
    RuntimeUnlockObject(value);
}

TEST(SQLDateHelpersTest, ConstructAndRoundTrip)
{
    DateRef date(ConstructDate(2004, 3, 7, 0, 0, 0));
    ASSERT_NE(date.object, nullptr);
    EXPECT_EQ(dateFieldGetter(date, 0), 2004);
    EXPECT_EQ(dateFieldGetter(date, 1), 3);
    EXPECT_EQ(dateFieldGetter(date, 2), 7);
    EXPECT_EQ(dateFieldGetter(date, 3), 0);
    EXPECT_STREQ(QZDateToDBDate(date).CString(), "2004-03-07 00:00:00");

    // A time alone is carried on the first day of year 1, and that day appears in the text.
    DateRef time(ConstructDate(1, 1, 1, 9, 5, 0));
    EXPECT_EQ(dateFieldGetter(time, 3), 9);
    EXPECT_EQ(dateFieldGetter(time, 4), 5);
    EXPECT_STREQ(QZDateToDBDate(time).CString(), "0001-01-01 09:05:00");

    // The text has no fractions, so whole seconds come back exactly. The values include both sides
    // of the 1904 start: -1 is the last second of 1903, and the largest negative one lies about
    // 1901 years earlier, still in a year above zero.
    for (double seconds : {0.0, -1.0, 3786957296.0, 123456789.0, -60000000000.0}) {
        DateRef d;
        dateTotalSecondsSetter(d, 0, seconds);
        DateRef back(dbDateToQZDate(QZDateToDBDate(d)));
        EXPECT_EQ(dateTotalSecondsGetter(back, 0), seconds) << QZDateToDBDate(d).CString();
    }

    // Created before the call, so that it is there to catch the alert raised for a null date.
    AlertRecorder alerts;
    EXPECT_TRUE(QZDateToDBDate(nullptr).IsEmpty());
    // An assertion that ends the test, since the next line reads the first alert.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].condition, "date");
}

}  // namespace
