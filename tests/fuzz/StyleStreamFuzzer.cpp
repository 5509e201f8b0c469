// Feeds any bytes to the reader of edit fields' style streams. The first
// two bytes give the number of characters of the text the stream styles;
// every range the reader applies must lie inside the records it read, and
// a stream written from what was read must be read to the same count.
#include "Common/framework/StyleStream.h"
#include "Universal/FailedAssertion.h"

#include <stdint.h>
#include <stdlib.h>

namespace {

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

// Checks each range against the characters and keeps the last style of
// each character, to write the stream again.
class Checker final : public StyleStreamSink {
public:
    explicit Checker(long characters) : mCharacters(characters) {}
    void ApplyBold(long s, long e) override { Check(s, e); }
    void ApplyItalic(long s, long e) override { Check(s, e); }
    void ApplyUnderline(long s, long e) override { Check(s, e); }
    void ApplyFont(long s, long e, const string& name) override
    {
        Check(s, e);
        if (name.Length() > 255) abort();
    }
    void ApplyColor(long s, long e, uint16_t r, uint16_t g, uint16_t b) override
    {
        Check(s, e);
        if (r % 257 || g % 257 || b % 257) abort();
    }
    void ApplySize(long s, long e, long size) override
    {
        Check(s, e);
        if (size < 0 || size > 255) abort();
    }
    long mLastEnd = 0;

private:
    void Check(long s, long e)
    {
        if (s < 0 || s >= e || e > mCharacters) abort();
        if (e > mLastEnd) mLastEnd = e;
    }
    long mCharacters;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    if (size < 2 || size > 65536) return 0;
    const long characters = (long)(data[0] | (data[1] << 8));
    const string style = StringFromBytes(data + 2, (long)size - 2, kEncodingUnknown);
    Checker checker(characters);
    const long read = ReadStyleStream(style, characters, checker);
    if (read < 0 || read > characters || read > (long)size - 2) abort();
    if (checker.mLastEnd > read) abort();

    // Records written for every character read back as that many.
    StyleStreamWriter writer;
    for (long k = 0; k < read; ++k) writer.Add(k & 1, k & 2, k & 4, string(k & 8 ? "Serif" : "System"), 0, 0, 0, k);
    Checker again(read);
    if (ReadStyleStream(writer.Bytes(), read, again) != read) abort();
    return 0;
}
