#include "dbengine/storage/TovikDatabase.h"

#include <time.h>

#include "Universal/ValueStrings.h"

TovikDatabase::~TovikDatabase()
{
    for (unsigned long i = tables.count; i-- > 0;)
        delete tables.items[i];
}

void TovikDatabase::UpdateClock()
{
    time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local))
        return;
    SetClock(local.tm_year + 1900L, local.tm_mon + 1L, local.tm_mday, local.tm_hour,
             local.tm_min, local.tm_sec);
}

namespace {

string TwoDigits(long n)
{
    return n < 10 && n >= 0 ? string("0") + ultoa(n) : ultoa(n);
}

}  // namespace

void TovikDatabase::SetClock(long year, long month, long day, long hour, long minute,
                             long second)
{
    mCurrentDate = ultoa(year) + string("-") + TwoDigits(month) + string("-") + TwoDigits(day);
    mCurrentTime =
        TwoDigits(hour) + string(":") + TwoDigits(minute) + string(":") + TwoDigits(second);
    mCurrentTimestamp = mCurrentDate + string(" ") + mCurrentTime;
}
