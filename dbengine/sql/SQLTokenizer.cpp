// The lexical layer of the SQL parser: the statement text is cut into tokens
// one at a time, on the parser's demand. The tokenizer never stops on bad
// input: it reports kErrSyntax and goes on, or gives a token of kind none
// and leaves the parser to report it.
#include "dbengine/sql/SQLLexicalRules.h"
#include "dbengine/sql/TovikSQLParser.h"

// The statement's bytes are followed by a NUL, and scanning stops at the
// first NUL, so no read goes past the text.
void TovikSQLParser::GetToken()
{
    const unsigned char* text = (const unsigned char*)mText.CString();
    mTokenKind = kTokenNone;
    if (text[mCursor] == 0) {
        mTokenKind = kTokenEnd;
        return;
    }
    // A comment reads as a blank, here as in the engine shell's scripts.
    mCursor = SQLSkipBlanksAndComments(text, mCursor);
    unsigned char c = text[mCursor];
    if (c == 0 || c == ';') {
        // Everything after a ";" is never read; the cursor stays so that
        // every later call also gives the end.
        mTokenKind = kTokenEnd;
        return;
    }
    if (c == '\'') {
        GetStringLiteral();
        return;
    }
    if (c == 'N' && text[mCursor + 1] == '\'') {
        ++mCursor;
        GetStringLiteral();
        return;
    }
    if (c == '"') {
        // Quoted names do not exist in this dialect.
        serror(kErrSyntax);
        mTokenKind = kTokenEnd;
        return;
    }

    long start = mCursor;
    if (IsSQLDelimiter(c)) {
        mTokenKind = kTokenDelimiter;
        ++mCursor;
        unsigned char next = text[mCursor];
        if ((c == '<' && (next == '=' || next == '>')) || (c == '>' && next == '='))
            ++mCursor;
    } else if (IsSQLWordStart(c)) {
        mTokenKind = kTokenWord;
        while (!IsSQLTerminator(text[mCursor]))
            ++mCursor;
        // TABLE.* is one word.
        if (text[mCursor] == '*' && text[mCursor - 1] == '.')
            ++mCursor;
    } else if (IsSQLDigit(c)) {
        mTokenKind = kTokenNumber;
        mCursor = SQLNumberEnd(text, mCursor);
    } else {
        mTokenText = string();
        return;
    }
    mTokenText = StringFromBytes(text + start, mCursor - start, mEncoding);
}

void TovikSQLParser::GetStringLiteral()
{
    const unsigned char* text = (const unsigned char*)mText.CString();
    const long start = mCursor;
    bool closed = false;
    const long pos = SQLStringLiteralEnd(text, start, mEscapeChar, &closed);
    mCursor = pos;
    if (!closed || !(IsSQLTerminator(text[pos])))
        serror(kErrSyntax);
    mTokenKind = kTokenString;
    mTokenText = StringFromBytes(text + start, pos - start, mEncoding);
}

void TovikSQLParser::putback()
{
    long back = mTokenText.Length();
    mCursor = back > mCursor ? 0 : mCursor - back;
}
