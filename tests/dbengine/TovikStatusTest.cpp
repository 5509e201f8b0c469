/*
 * Pins down the states, texts and numeric error codes of TovikStatus. One table of state, code and
 * default text drives both the check of the descriptions and the sweep over the error codes, so a
 * row added there is covered by both. The other tests cover a status with its own text, copies of
 * it, and a state pointer that is none of the constants.
 */
#include "dbengine/storage/TovikStatus.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Keeps the address of each constant, not a copy of its text, because the tests need the
// constant's own pointer: a state is recognised by that pointer.
struct StateCase {
    const char* const* state;
    const char* code;
    const char* text;
};

// The SQLSTATEs and their default texts are what applications see as the
// error code and message: word for word.
const StateCase kStates[] = {
    {&kTEStateSuccess, "00000", "Success"},
    {&kTEStateNoData, "02000", "No records found."},
    {&kTEWarnStringRightTruncated, "01004", "Warning: String truncated on right."},
    {&kTEWarnInvalidKeyword, "01S09", "Warning: Invalid SQL keyword."},
    {&kTEDynamicSQLError, "07000", "Error: Dynamic SQL error."},
    {&kTETableAlreadyExists, "42S01", "Error: Table already exists."},
    {&kTETableNotFound, "42S02", "Error: Table not found."},
    {&kTEIndexAlreadyExists, "42S11", "Error: Index already exists."},
    {&kTEIndexNotFound, "42S12", "Error: Index not found."},
    {&kTEColumnAlreadyExists, "42S21", "Error: Column already exists."},
    {&kTEColumnNotFound, "42S22", "Error: Column not found."},
    {&kTEInsertValuesMismatch, "21S01", "Error: Insert value list does not match column list."},
    {&kTEDataException, "22000", "Error: Data exception."},
    {&kTEInvalidParameter, "22023", "Error: Invalid parameter."},
    {&kTEIntegrityConstraintViolation, "23000", "Error: Integrity constraint violation."},
    {&kTEInvalidTransactionState, "25000", "Error: Invalid transaction state."},
    {&kTETransactionInProgress, "25S02", "Error: Transaction in progress."},
    {&kTEInvalidCursorState, "24000", "Error: Invalid cursor state."},
    {&kTEFeatureNotSupported, "0A000", "Error: Unsupported SQL feature."},
    {&kTEInternalSQLError, "72000", "Error: Internal SQL processor error."},
};

}  // namespace

TEST(TovikStatus, EveryStateHasItsCodeAndDefaultText)
{
    // A row added or dropped fails here until this count is changed with it.
    EXPECT_EQ(20u, sizeof(kStates) / sizeof(kStates[0]));
    for (const StateCase& c : kStates) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(c.code, *c.state);
        TovikStatus status(*c.state);
        // Compares pointers, unlike the text comparison above: the status must hand back the very
        // constant it was given.
        EXPECT_EQ(*c.state, status.State());
        string description = status.Description();
        EXPECT_STREQ(c.text, description.CString());
        EXPECT_EQ(kEncodingASCII, description.GetEncoding());
    }
}

TEST(TovikStatus, OwnTextWinsAndTravelsWithTheStatus)
{
    TovikStatus fresh;
    EXPECT_EQ(kTEStateSuccess, fresh.State());
    EXPECT_STREQ("Success", fresh.Description().CString());

    TovikStatus own(kTEStateNoData, string("Cool beans!"));
    EXPECT_EQ(kTEStateNoData, own.State());
    EXPECT_STREQ("Cool beans!", own.Description().CString());

    // Starts as a success without a text, so the assignment has to replace both the state and the
    // text.
    TovikStatus assigned;
    assigned = own;
    EXPECT_EQ(kTEStateNoData, assigned.State());
    EXPECT_STREQ("Cool beans!", assigned.Description().CString());
    // Copied from the assigned status, not from the first one, so the text has to survive two
    // steps.
    TovikStatus copied(assigned);
    EXPECT_STREQ("Cool beans!", copied.Description().CString());
}

TEST(TovikStatus, StatesCompareByIdentityNotText)
{
    // A text that spells a state is not that state.
    static const char kLookalike[] = "02000";
    // An array has an address of its own, whereas a plain literal might be merged with the
    // constant's. The macro compares the two addresses here, not the characters.
    EXPECT_NE(kLookalike, kTEStateNoData);
    TovikStatus status(kLookalike);
    // With neither a known state nor a text of its own, a status describes itself as empty; a null
    // state does the same.
    EXPECT_TRUE(status.Description().IsEmpty());
    EXPECT_TRUE(TovikStatus(nullptr).Description().IsEmpty());
}

// Applications tell failure from success by a non-zero error code: every
// failure state has one, the unsupported-feature state included.
TEST(TovikStatus, ErrorCodesAreZeroOnlyForSuccessAndNoData)
{
    // The code is the number in the first two characters of the SQLSTATE: "42S02" gives 42 and
    // "01004" gives 1. In "0A000" the letter counts as ten, giving 10. "02000" is the exception,
    // with 0 instead of 2.
    const struct {
        const char* const* state;
        long code;
    } cases[] = {
        {&kTEStateSuccess, 0},          {&kTEStateNoData, 0},
        {&kTETableNotFound, 42},        {&kTETableAlreadyExists, 42},
        {&kTEColumnNotFound, 42},       {&kTEWarnStringRightTruncated, 1},
        {&kTEDynamicSQLError, 7},       {&kTEInsertValuesMismatch, 21},
        {&kTEInvalidParameter, 22},     {&kTEIntegrityConstraintViolation, 23},
        {&kTETransactionInProgress, 25}, {&kTEInternalSQLError, 72},
        {&kTEFeatureNotSupported, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, TovikErrorCode(TovikStatus(*c.state, string("text")))) << *c.state;
    for (const StateCase& c : kStates) {
        // Warnings count as failures here: "01S09" must give a code other than zero.
        const bool failure = *c.state != kTEStateSuccess && *c.state != kTEStateNoData;
        EXPECT_EQ(failure, TovikErrorCode(TovikStatus(*c.state)) != 0) << c.code;
    }
}
