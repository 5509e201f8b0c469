// Cutting SQL text into statements the way scripts and the shell read it.
#include "dbengine/tools/SQLStatementSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct SplitCase {
    const char* name;
    std::vector<std::string> lines;
    // Each statement with the number of its first line.
    std::vector<std::pair<long, std::string>> statements;
    std::string leftOver;
};

class SplitStatements : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStatements, GivesEachStatementWithItsFirstLine)
{
    const SplitCase& c = GetParam();
    SQLStatementSplitter splitter;
    std::vector<std::pair<long, std::string>> found;
    long number = 0;
    for (const std::string& line : c.lines) {
        splitter.AddLine(line, ++number);
        while (splitter.NextStatement())
            found.emplace_back(splitter.StatementLine(), splitter.Statement());
    }
    EXPECT_EQ(c.statements, found);
    EXPECT_EQ(!c.leftOver.empty(), splitter.HasPartialStatement());
    EXPECT_EQ(c.leftOver, splitter.PartialStatement());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitStatements,
    ::testing::Values(
        SplitCase{"OnePerLine", {"SELECT 1;", "COMMIT;"}, {{1, "SELECT 1"}, {2, "COMMIT"}}, ""},
        SplitCase{"OverSeveralLines",
                  {"CREATE TABLE t (a integer,", "                b varchar);", "SELECT a", "  FROM t ;  "},
                  {{1, "CREATE TABLE t (a integer,\n                b varchar)"}, {3, "SELECT a\n  FROM t "}},
                  ""},
        // Comments and blank lines are skipped, also inside a statement.
        SplitCase{"CommentsAndBlanks",
                  {"-- first", "", "   ", "SELECT a,", "  -- the second column", "\t", "b FROM t;", "  --;"},
                  {{4, "SELECT a,\nb FROM t"}},
                  ""},
        // A ';' inside a quoted text ends nothing.
        SplitCase{"SemicolonInside",
                  {"INSERT INTO t VALUES ('a;b');", "SELECT ';' FROM t -- x", "WHERE a = 1;\r"},
                  {{1, "INSERT INTO t VALUES ('a;b')"}, {2, "SELECT ';' FROM t -- x\nWHERE a = 1"}},
                  ""},
        // "--" outside a quoted text comments out the rest of its line: a
        // ';' or a quote there counts for nothing, and a statement begins
        // on the line after a comment that follows the last one.
        SplitCase{"CommentAfterAStatement",
                  {"INSERT INTO t (a) VALUES (1); -- note", "COMMIT;", "SELECT 1; -- it's done; really"},
                  {{1, "INSERT INTO t (a) VALUES (1)"}, {2, "COMMIT"}, {3, "SELECT 1"}},
                  ""},
        SplitCase{"CommentsInsideAStatement",
                  {"SELECT a, -- the key; 'b", "  '--c;' FROM t--;", "WHERE a = 5--3;", "; SELECT 2;"},
                  {{1, "SELECT a, -- the key; 'b\n  '--c;' FROM t--;\nWHERE a = 5--3;\n"}, {4, " SELECT 2"}},
                  ""},
        SplitCase{"CommentAtTheEnd", {"SELECT 1; -- done", "  -- and more"}, {{1, "SELECT 1"}}, ""},
        SplitCase{"UnfinishedBeforeAComment", {"SELECT 1; SELECT -- 2;"}, {{1, "SELECT 1"}}, " SELECT -- 2;"},
        SplitCase{"UnfinishedAtTheEnd", {"SELECT 1;", "SELECT", "2"}, {{1, "SELECT 1"}}, "SELECT\n2"},
        // An empty statement is nothing: no statement is given for it.
        SplitCase{"EmptyStatements", {";", "  ;", "SELECT 1;;", "  ; -- none", ";SELECT 2;"}, {{3, "SELECT 1"}, {5, "SELECT 2"}}, ""},
        // Every ';' outside a quoted text ends a statement, wherever it is.
        SplitCase{"SeveralOnALine",
                  {"INSERT INTO a VALUES (5); INSERT INTO a VALUES (6);", "SELECT 1; garbage here;"},
                  {{1, "INSERT INTO a VALUES (5)"}, {1, " INSERT INTO a VALUES (6)"}, {2, "SELECT 1"}, {2, " garbage here"}},
                  ""},
        SplitCase{"EndingOnTheNextLine", {"SELECT 1; SELECT", "  2; SELECT 3", ";"},
                  {{1, "SELECT 1"}, {1, " SELECT\n  2"}, {2, " SELECT 3\n"}}, ""},
        // A literal goes on over lines, blank and "--" ones too, until its
        // closing quote; a doubled quote closes nothing.
        SplitCase{"LiteralOverLines",
                  {"INSERT INTO t VALUES ('a;", "", "-- b;", "c''; d'); SELECT", "-- skipped", "1;"},
                  {{1, "INSERT INTO t VALUES ('a;\n\n-- b;\nc''; d')"}, {4, " SELECT\n1"}},
                  ""},
        // A quote inside a word or a number opens nothing; N'...' and a
        // double-quoted name are quoted texts.
        SplitCase{"QuotesInWordsAndNames",
                  {"SELECT O'Brien; SELECT 1'; SELECT N'x;y', \"n;m\", 'p'N'q;';"},
                  {{1, "SELECT O'Brien"}, {1, " SELECT 1'"}, {1, " SELECT N'x;y', \"n;m\", 'p'N'q;'"}},
                  ""},
        SplitCase{"UnclosedLiteralAtTheEnd", {"SELECT 2; SELECT 'a;", "b"}, {{1, "SELECT 2"}}, " SELECT 'a;\nb"},
        // A NUL byte inside a literal is a byte of it: the literal goes on
        // to its closing quote, and the statements after it are cut as
        // ever (the engine then refuses the one that holds the NUL).
        SplitCase{"NulInsideALiteral",
                  {std::string("INSERT INTO t VALUES ('a\0b'); INSERT INTO t VALUES ('c');", 57), "SELECT a FROM t;"},
                  {{1, std::string("INSERT INTO t VALUES ('a\0b')", 28)}, {1, " INSERT INTO t VALUES ('c')"}, {2, "SELECT a FROM t"}},
                  ""}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// A literal is read with the ESCAPE character in force when the statement
// is cut: an escaped quote does not close it.
TEST(SplitStatementsWithEscape, AnEscapedQuoteClosesNoLiteral)
{
    const std::string line = "INSERT INTO t VALUES ('a\\';b'); SELECT 2;";
    const struct {
        unsigned char escape;
        std::vector<std::string> statements;
    } cases[] = {
        {'\\', {"INSERT INTO t VALUES ('a\\';b')", " SELECT 2"}},
        {0, {"INSERT INTO t VALUES ('a\\'", "b')", " SELECT 2"}},
    };
    for (const auto& c : cases) {
        SQLStatementSplitter splitter;
        splitter.AddLine(line, 1);
        std::vector<std::string> found;
        while (splitter.NextStatement(c.escape))
            found.push_back(splitter.Statement());
        EXPECT_EQ(c.statements, found) << "escape " << (int)c.escape;
        EXPECT_FALSE(splitter.HasPartialStatement());
    }
}

// Statements taken one by one from a long line, and from lines added in
// between, each come whole and with the line they begin on, however much
// text was taken before them.
TEST(SplitStatementsInBulk, ManyStatementsOnLongLinesComeWholeAndInOrder)
{
    SQLStatementSplitter splitter;
    std::string line;
    for (int i = 0; i < 2000; ++i)
        line += "SELECT " + std::to_string(i) + ";";
    splitter.AddLine(line + " INSERT INTO t VALUES ('a;", 1);
    splitter.AddLine("b'", 2);
    splitter.AddLine(line + "SELECT 'end';", 3);
    std::vector<std::pair<long, std::string>> found;
    while (splitter.NextStatement())
        found.emplace_back(splitter.StatementLine(), splitter.Statement());
    ASSERT_EQ(4001u, found.size());
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(std::make_pair(1L, "SELECT " + std::to_string(i)), found[(size_t)i]);
    // The literal closes on line 2; the statement ends on line 3.
    EXPECT_EQ(std::make_pair(1L, std::string(" INSERT INTO t VALUES ('a;\nb'\nSELECT 0")), found[2000]);
    for (int i = 1; i < 2000; ++i)
        EXPECT_EQ(std::make_pair(3L, "SELECT " + std::to_string(i)), found[(size_t)i + 2000]);
    EXPECT_EQ(std::make_pair(3L, std::string("SELECT 'end'")), found[4000]);
    EXPECT_FALSE(splitter.HasPartialStatement());
}

TEST(SelectStatement, IsTheFirstWordInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"SELECT 1", true},        {"  select\n*", true},     {"\nSeLeCt(1)", true},
        {"SELECT", true},          {"SELECTED", false},       {"SELECT_1", false},
        {"INSERT INTO t SELECT * FROM u", false}, {"", false}, {"SELEC", false},
        {"-- first\n  SELECT 1", true}, {"-- SELECT\nINSERT INTO t VALUES (1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, IsSelectStatement(c.first)) << c.first;
}

}  // namespace
