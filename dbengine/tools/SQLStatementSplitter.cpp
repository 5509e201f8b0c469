#include "dbengine/tools/SQLStatementSplitter.h"

#include <ctype.h>
#include <strings.h>

#include "dbengine/sql/SQLLexicalRules.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsBlankText(const std::string& text)
{
    for (char c : text)
        if (!IsSQLBlank((unsigned char)c))
            return false;
    return true;
}

// Where the first statement of `text` ends: the position of its ";", or
// npos when none ends it, with `quoted` telling whether the text ends
// inside a quoted text. Tokens are passed over as the engine's tokenizer
// reads them, as far as quoting goes: a quote inside a word or a number
// opens nothing. A NUL byte counts as a blank here (the engine refuses a
// statement that holds one).
size_t StatementEnd(const std::string& text, unsigned char escape, bool* quoted)
{
    std::string scanned = text;
    for (char& c : scanned)
        if (c == 0)
            c = ' ';
    const unsigned char* bytes = (const unsigned char*)scanned.c_str();
    const long length = (long)scanned.size();
    *quoted = false;
    long pos = 0;
    while (pos < length) {
        const unsigned char c = bytes[pos];
        if (c == ';')
            return (size_t)pos;
        if (c == '\'' || (c == 'N' && bytes[pos + 1] == '\'')) {
            bool closed = false;
            pos = SQLStringLiteralEnd(bytes, c == 'N' ? pos + 1 : pos, escape, &closed);
            if (!closed) {
                *quoted = true;
                return std::string::npos;
            }
        } else if (c == '"') {
            const size_t close = scanned.find('"', (size_t)pos + 1);
            if (close == std::string::npos) {
                *quoted = true;
                return std::string::npos;
            }
            pos = (long)close + 1;
        } else if (IsSQLWordStart(c) || IsSQLDigit(c)) {
            while (pos < length && !IsSQLTerminator(bytes[pos]))
                ++pos;
        } else {
            ++pos;
        }
    }
    return std::string::npos;
}

}  // namespace

bool SQLStatementSplitter::IsSkippedLine(const std::string& line)
{
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
        ++first;
    return first == line.size() || line.compare(first, 2, "--") == 0;
}

void SQLStatementSplitter::AddLine(const std::string& line, long lineNumber)
{
    bool quoted = false;
    StatementEnd(mHeld, mEscape, &quoted);
    if (!quoted && IsSkippedLine(line))
        return;
    if (!mHeld.empty())
        mHeld += '\n';
    mLineStarts.emplace_back(mHeld.size(), lineNumber);
    mHeld += line;
}

bool SQLStatementSplitter::NextStatement(unsigned char escape)
{
    mEscape = escape;
    bool quoted = false;
    const size_t end = StatementEnd(mHeld, escape, &quoted);
    if (end == std::string::npos)
        return false;
    size_t first = 0;
    while (first < end && IsSQLBlank((unsigned char)mHeld[first]))
        ++first;
    mStatementLine = LineAt(first);
    mStatement.assign(mHeld, 0, end);
    mHeld.erase(0, end + 1);
    // The lines the statement took are behind; the one it ended on goes on.
    std::vector<std::pair<size_t, long>> starts;
    for (const std::pair<size_t, long>& start : mLineStarts) {
        if (start.first > end)
            starts.emplace_back(start.first - (end + 1), start.second);
        else if (starts.empty())
            starts.emplace_back(0, start.second);
        else
            starts.back().second = start.second;
    }
    mLineStarts.swap(starts);
    // Blanks left after the last ";" begin nothing.
    if (IsBlankText(mHeld)) {
        mHeld.clear();
        mLineStarts.clear();
    }
    return true;
}

bool SQLStatementSplitter::HasPartialStatement() const
{
    return !IsBlankText(mHeld);
}

long SQLStatementSplitter::PartialStatementLine() const
{
    size_t first = 0;
    while (first < mHeld.size() && IsSQLBlank((unsigned char)mHeld[first]))
        ++first;
    return LineAt(first);
}

long SQLStatementSplitter::LineAt(size_t offset) const
{
    long number = 0;
    for (const std::pair<size_t, long>& start : mLineStarts)
        if (start.first <= offset)
            number = start.second;
    return number;
}

bool IsSelectStatement(const std::string& statement)
{
    size_t first = 0;
    while (first < statement.size() && isspace((unsigned char)statement[first]))
        ++first;
    const size_t kLength = 6;
    if (statement.size() - first < kLength || strncasecmp(statement.c_str() + first, "SELECT", kLength) != 0)
        return false;
    const size_t next = first + kLength;
    return next == statement.size() || !(isalnum((unsigned char)statement[next]) || statement[next] == '_');
}
