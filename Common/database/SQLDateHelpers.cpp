/*
 * Makes Date objects from calendar fields or from SQL text, and turns a Date back into SQL text.
 * Both ways in get their object from NewDate, which reports a failed creation itself, so they just
 * pass the null on. A null Date on the way out is reported and gives empty text.
 */
#include "Common/database/SQLDateHelpers.h"

#include "Common/builtins/DateClass.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kSource[] = "../Common/database/dbDates";

RuntimeObject* NewDate(long line)
{
    RuntimeObject* date = CreateInstance(DateClass());
    if (!date) DisplayRuntimeError(4, kSource, line, "rv", nullptr);
    return date;
}

}  // namespace

RuntimeObject* ConstructDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second)
{
    RuntimeObject* date = NewDate(20);
    if (!date) return nullptr;
    // Indexed by the DateImp constants themselves, so the order here must match theirs.
    const int32_t values[] = {year, month, day, hour, minute, second};
    for (int32_t field = DateImp::kYear; field <= DateImp::kSecond; ++field)
        dateFieldSetter(date, field, values[field]);
    return date;
}

RuntimeObject* dbDateToQZDate(const string& text)
{
    RuntimeObject* date = NewDate(38);
    if (date) dateSQLDateTimeSetter(date, 0, text.GetStringStorage());
    return date;
}

string QZDateToDBDate(RuntimeObject* date)
{
    if (!date) {
        DisplayRuntimeError(4, kSource, 50, "date", nullptr);
        return string();
    }
    return OwningString(dateSQLDateTimeGetter(date, 0));
}
