// Feeds arbitrary bytes to the SQL tokenizer and parser, with and without an
// escape character, prints whatever tree comes back and reads every literal.
// A failed internal check is a finding: it aborts.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "Universal/FailedAssertion.h"
#include "Universal/TextEncodings.h"
#include "dbengine/sql/StringLiteralValue.h"
#include "dbengine/sql/TovikSQLParser.h"

namespace {

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

void ReadTokens(const string& text, unsigned char escape)
{
    TovikSQLParser parser;
    parser.mEscapeChar = escape;
    parser.Start(text);
    for (;;) {
        parser.GetToken();
        if (parser.mTokenKind == TovikSQLParser::kTokenEnd ||
            parser.mTokenKind == TovikSQLParser::kTokenNone)
            break;
        if (parser.mTokenKind == TovikSQLParser::kTokenString ||
            parser.mTokenKind == TovikSQLParser::kTokenNumber) {
            SQLLiteralNode literal(parser.mTokenText, escape);
            literal.Value().GetString();
            StringLiteralValue(parser.mTokenText, escape);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    string text = StringFromBytes(data, (long)size, kEncodingUTF8);
    static const unsigned char kEscapes[] = {0, '\\', '^'};
    for (unsigned char escape : kEscapes) {
        ReadTokens(text, escape);
        TovikSQLParser parser;
        parser.mEscapeChar = escape;
        SQLSyntaxNode* root = parser.Evaluate(text);
        if (root)
            root->Description();
        delete root;
    }
    return 0;
}
