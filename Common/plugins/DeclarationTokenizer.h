// A small scanner for the language's lexical rules, kept in the runtime only
// to read the declarations plug-ins give for their methods and events. One
// scan at a time: the state is process-wide. It works in place on the text
// and allocates nothing.
#pragma once

#include <stdint.h>

class string;

// Token codes other than single characters (which are their own code).
enum : int {
    kTokenEnd = -1,
    kTokenFirstKeyword = 257,  // the keyword at table position p is 257 + p
    kTokenSub = 258,
    kTokenFunction = 259,
    kTokenAs = 261,
    kTokenInteger = 262,
    kTokenString = 270,
    kTokenSingle = 277,
    kTokenDouble = 278,
    kTokenComment = 283,  // "//", "'" and Rem
    kTokenByRef = 289,
    kTokenBoolean = 290,
    kTokenColor = 302,
    kTokenPragma = 305,
    kTokenByVal = 307,  // also Const
    kTokenIfDirective = 310,
    kTokenElseDirective = 311,
    kTokenEndIfDirective = 312,
    kTokenExtends = 334,
    kTokenAssigns = 335,
    kTokenElseIfDirective = 341,
    kTokenLastKeyword = 342,
    kTokenIdentifier = 400,
    kTokenIntegerLiteral = 401,
    kTokenStringLiteral = 402,
    kTokenAssign = 403,        // :=
    kTokenGreaterEqual = 404,  // >=
    kTokenLessEqual = 405,     // <=
    kTokenNotEqual = 406,      // <>
    kTokenEllipsis = 407,      // ...
    kTokenRange = 408,         // ..
    kTokenFloatLiteral = 409,
    kTokenColorLiteral = 410,
    kTokenUnterminatedString = 601,
    kTokenLongColorLiteral = 602,
};

// The token text buffer's size; longer texts keep their first 2,047 bytes
// (string literals their first 2,046).
const long kTokenBufferSize = 2048;

// Scans `text` (NUL-terminated; kept, not copied) from its start, with
// nothing put back.
void start_parse(const char* text);
// The next byte (put-back bytes first, oldest first), or 0 at the end of
// the text, which it does not move past.
int nextchar();
// Queues a non-zero byte to be read again; a third one is dropped.
void putback(int ch);
// The next yylex_ex answers this code without scanning.
void putback_token(int code);
// The read position, less the bytes waiting to be read again.
long get_token_pos();
void last_token_span(long* start, long* end);
// Whether the next byte is a blank or tab (it is not consumed).
bool SpaceBeforeNextToken();
// The next token's code; its text is in yytext().
int yylex_ex();
// yylex_ex, except that a comment takes the rest of the text and gives
// kTokenEnd.
int yylex();
// Moves to the end of the text and forgets everything put back.
void skip_to_parse_end();
// The text of the last token (NUL-terminated, inside the token buffer).
const char* yytext();

// Whether the text is one of the language's keywords (ignoring case).
bool IsKeyword(const string& text);
// The 32-bit value of an integer or colour literal's text.
int32_t numberValue(const char* text);
