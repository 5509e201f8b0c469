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
        while (fields.tm_mon < 0) {
            fields.tm_mon += 12;
            --fields.tm_year;
        }
        while (fields.tm_mon > 11) {
            fields.tm_mon -= 12;
            ++fields.tm_year;
        }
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
    dirty = false;
}

void DateImpUnix::SetLongField(DateField field, long value)
{
    AutoInit();
    dirty = true;
    switch (field) {
    case kYear: fields.tm_year = (int)value; break;
    case kMonth: fields.tm_mon = (int)value - 1; break;
    case kDay: fields.tm_mday = (int)value; break;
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
    const double s = trunc(seconds);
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
    tm parsed = {};
    if (!strptime(system.CString(), "%D", &parsed)) {
        parsed = tm();
        if (!strptime(system.CString(), "%A, %B %e, %C%y", &parsed)) return false;
    }
    fields.tm_year = parsed.tm_year + 1900;
    fields.tm_mon = parsed.tm_mon;
    fields.tm_mday = parsed.tm_mday;
    fields.tm_hour = 0;
    fields.tm_min = 0;
    fields.tm_sec = 0;
    initialised = true;
    dirty = false;
    return true;
}
