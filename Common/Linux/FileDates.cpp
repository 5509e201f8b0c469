/*
 * Converts between file times and date seconds by way of the local calendar fields in both
 * directions, with tm counting years from 1900 and months from 0 where the date fields hold 2024
 * and 1 to 12.
 */
#include "Common/Linux/FileDates.h"

#include "Universal/DateImp/DateImpUnix.h"

double DateFromFileTime(time_t time)
{
    // The zone may have been changed through the environment since the
    // last conversion.
    tzset();
    tm local;
    // A time whose year does not fit in tm gives 0, which is also the date 1904-01-01 00:00.
    if (!localtime_r(&time, &local)) return 0;
    DateImpUnix date;
    date.SetLongField(DateImp::kYear, local.tm_year + 1900L);
    date.SetLongField(DateImp::kMonth, local.tm_mon + 1L);
    date.SetLongField(DateImp::kDay, local.tm_mday);
    date.SetLongField(DateImp::kHour, local.tm_hour);
    date.SetLongField(DateImp::kMinute, local.tm_min);
    date.SetLongField(DateImp::kSecond, local.tm_sec);
    return date.GetTotalSeconds();
}

time_t FileTimeFromDate(double date)
{
    DateImpUnix moment;
    moment.SetTotalSeconds(date);
    tm local = {};
    local.tm_year = (int)moment.GetLongField(DateImp::kYear) - 1900;
    local.tm_mon = (int)moment.GetLongField(DateImp::kMonth) - 1;
    local.tm_mday = (int)moment.GetLongField(DateImp::kDay);
    local.tm_hour = (int)moment.GetLongField(DateImp::kHour);
    local.tm_min = (int)moment.GetLongField(DateImp::kMinute);
    local.tm_sec = (int)moment.GetLongField(DateImp::kSecond);
    local.tm_isdst = -1;  // the zone's rule for that moment decides
    // mktime reads the zone as tzset does, so no separate call is needed; it returns -1 for a
    // moment time_t cannot hold.
    return mktime(&local);
}
