// The runtime SQL layer's tokenizer and the tests of what a token may be.
#include "Common/database/EngineInterface.h"
#include "Common/database/SQLParseRecords.h"
#include "Universal/ByteStrings.h"

namespace {

// Control characters, the blank and every byte from 0x80 up.
inline bool IsSeparator(unsigned char c)
{
    // The cast turns bytes from 0x80 up into negative numbers (0xE4 becomes -28), so one
    // comparison covers them together with the blank and what lies below it.
    return (signed char)c <= 32;
}

inline bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Ends a word as a separator does. A ";" ends a statement, so it is a token
// of its own and never the end of a name or a keyword.
inline bool EndsWord(unsigned char c)
{
    // Quotes, brackets and "-" are not in this list, so a-b is read as one word.
    return IsSeparator(c) || c == '(' || c == ')' || c == ',' || c == '.' || c == '<' || c == '=' || c == '>' ||
           c == ';';
}

string Slice(const string& text, long start, long count)
{
    return mid(text, start, count);
}

}  // namespace

// Skips separators, then lets the first byte choose the kind of token: punctuation, bracketed
// name, quoted text, number or word. Each path leaves position just past what it consumed, so the
// next call carries on from there.
string sqlNextToken(SQLText& source)
{
    // The characters begin one byte after PString's start; from there indexes are 0-based, as
    // Slice and position take them.
    const unsigned char* bytes = source.text.PString() + 1;
    const long length = source.text.Length();
    long at = source.position;
    // Tells of the latest token only, so it is reset on each call; unclosed is not, and stays set
    // once a token has set it.
    source.bracketed = false;
    while (at < length && IsSeparator(bytes[at])) ++at;
    if (at >= length) {
        source.position = length;
        return string();
    }
    const unsigned char c = bytes[at];
    long end = at + 1;
    string token;
    switch (c) {
    case '(':
    case ')':
    case ',':
    case '.':
    case '=':
    case ';':
        break;
    case '<':
        // Only adjacent bytes join: "<=" and "<>" are one token, "< =" is two.
        if (end < length && (bytes[end] == '=' || bytes[end] == '>')) ++end;
        break;
    case '>':
        if (end < length && bytes[end] == '=') ++end;
        break;
    case '[': {
        while (end < length && bytes[end] != ']') ++end;
        // The brackets are dropped: for [ab] at 0, end stops at 3 and the count is 2. From here on
        // only the bracketed flag tells the name from a bare word.
        token = Slice(source.text, at + 1, end - at - 1);
        source.bracketed = true;
        if (end >= length) source.unclosed = true;
        source.position = end < length ? end + 1 : length;
        return token;
    }
    case '\'':
    case '"': {
        // The content up to the next lone quote of the same kind, a doubled
        // quote standing for one; the token keeps a quote at each end.
        string content;
        long runStart = end;
        bool closed = false;
        while (end < length) {
            if (bytes[end] != c) {
                ++end;
                continue;
            }
            // Copies the run before the quote, plus one byte when the quote is doubled, so one of
            // the pair is kept. For 'it''s' the first slice is it' and the second, after the pair
            // is skipped, is s.
            content += Slice(source.text, runStart, end - runStart + (end + 1 < length && bytes[end + 1] == c));
            if (end + 1 < length && bytes[end + 1] == c) {
                end += 2;
                runStart = end;
                continue;
            }
            closed = true;
            break;
        }
        if (!closed) {
            content += Slice(source.text, runStart, end - runStart);
            source.unclosed = true;
        }
        const string quote = Slice(source.text, at, 1);
        token = quote + content + quote;
        token.SetEncoding(source.text.GetEncoding());
        source.position = closed ? end + 1 : length;
        return token;
    }
    default:
        // A number takes every digit and point that follows, so 1.2.3 is a single token, which
        // sqlValidNumber then refuses. It stops at a letter: 12ab gives 12 and then ab.
        if (IsDigit(c) || c == '-') {
            while (end < length && (IsDigit(bytes[end]) || bytes[end] == '.')) ++end;
        } else {
            while (end < length && !EndsWord(bytes[end])) ++end;
        }
        break;
    }
    source.position = end;
    return Slice(source.text, at, end - at);
}

// Only the token read last may be pushed back, and before another is read, because
// source.bracketed describes that token alone.
void sqlPushBackToken(SQLText& source, const string& token)
{
    // A name read from brackets goes back in them: read again, it is the
    // same name, blanks and keywords alike.
    const string front = source.bracketed ? string("[") + token + string("]") : token;
    // What was read before the position is dropped and the text starts anew at 0, so offsets saved
    // earlier no longer hold.
    source.text = front + string(" ") + mid(source.text, source.position);
    source.position = 0;
}

// The flags vanish with the local SQLText, so a caller cannot tell a bracketed name from a bare
// word or notice an unclosed quote.
string sqlParseToken(string& text)
{
    SQLText source(text);
    const string token = sqlNextToken(source);
    text = mid(source.text, source.position);
    return token;
}

