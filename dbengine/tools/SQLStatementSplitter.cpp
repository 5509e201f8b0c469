#include "dbengine/tools/SQLStatementSplitter.h"

#include <ctype.h>
#include <strings.h>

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

bool SQLStatementSplitter::AddLine(const std::string& line, long lineNumber)
{
    if (IsSkippedLine(line))
        return false;
    if (mPartial.empty())
        mPartialLine = lineNumber;
    else
        mPartial += '\n';
    size_t end = line.size();
    while (end > 0 && IsBlank(line[end - 1]))
        --end;
    if (line[end - 1] != ';') {
        mPartial.append(line, 0, end);
        return false;
    }
    mPartial.append(line, 0, end - 1);
    mStatement.swap(mPartial);
    mPartial.clear();
    mStatementLine = mPartialLine;
    return true;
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
