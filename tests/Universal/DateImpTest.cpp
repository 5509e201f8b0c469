// Dates: the calendar, fields with normalising, and total seconds since
// 1904-01-01 00:00.
#include "Universal/DateImp/DateCalendar.h"
#include "Universal/DateImp/DateImpUnix.h"
#include "Universal/DateImp/TimeSprintf.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/UnitTest.h"

#include "support/AlertRecorder.h"
#include "support/ZoneSetting.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>

#include <string>
#include <typeinfo>

namespace {

// Builds a tm through the loaders under test. Its tm_year then holds the calendar year itself, not
// the years since 1900 as the C library has it.
tm Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    tm date = {};
    LoadDateStruct(&date, year, month, day);
    LoadTimeStruct(&date, hour, minute, second);
    return date;
}

TEST(DateCalendarTest, LeapYearsDayNumbersAndTheCalendarSwitch)
{
    // Up to the calendar switch in 1582 every fourth year is a leap year, so 1500 is one. After
    // it, centuries must also divide by 400: 1700, 1900 and 2100 are not leap years, 1600 and 2000
    // are.
    const struct {
        int year;
        bool leap;
    } years[] = {{1500, true}, {1582, false}, {1600, true}, {1700, false},
                 {1900, false}, {2000, true}, {2100, false}, {2024, true}};
    for (const auto& y : years) EXPECT_EQ(IsYearLeap(y.year), y.leap) << y.year;

    tm first = Date(1904, 1, 1), julianEnd = Date(1582, 10, 4), gregorianStart = Date(1582, 10, 15);
    EXPECT_EQ(DateToDayNumber(&first), 695058);
    // 4 October 1582 was followed by 15 October, so these two dates have consecutive day numbers
    // and differ by one day.
    EXPECT_EQ(DateToDayNumber(&julianEnd), 577737);
    EXPECT_EQ(DateToDayNumber(&gregorianStart), 577738);
    EXPECT_EQ(DateDiff(&gregorianStart, &julianEnd), 1);
    // Counted from Sunday as 0 here. The kDayOfWeek field counts from 1 and gives 6 for the same
    // Friday.
    EXPECT_EQ(DayOfWeek(&first), 5) << "a Friday";

    // Day numbers go back to the same dates across the centuries.
    for (long day : {1L, 577737L, 577738L, 695058L, 730120L, 738000L, 1000000L}) {
        tm date = {};
        // Zero means success; a day number out of range gives -1.
        ASSERT_EQ(DayNumberToDate(day, &date), 0) << day;
        EXPECT_EQ(DateToDayNumber(&date), day);
    }

    tm invalid[] = {Date(2000, 2, 30), Date(1900, 2, 29)};
    for (tm& date : invalid) EXPECT_FALSE(IsDateValid(&date));
    // 1500 is a leap year by the Julian rule, so this day exists, while 29 February 1900 does not.
    tm julianLeap = Date(1500, 2, 29);
    EXPECT_TRUE(IsDateValid(&julianLeap));
}

TEST(DateImpTest, FieldsNormaliseAndTotalSecondsCountFrom1904)
{
    DateImpUnix date;
    // One whole day after the start, hence 2 January 1904.
    date.SetTotalSeconds(86400);
    EXPECT_EQ(date.GetLongField(DateImp::kDay), 2);
    EXPECT_EQ(date.GetTotalSeconds(), 86400);
    date.SetTotalSeconds(0);
    EXPECT_EQ(date.GetLongField(DateImp::kDayOfWeek), 6) << "Friday is day 6";

    date.SetLongField(DateImp::kYear, 2024);
    date.SetLongField(DateImp::kMonth, 3);
    // Day 0 is the day before the first, so March 2024 goes back to 29 February.
    date.SetLongField(DateImp::kDay, 0);
    EXPECT_EQ(date.GetLongField(DateImp::kMonth), 2);
    EXPECT_EQ(date.GetLongField(DateImp::kDay), 29);
    date.SetLongField(DateImp::kYear, 2023);
    // Month 13 of 2023 carries into January 2024.
    date.SetLongField(DateImp::kMonth, 13);
    date.SetLongField(DateImp::kDay, 1);
    EXPECT_EQ(date.GetLongField(DateImp::kYear), 2024);
    EXPECT_EQ(date.GetLongField(DateImp::kMonth), 1);

    const struct {
        double seconds;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {-1, 1903, 12, 31, 23, 59, 59},
        {-86400, 1903, 12, 31, 0, 0, 0},
        {3600.9, 1904, 1, 1, 1, 0, 0},
        {3786912000.0 + 45296, 2024, 1, 1, 12, 34, 56},
    };
    for (const auto& c : cases) {
        date.SetTotalSeconds(c.seconds);
        EXPECT_EQ(date.GetLongField(DateImp::kYear), c.year) << c.seconds;
        EXPECT_EQ(date.GetLongField(DateImp::kMonth), c.month) << c.seconds;
        EXPECT_EQ(date.GetLongField(DateImp::kDay), c.day) << c.seconds;
        EXPECT_EQ(date.GetLongField(DateImp::kHour), c.hour) << c.seconds;
        EXPECT_EQ(date.GetLongField(DateImp::kMinute), c.minute) << c.seconds;
        EXPECT_EQ(date.GetLongField(DateImp::kSecond), c.second) << c.seconds;
    }
}

