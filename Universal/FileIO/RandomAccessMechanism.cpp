/*
 * Turns typed values into bytes and back through the ReadData and WriteData that a derived stream
 * supplies, and keeps the running XOR that memory streams apply. Writers work on a copy of the
 * value, reverse it if the byte order asks for that, and pass it on. Readers undo this and check
 * the count themselves, since a stream may call a partial read a success. Byte order and scramble
 * are state of the stream, so writer and reader must set them alike before the first value they
 * share.
 */
#include "Universal/FileIO/RandomAccessMechanism.h"

#include <string.h>

#include "Universal/ByteOrder.h"
#include "Universal/QZString.h"

namespace {

// Where the scramble starts; writer and reader start alike.
const uint8_t kScrambleStart = 0xA5;

}  // namespace

RandomAccessMechanism::RandomAccessMechanism()
    : lastError(0), scrambleOn(0), scrambleUsed(0), scrambleByte(0), bigEndian(0), swapDoubles(0)
{
}

RandomAccessMechanism::~RandomAccessMechanism() {}

// Does nothing by default, so a stream with no buffer of its own need not override it.
void RandomAccessMechanism::FlushToDisk() {}

void RandomAccessMechanism::SetBigEndian()
{
    bigEndian = 1;
}

void RandomAccessMechanism::SetLittleEndian()
{
    bigEndian = 0;
}

bool RandomAccessMechanism::WriteByte(int value)
{
    const unsigned char byte = (unsigned char)value;
    return WriteData(&byte, 1);
}

bool RandomAccessMechanism::WriteShort(int value)
{
    // Keeps the low 16 bits: 70000 is written as 4464.
    uint16_t bytes = (uint16_t)value;
    if (bigEndian) bytes = SwapEndianShort(bytes);
    return WriteData(&bytes, 2);
}

bool RandomAccessMechanism::WriteLong(int value)
{
    uint32_t bytes = (uint32_t)value;
    if (bigEndian) bytes = SwapEndianLong(bytes);
    return WriteData(&bytes, 4);
}

// Doubles are turned round as bytes in memory: a turned-round double passed
// through the floating-point unit could come back with other bits (a
// signalling NaN pattern is quietened on loading).
bool RandomAccessMechanism::WriteDouble(double value)
{
    unsigned char bytes[8];
    memcpy(bytes, &value, 8);
    if (bigEndian && swapDoubles) swapBytes(bytes, 8);
    return WriteData(bytes, 8);
}

bool RandomAccessMechanism::ReadLong(int& value)
{
    // Starts at zero so that bytes missing from a short read count as zero. The value is then
    // still stored, though the result is false; when ReadData itself fails, the caller's value is
    // left alone.
    uint32_t bytes = 0;
    int count = 0;
    if (!ReadData(&bytes, 4, &count)) return false;
    if (bigEndian) bytes = SwapEndianLong(bytes);
    value = (int)bytes;
    return count == 4;
}

bool RandomAccessMechanism::ReadDouble(double& value)
{
    unsigned char bytes[8] = {};
    int count = 0;
    if (!ReadData(bytes, 8, &count)) return false;
    if (bigEndian && swapDoubles) swapBytes(bytes, 8);
    memcpy(&value, bytes, 8);
    return count == 8;
}

bool RandomAccessMechanism::WritePString(const string& text)
{
    const long n = text.Length() > 255 ? 255 : text.Length();
    WriteByte((int)n);
    return WriteData(text.CString(), (int)n);
}

bool RandomAccessMechanism::WriteLine(const string& text)
{
    const string line = text + string("\n");
    return WriteData(line.CString(), (int)line.Length());
}

