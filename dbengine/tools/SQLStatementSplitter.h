// Cuts SQL text read line by line into statements, as the engine shell and
// the SQL script tests read it: a statement is one or more lines up to a
// line whose last non-blank byte is ';' (the ';' is dropped). Lines that
// are blank or start with "--" (after blanks) are skipped anywhere, also
// inside a statement. A line is handed in without its line feed.
#pragma once

#include <string>

class SQLStatementSplitter {
public:
    // Adds one line; true when it completed a statement, which Statement()
    // then holds until the next call.
    bool AddLine(const std::string& line, long lineNumber = 0);
    // The completed statement: its lines joined by line feeds, without the
    // final ';'.
    const std::string& Statement() const { return mStatement; }
    // The number given with the statement's first line.
    long StatementLine() const { return mStatementLine; }
    // True while lines of an unfinished statement are held (text that
    // ended without ';').
    bool HasPartialStatement() const { return !mPartial.empty(); }
    const std::string& PartialStatement() const { return mPartial; }
    long PartialStatementLine() const { return mPartialLine; }

    // True for a line the splitter skips.
    static bool IsSkippedLine(const std::string& line);

private:
    std::string mPartial;
    std::string mStatement;
    long mPartialLine = 0;
    long mStatementLine = 0;
};

// True when the statement's first word is SELECT (any case): such a
// statement returns rows and runs as a query.
bool IsSelectStatement(const std::string& statement);