TEST(DateImpTest, UnknownFieldsAreReported)
{
    DateImpUnix date;
    AlertRecorder alerts;
    EXPECT_EQ(date.GetLongField((DateImp::DateField)9), 0);
    EXPECT_TRUE(alerts.firedOnce("../Universal/DateImp/DateImpUnix", 94, "0"));
    // Cleared so that firedOnce below counts only the alert of the setter.
    alerts.clear();
    // A known value, so that a stray change by the refused call would show in the total.
    date.SetTotalSeconds(0);
    date.SetLongField((DateImp::DateField)8, 5);
    EXPECT_TRUE(alerts.firedOnce("../Universal/DateImp/DateImpUnix", 135, "0"));
    EXPECT_EQ(date.GetTotalSeconds(), 0) << "nothing changed";
}

// Sets all six fields, because a new date starts at the current time and a field left out would
// change from run to run.
DateImpUnix At(int year, int month, int day, int hour, int minute, int second)
{
    DateImpUnix date;
    date.SetLongField(DateImp::kYear, year);
    date.SetLongField(DateImp::kMonth, month);
    date.SetLongField(DateImp::kDay, day);
    date.SetLongField(DateImp::kHour, hour);
    date.SetLongField(DateImp::kMinute, minute);
    date.SetLongField(DateImp::kSecond, second);
    return date;
}

// Takes the format as an int so that tests can also pass values outside the enumeration. Those
// give an empty text, whose encoding is not checked.
std::string Text(DateImp& date, int format)
{
    const string text = date.GetDateString((DateImp::DateFormat)format);
    if (!text.IsEmpty()) {
        EXPECT_EQ(text.GetEncoding(), GetSystemEncoding());
    }
    return text.CString();
}

TEST(DateImpTest, TextFormsAreFixedEnglish)
{
    DateImpUnix date = At(2024, 3, 7, 13, 5, 9);
    const char* expected[] = {"03/07/2024", "Thursday, March 07, 2024", "Thu, Mar 07, 2024", "01:05 PM",
                              "01:05:09 PM", ""};
    // Formats 0 to 4 exist; 5 and, below, -1 lie outside and give an empty text.
    for (int format = 0; format < 6; ++format) EXPECT_EQ(Text(date, format), expected[format]) << format;
    EXPECT_EQ(Text(date, -1), "");

    const struct {
        int hour, minute;
        // Only hours above 12 are reduced by 12, so half past midnight prints as 00:30 AM and noon
        // stays 12.
        const char* text;
    } times[] = {{0, 30, "00:30 AM"}, {12, 30, "12:30 PM"}, {13, 5, "01:05 PM"}, {23, 59, "11:59 PM"}};
    for (const auto& t : times) {
        DateImpUnix moment = At(2024, 1, 1, t.hour, t.minute, 0);
        EXPECT_EQ(Text(moment, 3), t.text);
    }
    DateImpUnix early = At(5, 1, 1, 0, 0, 0), origin = At(1904, 1, 1, 0, 0, 0);
    // The year is padded to two digits and no further.
    EXPECT_EQ(Text(early, 0), "01/01/05");
    EXPECT_EQ(Text(origin, 1), "Friday, January 01, 1904");
}

