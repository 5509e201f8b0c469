// The runtime SQL layer's tokenizer, its tests of identifiers and integers,
// the WHERE grammar with its errors, and the constraint trees UPDATE and
// DELETE hand an engine.
#include "TableEngine.h"

#include "Common/database/ConditionValues.h"
#include "Common/database/DatabaseShutdownContext.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Splits a whole text by calling sqlParseToken until nothing is left. Each call takes its token
// off the front of the string passed in, so the loop needs no position of its own. The tests
// further down use sqlNextToken on an SQLText instead, which also tracks brackets and unclosed
// quotes, and build on it to parse conditions and turn them into constraint trees.
std::vector<std::string> Tokens(const char* text)
{
    string remaining(text);
    std::vector<std::string> out;
    // The cap makes a tokenizer that stops consuming its input fail a comparison instead of
    // hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
        const string token = sqlParseToken(remaining);
        // Both must be empty to stop. An empty token with text still remaining is recorded, so it
        // shows up as a difference.
        if (token.IsEmpty() && remaining.IsEmpty()) break;
        out.push_back(std::string(token.CString(), token.Length()));
    }
    return out;
}

TEST(SQLTokenizer, SplitsTextAsTheGrammarReadsIt)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // Quoted tokens keep their outer quotes, with doubled quotes inside reduced to one, and an
    // unclosed quote gains its closing mark. Brackets are dropped. "<>" is one token but "< >" and
    // "=>" are two each. A minus joins a digit that follows it directly, and stays inside a word
    // as in "x-1". The byte E9 separates words. When adding such bytes, note that a hex escape in
    // C++ swallows any hex digits after it, so a following letter from a to f needs a split
    // literal.
    const Case cases[] = {
        {"  (x", {"(", "x"}},
        {"a<>b", {"a", "<>", "b"}},
        {"a< >b", {"a", "<", ">", "b"}},
        {"a=>b", {"a", "=", ">", "b"}},
        {"a<=b>=c", {"a", "<=", "b", ">=", "c"}},
        {"'it''s'", {"'it's'"}},
        {"\"say \"\"hi\"\"\"", {"\"say \"hi\"\""}},
        {"'open", {"'open'"}},
        {"[unit price]=1", {"unit price", "=", "1"}},
        {"[open", {"open"}},
        {"\xE9word caf\xE9x", {"word", "caf", "x"}},
        {"x-1 -1 - 1.2.3", {"x-1", "-1", "-", "1.2.3"}},
        {"count(*),t.c;", {"count", "(", "*", ")", ",", "t", ".", "c", ";"}},
        {"commit;rollback", {"commit", ";", "rollback"}},
        {"a+b!c", {"a+b!c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.tokens, Tokens(c.text)) << c.text;

    // Blanks alone give an empty token and are used up, which lets callers take an empty token as
    // the end of the text.
    string blanks("   \t ");
    EXPECT_EQ("", std::string(sqlParseToken(blanks).CString()));
    EXPECT_TRUE(blanks.IsEmpty());
    // Blanks before a token are skipped, while those after it stay in the rest.
    string rest("  ( x");
    EXPECT_EQ("(", std::string(sqlParseToken(rest).CString()));
    EXPECT_EQ(" x", std::string(rest.CString()));
}

TEST(SQLTokenizer, PushingBackPutsTheTokenBeforeABlank)
{
    SQLText text(string("a b"));
    const string a = sqlNextToken(text);
    // Pushing back puts the token and one blank before the unread text. After "a" is read, " b"
    // remains, so the result is "a  b" with two blanks. The added blank keeps the token from
    // running into whatever follows it.
    sqlPushBackToken(text, a);
    EXPECT_EQ("a  b", std::string(mid(text.text, text.position).CString()));
    EXPECT_EQ("a", std::string(sqlNextToken(text).CString()));
    EXPECT_EQ("b", std::string(sqlNextToken(text).CString()));
}

// A name in brackets is a name whatever it says (a keyword, blanks), and
// stays one when pushed back; a quote or bracket that nothing closes is
// marked, for the statement to be refused.
TEST(SQLTokenizer, TellsNamesInBracketsAndWhatNothingCloses)
{
    struct Case {
        const char* text;
        std::vector<std::string> bracketed;
        bool unclosed;
    };
    const Case cases[] = {
        {"a [b] 'c' [order date]", {"b", "order date"}, false},
        {"'it''s' \"x\"", {}, false},
        {"x = 'open", {}, true},
        {"x = \"open", {}, true},
        {"[open", {"open"}, true},
        {"'[' ']'", {}, false},
    };
    for (const Case& c : cases) {
        SQLText text{string(c.text)};
        std::vector<std::string> bracketed;
        // The bracketed flag describes the token just read, so it has to be looked at before the
        // next call. An empty quoted text does not end the loop, since its token still has its
        // quotes.
        for (string token = sqlNextToken(text); !token.IsEmpty(); token = sqlNextToken(text))
            if (text.bracketed) bracketed.push_back(token.CString());
        EXPECT_EQ(c.bracketed, bracketed) << c.text;
        // Read only after the loop, so the mark must survive the later reads up to the end of the
        // text.
        EXPECT_EQ(c.unclosed, text.unclosed) << c.text;
    }
    SQLText text(string("[select x] y"));
    const string name = sqlNextToken(text);
    sqlPushBackToken(text, name);
    EXPECT_EQ("select x", std::string(sqlNextToken(text).CString()));
    // The flag returns with the pushed-back name, and "select x" is read again as one token
    // despite its keyword and blank. The plain y after it clears the flag.
    EXPECT_TRUE(text.bracketed);
    EXPECT_EQ("y", std::string(sqlNextToken(text).CString()));
    EXPECT_FALSE(text.bracketed);
}

TEST(SQLTokenizer, IdentifiersAndIntegers)
{
    struct Case {
        const char* text;
        bool identifier;
        bool integer;
    };
    // A blank is allowed within an identifier because names in brackets may hold one. Of the high
    // bytes, 81 can start a name and 80 cannot. An integer is digits alone, so "-1" is not one,
    // nor is the empty text.
    const Case cases[] = {
        {"", false, false},          {"a", true, false},         {"Name_2#", true, false},
        {"unit price", true, false}, {"1a", false, false},       {"*", false, false},
        {"a-b", false, false},       {"\x80x", false, false},    {"\x81x", true, false},
        {"x\xFF", true, false},      {"123", false, true},       {"12a", false, false},
        {"-1", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.identifier, sqlValidIdentifier(string(c.text))) << c.text;
        EXPECT_EQ(c.integer, sqlValidInteger(string(c.text))) << c.text;
    }
}

// Writes a parsed condition as text, recursing through AND and OR and putting parentheses around
// each pair so that the grouping can be compared. A value on the right is quoted, even a number,
// and a column is not, which is how the cases tell the two apart.
std::string ConditionText(const selectConstraint* node)
{
    if (!node) return "-";
    if (node->op == kOperatorAnd || node->op == kOperatorOr)
        return "(" + ConditionText(node->left) + " " + tables::Op(node->op) + " " + ConditionText(node->right) + ")";
    std::string column = node->column.CString();
    if (!node->qualifier.IsEmpty()) column = std::string(node->qualifier.CString()) + "." + column;
    if (node->function == kFunctionUpper) column = "upper(" + column + ")";
    if (node->function == kFunctionLower) column = "lower(" + column + ")";
    std::string text = column + " " + tables::Op(node->op);
    // These two operators have no right side, so the text ends before the value is looked at.
    if (node->op == kOperatorIsNull || node->op == kOperatorIsNotNull) return text;
    if (node->rightIsColumn)
        return text + " " + (node->rightQualifier.IsEmpty() ? "" : std::string(node->rightQualifier.CString()) + ".") +
               node->value.CString();
    return text + " '" + node->value.CString() + "'";
}

// Parses conditions against a plain instance of the database class, with no table engine behind
// it. One database serves all the cases of a test.
class Conditions : public ::testing::Test {
protected:
    void TearDown() override { delete getDBShutdownContext(); }

    // The parsed tree as text, or the error's code and message.
    std::string Parse(const std::string& where, std::string* after = nullptr)
    {
        DatabaseObject* db = database.db();
        // Clears the error of the previous case, so that a failure reports its own code and
        // message.
        ZEFADatabaseSetError(db, 0, nullptr);
        SQLText text(string(where.c_str()));
        selectConstraint* tree = nullptr;
        if (!ParseSelectConstraint(db, text, &tree)) {
            // On failure the parser must leave the caller's pointer null, so there is no tree to
            // free.
            EXPECT_EQ(nullptr, tree);
            return std::to_string(db->errorCode) + " " + fake::Text(db->errorMessage);
        }
        // Reads the first token the condition did not take, which is where a caller would go on
        // with the rest of the statement.
        if (after) *after = sqlNextToken(text).CString();
        const std::string out = ConditionText(tree);
        delete tree;
        return out;
    }

    Held database{CreateInstance(DatabaseClass())};
};

// AND and OR have equal rank and group to the right: "a = 1 AND b = 2 OR c = 3" becomes a = 1 and
// (b = 2 or c = 3), so a row with a = 0 and c = 3 does not match. In "x = NULL" the right side
// comes out unquoted, which means it was read as a column name; only IS NULL tests for null.
TEST_F(Conditions, ParseIntoRightGroupedTrees)
{
    struct Case {
        const char* where;
        const char* tree;
    };
    const Case cases[] = {
        {"a = 1 AND b = 2 OR c = 3", "(a = '1' and (b = '2' or c = '3'))"},
        {"a = 1 or b <> 2 and c >= 3", "(a = '1' or (b <> '2' and c >= '3'))"},
        {"upper(name) = 'A'", "upper(name) = 'A'"},
        {"LOWER ( name ) < \"b\"", "lower(name) < 'b'"},
        {"t.x <= u.y", "t.x <= u.y"},
        {"x > y", "x > y"},
        {"x = NULL", "x = NULL"},
        {"x IS NULL and y is not null", "(x is null and y is not null)"},
        {"x NOT LIKE 'a%' OR x like \"abc\"", "(x not like 'a%' or x like 'abc')"},
        {"x = -3 and y = 1.5", "(x = '-3' and y = '1.5')"},
        {"[unit price] < 'it''s'", "unit price < 'it's'"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.tree, Parse(c.where)) << c.where;
}

TEST_F(Conditions, ReportTheFirstErrorWordForWord)
{
    struct Case {
        const char* where;
        const char* error;
    };
    // Where the text ends too early the offending token is empty, so the message for "x" ends in a
    // blank. The word upper is taken as the function even before "=", hence the demand for "(".
    // Its argument is a bare column: in "upper(t.name)" the dot stands where ")" is expected.
    const Case cases[] = {
        {"name LIKE abc", "201 Quotes expected after LIKE operation"},
        {"name NOT LIKE 5", "201 Quotes expected after LIKE operation"},
        {"x IS NOT 5", "201 Invalid operator NOT"},
        {"x IS 5", "201 Invalid operator 5"},
        {"x NOT = 1", "201 Invalid operator ="},
        {"x ! 2", "201 Invalid operator !"},
        {"x", "201 Invalid operator "},
        {"upper = 1", "200 Expected '('"},
        {"upper(t.name) = 'A'", "200 Expected ')'"},
        {"1x = 2", "201 Invalid column/table identifier"},
        {"t.1 = 2", "201 Invalid column/table identifier"},
        {"x = t.1", "201 Invalid column/table identifier"},
        {"a = 1 and", "201 Invalid column/table identifier"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, Parse(c.where)) << c.where;
}

// A condition carries no end mark of its own. It stops at the first token after a comparison that
// is neither AND nor OR and leaves that token unread for the clause that follows.
TEST_F(Conditions, EndBeforeTheTokenThatIsNoAndOrOr)
{
    std::string after;
    EXPECT_EQ("a = '1'", Parse("a = 1 order by x", &after));
    EXPECT_EQ("order", after);
    EXPECT_EQ("a = b", Parse("a = b group by c", &after));
    EXPECT_EQ("group", after);
}

TEST_F(Conditions, AreBoundedInLength)
{
    std::string where = "c = 0";
    // Counting from 1 adds one comparison fewer than the limit to the "c = 0" already there, so
    // the text holds exactly the limit. It must parse, shown by the opening parenthesis where an
    // error would begin with its code, and one more comparison must be refused.
    for (int i = 1; i < kMaxConditionComparisons; ++i) where += " and c = " + std::to_string(i);
    EXPECT_EQ('(', Parse(where)[0]);
    EXPECT_EQ("200 Too many conditions in WHERE clause", Parse(where + " or d = 1"));
}

TEST(LikePatterns, MatchByBytesAndStayFlatOnLongPatterns)
{
    struct Case {
        const char* value;
        const char* pattern;
        bool match;
    };
    // "%" matches any run of bytes, including none, and "_" exactly one. "%bc" against "abcbc"
    // needs a second try: the first "bc" is not at the end, so the match has to move on to the
    // later one.
    const Case cases[] = {
        {"abc", "abc", true},   {"abc", "ABC", false}, {"abc", "a_c", true},  {"ac", "a_c", false},
        {"abc", "%", true},     {"", "%", true},       {"", "", true},        {"a", "", false},
        {"abcbc", "%bc", true}, {"abcbd", "%bc", false}, {"aXbYc", "a%b%c", true}, {"acb", "a%b%c", false},
        {"x%y", "x%y", true},   {"mississippi", "%iss%pi", true}, {"mississippi", "%iss%ssx%", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, MatchLikePattern((const uint8_t*)c.value, (long)strlen(c.value), (const uint8_t*)c.pattern,
                                            (long)strlen(c.pattern)))
            << c.value << " LIKE " << c.pattern;
    // A pattern of many "%_" pairs against a long value: a matcher that
    // recursed per "%" would run out of stack or time here.
    std::string value(20000, 'a'), pattern;
    // Each "_" needs one byte, so 20000 pairs fit the 20000 bytes exactly, with each "%" matching
    // nothing.
    for (int i = 0; i < 20000; ++i) pattern += "%_";
    EXPECT_TRUE(MatchLikePattern((const uint8_t*)value.data(), (long)value.size(), (const uint8_t*)pattern.data(),
                                 (long)pattern.size()));
    // The added "b" needs one byte more than the value has, so no split can match. The matcher has
    // to find this out without trying every way of sharing the bytes among the "%" signs.
    pattern += "b";
    EXPECT_FALSE(MatchLikePattern((const uint8_t*)value.data(), (long)value.size(), (const uint8_t*)pattern.data(),
                                  (long)pattern.size()));
}

TEST(ColumnConstraints, KeepOnlyWhatAnEngineCanBeHanded)
{
    Held database(CreateInstance(DatabaseClass()));
    struct Case {
        const char* where;
        const char* tree;         // BuildTableConstraint
        const char* withoutRows;  // without comparisons of two columns
    };
    // LIKE and IS NULL become "-", while the AND or OR above them is kept with its other side. A
    // table qualifier is dropped, so t.a becomes a. A comparison of two columns keeps the second
    // name as its value, printed as 'b', unless the caller asks to leave such comparisons out.
    const Case cases[] = {
        {"a = 1 AND b LIKE 'x%'", "(a = '1' and -)", "(a = '1' and -)"},
        {"a = 1 OR c IS NULL", "(a = '1' or -)", "(a = '1' or -)"},
        {"upper(a) <> 'X'", "upper(a) <> 'X'", "upper(a) <> 'X'"},
        {"a = b", "a = 'b'", "-"},
        {"t.a > 2 and b = c or d < 4", "(a > '2' and (b = 'c' or d < '4'))", "(a > '2' and (- or d < '4'))"},
    };
    for (const Case& c : cases) {
        SQLText text{string(c.where)};
        selectConstraint* tree = nullptr;
        ASSERT_TRUE(ParseSelectConstraint(database.db(), text, &tree)) << c.where;
        ZEFAcolumnConstraints* built = BuildTableConstraint(tree);
        EXPECT_EQ(c.tree, tables::TreeText(built)) << c.where;
        disposeZEFAcolumnConstraint(built);
        // Built a second time from the same parsed tree, so the first build and its disposal must
        // leave that tree intact. The built constraints are disposed of separately from the tree.
        built = BuildTableConstraint(tree, false);
        EXPECT_EQ(c.withoutRows, tables::TreeText(built)) << c.where;
        disposeZEFAcolumnConstraint(built);
        delete tree;
    }
    // There is no fixture here to do this, so the test deletes the context itself, while the
    // database is still in scope.
    delete getDBShutdownContext();
}

}  // namespace
