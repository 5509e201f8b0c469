/*
 * Gives each SQLSTATE one pointer for the whole engine, and turns such a pointer into a message or
 * a number. A TovikStatus carries the pointer; its description falls back on the table of default
 * texts here, and its error code is worked out from the characters the pointer leads to. Both
 * paths recognise a state by its address, so callers must pass these constants themselves, not
 * equal text.
 */
#include "dbengine/storage/TovikStatus.h"

const char* const kTEStateSuccess = "00000";
const char* const kTEStateNoData = "02000";
const char* const kTEWarnStringRightTruncated = "01004";
const char* const kTEWarnInvalidKeyword = "01S09";
const char* const kTEDynamicSQLError = "07000";
const char* const kTETableAlreadyExists = "42S01";
const char* const kTETableNotFound = "42S02";
const char* const kTEIndexAlreadyExists = "42S11";
const char* const kTEIndexNotFound = "42S12";
const char* const kTEColumnAlreadyExists = "42S21";
const char* const kTEColumnNotFound = "42S22";
const char* const kTEInsertValuesMismatch = "21S01";
const char* const kTEDataException = "22000";
const char* const kTENumericValueOutOfRange = "22003";
const char* const kTEInvalidParameter = "22023";
const char* const kTEIntegrityConstraintViolation = "23000";
const char* const kTEInvalidTransactionState = "25000";
const char* const kTETransactionInProgress = "25S02";
const char* const kTEInvalidCursorState = "24000";
const char* const kTEFeatureNotSupported = "0A000";
const char* const kTEInternalSQLError = "72000";

namespace {

struct StateText {
    const char* const* state;
    const char* text;
};

// Searched from the top by TovikStateDefaultText; a state without a row here has an empty
// description unless its status brings its own text.
const StateText kStateTexts[] = {
    {&kTEStateSuccess, "Success"},
    {&kTEStateNoData, "No records found."},
    {&kTEWarnStringRightTruncated, "Warning: String truncated on right."},
    {&kTEWarnInvalidKeyword, "Warning: Invalid SQL keyword."},
    {&kTEDynamicSQLError, "Error: Dynamic SQL error."},
    {&kTETableAlreadyExists, "Error: Table already exists."},
    {&kTETableNotFound, "Error: Table not found."},
    {&kTEIndexAlreadyExists, "Error: Index already exists."},
    {&kTEIndexNotFound, "Error: Index not found."},
    {&kTEColumnAlreadyExists, "Error: Column already exists."},
    {&kTEColumnNotFound, "Error: Column not found."},
    {&kTEInsertValuesMismatch, "Error: Insert value list does not match column list."},
    {&kTEDataException, "Error: Data exception."},
    {&kTENumericValueOutOfRange, "Error: Numeric value out of range."},
    {&kTEInvalidParameter, "Error: Invalid parameter."},
    {&kTEIntegrityConstraintViolation, "Error: Integrity constraint violation."},
    {&kTEInvalidTransactionState, "Error: Invalid transaction state."},
    {&kTETransactionInProgress, "Error: Transaction in progress."},
    {&kTEInvalidCursorState, "Error: Invalid cursor state."},
    {&kTEFeatureNotSupported, "Error: Unsupported SQL feature."},
    {&kTEInternalSQLError, "Error: Internal SQL processor error."},
};

}  // namespace

const char* TovikStateDefaultText(const char* state)
{
    if (!state)
        return nullptr;
    for (const StateText& entry : kStateTexts) {
        // Compares addresses, not characters: another buffer holding "42S02" matches no row and
        // gets nil.
        if (*entry.state == state)
            return entry.text;
    }
    return nullptr;
}

string TovikStatus::Description() const
{
    // An empty text given on purpose counts as none, so the default replaces it.
    if (!mDescription.IsEmpty())
        return mDescription;
    // Literal texts are tagged ASCII by the string constructor; nil gives
    // the empty text.
    return string(TovikStateDefaultText(mState));
}

long TovikErrorCode(const TovikStatus& status)
{
    const char* state = status.State();
    // No data needs this test, as its digits "02" would otherwise give 2. Warnings are not exempt:
    // "01004" gives 1.
    if (!state || state == kTEStateSuccess || state == kTEStateNoData)
        return 0;
    // The loop below would stop at the "A" and return 0, the code of success.
    if (state == kTEFeatureNotSupported)
        return 0x0A;
    long code = 0;
    // Stops at the first non-digit, the closing NUL included, so a shorter text is not read past
    // its end. "42S02" gives 4, then 4 * 10 + 2 = 42, the same as every other "42" state.
    for (int i = 0; i < 2 && state[i] >= '0' && state[i] <= '9'; ++i)
        code = code * 10 + (state[i] - '0');
    return code;
}