bool RandomAccessMechanism::WriteEncodedInt(int value)
{
    // -2147483648 has no positive counterpart: it is kept as the unsigned
    // magnitude 0x80000000 without the sign.
    uint32_t magnitude = (uint32_t)value;
    unsigned char sign = 0;
    if (value < 0 && value != INT32_MIN) {
        sign = 0x40;
        // Negated as unsigned, which cannot overflow.
        magnitude = 0u - magnitude;
    }
    // Five bytes are enough for 32 bits: 6 in the first and up to 7 in each of the four others.
    unsigned char bytes[5];
    int n = 0;
    // For -1000 the low six bits are 40, and with the sign the byte is 0x68. The remaining 15
    // makes the loop turn it into 0xE8 and add 0x0F, so two bytes are written.
    bytes[n] = (unsigned char)((magnitude & 0x3F) | sign);
    magnitude >>= 6;
    while (magnitude != 0) {
        // The continuation bit goes on the previous byte once another is known to follow, so the
        // last byte goes without it.
        bytes[n++] |= 0x80;
        bytes[n] = (unsigned char)(magnitude & 0x7F);
        magnitude >>= 7;
    }
    return WriteData(bytes, n + 1);
}

bool RandomAccessMechanism::ReadByte(unsigned char& value)
{
    int count = 0;
    return ReadData(&value, 1, &count) && count == 1;
}

bool RandomAccessMechanism::ReadShort(short& value)
{
    uint16_t bytes = 0;
    int count = 0;
    if (!ReadData(&bytes, 2, &count)) return false;
    if (bigEndian) bytes = SwapEndianShort(bytes);
    value = (short)bytes;
    return count == 2;
}

bool RandomAccessMechanism::ReadPString(string& text)
{
    text = string();
    unsigned char n = 0;
    if (!ReadByte(n)) return false;
    if (n == 0) return true;
    string read;
    read.AllocateBuffer(n);
    // Checked before the read below, which stores n bytes straight into this buffer.
    if (read.Length() != n) return false;
    // A value cut short is a failure: the caller never gets a string whose
    // tail was never read.
    int count = 0;
    if (!ReadData(read.MutableChar(0), n, &count) || count != n) return false;
    text = read;
    return true;
}

bool RandomAccessMechanism::ReadEncodedInt(int& value)
{
    unsigned char byte = 0;
    if (!ReadByte(byte)) return false;
    const bool negative = (byte & 0x40) != 0;
    uint32_t magnitude = byte & 0x3F;
    // At most five bytes: the fifth holds bits 27-31, whatever its top bit.
    for (int shift = 6; (byte & 0x80) && shift <= 27; shift += 7) {
        if (!ReadByte(byte)) return false;
        magnitude |= (uint32_t)(byte & 0x7F) << shift;
    }
    // This is the unsigned magnitude WriteEncodedInt stores for INT32_MIN, so it is matched before
    // the sign bit is looked at.
    if (magnitude == 0x80000000u) value = INT32_MIN;
    else value = negative ? (int)(0u - magnitude) : (int)magnitude;
    return true;
}

unsigned char RandomAccessMechanism::SetEncryption(unsigned char on)
{
    const unsigned char previous = scrambleOn;
    if (on) {
        // The scramble restarts on a change from off to on; switching it on again while on keeps
        // the running byte. To read back what the same stream wrote, turn it off and on first.
        if (!scrambleOn) scrambleByte = kScrambleStart;
        scrambleUsed = 1;
    }
    scrambleOn = on ? 1 : 0;
    return previous;
}

void RandomAccessMechanism::ApplyEncryption(void* buffer, int length)
{
    // While off, the running byte does not move either.
    if (!scrambleOn || !buffer) return;
    unsigned char* bytes = (unsigned char*)buffer;
    for (int i = 0; i < length; ++i) {
        const unsigned char plain = bytes[i];
        bytes[i] = (unsigned char)(plain ^ scrambleByte);
        // Each plain byte feeds the next step. From 0xA5, plain 0x41 is stored as 0xE4 and the
        // running byte becomes 0xE4, so a following 0x42 is stored as 0xA6.
        scrambleByte = (scrambleByte ^ plain) & 0xFF;
    }
}

void RandomAccessMechanism::ApplyDecryption(void* buffer, int length)
{
    if (!scrambleOn || !buffer) return;
    unsigned char* bytes = (unsigned char*)buffer;
    for (int i = 0; i < length; ++i) {
        const unsigned char plain = (unsigned char)(bytes[i] ^ scrambleByte);
        bytes[i] = plain;
        // Fed with the recovered plain byte, as the writer was, so both sides pass through the
        // same states: 0xE4 gives 0x41 back, then 0xA6 gives 0x42.
        scrambleByte = (scrambleByte ^ plain) & 0xFF;
    }
}
