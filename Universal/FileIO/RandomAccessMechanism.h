// The random-access byte stream behind every file the system reads or
// writes. Each kind of stream implements the virtual operations below; the
// database plug-in binds to these same classes when it is loaded, so the
// slot order and the fields are a contract: append, never reorder.
#pragma once

#include <stddef.h>
#include <stdint.h>

class string;

class RandomAccessMechanism {
public:
    RandomAccessMechanism();
    virtual ~RandomAccessMechanism();
    RandomAccessMechanism(const RandomAccessMechanism&) = delete;
    RandomAccessMechanism& operator=(const RandomAccessMechanism&) = delete;

    // Reads up to `length` bytes at the position and advances it;
    // `bytesRead` (may be null) receives the count. What counts as success
    // is each stream's own rule, so callers needing a full value check the
    // count.
    virtual bool ReadData(void* buffer, int length, int* bytesRead) = 0;
    // True when every byte was written.
    virtual bool WriteData(const void* data, int length) = 0;
    virtual bool Close() = 0;
    // The position is at or past the end.
    virtual bool IsEOF() = 0;
    virtual bool SeekFromStart(long position) = 0;
    // -1 when it cannot be found.
    virtual int GetLength() = 0;
    // Truncates or extends.
    virtual bool SetLength(int length) = 0;
    virtual int GetPosition() = 0;
    virtual void FlushToDisk();
    virtual void SetBigEndian();
    virtual void SetLittleEndian();

    // Typed values over ReadData and WriteData. Multi-byte integers follow
    // `bigEndian`; doubles are most significant byte first only when
    // `swapDoubles` and `bigEndian` are both set. A read stores what
    // arrived (missing bytes read as zero) and is true only for a whole
    // value.
    bool WriteByte(int value);
    bool WriteShort(int value);
    bool WriteLong(int value);
    bool WriteDouble(double value);
    // One length byte (at most 255), then that many bytes of the text as
    // stored; longer texts are cut.
    bool WritePString(const string& text);
    // The text and a line feed, in one write.
    bool WriteLine(const string& text);
    // One to five bytes: six low bits, a sign bit and a continuation bit
    // first, then seven bits a byte.
    bool WriteEncodedInt(int value);
    bool ReadByte(unsigned char& value);
    bool ReadShort(short& value);
    bool ReadLong(int& value);
    bool ReadDouble(double& value);
    // The text comes back tagged unknown. False, with the empty string,
    // unless the length byte and every byte it counts arrived.
    bool ReadPString(string& text);
    bool ReadEncodedInt(int& value);

    // A keyless running XOR, applied only by the memory-backed streams.
    // Returns the previous state.
    unsigned char SetEncryption(unsigned char on);
    void ApplyEncryption(void* buffer, int length);
    void ApplyDecryption(void* buffer, int length);

    int32_t lastError;  // the system's error number of the last failure; 0 at first
    uint8_t scrambleOn;
    uint8_t scrambleUsed;
    uint32_t scrambleByte;
    uint32_t bigEndian;   // multi-byte values most significant byte first
    uint8_t swapDoubles;  // doubles follow bigEndian too
};

static_assert(sizeof(RandomAccessMechanism) == 24, "a stream's common part is 24 bytes");
// Offsets of a class with virtual operations: well defined on this
// platform's ABI, which is the contract.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(RandomAccessMechanism, lastError) == 4 &&
                  offsetof(RandomAccessMechanism, scrambleOn) == 8 &&
                  offsetof(RandomAccessMechanism, scrambleUsed) == 9 &&
                  offsetof(RandomAccessMechanism, scrambleByte) == 12 &&
                  offsetof(RandomAccessMechanism, bigEndian) == 16 &&
                  offsetof(RandomAccessMechanism, swapDoubles) == 20,
              "stream field offsets");
#pragma GCC diagnostic pop
