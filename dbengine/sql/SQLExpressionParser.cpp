// Expressions of the SQL parser, one operation per precedence level from the
// loosest (OR) to the tightest (atoms). Every cycle of the recursion passes
// through a "(" (a parenthesis or a call's arguments), which counts the
// nesting; the statement's own expressions are at level 0.
#include "dbengine/sql/TovikSQLParser.h"

namespace {

bool IsTrimMode(const string& word)
{
    return word.Compare(string("LEADING")) == 0 || word.Compare(string("TRAILING")) == 0 ||
           word.Compare(string("BOTH")) == 0;
}

// Restores the nesting count when an operation returns.
class NestingGuard {
public:
    NestingGuard(long& nesting) : mNesting(nesting), mSaved(nesting) {}
    ~NestingGuard() { mNesting = mSaved; }

private:
    long& mNesting;
    long mSaved;
};

}  // namespace

bool TovikSQLParser::EnterLevel(long units)
{
    if (mNesting + units > kMaxNesting * kChainStepsPerLevel) {
        serror(kErrNotSupported);
        return false;
    }
    mNesting += units;
    return true;
}

void TovikSQLParser::EvalScalarExp(SQLScalarExpNode** out)
{
    *out = nullptr;
    EvalOr(out);
}

// A run of operands is a flat list, no deeper however long it is. The node
// keeps the keyword as the first one was written. Inline, like EvalChain: the
// level that calls it stays one frame deep.
template <void (TovikSQLParser::*EvalOperand)(SQLScalarExpNode**)>
inline void TovikSQLParser::EvalJoined(const char* keyword, SQLScalarExpNode** out)
{
    (this->*EvalOperand)(out);
    if (!IsWord(keyword))
        return;
    SQLInfixOpNode* node = new SQLInfixOpNode(mTokenText);
    node->operands.push_back(*out);
    while (AcceptWord(keyword)) {
        SQLScalarExpNode* operand = nullptr;
        (this->*EvalOperand)(&operand);
        node->operands.push_back(operand);
    }
    *out = node;
}

void TovikSQLParser::EvalOr(SQLScalarExpNode** out)
{
    EvalJoined<&TovikSQLParser::EvalAnd>("OR", out);
}

void TovikSQLParser::EvalAnd(SQLScalarExpNode** out)
{
    EvalJoined<&TovikSQLParser::EvalNot>("AND", out);
}

void TovikSQLParser::EvalNot(SQLScalarExpNode** out)
{
    bool negated = AcceptWord("NOT");
    EvalIn(out);
    if (negated)
        *out = new SQLNotNode(*out);
}

void TovikSQLParser::EvalIn(SQLScalarExpNode** out)
{
    EvalCompare(out);
    if (!mInsidePosition && IsWord("IN")) {
        // IN lists are not part of the dialect; the statement fails on the
        // error and the list is not read.
        serror(kErrNotSupported);
        delete *out;
        *out = new SQLLiteralNode(string("FALSE"), 0);
    }
}

void TovikSQLParser::EvalCompare(SQLScalarExpNode** out)
{
    EvalAddSubtract(out);
    if (IsDelimiter("=") || IsDelimiter("<>") || IsDelimiter("<") || IsDelimiter("<=") ||
        IsDelimiter(">") || IsDelimiter(">=")) {
        // At most one comparison: in a = b = c the second "=" is left over.
        SQLInfixOpNode* node = new SQLInfixOpNode(mTokenText);
        node->operands.push_back(*out);
        GetToken();
        SQLScalarExpNode* right = nullptr;
        EvalAddSubtract(&right);
        node->operands.push_back(right);
        *out = node;
    } else if (IsWord("LIKE")) {
        EvalLike(*out, false, out);
    } else if (IsWord("NOT")) {
        long cursor = mCursor;
        string text = mTokenText;
        GetToken();
        if (IsWord("LIKE")) {
            EvalLike(*out, true, out);
        } else {
            // Not a NOT LIKE: the NOT is left for the caller.
            mCursor = cursor;
            mTokenKind = kTokenWord;
            mTokenText = text;
        }
    }
}

