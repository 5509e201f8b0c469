// The result of every engine operation that can fail: an SQLSTATE and a
// description. The runtime reads both back through the engine's error
// operations, and applications compare the five-character codes, so the
// states and their default texts are fixed.
#pragma once

#include "Universal/QZString.h"

// Each state is a named pointer to its NUL-terminated SQLSTATE text. States
// are compared by identity of these pointers, never by text; the text is
// what the runtime shows as the error code.
extern const char* const kTEStateSuccess;
extern const char* const kTEStateNoData;
extern const char* const kTEWarnStringRightTruncated;
extern const char* const kTEWarnInvalidKeyword;
extern const char* const kTEDynamicSQLError;
extern const char* const kTETableAlreadyExists;
extern const char* const kTETableNotFound;
extern const char* const kTEIndexAlreadyExists;
extern const char* const kTEIndexNotFound;
extern const char* const kTEColumnAlreadyExists;
extern const char* const kTEColumnNotFound;
extern const char* const kTEInsertValuesMismatch;
extern const char* const kTEDataException;
// A number that its column, or a 32-bit Integer result, cannot hold.
extern const char* const kTENumericValueOutOfRange;
extern const char* const kTEInvalidParameter;
extern const char* const kTEIntegrityConstraintViolation;
extern const char* const kTEInvalidTransactionState;
extern const char* const kTETransactionInProgress;
// A RecordSet's change that has no row to change: it is past its last row,
// or its row is no longer in the table.
extern const char* const kTEInvalidCursorState;
extern const char* const kTEFeatureNotSupported;
extern const char* const kTEInternalSQLError;

class TovikStatus {
public:
    TovikStatus() : mState(kTEStateSuccess) {}
    explicit TovikStatus(const char* state, const string& description = string())
        : mState(state), mDescription(description)
    {
    }

    const char* State() const { return mState; }
    // The operation's own text, or when it gave none the state's default
    // text (tagged ASCII); empty for a pointer that is none of the states.
    string Description() const;

private:
    const char* mState;
    string mDescription;
};

// The number the engine's error-code operation reports for the status: 0
// for success and no data (and a status without a state); otherwise the
// state's class, its first two characters, read as a decimal number. The
// class "0A" (unsupported feature) holds a letter; it reads as the
// hexadecimal 10, so that this failure is never reported as code 0.
long TovikErrorCode(const TovikStatus& status);

// The default text of a state; nil for a pointer that is none of them.
const char* TovikStateDefaultText(const char* state);
