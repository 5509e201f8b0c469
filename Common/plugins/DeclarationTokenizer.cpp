// The declaration scanner (see DeclarationTokenizer.h). Reading looks ahead
// without consuming, so a token takes exactly its own bytes and nothing has
// to be put back behind bytes still waiting.
#include "Common/plugins/DeclarationTokenizer.h"

#include "Universal/ByteStrings.h"
#include "Universal/QZString.h"

namespace {

// The keyword at position p has the code 257 + p; position 49 is empty.
const char* const kKeywords[] = {
    "If",       "Sub",       "Function", "Until",   "As",        "Integer",   "End",       "Mod",
    "Dim",      "Then",      "Else",     "While",   "Wend",      "String",    "Raise",     "For",
    "Exception", "Array",    "Of",       "Not",     "Single",    "Double",    "GoTo",      "And",
    "Or",       "Nil",       "Rem",      "Next",    "ElseIf",    "To",        "True",      "False",
    "ByRef",    "Boolean",   "New",      "Select",  "Case",      "Return",    "Self",      "Do",
    "Loop",     "Exit",      "Redim",    "downto",  "step",      "color",     "isa",       "me",
    "#pragma",  "",          "ByVal",    "Optional", "Const",    "#if",       "#else",     "#endif",
    "Declare",  "Private",   "Protected", "Class",  "Interface", "Implements", "Inherits", "Public",
    "Shared",   "Namespace", "Module",   "Static",  "Event",     "Handles",   "Each",      "In",
    "Catch",    "Try",       "Finally",  "Super",   "Lib",       "Extends",   "Assigns",   "Call",
    "Is",       "AddressOf", "Delegate", "ParamArray", "#ElseIf", "Break",
};
// A keyword's code follows from its position, so one inserted in the middle shifts every code
// after it; new ones belong at the end. "If" is 257 and "Break", at position 85, is 342.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 86, "86 keywords");
const int kConstPosition = 52;

struct Scanner {
    const char* line;
    long lpos;
    // Bytes to be read before the one at lpos; index 0 comes next.
    int putbacks[2];
    int putbackcount;
    int putbackToken;  // -1: none
    char tokenbuf[kTokenBufferSize];
    long tokenLength;
    long lastTokenStart;
    long lastTokenEnd;
};

// There is a single scanner state, so one text is scanned at a time, and starting another abandons
// the first.
Scanner sScan = {nullptr, 0, {0, 0}, 0, -1, {0}, 0, 0, 0};

// The byte `ahead` places after the read position (put-back bytes first),
// 0 at and after the end of the text.
int Peek(int ahead)
{
    if (ahead < sScan.putbackcount) return sScan.putbacks[ahead];
    if (!sScan.line) return 0;
    long at = sScan.lpos;
    // Stepping byte by byte stops at the terminating NUL, so looking ahead never passes the end.
    // With one byte put back, 0 ahead is that byte, 1 is line[lpos] and 2 is line[lpos + 1].
    for (int i = sScan.putbackcount; i < ahead; ++i) {
        if (!sScan.line[at]) return 0;
        ++at;
    }
    // Unsigned, so that bytes from 128 up stay positive and pass the c >= 128 tests for words.
    return (unsigned char)sScan.line[at];
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsWordStart(int c) { return IsLetter(c) || c == '_' || c == '~' || c >= 128; }
bool IsWordChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_' || c >= 128; }
int Lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

void ClearText()
{
    sScan.tokenLength = 0;
    sScan.tokenbuf[0] = 0;
}

// Appends a byte while the text is shorter than `limit` bytes; longer
// texts are read to their end all the same.
void Keep(int c, long limit = kTokenBufferSize - 1)
{
    // The default limit leaves the last place of the buffer for the NUL written after each byte.
    if (sScan.tokenLength >= limit) return;
    sScan.tokenbuf[sScan.tokenLength++] = (char)c;
    sScan.tokenbuf[sScan.tokenLength] = 0;
}

// Consumes the next byte into the text.
int Take()
{
    const int c = nextchar();
    Keep(c);
    return c;
}

// The table position of a keyword, or -1.
int KeywordPosition(const char* text)
{
    for (int p = 0; p < (int)(sizeof kKeywords / sizeof kKeywords[0]); ++p) {
        // The empty entry is passed over, as it would otherwise match an empty text.
        if (kKeywords[p][0] && ustrcmpi(text, kKeywords[p]) == 0) return p;
    }
    return -1;
}

int ScanWord()
{
    // "~" starts a word without continuing one.
    Take();
    while (IsWordChar(Peek(0))) Take();
    const int p = KeywordPosition(sScan.tokenbuf);
    if (p < 0) return kTokenIdentifier;
    // "Const" is reported with the code of ByVal, so a parser handles both words alike, though
    // yytext still gives the word as written.
    return p == kConstPosition ? kTokenByVal : kTokenFirstKeyword + p;
}

int ScanNumber()
{
    long digits = 0;
    while (IsDigit(Peek(0))) {
        Take();
        ++digits;
    }
    bool floating = false;
    // The point belongs to the number only if a digit follows. "1..5" therefore scans as 1, a
    // range and 5.
    if (Peek(0) == '.' && IsDigit(Peek(1))) {
        floating = true;
        Take();
        while (IsDigit(Peek(0))) Take();
    }
    const int e = Peek(0);
    if (e == 'e' || e == 'E') {
        const int sign = Peek(1);
        // The exponent needs a digit, directly or after one sign: "2e+5" is one number, while "2e"
        // is the number 2 followed by the word "e".
        if (IsDigit(sign) || ((sign == '+' || sign == '-') && IsDigit(Peek(2)))) {
            floating = true;
            Take();
            if (!IsDigit(sign)) Take();
            while (IsDigit(Peek(0))) Take();
        }
    }
    if (floating || digits > 10) return kTokenFloatLiteral;
    if (digits < 10) return kTokenIntegerLiteral;
    // Exactly ten digits are left here, and texts of equal length compare in the order of their
    // values. "2147483647" is an integer and "2147483648" a float literal.
    return ustrcmp(sScan.tokenbuf, "2147483647") <= 0 ? kTokenIntegerLiteral : kTokenFloatLiteral;
}

int ScanString()
{
    nextchar();  // the opening quote is not part of the text
    for (;;) {
        const int c = nextchar();
        if (!c) return kTokenUnterminatedString;
        if (c == '"') {
            if (Peek(0) != '"') return kTokenStringLiteral;
            // A doubled quote stands for one: the second is skipped here and the first is kept
            // below, so "a""b" gives a"b.
            nextchar();
        }
        Keep(c, kTokenBufferSize - 2);
    }
}

int ScanAmpersand()
{
    // The letter after the ampersand chooses which digits are accepted; any other byte there
    // leaves a plain '&' token.
    const int kind = Lower(Peek(1));
    bool (*digit)(int) = nullptr;
    switch (kind) {
    case 'h':
    case 'c':
        digit = IsHexDigit;
        break;
    case 'o':
        digit = [](int c) { return c >= '0' && c <= '7'; };
        break;
    case 'b':
        digit = [](int c) { return c == '0' || c == '1'; };
        break;
    default:
        Take();
        return '&';
    }
    Take();
    Take();
    long count = 0;
    while (digit(Peek(0))) {
        Take();
        ++count;
    }
    if (kind != 'c') return kTokenIntegerLiteral;
    // Up to six digits are an ordinary colour, as in &cFF0000; more mean that alpha digits follow,
    // as in &cFF000080.
    return count <= 6 ? kTokenColorLiteral : kTokenLongColorLiteral;
}

int ScanDirective()
{
    Take();
    while (IsLetter(Peek(0)) || IsDigit(Peek(0)) || Peek(0) == '_') Take();
    const int p = KeywordPosition(sScan.tokenbuf);
    // An unknown word after '#' is consumed too: the code is then a plain '#', and yytext holds
    // the whole word.
    return p >= 0 && kKeywords[p][0] == '#' ? kTokenFirstKeyword + p : '#';
}

// Takes the first byte and, when `second` follows, that one too.
int ScanPair(int second, int pairCode, int other = 0, int otherCode = 0)
{
    const int first = Take();
    if (Peek(0) == second) {
        Take();
        return pairCode;
    }
    if (other && Peek(0) == other) {
        Take();
        return otherCode;
    }
    return first;
}

int Scan()
{
    const int c = Peek(0);
    if (!c) return kTokenEnd;
    if (c == '/' && Peek(1) == '/') {
        // Only the comment mark is taken. The rest of the line stays unread for a caller of
        // yylex_ex, while yylex skips it.
        Take();
        Take();
        return kTokenComment;
    }
    if (c == '\'') {
        Take();
        return kTokenComment;
    }
    if (IsWordStart(c)) return ScanWord();
    if (IsDigit(c)) return ScanNumber();
    if (c == '.') {
        if (IsDigit(Peek(1))) {
            Take();
            while (IsDigit(Peek(0))) Take();
            return kTokenFloatLiteral;
        }
        // One, two and three points are different tokens, so each further point is looked at
        // before it is taken.
        if (Peek(1) != '.') {
            Take();
            return '.';
        }
        Take();
        Take();
        if (Peek(0) != '.') return kTokenRange;
        Take();
        return kTokenEllipsis;
    }
    if (c == '"') return ScanString();
    if (c == '&') return ScanAmpersand();
    if (c == '#') return ScanDirective();
    if (c == ':') return ScanPair('=', kTokenAssign);
    if (c == '>') return ScanPair('=', kTokenGreaterEqual);
    if (c == '<') return ScanPair('=', kTokenLessEqual, '>', kTokenNotEqual);
    // Any other byte is a token whose code is the byte itself, at most 255 and so below the
    // keyword codes. Line ends come out this way too.
    return Take();
}

// Old class names in declarations stand for the classes that replaced them.
void RenameOldClass()
{
    const char* replacement = nullptr;
    if (ustrcmpi(sScan.tokenbuf, "DatabaseCursor") == 0)
        replacement = "RecordSet";
    else if (ustrcmpi(sScan.tokenbuf, "DatabaseCursorField") == 0)
        replacement = "DatabaseField";
    if (!replacement) return;
    // Only the text changes; the token code and the span reported by last_token_span still
    // describe the name in the source.
    ClearText();
    for (const char* p = replacement; *p; ++p) Keep((unsigned char)*p);
}

// Hexadecimal digits as a number (wrapping at 32 bits).
uint32_t DigitsValue(const char* text, uint32_t base)
{
    uint32_t value = 0;
    for (; *text; ++text) {
        const int c = Lower((unsigned char)*text);
        const uint32_t digit = IsDigit(c) ? (uint32_t)(c - '0') : (uint32_t)(c - 'a' + 10);
        // The characters are not checked here, so callers pass digits only. "ff" in base 16 gives
        // 15, then 15 * 16 + 15 = 255.
        value = value * base + digit;
    }
    return value;
}

}  // namespace

void start_parse(const char* text)
{
    // The text is not copied and must stay in place until the parse is over.
    sScan.line = text;
    sScan.lpos = 0;
    sScan.putbackcount = 0;
    sScan.putbackToken = -1;
    sScan.lastTokenStart = sScan.lastTokenEnd = 0;
    ClearText();
}

int nextchar()
{
    if (sScan.putbackcount > 0) {
        const int c = sScan.putbacks[0];
        sScan.putbacks[0] = sScan.putbacks[1];
        --sScan.putbackcount;
        return c;
    }
    // The position does not move at the end, so further calls keep returning 0.
    if (!sScan.line || !sScan.line[sScan.lpos]) return 0;
    return (unsigned char)sScan.line[sScan.lpos++];
}

void putback(int ch)
{
    // Bytes come back in the order they were put back, first in, first out. A third one is
    // dropped, and so is 0, which would read as the end of the text.
    if (ch && sScan.putbackcount < 2) sScan.putbacks[sScan.putbackcount++] = ch;
}

void putback_token(int code)
{
    // There is room for one token: a second call replaces the first. The text and span stay those
    // of the token scanned last.
    sScan.putbackToken = code;
}

long get_token_pos()
{
    // Bytes put back count as unread, so the position steps back by one for each.
    return sScan.lpos - sScan.putbackcount;
}

void last_token_span(long* start, long* end)
{
    if (start) *start = sScan.lastTokenStart;
    if (end) *end = sScan.lastTokenEnd;
}

bool SpaceBeforeNextToken()
{
    const int c = Peek(0);
    return c == ' ' || c == '\t';
}

int yylex_ex()
{
    if (sScan.putbackToken != -1) {
        const int code = sScan.putbackToken;
        sScan.putbackToken = -1;
        return code;
    }
    while (SpaceBeforeNextToken()) nextchar();
    // Recorded after the blanks are skipped, so the span starts at the token's first byte.
    sScan.lastTokenStart = get_token_pos();
    ClearText();
    const int code = Scan();
    RenameOldClass();
    sScan.lastTokenEnd = get_token_pos();
    return code;
}

int yylex()
{
    const int code = yylex_ex();
    if (code != kTokenComment) return code;
    // Using up the rest of the text makes every later call return kTokenEnd as well.
    skip_to_parse_end();
    return kTokenEnd;
}

void skip_to_parse_end()
{
    while (sScan.line && sScan.line[sScan.lpos]) ++sScan.lpos;
    // Anything put back would otherwise be read after the skip, and the text would not appear
    // finished.
    sScan.putbackcount = 0;
    sScan.putbackToken = -1;
}

const char* yytext()
{
    // This is the scanner's own buffer, overwritten by the next token; a caller that needs the
    // text longer must copy it.
    return sScan.tokenbuf;
}

bool IsKeyword(const string& text)
{
    return KeywordPosition(text.CString()) >= 0;
}

int32_t numberValue(const char* text)
{
    if (!text) return 0;
    if (IsDigit((unsigned char)text[0])) {
        for (const char* p = text; *p; ++p) {
            // One byte that is not a digit makes the result 0, so "3.5" gives 0 and not 3.
            if (!IsDigit((unsigned char)*p)) return 0;
        }
        return (int32_t)DigitsValue(text, 10);
    }
    if (text[0] != '&') return 0;
    const char* digits = text + 2;
    switch (Lower((unsigned char)text[1])) {
    case 'h':
        return (int32_t)DigitsValue(digits, 16);
    case 'b':
        return (int32_t)DigitsValue(digits, 2);
    case 'o':
        return (int32_t)DigitsValue(digits, 8);
    case 'c': {
        // Up to six digits of red, green and blue; any further digits are
        // the alpha byte above them.
        char rgb[7] = {0};
        long n = 0;
        while (n < 6 && digits[n]) {
            rgb[n] = digits[n];
            ++n;
        }
        // &cFF000080 has FF0000 as its first six digits and 80 left over, giving 0x80FF0000. With
        // six digits or fewer nothing is left over and the alpha byte is 0.
        return (int32_t)(DigitsValue(rgb, 16) + (DigitsValue(digits + n, 16) << 24));
    }
    default:
        return 0;
    }
}
