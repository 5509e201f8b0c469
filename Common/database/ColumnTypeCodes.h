// The column type codes, shared by the runtime, every engine and the
// older built-in database's files.
#pragma once

#include <stdint.h>

// Column type codes, shared by the runtime and every engine. The comments
// give the form in which a cursor's valueOp hands the value out; BE16 is a
// big-endian signed 16-bit number, everything else is in host order.
enum ColumnTypeCode : int32_t {
    kColumnNone = 0,           // no value
    kColumnSmallInt = 2,       // int16
    kColumnInteger = 3,        // int32
    kColumnTextAlt = 4,        // bytes, read as text
    kColumnText = 5,           // bytes
    kColumnFloat = 6,          // float
    kColumnDouble = 7,         // double
    kColumnDate = 8,           // BE16 year, month, day
    kColumnTime = 9,           // BE16 hour, minute, second
    kColumnTimestamp = 10,     // BE16 year, month, day, hour, minute, second
    kColumnBoolean = 12,       // one byte, non-zero for true
    kColumnBinary = 14,        // bytes
    kColumnLongVarChar = 15,   // bytes
    kColumnLongVarBinary = 16, // bytes
    kColumnStringObject = 18,  // the data addresses a stringStorage pointer
};
