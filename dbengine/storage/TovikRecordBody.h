// The body of a record in a record file: the value count, each value's
// column ID and type byte, then each value's payload, all big-endian. Counts
// and column IDs are chunk counts: one 0xFF byte for every 254 while more
// than 254 remain, then the rest in one byte (100 is 64; 300 is FF 2E).
//
// Bodies are written into memory and read from a stream, never past the
// record's end: every count and length read is checked against the bytes
// the record still has, so a damaged record costs no more than its size.
#pragma once

#include <string.h>

#include "dbengine/storage/TovikTable.h"
#include "dbengine/storage/TovikValue.h"

class TovikStream;

// ---- Writing ----

// The bytes WriteChunk takes for n.
long ChunkSize(unsigned long n);
// Writes n as a chunk count; returns the byte after it.
unsigned char* WriteChunk(unsigned char* out, unsigned long n);
// The type byte as stored: the type's code.
unsigned char* EncodeDataType(unsigned char* out, TovikDataType type);
// The payload's size, or -1 for a type no record holds (anything but the
// eight stored types and the untyped NULL, which is its type byte alone, is
// an internal error of the caller).
long PayloadSize(const TovikValue& value);
// Writes the payload: Integer 4 bytes, Boolean 1, Double 8; String capacity,
// length, encoding code (0 for the empty text) and the text; Date, Time,
// Timestamp and Binary capacity, length and the bare text. The capacity is
// always the length.
unsigned char* WriteValuePayload(unsigned char* out, const TovikValue& value);
// The body's length for these values, or -1 when one of them has a type
// that cannot be stored (reported through the failed-assertion alert).
long CalcSchemaAndDataSize(const TovikRow& values);
// False when a value has a type no record holds: read from a damaged file,
// such values cannot be written back.
bool HoldsOnlyStoredTypes(const TovikRow& values);
// Writes the body; `out` holds CalcSchemaAndDataSize(values) bytes.
void WriteRecordBody(unsigned char* out, const TovikRow& values);

// ---- Reading ----

// Reads the bytes of one record, never more than the record still has: from
// its stream's position, or from the record's bytes already in memory.
class TovikRecordReader {
public:
    TovikRecordReader(TovikStream* stream, long remaining)
        : mStream(stream), mBytes(nullptr), mRemaining(remaining)
    {
    }
    TovikRecordReader(const unsigned char* bytes, long length)
        : mStream(nullptr), mBytes(bytes), mRemaining(length)
    {
    }
    // False, reading nothing useful, when fewer than `length` bytes remain.
    // Inline: records are parsed a few bytes at a time.
    bool Read(void* buffer, long length)
    {
        if (length < 0 || length > mRemaining)
            return false;
        mRemaining -= length;
        if (!mBytes)
            return ReadFromStream(buffer, length);
        memcpy(buffer, mBytes, (size_t)length);
        mBytes += length;
        return true;
    }
    bool Skip(long length)
    {
        if (length < 0 || length > mRemaining)
            return false;
        mRemaining -= length;
        if (!mBytes)
            return SkipInStream(length);
        mBytes += length;
        return true;
    }
    long Remaining() const { return mRemaining; }

private:
    bool ReadFromStream(void* buffer, long length);
    bool SkipInStream(long length);

    TovikStream* mStream;
    const unsigned char* mBytes;
    long mRemaining;
};

// Reads a chunk count; false when the record ends inside it or it does not
// fit in 32 bits.
bool ByteChunkDecode(TovikRecordReader& in, unsigned long& n);
bool DecodeDataType(TovikRecordReader& in, TovikDataType& type);
// Reads the payload of the value's type into it and clears its NULL flag; a
// type without a payload reads nothing and stays NULL. False when the record
// ends first or the lengths are inconsistent.
bool ReadValuePayload(TovikRecordReader& in, TovikValue& value);
// Makes `values` exactly as long as the body says (reusing its objects, as
// far as the record can hold that many) and reads them. True when every
// value was read within the record; bytes after the last payload are spare
// and ignored.
bool ReadRecordBody(TovikRecordReader& in, TovikRow& values);
// Walks the body of `length` bytes as ReadRecordBody reads it, keeping only
// the first value of column `columnID`: its type (kTypeNone when the body
// has no such value) and, for an Integer, the Integer. True exactly when
// ReadRecordBody would read the body whole.
// Reads the value ReadRecordBody would give as the first of column
// `columnID` (not 0) into `value`, setting `found` when the body holds one;
// the others are only passed over. True exactly when ReadRecordBody would
// read the body whole.
bool ReadRecordColumn(const unsigned char* bytes, long length, unsigned long columnID, TovikValue& value,
                      bool* found);
bool FindRecordValue(const unsigned char* bytes,
                     long length,
                     unsigned long columnID,
                     TovikDataType* type,
                     long* integer);
