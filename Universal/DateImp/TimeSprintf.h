// The system's own date formatter: strftime-like conversions with fixed
// English names whatever the locale, on a `tm` that holds the full year.
#pragma once

#include <time.h>

// Formats into `out`, copying at most `size` bytes. Returns the length of
// the text, 0 when the text and its terminator do not fit in `size` bytes,
// -1 when the work buffer cannot be allocated. An unknown conversion writes
// "Error in TimeSprintf() " in its place.
int TimeSprintf(char* out, int size, const char* format, const tm* time);
