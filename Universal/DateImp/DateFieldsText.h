// The text of a date's and a time's fields as both database engines give
// it, the plug-in's own values and a RecordSet's alike: the year in four
// digits at least, "-", the month and "-" the day in two; hour, minute and
// second in two digits joined by ":". One piece of code, in the core
// library the runtime and the plug-in share, so the two never disagree.
#pragma once

#include "Universal/QZString.h"

// The signed decimal text of n after (width - its length) zeros, at least
// none and at most four; tagged ASCII.
string PadNumber(long n, long width);
// 2004-09-30; the fields as they are, none checked (0 gives 0000-00-00).
string DateFieldsText(long year, long month, long day);
// 09:05:00, as unchecked.
string TimeFieldsText(long hour, long minute, long second);
