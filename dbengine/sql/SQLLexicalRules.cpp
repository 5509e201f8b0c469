#include "dbengine/sql/SQLLexicalRules.h"

long SQLStringLiteralEnd(const unsigned char* text, long start, unsigned char escape, bool* closed)
{
    long pos = start;
    *closed = false;
    for (;;) {
        if (escape && text[pos + 1] == escape) {
            // Onto the escaped byte, which can never close the literal. The
            // escape character is not NUL, so the byte after it is at most
            // the NUL that ends the text.
            pos += 2;
        } else {
            ++pos;
            if (text[pos] == '\'') {
                if (text[pos + 1] == '\'') {
                    ++pos;  // a doubled quote stands for one quote
                } else {
                    *closed = true;
                    return pos + 1;
                }
            }
        }
        if (text[pos] == 0)
            return pos;
    }
}

long SQLNumberEnd(const unsigned char* text, long start)
{
    long pos = start;
    for (;;) {
        const unsigned char b = text[pos];
        if (b == 0)
            return pos;
        if (b == 'e') {
            // An exponent: the byte after a lower-case "e" belongs to the
            // number whatever it is, so 1e-5 is one token.
            ++pos;
            if (text[pos] != 0)
                ++pos;
            continue;
        }
        if (IsSQLTerminator(b))
            return pos;
        ++pos;
    }
}

long SQLSkipBlanksAndComments(const unsigned char* text, long pos)
{
    for (;;) {
        while (IsSQLBlank(text[pos]))
            ++pos;
        if (!IsSQLCommentStart(text, pos))
            return pos;
        while (text[pos] != 0 && text[pos] != '\n')
            ++pos;
    }
}
