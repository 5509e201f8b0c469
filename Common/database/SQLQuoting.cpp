// SQL text built from data (see SQLQuoting.h).
#include "Common/database/SQLQuoting.h"

#include "Common/builtins/StringFields.h"

namespace {

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Walks once over sign, digits, point and exponent, and accepts the text only when the walk ends
// exactly at n. So "-1.5e3", "5." and ".5" pass, while "1e", "1 " and "0x10" do not.
bool IsDecimalNumber(const unsigned char* p, long n)
{
    long i = 0;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    long digits = 0;
    while (i < n && IsDigit(p[i])) ++i, ++digits;
    if (i < n && p[i] == '.') {
        ++i;
        while (i < n && IsDigit(p[i])) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together: either side may be empty, but a lone
    // "." or "+" is refused.
    if (digits == 0) return false;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
        long exponentDigits = 0;
        while (i < n && IsDigit(p[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == n;
}

}  // namespace

string SQLQuotedValue(const string& value)
{
    // O'Brien becomes 'O''Brien', which sqlNextToken reads back as one token with a single quote
    // inside.
    return string("'") + replaceAll(value, string("'"), string("''")) + string("'");
}

string SQLNumberOrQuoted(const string& value)
{
    if (IsDecimalNumber(reinterpret_cast<const unsigned char*>(value.CString()), value.Length())) return value;
    return SQLQuotedValue(value);
}

bool SQLPlainIdentifier(const string& name)
{
    // The tests against 0x81 need unsigned bytes; as signed chars the high bytes would be negative
    // and fail them.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name.CString());
    const long n = name.Length();
    if (n == 0 || !(IsLetter(p[0]) || p[0] == '_' || p[0] >= 0x81)) return false;
    for (long i = 1; i < n; ++i) {
        if (!(IsLetter(p[i]) || IsDigit(p[i]) || p[i] == '_' || p[i] == '#' || p[i] >= 0x81)) return false;
    }
    return true;
}

bool SQLBracketedIdentifier(const string& name, string& bracketed)
{
    const char* p = name.CString();
    const long n = name.Length();
    if (n == 0) return false;
    for (long i = 0; i < n; ++i) {
        // The tokenizer ends a bracketed name at the first "]" and knows no escape for it. On
        // refusal the output is left untouched.
        if (p[i] == ']' || p[i] == 0) return false;
    }
    bracketed = string("[") + name + string("]");
    return true;
}

bool SQLUsableCondition(const string& condition)
{
    const char* p = condition.CString();
    // Stays true for an empty text too, so one flag refuses both cases.
    bool blank = true;
    for (long i = 0; i < condition.Length(); ++i) {
        if (p[i] == 0) return false;
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r' && p[i] != '\n') blank = false;
    }
    return !blank;
}
