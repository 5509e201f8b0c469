// The calendar under dates: free functions on `tm` records with their own
// day numbering. Here a `tm` holds the full year in tm_year (2024, not 124)
// and the month 0-11; dates up to 4 October 1582 are Julian, dates from
// 15 October 1582 Gregorian, and the one follows the other directly.
#pragma once

#include <time.h>

// The years a date keeps: -99999 to 99999, as many as its text forms print,
// which keeps day numbers and total seconds far inside 32-bit arithmetic.
// Valid dates lie in years 1 to 99999.
const int kDateYearLimit = 99999;

bool IsYearLeap(int year);
// The length of month 0-11 of the year.
int MonthLength(int year, int month);
// Month 0-11, year 1 to kDateYearLimit, day within the month.
bool IsDateValid(const tm* date);
// Hour 0-23, minute and second 0-59.
bool IsTimeValid(const tm* time);
// Month 1-12. 0, or -1 when the date is not valid (stored all the same).
int LoadDateStruct(tm* date, int year, int month, int day);
int LoadTimeStruct(tm* time, int hour, int minute, int second);
// Day 1 is 1 January of year 1; -1 for a date that is not valid.
long DateToDayNumber(const tm* date);
// 0, or -1 when the result is not a valid date.
int DayNumberToDate(long dayNumber, tm* date);
// 0 Sunday ... 6 Saturday; -1 for a date that is not valid.
int DayOfWeek(const tm* date);
// 1-based; -1 for a date that is not valid.
int DayOfYear(const tm* date);
// Days a - b.
long DateDiff(const tm* a, const tm* b);
// Seconds a - b, hours, minutes and seconds counted as they stand.
double TimeDiff(const tm* a, const tm* b);
