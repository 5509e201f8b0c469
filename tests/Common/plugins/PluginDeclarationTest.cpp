// Declarations plug-ins give for their methods and events, and the scanner
// underneath: one table of declaration texts and what they must give.
#include "Common/plugins/DeclarationTokenizer.h"
#include "Common/plugins/LoadedClass.h"
#include "Common/plugins/PluginDeclaration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/IntrinsicClasses.h"

namespace {

// A framework class named RecordSet, so that parameters typed by class
// names (and the old name DatabaseCursor) find one.
ObjectDefinition* RecordSetClass()
{
    // Built once and never freed, because the table of intrinsic classes keeps the pointer.
    static ObjectDefinition* definition = [] {
        // If a class of this name is already registered it is used, so that type comparisons by
        // address meet the same definition the parser finds.
        if (ObjectDefinition* existing = getIntrinsicClass(string("RecordSet"))) return existing;
        ObjectDefinition* made = new ObjectDefinition;
        made->className = string("RecordSet");
        addIntrinsicClass(made);
        return made;
    }();
    return definition;
}

// What one parsed parameter must be. Types are compared by address, which works because each
// built-in type and class has one shared object.
struct Param {
    std::string name;
    const PropertyType* type;
    bool byRef;
    bool hasDefault;
};

// When parses is false the remaining members are not compared, so such rows leave them empty.
struct Case {
    const char* text;
    bool parses;
    std::string name;
    std::string parameterText;
    std::string returnTypeName;
    const PropertyType* returnType;
    std::vector<Param> params;
    bool extends;
    bool assigns;
};

TEST(PluginDeclaration, TableOfDeclarations)
{
    // Must come before the first parse: a declaration that names a class not yet registered is
    // refused, as the NoSuchClass rows show.
    const PropertyType* recordSet = RecordSetClass();
    // The parameter text is kept as written, without the comma that may end the list, while the
    // return type is given by its current name: "DatabaseCursor" stays in the parameter text but
    // comes back as "RecordSet". An unknown type anywhere fails the whole declaration, as do a
    // parameter without a type and ByVal together with ByRef. Extends and Assigns are reported as
    // flags on the declaration and are not part of the parameter's name.
    const Case cases[] = {
        {"Sub Close()", true, "Close", "", "", nullptr, {}, false, false},
        {"Close", true, "Close", "", "", nullptr, {}, false, false},
        {"Function Count() As Integer", true, "Count", "", "Integer", &integerType, {}, false, false},
        {"EncodeBase64(data As String, lineWrap As Integer = 76) As String", true, "EncodeBase64",
         "data As String, lineWrap As Integer = 76", "String", &stringType,
         {{"data", &stringType, false, false}, {"lineWrap", &integerType, false, true}}, false, false},
        {"LastRowID(tableName as String) As Integer", true, "LastRowID", "tableName as String", "Integer",
         &integerType, {{"tableName", &stringType, false, false}}, false, false},
        // A negative default is two tokens.
        {"Shift(by As Integer = -1)", false, "", "", "", nullptr, {}, false, false},
        // A comma right before the closing parenthesis ends the list.
        {"Pair(a As Double, b As Single,)", true, "Pair", "a As Double, b As Single", "", nullptr,
         {{"a", &doubleType, false, false}, {"b", &singleType, false, false}}, false, false},
        {"Grow(Extends w As Integer, Assigns v As Boolean)", true, "Grow",
         "Extends w As Integer, Assigns v As Boolean", "", nullptr,
         {{"w", &integerType, false, false}, {"v", &booleanType, false, false}}, true, true},
        // Assigns counts only on the last parameter.
        {"Put(Assigns v As Integer, w As Integer)", true, "Put", "Assigns v As Integer, w As Integer", "",
         nullptr, {{"v", &integerType, false, false}, {"w", &integerType, false, false}}, false, false},
        {"Fill(Const c As color, ByRef n As Integer)", true, "Fill", "Const c As color, ByRef n As Integer", "",
         nullptr, {{"c", &colourType, false, false}, {"n", &integerType, true, false}}, false, false},
        {"Rows(rs As DatabaseCursor) As DatabaseCursor", true, "Rows", "rs As DatabaseCursor", "RecordSet",
         recordSet, {{"rs", recordSet, false, false}}, false, false},
        {"Raw(data As NoSuchClass)", false, "", "", "", nullptr, {}, false, false},
        {"Twice(x As Integer) As NoSuchClass", false, "", "", "", nullptr, {}, false, false},
        {"Two(ByVal ByRef x As Integer)", false, "", "", "", nullptr, {}, false, false},
        {"NoType(x)", false, "", "", "", nullptr, {}, false, false},
        {"Array(x( As Integer)", false, "", "", "", nullptr, {}, false, false},
        {"123()", false, "", "", "", nullptr, {}, false, false},
        {"", false, "", "", "", nullptr, {}, false, false},
        // Without As, whatever follows is ignored.
        {"Go() garbage here", true, "Go", "", "", nullptr, {}, false, false},
        {"Sub Open // a comment", true, "Open", "", "", nullptr, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for every row, so nothing from an earlier declaration can make a later one
        // pass.
        PluginDeclaration parsed;
        ASSERT_EQ(c.parses, ParsePluginDeclaration(c.text, &parsed));
        if (!c.parses) {
            // A failed parse leaves no parameters behind, even if some were read before the error,
            // so there is nothing to free.
            EXPECT_EQ(0, parsed.parameterCount);
            EXPECT_EQ(nullptr, parsed.parameters);
            continue;
        }
        EXPECT_EQ(c.name, parsed.name.CString());
        EXPECT_EQ(c.parameterText, parsed.parameterText.CString());
        EXPECT_EQ(c.returnTypeName, parsed.returnTypeName.CString());
        EXPECT_EQ(c.returnType, parsed.returnType);
        EXPECT_EQ(c.extends, parsed.extends);
        EXPECT_EQ(c.assigns, parsed.assigns);
        // Has to stop the test on a mismatch, because the loop below indexes both arrays by the
        // expected count.
        ASSERT_EQ((int32_t)c.params.size(), parsed.parameterCount);
        for (size_t i = 0; i < c.params.size(); ++i) {
            EXPECT_STREQ(c.params[i].name.c_str(), parsed.parameters[i].name);
            EXPECT_EQ(c.params[i].type, parsed.parameters[i].parameterType);
            EXPECT_EQ(c.params[i].byRef, parsed.parameters[i].byRef != 0);
            EXPECT_EQ(c.params[i].hasDefault, parsed.parameters[i].hasDefault != 0);
        }
        // After a successful parse the parameters belong to the caller, who frees them with their
        // count.
        FreePluginParameters(parsed.parameters, parsed.parameterCount);
    }
}

TEST(PluginDeclaration, ArrayParametersGetTheirOwnArrayType)
{
    PluginDeclaration parsed;
    ASSERT_TRUE(ParsePluginDeclaration("Sum(values() As Integer) As Integer", &parsed));
    ASSERT_EQ(1, parsed.parameterCount);
    const PropertyType* type = parsed.parameters[0].parameterType;
    // The kind is checked first because the casts below are valid only for an array type. The
    // array type is made for the parameter, so its element type and dimensions are compared, not
    // its address.
    ASSERT_EQ(kArrayTypeKind, type->kind);
    EXPECT_EQ(&integerType, static_cast<const ArrayPropertyType*>(type)->elementType);
    EXPECT_EQ(1, static_cast<const ArrayPropertyType*>(type)->dimensions);
    FreePluginParameters(parsed.parameters, parsed.parameterCount);
}

TEST(PluginDeclaration, ThirtyTwoParametersAtMost)
{
    std::string text = "Many(";
    // Each parameter ends in a comma. Closing the list right there gives exactly
    // kMaxPluginParameters, since a final comma adds none; appending "last As Integer" makes it
    // one too many and the parse must fail.
    for (int i = 0; i < kMaxPluginParameters; ++i) text += "p" + std::to_string(i) + " As Integer,";
    PluginDeclaration parsed;
    ASSERT_TRUE(ParsePluginDeclaration((text + ")").c_str(), &parsed));
    EXPECT_EQ(kMaxPluginParameters, parsed.parameterCount);
    FreePluginParameters(parsed.parameters, parsed.parameterCount);
    EXPECT_FALSE(ParsePluginDeclaration((text + "last As Integer)").c_str(), &parsed));
}

TEST(PluginDeclaration, PrototypeFillsTheMethodRecord)
{
    // The two integers are never called; their addresses merely show which implementation ended up
    // in which slot.
    int function = 0;
    int setter = 0;
    const ZEFAmethodDefinition record = {&function, &setter, "Value(Assigns v As Integer)"};
    ObjectMethod method;
    ASSERT_TRUE(BuildPluginMethodPrototype(&method, &record));
    EXPECT_STREQ("Value", method.record.name);
    // The same pointer, not an equal text: the record's name points into the storage of
    // method.name, so that string must stay unchanged as long as the record is used.
    EXPECT_EQ(method.name.CString(), method.record.name);
    EXPECT_EQ(kMethodAssigns, method.record.declarationKind);
    // Slot 0 takes the record's function and slot 1 its setter.
    EXPECT_EQ(&function, method.record.implementations[0].function);
    EXPECT_EQ(&setter, method.record.implementations[1].function);
    FreePluginParameters(method.record.parameters, method.record.parameterCount);
    // The parameters have just been freed and method is used again below, so the stale pointer
    // must not remain in it.
    method.record.parameters = nullptr;

    const ZEFAmethodDefinition bad = {&function, nullptr, "Value(-)"};
    EXPECT_FALSE(BuildPluginMethodPrototype(&method, &bad));
}

// Pairs a text with the codes of its tokens in order; lastText is the text of the final token
// alone.
struct TokenCase {
    const char* text;
    std::vector<int> codes;
    std::string lastText;
};

TEST(DeclarationTokenizer, TableOfTokens)
{
    // 2147483647 is the largest 32-bit integer, so one more turns the literal into a float. In
    // "2e" no digits follow the e, which is therefore handed back and read as an identifier; "&x"
    // likewise falls apart into '&' and x. Six hex digits after &c make a plain colour, seven
    // already the long kind. Const gives the same token as ByVal. The old name DatabaseCursor is
    // replaced even inside a longer identifier: DatabaseCursorField reads as DatabaseField.
    const TokenCase cases[] = {
        {"2147483647", {kTokenIntegerLiteral}, "2147483647"},
        {"2147483648", {kTokenFloatLiteral}, "2147483648"},
        {"999999999", {kTokenIntegerLiteral}, "999999999"},
        {"10000000000", {kTokenFloatLiteral}, "10000000000"},
        {"1.5e-3 .5", {kTokenFloatLiteral, kTokenFloatLiteral}, ".5"},
        {"2e", {kTokenIntegerLiteral, kTokenIdentifier}, "e"},
        {"... .. .", {kTokenEllipsis, kTokenRange, '.'}, "."},
        {"\"say \"\"hi\"\"\"", {kTokenStringLiteral}, "say \"hi\""},
        {"\"open", {kTokenUnterminatedString}, "open"},
        {"&hFF &o17 &b101 &x", {kTokenIntegerLiteral, kTokenIntegerLiteral, kTokenIntegerLiteral, '&', kTokenIdentifier},
         "x"},
        {"&cFF0000 &c1234567", {kTokenColorLiteral, kTokenLongColorLiteral}, "&c1234567"},
        {"#If #pragma #ELSEIF #foo", {kTokenIfDirective, kTokenPragma, kTokenElseIfDirective, '#'}, "#foo"},
        {":= >= <= <> : > <", {kTokenAssign, kTokenGreaterEqual, kTokenLessEqual, kTokenNotEqual, ':', '>', '<'}, "<"},
        {"const BYVAL rem", {kTokenByVal, kTokenByVal, kTokenComment}, "rem"},
        {"databasecursor DatabaseCursorField", {kTokenIdentifier, kTokenIdentifier}, "DatabaseField"},
        {"x ' comment", {kTokenIdentifier, kTokenComment}, "'"},
        {"~F ~ _a1", {kTokenIdentifier, kTokenIdentifier, kTokenIdentifier}, "_a1"},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The scanner keeps its text and position in global state, so one text is scanned at a
        // time and each start replaces the last.
        start_parse(c.text);
        std::vector<int> codes;
        std::string lastText;
        // The limit of 10 tokens ends the loop even if the scanner never reports the end.
        for (int code = yylex_ex(); code != kTokenEnd && codes.size() < 10; code = yylex_ex()) {
            codes.push_back(code);
            lastText = yytext();
            // Scanning stops at the comment mark, so what follows it plays no part in the expected
            // tokens.
            if (code == kTokenComment) break;
        }
        EXPECT_EQ(c.codes, codes);
        EXPECT_EQ(c.lastText, lastText);
    }
}

TEST(DeclarationTokenizer, LongTokensKeepTheirStartAndAreReadToTheirEnd)
{
    std::string text(5000, 'a');
    text += " b";
    start_parse(text.c_str());
    EXPECT_EQ(kTokenIdentifier, yylex());
    // The text is cut to the buffer with room for the final NUL, but the whole run of 5000 letters
    // is consumed: the next token is b and not the rest of the a's.
    EXPECT_EQ((size_t)kTokenBufferSize - 1, strlen(yytext()));
    EXPECT_EQ(kTokenIdentifier, yylex());
    EXPECT_STREQ("b", yytext());

    std::string literal = "\"" + std::string(3000, 'q') + "\"";
    start_parse(literal.c_str());
    EXPECT_EQ(kTokenStringLiteral, yylex());
    // A string literal keeps one character fewer than an identifier. Its closing quote is still
    // found, so the end follows directly.
    EXPECT_EQ((size_t)kTokenBufferSize - 2, strlen(yytext()));
    EXPECT_EQ(kTokenEnd, yylex());
}

TEST(DeclarationTokenizer, PutBacksPositionsAndComments)
{
    start_parse("ab  cd");
    EXPECT_EQ('a', nextchar());
    // Putting a character back also moves the position back, here to 0.
    putback('a');
    EXPECT_EQ(0, get_token_pos());
    // Two characters can wait at once. With a still waiting, x fills the second place and y is
    // lost. They are read in the order they were put back, a and then x, before the text goes on
    // with b.
    putback('x');
    putback('y');  // a third one is dropped
    EXPECT_EQ('a', nextchar());
    EXPECT_EQ('x', nextchar());
    EXPECT_EQ('b', nextchar());
    EXPECT_TRUE(SpaceBeforeNextToken());
    // A token put back is returned before any more text is scanned, so the next call gives
    // kTokenAs and the one after it reads cd.
    putback_token(kTokenAs);
    EXPECT_EQ(kTokenAs, yylex_ex());
    EXPECT_EQ(kTokenIdentifier, yylex_ex());
    long start = -1, end = -1;
    last_token_span(&start, &end);
    // In "ab  cd" the c is at index 4 and the d at 5. The end is one past the last character,
    // hence 6.
    EXPECT_EQ(4, start);
    EXPECT_EQ(6, end);
    EXPECT_EQ(kTokenEnd, yylex_ex());
    EXPECT_EQ(0, nextchar());

    start_parse("a // b c");
    EXPECT_EQ(kTokenIdentifier, yylex());
    // yylex passes over the comment and reports the end, whereas yylex_ex returns a comment as a
    // token of its own.
    EXPECT_EQ(kTokenEnd, yylex());
    start_parse("a b");
    // Discards whatever is left, so the next token is the end although nothing has been read.
    skip_to_parse_end();
    EXPECT_EQ(kTokenEnd, yylex_ex());
}

TEST(DeclarationTokenizer, KeywordsAndNumberValues)
{
    // Keywords match whatever their case, and the directives count with their leading #.
    EXPECT_TRUE(IsKeyword(string("paramarray")));
    EXPECT_TRUE(IsKeyword(string("#ElseIf")));
    EXPECT_FALSE(IsKeyword(string("")));
    EXPECT_FALSE(IsKeyword(string("Widget")));
    EXPECT_EQ(2147483647, numberValue("2147483647"));
    EXPECT_EQ(255, numberValue("&hff"));
    EXPECT_EQ(15, numberValue("&O17"));
    EXPECT_EQ(5, numberValue("&b101"));
    EXPECT_EQ(0x00FF8000, numberValue("&cFF8000"));
    // With eight digits the last two move to the top byte: FF8000 followed by 7F becomes
    // 0x7FFF8000.
    EXPECT_EQ((int32_t)0x7FFF8000, numberValue("&cFF80007F"));
    // Text that is not an integer or colour literal gives 0, so the result alone does not tell it
    // from a real zero.
    EXPECT_EQ(0, numberValue("1.5"));
    EXPECT_EQ(0, numberValue("abc"));
}

}  // namespace