bool sqlValidIdentifier(const string& text)
{
    const long length = text.Length();
    if (length == 0) return false;
    const unsigned char* bytes = text.PString() + 1;
    if (!IsLetter(bytes[0]) && bytes[0] < 0x81) return false;
    for (long i = 1; i < length; ++i) {
        const unsigned char b = bytes[i];
        // Blanks are allowed after the first byte, so a name read from brackets, such as [first
        // name], passes.
        if (!IsLetter(b) && !IsDigit(b) && b != '_' && b != '#' && b != ' ' && b < 0x81) return false;
    }
    return true;
}

bool sqlValidInteger(const string& text)
{
    const long length = text.Length();
    if (length == 0) return false;
    const unsigned char* bytes = text.PString() + 1;
    for (long i = 0; i < length; ++i)
        if (!IsDigit(bytes[i])) return false;
    return true;
}

bool sqlValidNumber(const string& token)
{
    const long length = token.Length();
    const unsigned char* bytes = token.PString() + 1;
    long at = length > 0 && bytes[0] == '-' ? 1 : 0;
    long digits = 0, points = 0;
    for (; at < length; ++at) {
        if (IsDigit(bytes[at]))
            ++digits;
        else if (bytes[at] == '.' && ++points == 1)
            continue;
        else
            return false;
    }
    // Refuses "-", "." and the empty text, none of which has a digit.
    return digits > 0;
}

bool sqlValueToken(const string& token)
{
    if (token.IsEmpty()) return false;
    // Quoted and bracketed tokens, numbers and words: a quoted one-byte
    // token such as '(' keeps its quotes, and a bracketed one is a name.
    static const char* const kPunctuation[] = {"(", ")", ",", ".", ";", "=", "<", ">", "<=", ">=", "<>"};
    for (const char* p : kPunctuation)
        if (token == p) return false;
    return true;
}

string sqlStatementText(stringStorage* text)
{
    const string statement(text);
    // Unsigned bytes keep characters from 0x80 up out of the "<= ' '" test, so they are not
    // trimmed. "SELECT 1 ; ;" is cut to "SELECT 1", while a ";" with more text after it stays.
    const unsigned char* bytes = statement.PString() + 1;
    long end = statement.Length();
    while (end > 0 && (bytes[end - 1] == ';' || bytes[end - 1] <= ' ')) --end;
    return end == statement.Length() ? statement : left(statement, end);
}

bool sqlEveryQuoteClosed(DatabaseObject* database, const string& statement)
{
    SQLText text(statement);
    // Reads with a SQLText of its own, so the caller's position does not move. The flag is tested
    // again after the loop because a "[" as the last byte gives an empty token and sets unclosed
    // as well.
    while (!sqlNextToken(text).IsEmpty() && !text.unclosed) {
    }
    if (!text.unclosed) return true;
    sqlSetError(database, kSQLSyntaxError, "Unclosed quote or bracket");
    return false;
}

bool sqlReservedWord(const string& token)
{
    // Words missing here, such as "null" or "count", may stand as names without brackets.
    static const char* const kReserved[] = {
        "add",    "alter",  "and",   "asc",     "by",     "column",   "commit", "create", "delete", "desc",
        "drop",   "from",   "group", "insert",  "into",   "is",       "like",   "not",    "or",     "order",
        "primary", "rollback", "select", "set", "table", "update", "values", "where",
    };
    for (const char* word : kReserved)
        if (sqlIsKeyword(token, word)) return true;
    return false;
}

bool sqlNameToken(DatabaseObject* database, const SQLText& text, const string& token)
{
    // sqlUnexpectedToken runs only when both tests before it fail, and its false becomes the
    // result. An empty token is no reserved word and passes, so the end of the text has to be
    // tested for separately.
    return text.bracketed || !sqlReservedWord(token) || sqlUnexpectedToken(database, token);
}

bool sqlUnexpectedToken(DatabaseObject* database, const string& token)
{
    if (token.IsEmpty())
        sqlSetError(database, kSQLSyntaxError, "Unexpected end of statement");
    else if (token == ";")
        sqlSetError(database, kSQLSyntaxError, "Only one statement can be run at a time");
    else
        sqlSetError(database, kSQLSyntaxError, string("Unexpected ") + token);
    return false;
}

// The token found is consumed and not pushed back.
bool sqlExpectEnd(DatabaseObject* database, SQLText& text)
{
    const string token = sqlNextToken(text);
    return token.IsEmpty() || sqlUnexpectedToken(database, token);
}

bool sqlIsKeyword(const string& token, const char* keyword)
{
    // A quoted token still has its quotes and so matches no keyword, but a bracketed one has lost
    // its brackets and compares like a bare word. Where that matters, test SQLText::bracketed
    // first, as sqlNameToken does.
    return ustrcmpi(token.CString(), token.Length(), keyword, (long)strlen(keyword)) == 0;
}

// Without a Database nothing is recorded, yet the parsing functions that call this still return
// their false.
void sqlSetError(DatabaseObject* database, int32_t code, const string& message)
{
    // As ZEFADatabaseSetError does, keeping the encoding of a name quoted
    // back in the message.
    if (!database) return;
    database->errorCode = code;
    // The Database holds a reference to its message, so the old one is released before the pointer
    // is overwritten; otherwise it would leak.
    stringStorage::RemoveReference(database->errorMessage);
    database->errorMessage = message.ExtractStringStorage();
}

void sqlSetError(DatabaseObject* database, int32_t code, const char* message)
{
    ZEFADatabaseSetError(database, code, message);
}
