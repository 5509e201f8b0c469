/*
 * Expands a strftime-like format into a fixed-size heap buffer, then copies the result to the
 * caller only if it fits there. Convert copies plain characters and passes each letter after a
 * percent sign to Conversion, which sends the composite letters 'c', 'x' and 'X' back to Convert
 * with a longer format. Each piece is appended through one shared Work, whose length is both the
 * write position and the fill mark.
 */
#include "Universal/DateImp/TimeSprintf.h"

#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Universal/DateImp/DateCalendar.h"

namespace {

const int kWorkSize = 1024;

const char* const kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char kErrorText[] = "Error in TimeSprintf() ";

// Appends to the work buffer, never beyond its last byte before the
// terminator; text that does not fit is dropped.
struct Work {
    char* buffer;
    int length;

    void Put(const char* text, int count)
    {
        // One byte is held back for the terminator that TimeSprintf writes: at length 1020 only 3
        // more bytes go in.
        if (count > kWorkSize - 1 - length) count = kWorkSize - 1 - length;
        if (count <= 0) return;
        memcpy(buffer + length, text, (size_t)count);
        length += count;
    }
    void Put(const char* text) { Put(text, (int)strlen(text)); }
    // The format must take exactly one long; the parameter widens int fields to what %ld needs.
    void Number(const char* format, long value)
    {
        char digits[32];
        snprintf(digits, sizeof digits, format, value);
        Put(digits);
    }
};

const char* Name(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : "???";
}

// Sunday-based week number of the year.
int SundayWeek(const tm* time)
{
    int yd = DayOfYear(time);
    tm first = {};
    LoadDateStruct(&first, time->tm_year, 1, 1);
    const int firstWeekday = DayOfWeek(&first);
    // Counts from the first Sunday, so that earlier days drop to 0 or less and land in week 0. In
    // 2024, when 1 January is a Monday, 6 January gives 6 + 1 - 7 = 0, week 0, and 7 January gives
    // 1, week 1.
    if (firstWeekday != 0) yd += firstWeekday - 7;
    return yd <= 0 ? 0 : (yd - 1) / 7 + 1;
}

void Year(Work& work, const tm* time, bool twoDigits)
{
    // Wide enough to negate any int year.
    long long year = time->tm_year;
    if (year < 0) {
        work.Put("-");
        year = -year;
    }
    // At least two digits: year 5 prints "05", and 2024 prints "24" when twoDigits is set.
    work.Number("%02ld", (long)(twoDigits ? year % 100 : year % 100000));
}

void Convert(Work& work, const char* format, const tm* time);

// One conversion; false for a character that is none.
bool Conversion(Work& work, char c, const tm* time)
{
    const int weekday = DayOfWeek(time);
    switch (c) {
    case 'a': work.Put(Name(kWeekdays, 7, weekday), 3); break;
    case 'A': work.Put(Name(kWeekdays, 7, weekday)); break;
    case 'b': work.Put(Name(kMonths, 12, time->tm_mon), 3); break;
    case 'B': work.Put(Name(kMonths, 12, time->tm_mon)); break;
    case 'c': Convert(work, "%b %d %H:%M:%S %Y", time); break;
    case 'd': work.Number("%02ld", time->tm_mday); break;
    case 'H': work.Number("%02ld", time->tm_hour); break;
    case 'I': work.Number("%02ld", time->tm_hour > 12 ? time->tm_hour - 12 : time->tm_hour); break;
    case 'j': work.Number("%ld", DayOfYear(time)); break;
    case 'm': work.Number("%02ld", time->tm_mon + 1); break;
    case 'M': work.Number("%02ld", time->tm_min); break;
    case 'p': work.Put(time->tm_hour < 12 ? "AM" : "PM"); break;
    case 'S': work.Number("%02ld", time->tm_sec); break;
    case 'U': work.Number("%ld", SundayWeek(time)); break;
    case 'W': work.Number("%ld", SundayWeek(time) - (weekday == 0 ? 1 : 0)); break;
    case 'w': work.Number("%ld", weekday); break;
    case 'x': Convert(work, "%a, %b %d, %Y", time); break;
    case 'X': Convert(work, "%H:%M:%S", time); break;
    case 'y': Year(work, time, true); break;
    case 'Y': Year(work, time, false); break;
    case 'Z': {
        const char* name = setlocale(LC_TIME, nullptr);
        work.Put(name && *name ? name : "C");
        break;
    }
    case '%': work.Put("%"); break;
    default: return false;
    }
    return true;
}

void Convert(Work& work, const char* format, const tm* time)
{
    for (const char* p = format; *p && work.length < kWorkSize - 1; ++p) {
        if (*p != '%') {
            work.Put(p, 1);
            continue;
        }
        // A percent sign that ends the format has no letter; stepping past it would put p on the
        // terminator and the loop's own ++p beyond it.
        if (!p[1]) {
            work.Put(kErrorText);
            return;
        }
        ++p;
        if (!Conversion(work, *p, time)) work.Put(kErrorText);
    }
}

}  // namespace

// The size counts the terminator: 10 characters need a size of 11. An empty result also returns 0,
// so 0 alone does not prove that the text was too long.
int TimeSprintf(char* out, int size, const char* format, const tm* time)
{
    char* buffer = static_cast<char*>(malloc(kWorkSize));
    if (!buffer) return -1;
    Work work = {buffer, 0};
    Convert(work, format, time);
    buffer[work.length] = 0;
    const int length = work.length;
    // The text with its terminator must fit; a text that does not is not
    // copied at all, so `out` never holds a cut, unterminated text.
    if (length + 1 > size) {
        if (out && size > 0) out[0] = 0;
        free(buffer);
        return 0;
    }
    memcpy(out, buffer, (size_t)length + 1);
    free(buffer);
    return length;
}
