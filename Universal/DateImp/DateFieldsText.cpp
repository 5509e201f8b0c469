/*
 * Joins zero-padded numbers into date and time text, with PadNumber setting the width of each
 * field.
 */
#include "Universal/DateImp/DateFieldsText.h"

#include "Universal/ValueStrings.h"

string PadNumber(long n, long width)
{
    string digits = ultoa(n);
    long zeros = width - digits.Length();
    if (zeros < 0)
        zeros = 0;
    if (zeros > 4)
        zeros = 4;
    static const char kZeros[] = "0000";
    // Takes the tail of the zeros: 9 at width 2 needs one, so the pointer skips three. Longer
    // numbers stay whole.
    return string(kZeros + (4 - zeros)) + digits;
}

string DateFieldsText(long year, long month, long day)
{
    return PadNumber(year, 4) + string("-") + PadNumber(month, 2) + string("-") + PadNumber(day, 2);
}

string TimeFieldsText(long hour, long minute, long second)
{
    return PadNumber(hour, 2) + string(":") + PadNumber(minute, 2) + string(":") + PadNumber(second, 2);
}
