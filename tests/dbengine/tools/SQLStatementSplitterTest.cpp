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
    for (const std::string& line : c.lines)
        if (splitter.AddLine(line, ++number))
            found.emplace_back(splitter.StatementLine(), splitter.Statement());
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
        // Only a ';' ending the line ends a statement; one inside stays.
        SplitCase{"SemicolonInside",
                  {"INSERT INTO t VALUES ('a;b');", "SELECT ';' FROM t -- x", "WHERE a = 1;\r"},
                  {{1, "INSERT INTO t VALUES ('a;b')"}, {2, "SELECT ';' FROM t -- x\nWHERE a = 1"}},
                  ""},
        SplitCase{"UnfinishedAtTheEnd", {"SELECT 1;", "SELECT", "2"}, {{1, "SELECT 1"}}, "SELECT\n2"},
        SplitCase{"EmptyStatement", {";", "  ;"}, {{1, ""}, {2, "  "}}, ""}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(SelectStatement, IsTheFirstWordInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"SELECT 1", true},        {"  select\n*", true},     {"\nSeLeCt(1)", true},
        {"SELECT", true},          {"SELECTED", false},       {"SELECT_1", false},
        {"INSERT INTO t SELECT * FROM u", false}, {"", false}, {"SELEC", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, IsSelectStatement(c.first)) << c.first;
}

}  // namespace