// Formats into a buffer of the given size and returns the text, which is empty when TimeSprintf
// returns zero or less. A test that needs the returned length itself passes a pointer for it.
std::string Sprintf(const char* format, const tm& time, int size = 256, int* length = nullptr)
{
    // Keeps at least one character, so that &out[0] is valid even for a size of zero or less,
    // which is still passed on as it is.
    std::string out(size > 0 ? size : 1, '\x7f');
    const int n = TimeSprintf(&out[0], size, format, &time);
    if (length) *length = n;
    return n > 0 ? out.substr(0, n) : std::string();
}

TEST(TimeSprintfTest, ConversionsErrorsAndBufferSizes)
{
    const tm time = Date(2024, 3, 7, 13, 5, 9);
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"%a %A %b %B", "Thu Thursday Mar March"},
        {"%c", "Mar 07 13:05:09 2024"},
        {"%d %H %I %j %m %M %p %S", "07 13 01 67 03 05 PM 09"},
        {"%U %W %w", "9 9 4"},
        {"%x|%X", "Thu, Mar 07, 2024|13:05:09"},
        {"%y %Y %%", "24 2024 %"},
        {"a%qb", "aError in TimeSprintf() b"},
        {"end%", "endError in TimeSprintf() "},
    };
    for (const auto& c : cases) EXPECT_EQ(Sprintf(c.format, time), c.text) << c.format;

    // Years: at least two digits, a sign for negative ones.
    const struct {
        int year;
        const char* text;
    } years[] = {{5, "05 05"}, {476, "76 476"}, {-44, "-44 -44"}, {99999, "99 99999"}};
    for (const auto& y : years) {
        tm t = time;
        // Set directly to the calendar year, with no 1900 taken off. %y keeps the last two digits,
        // so 476 gives 76, while -44 keeps its sign.
        t.tm_year = y.year;
        EXPECT_EQ(Sprintf("%y %Y", t), y.text) << y.year;
    }
    // Midnight prints 00 for %I; a Sunday is week 0 before the first Sunday.
    tm midnight = Date(2023, 1, 1), saturday = Date(2022, 1, 1);
    EXPECT_EQ(Sprintf("%I %U %W %w", midnight), "00 1 0 0");
    EXPECT_EQ(Sprintf("%U %j", saturday), "0 1");

    // The text and its terminator must fit; nothing is written past `size`.
    int length = -2;
    std::string out(16, '\x7f');
    EXPECT_EQ(TimeSprintf(&out[0], 10, "%m/%d/%Y", &time), 0) << "ten characters need eleven bytes";
    // Output that does not fit leaves an empty, terminated text, and the filler at index 10 must
    // survive.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[10], '\x7f');
    EXPECT_EQ(Sprintf("%m/%d/%Y", time, 11, &length), "03/07/2024");
    EXPECT_EQ(length, 10);

    // The work buffer holds 1023 characters: longer output is cut there.
    std::string longFormat(600, 'x');
    for (int i = 0; i < 30; ++i) longFormat += "%A";
    longFormat += "%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A";
    std::string big(2048, '\x7f');
    EXPECT_EQ(TimeSprintf(&big[0], 2048, longFormat.c_str(), &time), 1023);
    EXPECT_EQ(big[1023], 0);
}

TEST(DateImpTest, ParseReadsTheShortAndLongForms)
{
    // Starts with a time other than midnight, so that the parse has something to reset.
    DateImpUnix date = At(2000, 1, 1, 10, 20, 30);
    EXPECT_TRUE(date.ParseDate(string("03/07/24")));
    EXPECT_EQ(Text(date, 0), "03/07/2024");
    EXPECT_EQ(Text(date, 4), "00:00:00 AM") << "parsed dates start at midnight";
    EXPECT_TRUE(date.ParseDate(string("Thursday, March 7, 2024")));
    EXPECT_EQ(date.GetLongField(DateImp::kDay), 7);
    EXPECT_EQ(date.GetLongField(DateImp::kYear), 2024);

    const double before = date.GetTotalSeconds();
    // A word, an empty text and a date without a year are each refused, and the total must stay
    // the same to the second.
    for (const char* text : {"tomorrow", "", "March 7"}) {
        EXPECT_FALSE(date.ParseDate(string(text))) << text;
        EXPECT_EQ(date.GetTotalSeconds(), before) << "the date is left alone";
    }
}

// Year-month-day hour:minute:second as the fields read.
std::string FieldsOf(DateImp& date)
{
    auto field = [&](DateImp::DateField f) { return std::to_string(date.GetLongField(f)); };
    return field(DateImp::kYear) + "-" + field(DateImp::kMonth) + "-" + field(DateImp::kDay) + " " +
           field(DateImp::kHour) + ":" + field(DateImp::kMinute) + ":" + field(DateImp::kSecond);
}

