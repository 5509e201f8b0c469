#include "Universal/NumberFormatting.h"

#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "Universal/ByteStrings.h"
#include "Universal/SimpleVector.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/Unicode.h"

namespace {

locale_t CLocale()
{
    static locale_t sC = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return sC;
}

// Bytes collected for a result.
class ByteBuilder {
public:
    void Append(unsigned char byte) { mBytes.push_back(byte); }
    void Append(const unsigned char* bytes, long n)
    {
        for (long i = 0; i < n; ++i) mBytes.push_back(bytes[i]);
    }
    void Append(const string& s) { Append(s.PString() + 1, s.Length()); }
    string ToString(unsigned long encoding) const
    {
        return StringFromBytes(mBytes.items, (long)mBytes.count, encoding);
    }

private:
    SimpleVector<unsigned char> mBytes;
};

// printf of one double with the "C" conventions, into `text` (cleared first).
void PrintC(const char* format, double value, ByteBuilder& text)
{
    char small[128];
    locale_t previous = uselocale(CLocale());
    int n = snprintf(small, sizeof small, format, value);
    if (n >= (int)sizeof small) {
        // Fixed notation of a huge value or a long fraction.
        char* big = new char[n + 1];
        snprintf(big, n + 1, format, value);
        text.Append((const unsigned char*)big, n);
        delete[] big;
    } else if (n > 0) {
        text.Append((const unsigned char*)small, n);
    }
    uselocale(previous);
}

const unsigned char* TextOf(const string& s) { return s.PString() + 1; }

// A separator as it can be joined to a result in `encoding`: one outside
// ASCII is converted to that encoding. UTF-8, raw bytes and ASCII take its
// UTF-8 bytes as they are (a result that was to be ASCII then becomes UTF-8,
// see FormatNumber).
string SeparatorFor(const string& separator, unsigned long encoding)
{
    if (separator.ContainsOnlyASCII() || encoding == kEncodingASCII || encoding == kEncodingUTF8 ||
        encoding == kEncodingUnknown)
        return separator;
    string converted = ConvertEncoding(separator, encoding);
    return converted.GetEncoding() == encoding ? converted : separator;
}

// The layout of one section: the walk of step 7 over the digit text D.
struct SectionLayout {
    const unsigned char* section;
    long length;
    bool utf8;
    long integerPlaceholders;  // I
    bool grouping;
    bool negative;
    bool positive;
    const unsigned char* digits;  // D
    long ePos;                    // position of the 'e' in D, or its length
    long point;                   // P: position of '.' in D, or ePos
    bool exponentOn;
    string thousands;
    string decimal;
    // Set when a separator with bytes outside ASCII was written.
    mutable bool wroteNonAscii;

