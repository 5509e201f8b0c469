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