// The current token is LIKE.
void TovikSQLParser::EvalLike(SQLScalarExpNode* operand, bool isNot, SQLScalarExpNode** out)
{
    SQLLikeNode* like = new SQLLikeNode;
    like->operand = operand;
    like->isNot = isNot;
    *out = like;
    GetToken();
    EvalAddSubtract(&like->pattern);
    if (AcceptWord("ESCAPE"))
        EvalAddSubtract(&like->escape);
}

// Each operator of a chain makes the tree one level deeper (a-b-c is
// (a-b)-c), so the chain counts against the nesting limit too.
template <void (TovikSQLParser::*EvalOperand)(SQLScalarExpNode**)>
inline void TovikSQLParser::EvalChain(const char* op1, const char* op2, SQLScalarExpNode** out)
{
    NestingGuard guard(mNesting);
    (this->*EvalOperand)(out);
    while (IsDelimiter(op1) || IsDelimiter(op2)) {
        if (!EnterLevel(1))
            return;
        SQLInfixOpNode* node = new SQLInfixOpNode(mTokenText);
        node->operands.push_back(*out);
        *out = node;
        GetToken();
        SQLScalarExpNode* right = nullptr;
        (this->*EvalOperand)(&right);
        node->operands.push_back(right);
    }
}

void TovikSQLParser::EvalAddSubtract(SQLScalarExpNode** out)
{
    EvalChain<&TovikSQLParser::EvalMultDiv>("+", "-", out);
}

void TovikSQLParser::EvalMultDiv(SQLScalarExpNode** out)
{
    EvalChain<&TovikSQLParser::EvalUnarySign>("*", "/", out);
}

void TovikSQLParser::EvalUnarySign(SQLScalarExpNode** out)
{
    // One sign only, binding tighter than "*": -6*7 is (-6)*7.
    bool minus = AcceptDelimiter("-");
    if (!minus)
        AcceptDelimiter("+");
    EvalParen(out);
    if (minus)
        *out = new SQLNegationNode(*out);
}

void TovikSQLParser::EvalParen(SQLScalarExpNode** out)
{
    if (!AcceptDelimiter("(")) {
        EvalFunction(out);
        return;
    }
    NestingGuard guard(mNesting);
    *out = nullptr;
    if (!EnterLevel(kChainStepsPerLevel))
        return;
    EvalScalarExp(out);
    CloseParen();
}

void TovikSQLParser::CloseParen()
{
    if (!IsDelimiter(")"))
        serror(kErrUnbalancedParens);
    GetToken();
}

void TovikSQLParser::EvalFunction(SQLScalarExpNode** out)
{
    TovikFuncCode code;
    if (mTokenKind != kTokenWord || !GetTovikFuncCode(mTokenText, &code)) {
        EvalAtom(out);
        return;
    }
    const string word = mTokenText;
    GetToken();
    // A function is called with its parentheses; a bare LOWER or COUNT is
    // a column of that name. Only the clock functions are written without
    // them (CURRENT_DATE, or CURRENT_DATE()), and they are reserved words,
    // which no column is named.
    const bool clock = code == kFuncCurrentDate || code == kFuncCurrentTime || code == kFuncCurrentTimestamp;
    if (!IsDelimiter("(") && !clock) {
        *out = new SQLFieldRefNode(word);
        return;
    }
    SQLFunctionNode* call = new SQLFunctionNode(code);
    *out = call;
    if (!AcceptDelimiter("("))
        return;
    NestingGuard guard(mNesting);
    if (!EnterLevel(kChainStepsPerLevel))
        return;
    // An argument list that lacked its keyword has reported it; its ")" is
    // not looked for.
    if (EvalFunctionArguments(call))
        CloseParen();
}

