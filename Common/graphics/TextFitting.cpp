#include "Common/graphics/TextFitting.h"

namespace {

bool IsSpaceOrTab(unsigned char c)
{
    return c == ' ' || c == '\t';
}

// Moves a byte count back to a character boundary of the encoding. No
// system script of this platform has double-byte lead bytes, so the other
// encodings break anywhere.
long ToBoundary(const unsigned char* bytes, unsigned long encoding, long n)
{
    if (encoding == kEncodingUTF8) {
        while (n > 0 && (bytes[n] & 0xC0) == 0x80) --n;
    } else if (encoding == kEncodingUTF16) {
        n &= ~1L;
    }
    return n;
}

}  // namespace

long FindSoftLineBreak(TextMeasure& measure, const string& text, long width, bool skipSpaces)
{
    const long length = text.Length();
    auto fits = [&](long n) { return measure.Width(left(text, n)) < width; };
    if (fits(length)) return length;

    const unsigned long encoding = text.GetEncoding();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.CString());
    long step;
    double factor;
    if (encoding == kEncodingASCII) {
        step = 1, factor = 1.0;
    } else if (encoding == kEncodingUTF8) {
        step = 6, factor = 1.1;
    } else if (encoding == kEncodingUTF16) {
        step = 2, factor = 2.0;
    } else {
        step = 2, factor = 1.8;
    }

    // Invariant: the first lo bytes fit (none always counts as fitting,
    // the caller's width being the limit) and the first hi do not.
    long lo = 0, hi = length;
    // The first guess from the width of an "a", then a gallop from it in the
    // direction it was wrong, then halving.
    long a = measure.Width(string("a"));
    if (a < 1) a = 1;
    double guess = (double)width / (a * factor);
    long n = guess <= 0 ? 0 : guess >= (double)length ? length : (long)guess;
    n = ToBoundary(bytes, encoding, n);
    if (n > 0 && n < length) {
        if (fits(n)) {
            lo = n;
            for (;;) {
                if (lo + step >= length) break;
                const long m = ToBoundary(bytes, encoding, lo + step);
                if (m <= lo) break;
                if (!fits(m)) {
                    hi = m;
                    break;
                }
                lo = m;
                step *= 2;
            }
        } else {
            hi = n;
            for (;;) {
                if (hi - step <= 0) break;
                const long m = ToBoundary(bytes, encoding, hi - step);
                if (m <= 0) break;
                if (fits(m)) {
                    lo = m;
                    break;
                }
                hi = m;
                step *= 2;
            }
        }
    }
    while (lo < hi) {
        n = ToBoundary(bytes, encoding, (lo + hi) / 2);
        // A character that spans the middle: try the next boundary instead.
        for (long m = lo + 1; n <= lo && m < hi; ++m) n = ToBoundary(bytes, encoding, m);
        if (n <= lo || n >= hi) break;
        if (fits(n))
            lo = n;
        else
            hi = n;
    }

    if (skipSpaces) {
        // UTF-16 text is read in 16-bit units, so that the break stays
        // between characters and a byte 0x20 inside a character is no space.
        const long unit = encoding == kEncodingUTF16 ? 2 : 1;
        auto spaceAt = [&](long k) {
            return IsSpaceOrTab(bytes[k]) && (unit == 1 || bytes[k + 1] == 0);
        };
        for (long k = lo; k >= unit; k -= unit) {
            if (k + unit <= length && spaceAt(k)) {
                lo = k;
                break;
            }
        }
        while (lo + unit <= length && spaceAt(lo)) lo += unit;
    }
    return lo;
}

void DrawConstrainedText(ConstrainedTextTarget& target, const string& text, int x, int y, int width,
                         const string& ellipsis)
{
    const uint8_t face = target.Face();
    string shown = text;
    long shownWidth = target.Width(shown);
    if (shownWidth > width) {
        target.SetFace((uint8_t)(face | kFaceCondense));
        shownWidth = target.Width(shown);
    }
    bool withEllipsis = false;
    if (shownWidth > width) {
        const long ellipsisWidth = target.Width(ellipsis);
        if (ellipsisWidth >= width) {
            shown = string();
        } else {
            shown = left(shown, FindSoftLineBreak(target, shown, width - ellipsisWidth, false));
            shownWidth = target.Width(shown);
            withEllipsis = true;
        }
    }
    if (!shown.IsEmpty()) target.Draw(shown, x, y);
    if (withEllipsis) target.Draw(ellipsis, x + (int)shownWidth, y);
    target.SetFace(face);
}