    void AppendSeparator(const string& separator, ByteBuilder& out) const
    {
        out.Append(separator);
        if (!separator.ContainsOnlyASCII())
            wroteNonAscii = true;
    }
};

void AppendDigit(const SectionLayout& l, unsigned char placeholder, long idx, bool separator,
                 bool& digitWritten, ByteBuilder& out)
{
    bool inside = idx >= 0 && idx < l.ePos;
    if (!inside && placeholder != '0')
        return;
    if (separator)
        l.AppendSeparator(l.thousands, out);
    out.Append(inside ? l.digits[idx] : (unsigned char)'0');
    digitWritten = true;
}

// The exponent of D (the text after its 'e'), as the character after the
// section's "E" asks for it; returns how many section bytes that consumed.
long AppendExponent(const SectionLayout& l, long digitsLength, unsigned char next, ByteBuilder& out)
{
    const unsigned char* exponent = l.digits + l.ePos + 1;
    long n = digitsLength - (l.ePos + 1);
    bool hasSign = n > 0 && (exponent[0] == '+' || exponent[0] == '-');
    if (next == '+') {
        if (!hasSign)
            out.Append('+');
        out.Append(exponent, n);
        return 1;
    }
    if (next == '-') {
        if (n > 0 && exponent[0] == '+')
            out.Append(exponent + 1, n - 1);
        else
            out.Append(exponent, n);
        return 1;
    }
    out.Append(exponent, n);
    return 0;
}

void WalkSection(const SectionLayout& l, long digitsLength, ByteBuilder& out)
{
    const unsigned char* s = l.section;
    const long I = l.integerPlaceholders, P = l.point;
    long k = 0;
    bool inFraction = false, digitWritten = false, exponentWritten = false, seenExponent = false;
    for (long i = 0; i < l.length; ++i) {
        unsigned char c = s[i];
        switch (c) {
        case '#':
        case '0':
            // Placeholders after the "E" show nothing.
            if (seenExponent || exponentWritten)
                break;
            if (inFraction) {
                AppendDigit(l, c, P + 1 + k, false, digitWritten, out);
            } else if (k == 0 && P > I) {
                // More integer digits than placeholders: the first takes
                // the surplus.
                for (long j = 0; j <= P - I && j < l.ePos; ++j) {
                    if (l.grouping && j > 0 && (P - j) % 3 == 0)
                        l.AppendSeparator(l.thousands, out);
                    out.Append(l.digits[j]);
                    digitWritten = true;
                }
            } else {
                long idx = P - (I - k);
                bool separator = l.grouping && digitWritten && (P - idx) % 3 == 0;
                AppendDigit(l, c, idx, separator, digitWritten, out);
            }
            ++k;
            break;
        case '.':
            if (!inFraction) {
                inFraction = true;
                k = 0;
                l.AppendSeparator(l.decimal, out);
            }
            break;
        case '%':
        case '(':
        case ')':
            out.Append(c);
            break;
        case '+':
            if (l.negative)
                out.Append('-');
            else if (l.positive)
                out.Append('+');
            break;
        case '-':
            if (l.negative)
                out.Append('-');
            break;
        case 'E':
        case 'e':
            seenExponent = true;
            if (l.exponentOn) {
                out.Append(c);
                i += AppendExponent(l, digitsLength, i + 1 < l.length ? s[i + 1] : 0, out);
                exponentWritten = true;
            }
            break;
        case '\\':
            if (i + 1 < l.length) {
                // The whole next character of UTF-8 text, else one byte.
                const unsigned char* start = s + i + 1;
                const unsigned char* cursor = start;
                if (l.utf8)
                    AdvanceUTF8(cursor, s + l.length, 1);
                else
                    ++cursor;
                out.Append(start, cursor - start);
                i += cursor - start;
            }
            break;
        default:
            break;
        }
    }
}

}  // namespace

void GetDigitSeparators(string* thousands, string* decimal, string* date, string* time)
{
    // The user's locale: what GTK's start-up set for the process.
    const struct lconv* conventions = localeconv();
    if (thousands) {
        const char* t = conventions->thousands_sep;
        *thousands = StringFromBytes(t && *t ? t : ",", t && *t ? (long)strlen(t) : 1, kEncodingUTF8);
    }
    if (decimal) {
        const char* d = conventions->decimal_point;
        *decimal = StringFromBytes(d && *d ? d : ".", d && *d ? (long)strlen(d) : 1, kEncodingUTF8);
    }
    if (date)
        *date = StringFromBytes("/", 1, kEncodingUTF8);
    if (time)
        *time = StringFromBytes(":", 1, kEncodingUTF8);
}

string FormatDoubleFixedOrExp(double value, bool fixed, long precision)
{
    if (value == 0)
        value = 0;  // minus zero prints as zero
    if (!fixed)
        --precision;
    // A count below zero would make no printf format: print no decimals.
    if (precision < 0)
        precision = 0;
    char format[32];
    snprintf(format, sizeof format, fixed ? "%%.%ldf" : "%%.%lde", precision);
    ByteBuilder printed;
    PrintC(format, value, printed);
    string text = printed.ToString(kEncodingASCII);
    const unsigned char* t = TextOf(text);
    long n = text.Length();

    ByteBuilder out;
    long i = 0;
    while (i < n && t[i] == ' ') ++i;
    long end = n;
    if (end > i && t[end - 1] == '.')
        --end;
    long zeroAt = -1;  // the '0' of "e+0"
    if (!fixed) {
        for (long j = i; j + 2 < end; ++j) {
            if (t[j] == 'e' && t[j + 1] == '+' && t[j + 2] == '0') {
                zeroAt = j + 2;
                break;
            }
        }
    }
    bool roundsToZero = end > i && t[i] == '-';
    for (long j = i + 1; roundsToZero && j < end; ++j) {
        if (t[j] != '0' && t[j] != '.')
            roundsToZero = false;
    }
    if (roundsToZero)
        ++i;
    for (long j = i; j < end; ++j) {
        if (j != zeroAt)
            out.Append(t[j]);
    }
    return out.ToString(kEncodingASCII);
}

