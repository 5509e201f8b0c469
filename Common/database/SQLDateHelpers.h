// Dates between the language's Date objects and the way databases hold
// them: calendar fields, and SQL date and time text.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

// A new Date (one reference) at that local calendar time; month 1-12.
// Date values pass (year, month, day, 0, 0, 0), time values (1, 1, 1, h, m, s).
RuntimeObject* ConstructDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second);
// A new Date (one reference) set from SQL date and time text.
RuntimeObject* dbDateToQZDate(const string& text);
// The Date's SQL date-and-time text; nil is a caller's error (empty text).
string QZDateToDBDate(RuntimeObject* date);
