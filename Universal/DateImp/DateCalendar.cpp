/*
 * Converts between calendar dates and a continuous day count, and derives weekdays, day of the
 * year and differences from that count. Both directions first compute with the ten dropped days of
 * October 1582 included, then take them out or put them back around kLastJulianDay. The two
 * conversions must therefore change together.
 */
#include "Universal/DateImp/DateCalendar.h"

namespace {

const int kMonthLengths[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// The last Julian day; the next day number is 15 October 1582.
const long kLastJulianDay = 577737;
const long kSkippedDays = 10;

const int* MonthLengths(int year)
{
    return kMonthLengths[IsYearLeap(year) ? 1 : 0];
}

}  // namespace

int MonthLength(int year, int month)
{
    return MonthLengths(year)[month];
}

bool IsYearLeap(int year)
{
    if (year % 4 != 0) return false;
    // Under the Julian rule every fourth year is leap, so 1500 is; later 1700 is not and 2000 is.
    if (year <= 1581) return true;
    return year % 100 != 0 || year % 400 == 0;
}

bool IsDateValid(const tm* date)
{
    // Month and year are checked first, because the month indexes the table in the next test.
    if (date->tm_mon < 0 || date->tm_mon > 11 || date->tm_year < 1 || date->tm_year > kDateYearLimit) return false;
    return date->tm_mday >= 1 && date->tm_mday <= MonthLengths(date->tm_year)[date->tm_mon];
}

bool IsTimeValid(const tm* time)
{
    return time->tm_hour >= 0 && time->tm_hour <= 23 && time->tm_min >= 0 && time->tm_min <= 59 &&
           time->tm_sec >= 0 && time->tm_sec <= 59;
}

int LoadDateStruct(tm* date, int year, int month, int day)
{
    // Only these three fields are written, so a time already loaded into the record survives.
    date->tm_year = year;
    date->tm_mon = month - 1;
    date->tm_mday = day;
    return IsDateValid(date) ? 0 : -1;
}

int LoadTimeStruct(tm* time, int hour, int minute, int second)
{
    time->tm_hour = hour;
    time->tm_min = minute;
    time->tm_sec = second;
    return IsTimeValid(time) ? 0 : -1;
}

long DateToDayNumber(const tm* date)
{
    if (!IsDateValid(date)) return -1;
    const long y = date->tm_year - 1;
    long n = 365 * y + y / 4;
    // The 12 cancels the century terms through 1600 (-16 + 4 + 12 = 0); the first day is lost with
    // 1700 (-17 + 4 + 12 = -1).
    if (y > 1582) n = n - y / 100 + y / 400 + 12;
    const int* lengths = MonthLengths(date->tm_year);
    for (int month = 0; month < date->tm_mon; ++month) n += lengths[month];
    n += date->tm_mday;
    if (n > kLastJulianDay) n -= kSkippedDays;
    return n;
}

int DayNumberToDate(long dayNumber, tm* date)
{
    // Wide enough for any day number: one far beyond the calendar gives a
    // year that is not valid, never an overflow.
    long long n = dayNumber;
    // Day 577738 becomes 577748, that is 1582 years of 365 days and a rest of 318. Less 395 leap
    // days this is -77; the loop adds 365 and steps back a year, leaving day 288 of 1582, 15
    // October.
    if (n > kLastJulianDay) n += kSkippedDays;
    long long years = n / 365;
    long long rest = n % 365;
    if (years > 1699)
        rest = rest - years / 4 + years / 100 - years / 400 - 12;
    else
        rest = rest - years / 4;
    // Too many whole years were counted while the rest is not positive, so their days are handed
    // back one year at a time.
    while (rest <= 0) {
        rest += IsYearLeap((int)years) ? 366 : 365;
        --years;
    }
    if (years < -kDateYearLimit || years >= kDateYearLimit) {
        LoadDateStruct(date, 0, 1, 1);
        return -1;
    }
    const int year = (int)years + 1;
    const int* lengths = MonthLengths(year);
    int month = 0;
    while (month < 11 && rest > lengths[month]) rest -= lengths[month++];
    // Day 0 ends up here as 31 December of year 0, which is stored but answered with -1.
    return LoadDateStruct(date, year, month + 1, (int)rest);
}

int DayOfWeek(const tm* date)
{
    if (!IsDateValid(date)) return -1;
    // Day 1 gives (1 + 5) % 7 = 6, a Saturday.
    return (int)((DateToDayNumber(date) % 7 + 5) % 7);
}

int DayOfYear(const tm* date)
{
    if (!IsDateValid(date)) return -1;
    tm first = {};
    LoadDateStruct(&first, date->tm_year, 1, 1);
    // The difference is taken in day numbers, so 15 October 1582 is day 278, right after day 277
    // on the 4th.
    return (int)DateDiff(date, &first) + 1;
}

long DateDiff(const tm* a, const tm* b)
{
    return DateToDayNumber(a) - DateToDayNumber(b);
}

double TimeDiff(const tm* a, const tm* b)
{
    // Widened before multiplying, since the product outgrows 32 bits: 577737 * 86400 is about 49.9
    // billion.
    const long double sa = (long double)DateToDayNumber(a) * 86400 + a->tm_hour * 3600.0L +
                           a->tm_min * 60.0L + a->tm_sec;
    const long double sb = (long double)DateToDayNumber(b) * 86400 + b->tm_hour * 3600.0L +
                           b->tm_min * 60.0L + b->tm_sec;
    return (double)(sa - sb);
}
