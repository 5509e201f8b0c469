#include "dbengine/tools/SQLStatementSplitter.h"

#include <ctype.h>
#include <strings.h>

#include <algorithm>

#include "dbengine/sql/SQLLexicalRules.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

bool SQLStatementSplitter::IsSkippedLine(const std::string& line)
{
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
        ++first;
    return first == line.size() || line.compare(first, 2, "--") == 0;
}

// Tokens are passed over as the engine's tokenizer reads them, as far as
// quoting and comments go: a quote inside a word or a number opens nothing,
// and "--" outside a quoted text makes the rest of its line a comment,
// where neither a quote nor a ";" counts. A NUL byte is passed over like a
// blank, or as a byte of the literal or comment it stands in (the engine
// refuses a statement that holds one).
size_t SQLStatementSplitter::ScanForEnd()
{
    const unsigned char* bytes = (const unsigned char*)mHeld.c_str();
    const size_t length = mHeld.size();
    size_t pos = mScanned;
    mQuoted = false;
    while (pos < length) {
        const unsigned char c = bytes[pos];
        if (c == ';') {
            mScanned = pos;
            return pos;
        }
        if (c == '\'' || (c == 'N' && bytes[pos + 1] == '\'')) {
            bool closed = false;
            long end = SQLStringLiteralEnd(bytes, (long)(c == 'N' ? pos + 1 : pos), mEscape, &closed);
            while (!closed && (size_t)end < length)
                end = SQLStringLiteralEnd(bytes, end, mEscape, &closed);
            if (!closed) {
                mScanned = pos;
                mQuoted = true;
                return std::string::npos;
            }
            pos = (size_t)end;
        } else if (c == '"') {
            const size_t close = mHeld.find('"', pos + 1);
            if (close == std::string::npos) {
                mScanned = pos;
                mQuoted = true;
                return std::string::npos;
            }
            pos = close + 1;
        } else if (IsSQLCommentStart(bytes, (long)pos)) {
            const size_t lineEnd = mHeld.find('\n', pos);
            pos = lineEnd == std::string::npos ? length : lineEnd;
        } else if (IsSQLDigit(c)) {
            pos = (size_t)SQLNumberEnd(bytes, (long)pos);
        } else if (IsSQLWordStart(c)) {
            while (pos < length && !IsSQLTerminator(bytes[pos]))
                ++pos;
        } else {
            ++pos;
        }
    }
    mScanned = length;
    return std::string::npos;
}

void SQLStatementSplitter::AddLine(const std::string& line, long lineNumber)
{
    if (!HasPartialStatement()) {
        // Blanks left after the last ";" begin nothing.
        Clear();
    } else if (ScanForEnd() != std::string::npos) {
        // A statement not taken yet: the line comes after it, outside quotes.
        mQuoted = false;
    }
    if (!mQuoted && IsSkippedLine(line))
        return;
    Compact();
    if (!mHeld.empty())
        mHeld += '\n';
    mLineStarts.emplace_back(mHeld.size(), lineNumber);
    mHeld += line;
}

bool SQLStatementSplitter::NextStatement(unsigned char escape)
{
    if (escape != mEscape) {
        mEscape = escape;
        mScanned = mStart;
    }
    // A ";" with nothing but blanks and comments before it ends an empty
    // statement, which is nothing to run: SELECT 1;; is one statement.
    for (;;) {
        const size_t end = ScanForEnd();
        if (end == std::string::npos)
            return false;
        const size_t first = FirstNonBlank();
        const bool empty = first >= end;
        if (!empty) {
            mStatementLine = LineAt(first);
            mStatement.assign(mHeld, mStart, end - mStart);
        }
        mStart = mScanned = end + 1;
        if (!empty)
            return true;
    }
}

bool SQLStatementSplitter::HasPartialStatement() const
{
    return FirstNonBlank() < mHeld.size();
}

long SQLStatementSplitter::PartialStatementLine() const
{
    return LineAt(FirstNonBlank());
}

size_t SQLStatementSplitter::FirstNonBlank() const
{
    // Held text ends with a NUL, and the statement begun at mStart outside
    // any quoted text.
    const size_t first = (size_t)SQLSkipBlanksAndComments((const unsigned char*)mHeld.c_str(), (long)mStart);
    return std::min(first, mHeld.size());
}

void SQLStatementSplitter::Clear()
{
    mHeld.clear();
    mLineStarts.clear();
    mStart = mScanned = 0;
    mQuoted = false;
}

void SQLStatementSplitter::Compact()
{
    if (mStart == 0 || mStart < mHeld.size() / 2)
        return;
    // The line the untaken text begins on starts it now.
    const long line = LineAt(mStart);
    std::vector<std::pair<size_t, long>> starts{{0, line}};
    for (const std::pair<size_t, long>& start : mLineStarts)
        if (start.first > mStart)
            starts.emplace_back(start.first - mStart, start.second);
    mLineStarts.swap(starts);
    mHeld.erase(0, mStart);
    mScanned -= mStart;
    mStart = 0;
}

long SQLStatementSplitter::LineAt(size_t offset) const
{
    // The last line that begins at or before the offset.
    auto after = std::upper_bound(mLineStarts.begin(), mLineStarts.end(), offset,
                                  [](size_t at, const std::pair<size_t, long>& start) { return at < start.first; });
    return after == mLineStarts.begin() ? 0 : (after - 1)->second;
}

bool IsSelectStatement(const std::string& statement)
{
    const size_t first = (size_t)SQLSkipBlanksAndComments((const unsigned char*)statement.c_str(), 0);
    const size_t kLength = 6;
    if (statement.size() - first < kLength || strncasecmp(statement.c_str() + first, "SELECT", kLength) != 0)
        return false;
    const size_t next = first + kLength;
    return next == statement.size() || !(isalnum((unsigned char)statement[next]) || statement[next] == '_');
}
