// Cuts SQL text read line by line into statements, as the engine shell and
// the SQL script tests read it. A statement ends at every ";" that lies
// outside a quoted text, wherever it is on its line, so a line may hold
// several statements and a statement may run over several lines (joined by
// line feeds); the ";" is dropped. A quoted text is a string literal,
// opened by a quote where a token may begin (N'...' too) and closed as the
// engine's tokenizer closes it (a doubled quote, or a byte after the
// ESCAPE character in force, does not close it), or text in double quotes
// (which the engine refuses: the dialect has no quoted names). "--"
// outside a quoted text comments out the rest of its line, as in the
// engine: a ";" or a quote there counts for nothing, and the comment stays
// in the statement's text, where the engine reads it as a blank. Lines
// that are blank or wholly a comment are skipped, also between the lines
// of a statement, but not inside a quoted text. A line is handed in without
// its line feed.
#pragma once

#include <string>
#include <utility>
#include <vector>

class SQLStatementSplitter {
public:
    // Adds one line.
    void AddLine(const std::string& line, long lineNumber = 0);
    // Takes the next complete statement from the text added, reading string
    // literals with the escape character `escape` (0: none); true when there
    // was one, which Statement() then holds until the next call. Empty
    // statements (a ";" after nothing but blanks and comments) are passed
    // over. A caller
    // that runs each statement before it asks for the next passes the
    // escape character the statements before left in force.
    bool NextStatement(unsigned char escape = 0);
    // The statement taken, without its ";".
    const std::string& Statement() const { return mStatement; }
    // The number given with the line where the statement's text begins.
    long StatementLine() const { return mStatementLine; }
    // True while text that no ";" has ended yet is held (more than blanks
    // and comments).
    bool HasPartialStatement() const;
    // That text, as it stands (empty when there is none).
    std::string PartialStatement() const { return HasPartialStatement() ? mHeld.substr(mStart) : std::string(); }
    long PartialStatementLine() const;

    // True for a line the splitter skips (outside a quoted text).
    static bool IsSkippedLine(const std::string& line);

private:
    // Scans on from mScanned for the ";" that ends the statement begun at
    // mStart: its offset, or npos, with mScanned where a later scan goes on
    // (at the opening quote of a quoted text the text ends in, then
    // mQuoted is true).
    size_t ScanForEnd();
    // Drops the text taken once it is most of what is held.
    void Compact();
    // Forgets everything held.
    void Clear();
    // The line number of the byte at `offset` in mHeld.
    long LineAt(size_t offset) const;
    // The offset of the first byte from mStart on that is neither a blank
    // nor in a comment.
    size_t FirstNonBlank() const;

    std::string mHeld;   // text added; what lies before mStart is taken
    size_t mStart = 0;
    size_t mScanned = 0;
    bool mQuoted = false;
    // Where each line added begins in mHeld, with its number, in order.
    std::vector<std::pair<size_t, long>> mLineStarts;
    std::string mStatement;
    long mStatementLine = 0;
    unsigned char mEscape = 0;  // what the scan so far read literals with
};

// True when the statement's first word (after blanks and comments) is
// SELECT (any case): such a statement returns rows and runs as a query.
bool IsSelectStatement(const std::string& statement);