bool TovikSQLParser::EvalFunctionArguments(SQLFunctionNode* call)
{
    switch (call->code) {
    case kFuncCurrentDate:
    case kFuncCurrentTime:
    case kFuncCurrentTimestamp:
        return true;
    case kFuncPosition: {
        // The IN of POSITION(a IN b) is no IN operator. A POSITION nested in
        // the first argument restores the flag for the outer one.
        bool wasInside = mInsidePosition;
        mInsidePosition = true;
        EvalScalarExp(&call->second);
        mInsidePosition = wasInside;
        if (!ExpectWord("IN", kErrKeywordExpected))
            return false;
        EvalScalarExp(&call->first);
        return true;
    }
    case kFuncSubstring:
        EvalScalarExp(&call->first);
        if (!ExpectWord("FROM", kErrKeywordExpected))
            return false;
        EvalScalarExp(&call->second);
        if (AcceptKeyword("FOR"))
            EvalScalarExp(&call->third);
        else if (!IsDelimiter(")"))
            return Fail(kErrKeywordExpected);
        return true;
    case kFuncTrim:
        // TRIM([mode] [c] [FROM] s): a word right after "(" must be a mode.
        if (mTokenKind == kTokenWord) {
            if (!IsTrimMode(mTokenText))
                return Fail(kErrKeywordExpected);
            call->third = new SQLLiteralNode(mTokenText, 0);
            GetToken();
            if (!IsWord("FROM"))
                EvalScalarExp(&call->second);
        } else {
            EvalScalarExp(&call->second);
        }
        if (call->second && !call->third && IsDelimiter(")")) {
            call->first = call->second;  // TRIM(s)
            call->second = nullptr;
            return true;
        }
        if (!ExpectWord("FROM", kErrKeywordExpected))
            return false;
        EvalScalarExp(&call->first);
        return true;
    case kFuncAvg:
    case kFuncMax:
    case kFuncMin:
    case kFuncSum:
    case kFuncCount:
        if (call->code == kFuncCount && AcceptDelimiter("*"))
            return true;  // COUNT(*) has no argument
        if (IsWord("DISTINCT") || Is("ALL")) {
            call->distinct = IsWord("DISTINCT");
            GetToken();
        }
        EvalScalarExp(&call->first);
        return true;
    default:
        EvalScalarExp(&call->first);
        return true;
    }
}

void TovikSQLParser::EvalAtom(SQLScalarExpNode** out)
{
    *out = nullptr;
    switch (mTokenKind) {
    case kTokenNumber:
    case kTokenString:
        *out = new SQLLiteralNode(mTokenText, mEscapeChar);
        GetToken();
        return;
    case kTokenDelimiter:
        if (IsDelimiter("*")) {
            *out = new SQLFieldRefNode(mTokenText);
            GetToken();
            return;
        }
        serror(kErrSyntax);
        return;
    case kTokenWord:
        break;
    default:
        serror(kErrSyntax);
        return;
    }
    if (Is("TRUE") || Is("FALSE")) {
        *out = new SQLLiteralNode(mTokenText, 0);
        GetToken();
    } else if (Is("DATE") || Is("TIME") || Is("TIMESTAMP")) {
        string keyword = mTokenText;
        GetToken();
        if (mTokenKind != kTokenString) {
            serror(kErrDateTimeIncomplete);
            return;
        }
        *out = new SQLLiteralNode(keyword + string(" ") + mTokenText, 0);
        GetToken();
    } else if (IsReservedWord() && !Is("NULL") && !Is("DEFAULT")) {
        // A keyword out of place (SELECT FROM t, SELECT a + WHERE ...) is
        // no column; NULL and DEFAULT stand as values.
        serror(kErrSyntax);
    } else {
        *out = new SQLFieldRefNode(mTokenText);
        GetToken();
    }
}
