// How GROUP BY, DISTINCT, COUNT(DISTINCT) and LIKE tell texts apart: two
// texts are one when they differ in letter case only. Each character is folded
// through the built-in case table (Universal/Unicode.h: Unicode's simple
// case folding), then written in upper case, so 'a' and 'A', 'ä' and 'Ä',
// 'њ' and 'Њ' fold alike while 'Њ' (U+040A) and 'Ѐ' (U+0400), whose UTF-8
// forms differ in one byte that a byte table would fold alike, stay apart.
//
// The characters of a text in UTF-8, ASCII or no known encoding are read
// from its bytes as UTF-8; a text in any other encoding is converted to
// UTF-8 first. A byte that starts no well-formed UTF-8 character (a lone
// byte of another encoding) is a character of its own, kept as it is, so
// that two texts fold alike only when they differ in letter case.
#pragma once

#include <string>

#include "Universal/QZString.h"

// Reads a text's characters in order, each as written and folded. A
// character as written is its code point, or, for a byte that starts no
// well-formed UTF-8 character, the byte marked kLoneByte; a folded one is
// the same with letter case folded (a lone byte stays as it is). Two
// characters fold alike exactly when they differ in letter case only.
class CaseFoldingReader {
public:
    static const unsigned long kLoneByte = 0x80000000UL;

    explicit CaseFoldingReader(const string& text);
    CaseFoldingReader(const CaseFoldingReader&) = delete;
    CaseFoldingReader& operator=(const CaseFoldingReader&) = delete;

    bool AtEnd() const { return mCursor == mEnd; }
    // The next character folded; the reader moves past it, and puts it as
    // written in `written` when that is given. Only before the end.
    unsigned long Next(unsigned long* written = nullptr);

private:
    string mWalked;  // the text, or its UTF-8 form
    const unsigned char* mCursor;
    const unsigned char* mEnd;
};

// Appends the folded form of the text to `out`: UTF-8, the folded
// characters in order (each such byte kept as it is). Two texts fold
// alike exactly when CaseFoldedEqual says they are equal.
void AppendCaseFolded(const string& text, std::string& out);

// Whether the two texts differ in letter case only (or not at all).
bool CaseFoldedEqual(const string& a, const string& b);
