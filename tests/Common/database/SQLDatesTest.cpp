// SQL date and time texts between Dates and databases round-trip to the
// second in any time zone, far from the clock's own range too.
#include "Common/builtins/DateClass.h"
#include "Common/database/SQLDateHelpers.h"

#include "support/ZoneSetting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SQLDates, TextsRoundTripInTwoTimeZones)
{
    struct Moment {
        int fields[6];
        const char* text;
    };
    const Moment moments[] = {
        {{1850, 1, 1, 0, 0, 0}, "1850-01-01 00:00:00"},
        {{1850, 12, 31, 23, 59, 59}, "1850-12-31 23:59:59"},
        {{2004, 3, 7, 0, 0, 0}, "2004-03-07 00:00:00"},
        // The hour that daylight saving skips, and the one it repeats.
        {{2040, 3, 11, 2, 30, 0}, "2040-03-11 02:30:00"},
        {{2040, 11, 4, 1, 30, 0}, "2040-11-04 01:30:00"},
        {{2040, 2, 29, 12, 0, 1}, "2040-02-29 12:00:01"},
        {{1, 1, 1, 9, 5, 0}, "0001-01-01 09:05:00"},
    };
    for (const char* zone : {"EST5EDT,M3.2.0,M11.1.0", "IST-5:30"}) {
        ZoneSetting tz(zone);
        for (const Moment& m : moments) {
            SCOPED_TRACE(std::string(zone) + " " + m.text);
            const int* f = m.fields;
            RuntimeObject* date = ConstructDate(f[0], f[1], f[2], f[3], f[4], f[5]);
            ASSERT_NE(nullptr, date);
            for (int field = 0; field < 6; ++field) EXPECT_EQ(f[field], dateFieldGetter(date, field)) << field;
            const string text = QZDateToDBDate(date);
            EXPECT_STREQ(m.text, text.CString());
            RuntimeObject* back = dbDateToQZDate(text);
            EXPECT_EQ(dateTotalSecondsGetter(date, 0), dateTotalSecondsGetter(back, 0));
            EXPECT_STREQ(m.text, QZDateToDBDate(back).CString());
            RuntimeUnlockObject(back);
            RuntimeUnlockObject(date);
        }
    }
}

}  // namespace
