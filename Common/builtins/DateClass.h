// The language's Date class: a date and time value owned by the object as a
// platform date (DateImp). Other subsystems read and set a Date through its
// total seconds and compare Dates with DateCompare.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/DateImp/DateImp.h"

class ObjectDefinition;

struct DateObject {
    RuntimeObject header;
    DateImp* date;  // owned; made by the construct hook
};
static_assert(sizeof(DateObject) == 28, "a Date instance is 28 bytes");
static_assert(offsetof(DateObject, date) == 24, "the date follows the object header");

ObjectDefinition* DateClass();

extern "C" {
void AutoInitDate(RuntimeObject* date);
int32_t dateFieldGetter(RuntimeObject* date, int32_t field);
void dateFieldSetter(RuntimeObject* date, int32_t field, int32_t value);
stringStorage* dateStringGetter(RuntimeObject* date, int32_t format);
double dateTotalSecondsGetter(RuntimeObject* date, int32_t parameter);
void dateTotalSecondsSetter(RuntimeObject* date, int32_t parameter, double seconds);
stringStorage* dateSQLDateGetter(RuntimeObject* date, int32_t parameter);
stringStorage* dateSQLDateTimeGetter(RuntimeObject* date, int32_t parameter);
void dateSQLDateSetter(RuntimeObject* date, int32_t parameter, stringStorage* text);
void dateSQLDateTimeSetter(RuntimeObject* date, int32_t parameter, stringStorage* text);
int32_t DateCompare(RuntimeObject* lhs, RuntimeObject* rhs);
int32_t parseDate(stringStorage* text, RuntimeObject** value);
void UpdateDate(RuntimeObject* date);
}