// Only a text read to its end is a date; a four-digit year is read as
// such, so ShortDate comes back through ParseDate; a day the month lacks
// moves on as a day set by field does.
TEST(DateImpTest, ParseReadsWholeTextsAndNormalises)
{
    const struct {
        const char* text;
        const char* date;  // year-month-day, or "" when refused
    } cases[] = {
        {"03/07/2024", "2024-3-7"},   {"03/07/24", "2024-3-7"},    {"12/31/1999", "1999-12-31"},
        {"03/07/476", "476-3-7"},     {"02/31/24", "2024-3-2"},    {"02/29/2023", "2023-3-1"},
        {"03/07/2024x", ""},          {"03/07/24 and more", ""},   {"Thursday, March 7, 2024!", ""},
        {"Thursday, March 7, 2024", "2024-3-7"},
    };
    for (const auto& c : cases) {
        DateImpUnix date = At(2000, 1, 1, 10, 20, 30);
        const bool parsed = date.ParseDate(string(c.text));
        EXPECT_EQ(parsed, *c.date != 0) << c.text;
        // A parsed date has its time set to midnight; a refused one must still show the start
        // value in date and time.
        EXPECT_EQ(FieldsOf(date), std::string(*c.date ? c.date : "2000-1-1") + (parsed ? " 0:0:0" : " 10:20:30"))
            << c.text;
    }
    // Written as a short date and read back. The dates are at midnight, because the text carries
    // no time and parsing sets none, so the totals can be equal.
    for (int year : {1000, 1582, 1904, 2024, 2099, 9999}) {
        DateImpUnix date = At(year, 11, 30, 0, 0, 0), back = At(2000, 1, 1, 0, 0, 0);
        EXPECT_TRUE(back.ParseDate(date.GetDateString(DateImp::kShortDate))) << year;
        EXPECT_EQ(back.GetTotalSeconds(), date.GetTotalSeconds()) << year;
    }
}

// Values far beyond what a date holds are clamped to its first or last
// moment, and never overflow the arithmetic (the sanitizer build checks);
// not a number leaves the date alone.
TEST(DateImpTest, FarValuesAreClampedToTheYearsADateKeeps)
{
    const std::string first = "1-1-1 0:0:0", last = "99999-12-31 23:59:59";
    // A case sets either the seconds or, when these are 0, one field. Seconds that are too small
    // end in year 1, fields that are too small in year -99999. A year that is too large keeps its
    // month and day, while a month or day that is too large goes to 31 December of the last year.
    const struct {
        const char* what;
        double seconds;
        DateImp::DateField field;
        long value;
        std::string date;
    } cases[] = {
        {"seconds 1e15", 1e15, DateImp::kYear, 2024, last},
        {"seconds -1e15", -1e15, DateImp::kYear, 2024, first},
        {"seconds infinity", HUGE_VAL, DateImp::kYear, 2024, last},
        {"seconds -infinity", -HUGE_VAL, DateImp::kYear, 2024, first},
        {"seconds NaN", NAN, DateImp::kYear, 2024, "2024-1-1 0:0:0"},
        {"year 6 million", 0, DateImp::kYear, 6000000, "99999-1-1 0:0:0"},
        {"year INT_MAX", 0, DateImp::kYear, INT_MAX, "99999-1-1 0:0:0"},
        {"year INT_MIN", 0, DateImp::kYear, INT_MIN, "-99999-1-1 0:0:0"},
        {"month INT_MIN", 0, DateImp::kMonth, INT_MIN, "-99999-1-1 0:0:0"},
        {"month INT_MAX", 0, DateImp::kMonth, INT_MAX, "99999-12-31 0:0:0"},
        {"day INT_MAX", 0, DateImp::kDay, INT_MAX, "99999-12-31 0:0:0"},
        {"day INT_MIN", 0, DateImp::kDay, INT_MIN, "-99999-1-1 0:0:0"},
    };
    for (const auto& c : cases) {
        DateImpUnix date = At(2024, 1, 1, 0, 0, 0);
        // NaN differs from 0, so that case takes the seconds path as it should.
        if (c.seconds != 0)
            date.SetTotalSeconds(c.seconds);
        else
            date.SetLongField(c.field, c.value);
        EXPECT_EQ(FieldsOf(date), c.date) << c.what;
        // Clamped dates must still be usable: each format gives a text and the total is finite.
        for (int format = 0; format < 5; ++format) EXPECT_FALSE(Text(date, format).empty()) << c.what;
        EXPECT_TRUE(std::isfinite(date.GetTotalSeconds())) << c.what;
    }
    // Below the DateImp class nothing is clamped: the calendar functions answer -1 for years and
    // day numbers out of range.
    tm far = Date(6000000, 1, 1);
    EXPECT_EQ(DateToDayNumber(&far), -1) << "beyond the years a date keeps";
    EXPECT_EQ(DayNumberToDate(LONG_MAX, &far), -1);
    EXPECT_EQ(DayNumberToDate(LONG_MIN, &far), -1);
}

