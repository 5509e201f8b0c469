// The built-in SQL functions: twelve scalar functions evaluated here and
// five aggregates that share the code table but are evaluated over groups
// of rows. The code is also the index into the name table.
#pragma once

#include "Universal/QZString.h"
#include "dbengine/storage/TovikValue.h"

class TovikDatabase;

typedef long TovikFuncCode;
enum : long {
    kFuncBitLength = 0,
    kFuncByteLength = 1,
    kFuncCharLength = 2,
    kFuncCurrentDate = 3,
    kFuncCurrentTime = 4,
    kFuncCurrentTimestamp = 5,
    kFuncLowercase = 6,
    kFuncUppercase = 7,
    kFuncPosition = 8,
    kFuncSubstring = 9,
    kFuncTrim = 10,
    kFuncLastRowID = 11,
    kFuncAvg = 12,
    kFuncCount = 13,
    kFuncMax = 14,
    kFuncMin = 15,
    kFuncSum = 16,
};
const long kFuncCodeCount = 17;

// The upper-case name, tagged ASCII; empty for a code outside 0-16.
string TovikFuncName(TovikFuncCode code);
// Looks a name up without regard to case (CHARACTER_LENGTH is CHAR_LENGTH);
// on a match stores the code when `code` is given and answers true.
bool GetTovikFuncCode(const string& name, TovikFuncCode* code);
// kTypeInteger or kTypeString (the clock functions give texts); kTypeNone
// for a code outside 0-16.
TovikDataType TovikFuncResultType(TovikFuncCode code);

// Evaluates a scalar function (codes 0-11) on the arguments given (each may
// be nil) and stores the value, possibly a NULL, in `result` when given.
// False when the function cannot be evaluated: an aggregate or unknown code,
// or a missing argument or database that it needs.
bool TovikFuncEval(TovikFuncCode code, TovikDatabase* database, const TovikValue* first,
                   const TovikValue* second, const TovikValue* third, TovikValue* result);
