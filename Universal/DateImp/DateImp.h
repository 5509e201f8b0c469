// The platform date: a broken-down local wall-clock time that can also be
// read and set as seconds since 1904-01-01 00:00 local time. The database
// plug-in binds to these same functions, so the slot order is a contract.
// There is no virtual destructor: a date is freed with plain delete.
#pragma once

#include "Universal/QZString.h"

class DateImp {
public:
    // Fixed underlying types: selectors come from compiled code, any value.
    enum DateField : int {
        kYear = 0,
        kMonth = 1,  // 1-12
        kDay = 2,
        kHour = 3,
        kMinute = 4,
        kSecond = 5,
        kDayOfWeek = 6,   // 1 Sunday ... 7 Saturday
        kDayOfYear = 7,   // 1-based
        kWeekOfYear = 8,  // read only
    };
    enum DateFormat : int {
        kShortDate = 0,     // 03/07/2024
        kLongDate = 1,      // Thursday, March 07, 2024
        kAbbrevDate = 2,    // Thu, Mar 07, 2024
        kShortTime = 3,     // 01:05 PM
        kLongTime = 4,      // 01:05:09 PM
    };

    // A new date that stands for the current local time until it is set.
    static DateImp* New();
    // The total seconds of the current local time.
    static double CurrentTotalSeconds();

    // Normalises month and day after fields were set.
    virtual void Update() = 0;
    // Loads the current local time when the date holds none yet.
    virtual void AutoInit() = 0;
    virtual void SetLongField(DateField field, long value) = 0;
    virtual long GetLongField(DateField field) = 0;
    virtual string GetDateString(DateFormat format) = 0;
    virtual double GetTotalSeconds() = 0;
    virtual void SetTotalSeconds(double seconds) = 0;
    virtual bool ParseDate(const string& text) = 0;
};

// Does nothing: referring to it keeps the date unit test in the program.
void ForceLinkOfDateUnitTest();