// Zones as POSIX rules (no zone files needed): without daylight saving,
// with it in either hemisphere, and with a half-hour offset and change.
const char* const kZones[] = {"UTC0", "IST-5:30", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
                              "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"};

// Dates are local wall-clock time: fields, seconds and text never move
// with the zone or with a daylight-saving change, and a new date starts at
// the zone's local time.
TEST(DateImpTest, WallClockTimeInEveryZone)
{
    for (const char* zone : kZones) {
        // Made inside the loop body, so that the dates and the clock reading below all belong to
        // this zone.
        ZoneSetting setting(zone);
        // 2024-03-10 02:30 does not exist in New York and 2024-10-27 02:30
        // happens twice in Berlin: both stay the wall-clock time they are.
        const struct {
            int year, month, day, hour, minute;
            double seconds;
            const char* text;
        } cases[] = {
            {1904, 1, 1, 0, 0, 0, "01/01/1904 00:00 AM"},
            {1903, 12, 31, 23, 59, -60, "12/31/1903 11:59 PM"},
            {2024, 3, 10, 2, 30, 3792882600.0, "03/10/2024 02:30 AM"},
            {2024, 10, 27, 2, 30, 3812841000.0, "10/27/2024 02:30 AM"},
            {2040, 1, 1, 0, 0, 4291833600.0, "01/01/2040 00:00 AM"},
        };
        for (const auto& c : cases) {
            DateImpUnix date = At(c.year, c.month, c.day, c.hour, c.minute, 0);
            EXPECT_EQ(date.GetTotalSeconds(), c.seconds) << zone << " " << c.text;
            EXPECT_EQ(Text(date, 0) + " " + Text(date, 3), c.text) << zone;
            // The way back: the same seconds must give the same fields, whatever the zone.
            DateImpUnix back;
            back.SetTotalSeconds(c.seconds);
            EXPECT_EQ(back.GetLongField(DateImp::kHour), c.hour) << zone << " " << c.text;
            EXPECT_EQ(back.GetLongField(DateImp::kDay), c.day) << zone << " " << c.text;
        }

        // A new date is the zone's local time now (within the second that
        // may tick between the two readings).
        const time_t now = time(nullptr);
        tm local;
        localtime_r(&now, &local);
        // The C library counts years from 1900 and months from 0, while At takes calendar numbers.
        DateImpUnix expected = At(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                  local.tm_min, local.tm_sec);
        const double difference = DateImp::CurrentTotalSeconds() - expected.GetTotalSeconds();
        EXPECT_GE(difference, 0) << zone;
        EXPECT_LE(difference, 2) << zone;
    }
}

// The built-in test list holds the date unit test, and it passes.
TEST(DateImpTest, TheBuiltInDateUnitTestPasses)
{
    // Refers to the unit that holds the test. A linker may leave out a library member that nothing
    // refers to, and the test would then be missing from the list.
    ForceLinkOfDateUnitTest();
    UnitTest* dateTest = nullptr;
    // The text from typeid depends on the compiler and may hold more than the class name, so the
    // name is searched for within it.
    for (UnitTest* test = UnitTest::cTests; test; test = test->Next())
        if (std::string(typeid(*test).name()).find("DateUnitTest") != std::string::npos) dateTest = test;
    // Ends the test here, because the pointer is used below.
    ASSERT_NE(dateTest, nullptr) << "the date unit test is not in the list";
    // Captured from before SetUp until after TearDown, since the test passes only if none of the
    // three steps writes to the error stream.
    testing::internal::CaptureStderr();
    dateTest->SetUp();
    dateTest->Run();
    dateTest->TearDown();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
