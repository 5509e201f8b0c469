// Dates: the calendar, fields with normalising, and total seconds since
// 1904-01-01 00:00.
#include "Universal/DateImp/DateCalendar.h"
#include "Universal/DateImp/DateImpUnix.h"

#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

namespace {

tm Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    tm date = {};
    LoadDateStruct(&date, year, month, day);
    LoadTimeStruct(&date, hour, minute, second);
    return date;
}

TEST(DateCalendarTest, LeapYearsDayNumbersAndTheCalendarSwitch)
{
    const struct {
        int year;
        bool leap;
    } years[] = {{1500, true}, {1582, false}, {1600, true}, {1700, false},
                 {1900, false}, {2000, true}, {2100, false}, {2024, true}};
    for (const auto& y : years) EXPECT_EQ(IsYearLeap(y.year), y.leap) << y.year;

    tm first = Date(1904, 1, 1), julianEnd = Date(1582, 10, 4), gregorianStart = Date(1582, 10, 15);
    EXPECT_EQ(DateToDayNumber(&first), 695058);
    EXPECT_EQ(DateToDayNumber(&julianEnd), 577737);
    EXPECT_EQ(DateToDayNumber(&gregorianStart), 577738);
    EXPECT_EQ(DateDiff(&gregorianStart, &julianEnd), 1);
    EXPECT_EQ(DayOfWeek(&first), 5) << "a Friday";

    // Day numbers go back to the same dates across the centuries.
    for (long day : {1L, 577737L, 577738L, 695058L, 730120L, 738000L, 1000000L}) {
        tm date = {};
        ASSERT_EQ(DayNumberToDate(day, &date), 0) << day;
        EXPECT_EQ(DateToDayNumber(&date), day);
    }

    tm invalid[] = {Date(2000, 2, 30), Date(1900, 2, 29)};
    for (tm& date : invalid) EXPECT_FALSE(IsDateValid(&date));
    tm julianLeap = Date(1500, 2, 29);
    EXPECT_TRUE(IsDateValid(&julianLeap));
}

TEST(DateImpTest, FieldsNormaliseAndTotalSecondsCountFrom1904)
{
    DateImpUnix date;
    date.SetTotalSeconds(86400);
    EXPECT_EQ(date.GetLongField(DateImp::kDay), 2);
    EXPECT_EQ(date.GetTotalSeconds(), 86400);
    date.SetTotalSeconds(0);
    EXPECT_EQ(date.GetLongField(DateImp::kDayOfWeek), 6) << "Friday is day 6";

    date.SetLongField(DateImp::kYear, 2024);
    date.SetLongField(DateImp::kMonth, 3);
    date.SetLongField(DateImp::kDay, 0);
    EXPECT_EQ(date.GetLongField(DateImp::kMonth), 2);
    EXPECT_EQ(date.GetLongField(DateImp::kDay), 29);
    date.SetLongField(DateImp::kYear, 2023);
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
    alerts.clear();
    date.SetTotalSeconds(0);
    date.SetLongField((DateImp::DateField)8, 5);
    EXPECT_TRUE(alerts.firedOnce("../Universal/DateImp/DateImpUnix", 135, "0"));
    EXPECT_EQ(date.GetTotalSeconds(), 0) << "nothing changed";
}

}  // namespace
