#include "Universal/DateImp/DateImpUnix.h"

#include <math.h>

#include "Universal/DateImp/DateCalendar.h"
#include "Universal/DateImp/TimeSprintf.h"
#include "Universal/FailedAssertion.h"
#include "Universal/TextEncodingConversion.h"

namespace {

const char kDateSource[] = "../Universal/DateImp/DateImpUnix";

// 1904-01-01 00:00:00, the origin of the total seconds.
tm Origin()
{
    tm origin = {};
    LoadDateStruct(&origin, 1904, 1, 1);
    return origin;
}

const long kOriginDayNumber = 695058;
const int kDateTextSize = 1024;

// A month or day value further out than this would take the date beyond
// the years a date keeps anyway; clamping it first keeps normalising short
// and its arithmetic inside 32 bits.
const long kMonthLimit = 12L * 2 * kDateYearLimit;
const long kDayLimit = 366L * 2 * kDateYearLimit;

long Clamped(long value, long low, long high)
{
    return value < low ? low : value > high ? high : value;
}

// The total seconds of the first and the last second a date can hold.
double FirstTotalSeconds()
{
    return (1.0 - kOriginDayNumber) * 86400;
}

double LastTotalSeconds()
{
    tm last = {};
    LoadDateStruct(&last, kDateYearLimit, 12, 31);
    return ((double)DateToDayNumber(&last) - kOriginDayNumber) * 86400 + 86399;
}

// Reads the whole text with the format; text left over refuses it.
bool ParsesWholly(const char* text, const char* format, tm* parsed)
{
    *parsed = tm();
    const char* rest = strptime(text, format, parsed);
    return rest && *rest == 0;
}

}  // namespace

DateImp* DateImp::New()
{
    return new DateImpUnix;
}

double DateImp::CurrentTotalSeconds()
{
    DateImpUnix now;
    return now.GetTotalSeconds();
}

DateImpUnix::DateImpUnix() : initialised(false), dirty(false), fields() {}

void DateImpUnix::AutoInit()
{
    if (initialised) return;
    const time_t now = time(nullptr);
    tzset();
    localtime_r(&now, &fields);
    fields.tm_year += 1900;
    initialised = true;
}

void DateImpUnix::Update()
{
    if (!dirty) return;
    for (;;) {
        // Whole years of months at once (month and day are clamped where
        // they are set, so the year stays far inside 32 bits).
        const int years = fields.tm_mon / 12 - (fields.tm_mon % 12 < 0 ? 1 : 0);
        fields.tm_mon -= 12 * years;
        fields.tm_year += years;
        if (fields.tm_mday <= 0) {
            if (--fields.tm_mon < 0) {
                fields.tm_mon = 11;
                --fields.tm_year;
            }
        }
        const int length = MonthLength(fields.tm_year, fields.tm_mon);
        if (fields.tm_mday <= 0) {
            fields.tm_mday += length;
        } else if (fields.tm_mday > length) {
            fields.tm_mday -= length;
            ++fields.tm_mon;
        } else {
            break;
        }
    }
    // Beyond the years a date keeps: the first or the last day it can hold.
    if (fields.tm_year > kDateYearLimit) LoadDateStruct(&fields, kDateYearLimit, 12, 31);
    if (fields.tm_year < -kDateYearLimit) LoadDateStruct(&fields, -kDateYearLimit, 1, 1);
    dirty = false;
}

void DateImpUnix::SetLongField(DateField field, long value)
{
    AutoInit();
    dirty = true;
    switch (field) {
    case kYear: fields.tm_year = (int)Clamped(value, -kDateYearLimit, kDateYearLimit); break;
    case kMonth: fields.tm_mon = (int)Clamped(value, -kMonthLimit, kMonthLimit) - 1; break;
    case kDay: fields.tm_mday = (int)Clamped(value, -kDayLimit, kDayLimit); break;
    case kHour: fields.tm_hour = (int)value; break;
    case kMinute: fields.tm_min = (int)value; break;
    case kSecond: fields.tm_sec = (int)value; break;
    // Stored, never read: they do not change the date.
    case kDayOfWeek: fields.tm_wday = (int)value - 1; break;
    case kDayOfYear: fields.tm_yday = (int)value - 1; break;
    default: DisplayRuntimeError(4, kDateSource, 135, "0", nullptr); break;
    }
}

long DateImpUnix::GetLongField(DateField field)
{
    AutoInit();
    Update();
    switch (field) {
    case kYear: return fields.tm_year;
    case kMonth: return fields.tm_mon + 1;
    case kDay: return fields.tm_mday;
    case kHour: return fields.tm_hour;
    case kMinute: return fields.tm_min;
    case kSecond: return fields.tm_sec;
    case kDayOfWeek: return DayOfWeek(&fields) + 1;
    case kDayOfYear: return DayOfYear(&fields);
    case kWeekOfYear: return (DayOfYear(&fields) + 1) / 7 + 1;
    }
    DisplayRuntimeError(4, kDateSource, 94, "0", nullptr);
    return 0;
}

double DateImpUnix::GetTotalSeconds()
{
    AutoInit();
    Update();
    const tm origin = Origin();
    return TimeDiff(&fields, &origin);
}

void DateImpUnix::SetTotalSeconds(double seconds)
{
    // Not a number names no moment: the date stays as it is. Beyond the
    // years a date keeps, the first or the last second it can hold.
    if (isnan(seconds)) return;
    const double s = trunc(fmin(fmax(seconds, FirstTotalSeconds()), LastTotalSeconds()));
    const double days = floor(s / 86400);
    const long remainder = (long)(s - 86400 * days);
    DayNumberToDate(kOriginDayNumber + (long)days, &fields);
    fields.tm_hour = (int)(remainder / 3600);
    fields.tm_min = (int)(remainder % 3600 / 60);
    fields.tm_sec = (int)(remainder % 60);
    initialised = true;
    dirty = false;
}

string DateImpUnix::GetDateString(DateFormat format)
{
    static const char* const kFormats[] = {"%m/%d/%Y", "%A, %B %d, %Y", "%a, %b %d, %Y", "%I:%M %p", "%I:%M:%S %p"};
    if ((int)format < 0 || (int)format > 4) return string();
    AutoInit();
    Update();
    // Heap, not stack: runtime frames stay small for the exception walk.
    char* text = new char[kDateTextSize]();
    TimeSprintf(text, kDateTextSize, kFormats[format], &fields);
    string result(text);
    delete[] text;
    result.SetEncoding(GetSystemEncoding());
    return result;
}

bool DateImpUnix::ParseDate(const string& text)
{
    const string system = ConvertToSystemEncoding(text);
    // Only a text read to its end is a date: "%D" alone would take the
    // ShortDate 03/07/2024 for 03/07/20. Such a text, with its four-digit
    // year, is read as month/day/year.
    tm parsed;
    if (!ParsesWholly(system.CString(), "%D", &parsed) && !ParsesWholly(system.CString(), "%m/%d/%Y", &parsed) &&
        !ParsesWholly(system.CString(), "%A, %B %e, %C%y", &parsed))
        return false;
    fields.tm_year = parsed.tm_year + 1900;
    fields.tm_mon = parsed.tm_mon;
    fields.tm_mday = parsed.tm_mday;
    fields.tm_hour = 0;
    fields.tm_min = 0;
    fields.tm_sec = 0;
    initialised = true;
    // A day the month does not have (02/31) moves on, as a day set by field.
    dirty = true;
    return true;
}
