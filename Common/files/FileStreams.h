// The language's file streams: TextInputStream, TextOutputStream and
// BinaryStream. A FolderItem opens or creates the file and hands the stream
// its handle; the stream owns the handle until Close (or its destruction).
// Failures never raise: reads give empty or zero values and the handle's
// last error shows through LastErrorCode, ReadError and WriteError. Compiled
// code reads the records' fields through the generic accessors, so the
// layouts are fixed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/StringStorage.h"

class ObjectDefinition;
struct ObjectParameterTemplate;

const int32_t kTextInputBufferSize = 1024;

// The most one read of a stream that reports no length may hold: such a
// stream may have no end (/dev/zero, /dev/urandom).
const long kMostUnsizedReadBytes = 256L << 20;
// The count of a read that takes everything up to the end.
const long kReadToTheEnd = 0x7FFFFFFF;

struct TextInputStreamObject {
    RuntimeObject header;
    RandomAccessMechanism* mechanism;  // owned; nil once closed
    RuntimeObject* encoding;           // a TextEncoding (one reference), or nil
    int32_t bufferPosition;            // the next unread byte of the buffer
    int32_t bufferFill;                // the valid bytes of the buffer
    uint8_t buffer[kTextInputBufferSize];
    int32_t lastError;  // the handle's last error, kept at Close
};
static_assert(sizeof(TextInputStreamObject) == 1068, "a TextInputStream is 1068 bytes");
static_assert(offsetof(TextInputStreamObject, mechanism) == 24 && offsetof(TextInputStreamObject, encoding) == 28 &&
                  offsetof(TextInputStreamObject, bufferPosition) == 32 &&
                  offsetof(TextInputStreamObject, bufferFill) == 36 &&
                  offsetof(TextInputStreamObject, buffer) == 40 &&
                  offsetof(TextInputStreamObject, lastError) == 1064,
              "TextInputStream: handle, Encoding, buffer position and fill, buffer, last error");

struct TextOutputStreamObject {
    RuntimeObject header;
    RandomAccessMechanism* mechanism;  // owned; nil once closed
    stringStorage* delimiter;          // one reference, or nil
    int32_t lastError;
};
static_assert(sizeof(TextOutputStreamObject) == 36, "a TextOutputStream is 36 bytes");
static_assert(offsetof(TextOutputStreamObject, mechanism) == 24 &&
                  offsetof(TextOutputStreamObject, delimiter) == 28 &&
                  offsetof(TextOutputStreamObject, lastError) == 32,
              "TextOutputStream: handle, Delimiter, last error");

struct BinaryStreamObject {
    RuntimeObject header;
    RandomAccessMechanism* mechanism;  // owned; nil once closed
    uint8_t littleEndian;              // multi-byte values least significant byte first
    int32_t lastError;
};
static_assert(sizeof(BinaryStreamObject) == 36, "a BinaryStream is 36 bytes");
static_assert(offsetof(BinaryStreamObject, mechanism) == 24 && offsetof(BinaryStreamObject, littleEndian) == 28 &&
                  offsetof(BinaryStreamObject, lastError) == 32,
              "BinaryStream: handle, LittleEndian, last error");

ObjectDefinition* TextInputStreamClass();
ObjectDefinition* TextOutputStreamClass();
ObjectDefinition* BinaryStreamClass();

// New stream objects (one reference for the caller) that take the handle;
// nil, with the handle deleted, when no object can be made. A nil handle
// gives nil.
RuntimeObject* NewTextInputStream(RandomAccessMechanism* handle);
RuntimeObject* NewTextOutputStream(RandomAccessMechanism* handle);
RuntimeObject* NewBinaryStream(RandomAccessMechanism* handle);

// What the three classes share: closing keeps the handle's last error, and
// the last error is the handle's while it is open.
void CloseStreamHandle(RandomAccessMechanism*& handle, int32_t& savedError);
inline int32_t StreamLastError(const RandomAccessMechanism* handle, int32_t savedError)
{
    return handle ? handle->lastError : savedError;
}
// The string record of `length` bytes tagged with an encoding code; nil for
// no bytes. Nil too when the memory cannot be had, which is then the
// handle's last error (ENOMEM).
stringStorage* BytesTagged(const void* bytes, long length, uint32_t encoding, RandomAccessMechanism* handle);
// The same, tagged with the code of a TextEncoding object
// (kEncodingUnknown for nil).
stringStorage* TaggedBytes(const void* bytes, long length, RuntimeObject* encoding, RandomAccessMechanism* handle);

