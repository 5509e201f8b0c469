// Split and Join: between a text and a String array of its fields.
#include "Common/builtins/RuntimeArray.h"
#include "Common/builtins/StringFields.h"
#include "Common/builtins/StringFunctions.h"

namespace {

typedef void (*SetString)(RuntimeArray*, stringStorage*, int32_t);
typedef stringStorage* (*GetString)(RuntimeArray*, int32_t);

}  // namespace

RuntimeArray* StringSplit(stringStorage* source, stringStorage* delimiter)
{
    SimpleVector<stringStorage*> pieces;
    splitToVector(string(source), string(delimiter), pieces);
    // Three pieces give an upper bound of 2. The count is made signed before the subtraction, so
    // no pieces give -1, an empty array.
    RuntimeArray* array = CreateArray(1, kArrayString, (int32_t)pieces.count - 1);
    for (unsigned long i = 0; i < pieces.count; ++i) {
        if (array) reinterpret_cast<SetString>(array->ops->Set)(array, pieces.items[i], (int32_t)i);
        // Released even when CreateArray yielded nil, since the vector's references would
        // otherwise leak.
        stringStorage::RemoveReference(pieces.items[i]);
    }
    pieces.count = 0;
    return array;
}

stringStorage* StringJoin(RuntimeArray* fields, stringStorage* delimiter)
{
    if (!fields) return nullptr;
    const int32_t upper = RuntimeUBound(fields);
    const string separator(delimiter);
    string joined;
    for (int32_t i = 0; i <= upper; ++i) {
        stringStorage* field = reinterpret_cast<GetString>(fields->ops->Get)(fields, i);
        joined += string(field);
        // Get handed over a reference of its own, which ends here once the text has been appended.
        stringStorage::RemoveReference(field);
        // The delimiter goes between fields only; an empty array has upper -1 and skips the loop.
        if (i < upper) joined += separator;
    }
    return ReturnedString(joined);
}
