// GuessJapaneseEncoding: tells ISO-2022-JP, EUC-JP and Shift-JIS apart by
// the escape sequences and the byte pairs only one of them allows.
#include "Common/builtins/TextEncodingClass.h"

#include "Universal/TextEncodings.h"

namespace {

// Values 1 to 5 end the scan. kEUCOrShiftJIS and kUndecided let it go on, and both give a null
// result if the text ends first.
enum Verdict {
    kISO2022Kanji = 1,
    kISO2022KanjiOld = 2,
    kISO2022Kana = 3,
    kEUC = 4,
    kShiftJIS = 5,
    kEUCOrShiftJIS = 6,  // both allow what was seen so far
    kUndecided = 7,
};

bool Within(int b, int low, int high)
{
    return b >= low && b <= high;
}

// A Shift-JIS lead byte that EUC-JP never has.
bool ShiftJISOnlyLead(int b)
{
    return Within(b, 129, 141) || Within(b, 143, 159);
}

// Next stops advancing at the end, so a pair cut off there shows up as a second byte of -1.
class ByteReader {
public:
    ByteReader(const unsigned char* bytes, long length) : mBytes(bytes), mLength(length), mPosition(0) {}
    bool AtEnd() const { return mPosition >= mLength; }
    // The next byte, or -1 past the end.
    int Next() { return mPosition < mLength ? mBytes[mPosition++] : -1; }

private:
    const unsigned char* mBytes;
    long mLength;
    long mPosition;
};

int Guess(ByteReader& in)
{
    int verdict = kUndecided;
    // An ambiguous pair is remembered, but a later decisive one still replaces it.
    while ((verdict == kUndecided || verdict == kEUCOrShiftJIS) && !in.AtEnd()) {
        const int b = in.Next();
        if (b == 0x1B) {
            // The bytes after an escape are consumed even when they match nothing; the verdict
            // then stays as it was.
            const int n = in.Next();
            if (n == 0x24) {
                const int m = in.Next();
                if (m == 0x42)
                    verdict = kISO2022Kanji;
                else if (m == 0x40)
                    verdict = kISO2022KanjiOld;
            } else if (n == 0x4B) {
                verdict = kISO2022Kana;
            }
        } else if (ShiftJISOnlyLead(b)) {
            verdict = kShiftJIS;
        } else if (b == 142) {
            const int n = in.Next();
            // 142, 65 means Shift-JIS, while 142, 177 fits both encodings.
            if (Within(n, 64, 126) || Within(n, 128, 160) || Within(n, 224, 252))
                verdict = kShiftJIS;
            else if (Within(n, 161, 223))
                verdict = kEUCOrShiftJIS;
        } else if (Within(b, 161, 223)) {
            const int n = in.Next();
            if (Within(n, 240, 254)) {
                verdict = kEUC;
            } else if (Within(n, 161, 223)) {
                verdict = kEUCOrShiftJIS;
            } else if (Within(n, 224, 239)) {
                verdict = kEUCOrShiftJIS;
                // The pair fits both encodings, so the bytes after it are tested one by one until
                // one decides, or until a byte below 64 or the end stops the run. After 176, 225 a
                // 130 gives Shift-JIS and a 253 gives EUC-JP.
                for (int c = in.Next(); verdict == kEUCOrShiftJIS && c >= 64; c = in.Next()) {
                    if (ShiftJISOnlyLead(c))
                        verdict = kShiftJIS;
                    else if (Within(c, 253, 254))
                        verdict = kEUC;
                }
            } else if (n <= 159) {
                // The -1 at the end of the text also lands here: an unpaired 177 as the last byte
                // gives Shift-JIS.
                verdict = kShiftJIS;
            }
        } else if (Within(b, 240, 254)) {
            verdict = kEUC;
        } else if (Within(b, 224, 239)) {
            const int n = in.Next();
            if (Within(n, 64, 126) || Within(n, 128, 160))
                verdict = kShiftJIS;
            else if (Within(n, 253, 254))
                verdict = kEUC;
            else if (Within(n, 161, 252))
                verdict = kEUCOrShiftJIS;
        }
    }
    return verdict;
}

}  // namespace

extern "C" RuntimeObject* guessJapaneseEncoding(stringStorage* text)
{
    const long length = stringStorage::Length(text);
    // An empty text counts as ASCII and a text with a known encoding keeps it; neither is scanned.
    if (length == 0 || text->encoding != kEncodingUnknown)
        return NewTextEncoding(0, 0, 0, length == 0 ? kEncodingASCII : text->encoding);
    // The characters start one byte into the Pascal string, and the length is passed separately.
    ByteReader in(stringStorage::PString(text) + 1, length);
    switch (Guess(in)) {
    case kISO2022Kanji:
    case kISO2022KanjiOld:
    case kISO2022Kana: return getTextEncoding(0x0820, 0, 0);
    case kEUC: return getTextEncoding(0x0920, 0, 0);
    case kShiftJIS: return getTextEncoding(0x0A01, 0, 0);
    default: return nullptr;
    }
}