// Reads up to `count` bytes, the first `have` of them already in hand at
// `first` (what a stream's own buffer held), the rest from the handle: a
// new string record of the bytes that came, tagged as TaggedBytes does.
// A count far beyond the file never asks for memory the file cannot fill.
// A stream that reports no length (a FIFO, a device, a file of /proc) is
// read until the count or its end, the memory growing with what came; a
// read of such a stream that would hold more than kMostUnsizedReadBytes
// gives nil, with EFBIG as the handle's last error.
stringStorage* ReadString(RandomAccessMechanism* handle, const uint8_t* first, long have, long count,
                          RuntimeObject* encoding);

// The one parameter record "encoding As TextEncoding = nil" of ReadLine,
// ReadAll and ReadPString.
ObjectParameterTemplate* StreamEncodingParameter();
// The source the streams' failed checks name.
extern const char kFileAccessSource[];

extern "C" {
int32_t TextInputStreamGetPosition(RuntimeObject* stream, int32_t);
void TextInputStreamSetPosition(RuntimeObject* stream, int32_t, int32_t position);
int32_t TextInputStreamLastErrorGetter(RuntimeObject* stream, int32_t);
stringStorage* TextInputStreamRead(RuntimeObject* stream, int32_t count, RuntimeObject* encoding);
stringStorage* TextInputStreamReadLine(RuntimeObject* stream, RuntimeObject* encoding);
stringStorage* TextInputStreamReadAll(RuntimeObject* stream, RuntimeObject* encoding);
void TextInputStreamClose(RuntimeObject* stream);
int32_t TextInputStreamEOF(RuntimeObject* stream);

int32_t TextOutputStreamLastErrorGetter(RuntimeObject* stream, int32_t);
void TextOutputStreamWriteLine(RuntimeObject* stream, stringStorage* line);
void TextOutputStreamWrite(RuntimeObject* stream, stringStorage* text);
void TextOutputStreamClose(RuntimeObject* stream);
void TextOutputStreamFlush(RuntimeObject* stream);

int32_t BinaryStreamGetLength(RuntimeObject* stream, int32_t);
void BinaryStreamSetLength(RuntimeObject* stream, int32_t, int32_t length);
int32_t BinaryStreamGetPosition(RuntimeObject* stream, int32_t);
void BinaryStreamSetPosition(RuntimeObject* stream, int32_t, int32_t position);
int32_t BinaryStreamLastErrorGetter(RuntimeObject* stream, int32_t);
int32_t BinaryStreamReadByte(RuntimeObject* stream);
int32_t BinaryStreamReadShort(RuntimeObject* stream);
int32_t BinaryStreamReadLong(RuntimeObject* stream);
stringStorage* BinaryStreamReadPString(RuntimeObject* stream, RuntimeObject* encoding);
double BinaryStreamReadFloat(RuntimeObject* stream);
double BinaryStreamReadDouble(RuntimeObject* stream);
int32_t BinaryStreamReadBoolean(RuntimeObject* stream);
stringStorage* BinaryStreamRead(RuntimeObject* stream, int32_t count, RuntimeObject* encoding);
void BinaryStreamWriteByte(RuntimeObject* stream, int32_t value);
void BinaryStreamWriteShort(RuntimeObject* stream, int32_t value);
void BinaryStreamWriteLong(RuntimeObject* stream, int32_t value);
void BinaryStreamWritePString(RuntimeObject* stream, stringStorage* text);
void BinaryStreamWriteFloat(RuntimeObject* stream, double value);
void BinaryStreamWriteDouble(RuntimeObject* stream, double value);
void BinaryStreamWriteBoolean(RuntimeObject* stream, int32_t value);
void BinaryStreamWrite(RuntimeObject* stream, stringStorage* text);
void BinaryStreamClose(RuntimeObject* stream);
void BinaryStreamFlush(RuntimeObject* stream);
int32_t BinaryStreamEOF(RuntimeObject* stream);
}
