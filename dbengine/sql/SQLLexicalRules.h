// The byte classes of the engine's SQL text and the rules that end a
// string literal, a number and a comment: what the tokenizer reads a
// statement by, and what the engine shell reads a script by to tell where a
// statement ends, so that both see the same quoted texts and comments.
#pragma once

// The bytes 1 to 32: every control byte and the space.
inline bool IsSQLBlank(unsigned char c)
{
    return c >= 1 && c <= 32;
}

// NUL, TAB, CR, space and % ( ) * + , - / ; < = > \ ^. No byte of 0x80 or
// above.
inline bool IsSQLDelimiter(unsigned char c)
{
    switch (c) {
    case 0: case 9: case 13: case ' ': case '%': case '(': case ')': case '*': case '+':
    case ',': case '-': case '/': case ';': case '<': case '=': case '>': case '\\': case '^':
        return true;
    default:
        return false;
    }
}

inline bool IsSQLWordStart(unsigned char c)
{
    return c == '#' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool IsSQLDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// What ends a word, a number or a string literal.
inline bool IsSQLTerminator(unsigned char c)
{
    return IsSQLDelimiter(c) || IsSQLBlank(c);
}

// The end of the string literal whose opening quote is at `start` in the
// NUL-terminated `text`: the position just past its closing quote, with
// `closed` true; or the position of the NUL that ended the text first,
// with `closed` false. A doubled quote stands for one quote, and with an
// escape character (0: none) the byte after it never closes the literal.
long SQLStringLiteralEnd(const unsigned char* text, long start, unsigned char escape, bool* closed);

// The end of the number whose first digit is at `start` in the
// NUL-terminated `text`: the first terminator after it, except that a
// lower-case "e" takes the byte after it whatever it is (1e-5 is one
// number; 1E-5 is the number 1E, "-" and 5).
long SQLNumberEnd(const unsigned char* text, long start);

// True when a comment begins at `pos`: "--" outside a quoted text comments
// out the rest of its line, up to its line feed (or the end of the text).
inline bool IsSQLCommentStart(const unsigned char* text, long pos)
{
    return text[pos] == '-' && text[pos + 1] == '-';
}

// The first position from `pos` on that is neither a blank nor inside a
// comment (the NUL at the end of the text at the latest).
long SQLSkipBlanksAndComments(const unsigned char* text, long pos);