namespace {

// The fixed-notation text of `value` with at most `decimals` decimals, its
// trailing zeros and point stripped, when the value is a whole number of
// 2^-12 within a million: such a value's decimal expansion ends within
// twelve decimals, so printf would print it exactly, padded with zeros, and
// it is written here from integers instead (the database's rows are full of
// such values, and printf takes thousands of instructions for each).
// False for any other value.
bool ShortBinaryFraction(double value, long decimals, string& text)
{
    const double magnitude = fabs(value);
    if (!(magnitude <= 1000000)) return false;
    const long most = decimals < 12 ? decimals : 12;
    double scaled = magnitude;
    long places = 0;
    while (scaled != floor(scaled)) {
        if (++places > most) return false;
        scaled *= 2;  // exact: the binary point moves
    }
    // magnitude * 10^places = scaled * 5^places, below 2^63.
    uint64_t whole = (uint64_t)scaled;
    for (long i = 0; i < places; ++i) whole *= 5;
    char digits[32];
    char* end = digits + sizeof digits;
    char* start = end;
    do {
        *--start = (char)('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (end - start < places + 1) *--start = '0';
    // The decimals, their trailing zeros dropped.
    char* point = end - places;
    while (end > point && end[-1] == '0') --end;
    char out[40];
    long n = 0;
    if (value < 0) out[n++] = '-';
    for (const char* p = start; p < point; ++p) out[n++] = *p;
    if (end > point) {
        out[n++] = '.';
        for (const char* p = point; p < end; ++p) out[n++] = *p;
    }
    text = StringFromBytes(out, n, kEncodingASCII);
    return true;
}

}  // namespace

string doubleStr(double value, long mode, long digits)
{
    if (value == 0)
        value = 0;
    double magnitude = fabs(value);
    if (mode == -1)
        mode = (value == 0 || (magnitude >= 0.00001 && magnitude <= 1000000)) ? 1 : 0;
    if (mode != 1)
        return FormatDoubleFixedOrExp(value, false, digits);

    // Integer digits of the magnitude; an infinity or NaN has none to count
    // (dividing it never falls below 1).
    long integerDigits = 0;
    if (isfinite(magnitude)) {
        for (double q = magnitude; q >= 1; q /= 10) ++integerDigits;
    }
    long decimals = digits - integerDigits;
    // More integer digits than significant digits: print them all, and strip
    // nothing, or the integer's own trailing zeros would go.
    if (decimals <= 0)
        return FormatDoubleFixedOrExp(value, true, 0);
    string text;
    if (ShortBinaryFraction(value, decimals, text))
        return text;
    text = FormatDoubleFixedOrExp(value, true, decimals);
    const unsigned char* t = TextOf(text);
    long n = text.Length();
    if (FindByteFrom(0, text, '.') < 0)
        return text;
    while (n > 0 && t[n - 1] == '0') --n;
    if (n > 0 && t[n - 1] == '.')
        --n;
    return left(text, n);
}

string SelectFormatSection(long sign, const string& spec)
{
    const unsigned char* s = TextOf(spec);
    long n = spec.Length();
    if (n == 10 && ustrcmpi((const char*)s, 10, "Scientific", 10) == 0)
        return StringFromBytes("-#.000000E+", 11, spec.GetEncoding());
    long separators[2];
    int found = 0;
    for (long i = 0; i < n && found < 2; ++i) {
        if (s[i] == '\\')
            ++i;  // an escaped character never separates
        else if (s[i] == ';')
            separators[found++] = i;
    }
    if (found == 0)
        return spec;
    if (sign == 1 || (sign == 0 && found == 1))
        return left(spec, separators[0]);
    if (sign == -1) {
        if (found == 2)
            return mid(spec, separators[0] + 1, separators[1] - separators[0] - 1);
        return mid(spec, separators[0] + 1);
    }
    return mid(spec, separators[1] + 1);
}

long FindByteFrom(long start, const string& text, unsigned char byte)
{
    long n = text.Length();
    if (start < 0)
        start = 0;
    if (start >= n)
        return -1;
    const void* hit = memchr(TextOf(text) + start, byte, (size_t)(n - start));
    return hit ? (long)((const unsigned char*)hit - TextOf(text)) : -1;
}

string FormatNumber(double value, const string& spec)
{
    unsigned long specEncoding = spec.IsEmpty() ? kEncodingASCII : spec.GetEncoding();
    // Sections are walked byte by byte: UTF-16 text is laid out in UTF-8 and
    // the result brought back.
    bool wide = IsUTF16Encoding(specEncoding);
    string work = wide ? spec.GetUTF8String() : spec;
    unsigned long encoding = wide ? kEncodingUTF8 : specEncoding;

    string thousands, decimal;
    GetDigitSeparators(&thousands, &decimal, nullptr, nullptr);
    long sign = value > 0 ? 1 : (value < 0 ? -1 : 0);
    bool negative = value < 0;
    if (negative)
        value = -value;
    string section = SelectFormatSection(sign, work);
    const unsigned char* s = TextOf(section);
    long n = section.Length();

    // One scan for the placeholder counts and the switches.
    long I = 0, F = 0;
    bool fraction = false, grouping = false, percent = false, exponent = false;
    for (long i = 0; i < n; ++i) {
        switch (s[i]) {
        case '\\':
            ++i;
            break;
        case '#':
        case '0':
            if (!exponent)
                ++(fraction ? F : I);
            break;
        case '.':
            fraction = true;
            break;
        case ',':
            grouping = true;
            break;
        case '%':
            percent = true;
            break;
        case 'E':
        case 'e':
            exponent = true;
            break;
        default:
            break;
        }
    }
    if (percent)
        value *= 100;

    string digitText = exponent ? FormatDoubleFixedOrExp(value, false, F + 1)
                                : FormatDoubleFixedOrExp(value, true, F);
    const unsigned char* D = TextOf(digitText);
    long length = digitText.Length();
    long ePos = FindByteFrom(0, digitText, 'e');
    // "#" leaves out the zeros the fraction does not need; "0" puts them
    // back in the walk.
    if (F != 0) {
        if (exponent) {
            if (ePos > 0) {
                long zeros = 0;
                while (ePos - zeros > 0 && D[ePos - zeros - 1] == '0') ++zeros;
                if (zeros > 0) {
                    ByteBuilder shorter;
                    shorter.Append(D, ePos - zeros);
                    shorter.Append(D + ePos, length - ePos);
                    digitText = shorter.ToString(kEncodingASCII);
                }
            }
        } else {
            while (length > 0 && D[length - 1] == '0') --length;
            digitText = left(digitText, length);
        }
        D = TextOf(digitText);
        length = digitText.Length();
        ePos = FindByteFrom(0, digitText, 'e');
    }

    SectionLayout layout;
    layout.section = s;
    layout.length = n;
    layout.utf8 = section.GetEncoding() == kEncodingUTF8;
    layout.integerPlaceholders = I;
    layout.grouping = grouping;
    layout.negative = negative;
    layout.positive = !negative && value > 0;
    layout.digits = D;
    layout.exponentOn = ePos >= 0;
    layout.ePos = ePos >= 0 ? ePos : length;
    long point = FindByteFrom(0, digitText, '.');
    layout.point = point >= 0 ? point : layout.ePos;
    layout.thousands = SeparatorFor(thousands, encoding);
    layout.decimal = SeparatorFor(decimal, encoding);
    layout.wroteNonAscii = false;

    ByteBuilder out;
    WalkSection(layout, length, out);
    // ASCII cannot carry a separator such as a narrow no-break space.
    if (layout.wroteNonAscii && encoding == kEncodingASCII)
        encoding = kEncodingUTF8;
    string result = out.ToString(encoding);
    if (wide)
        result = ConvertEncoding(result, specEncoding);
    return result;
}
