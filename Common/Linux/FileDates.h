// File times and the system's dates. A date is seconds since 1904-01-01
// 00:00 local time; the conversion goes through the local broken-down time
// of the moment itself, so a time on the other side of a daylight-saving
// change converts with that moment's offset, not today's.
#pragma once

#include <time.h>

double DateFromFileTime(time_t time);
time_t FileTimeFromDate(double date);
