// TextInputStream: a file read through a 1024-byte buffer, line by line or
// by byte counts, the text tagged with the stream's Encoding or the one the
// caller names. CR, LF and CR LF each end a line, also when the CR and the
// LF fall into different fills of the buffer; UTF-16 text is scanned in
// 16-bit units of the host's order.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "Common/builtins/TextEncodingClass.h"
#include "Common/files/FileStreams.h"
#include "Common/files/OwningObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/FullOffsets.h"
#include "Universal/FileIO/UnixDataFile.h"
#include "Universal/TextEncodings.h"

#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

TextInputStreamObject* AsInput(RuntimeObject* object)
{
    return reinterpret_cast<TextInputStreamObject*>(object);
}

// The open stream, or nil.
TextInputStreamObject* OpenInput(RuntimeObject* object)
{
    TextInputStreamObject* stream = AsInput(object);
    return stream && stream->mechanism ? stream : nullptr;
}

// Reads the next fill of the buffer; false when nothing came. A fill waits
// for its first byte only: on a FIFO, a pipe, a terminal or a socket, a
// line is there as soon as its end has come, though the writer sends no
// more for now.
bool Refill(TextInputStreamObject* stream)
{
    int got = 0;
    RandomAccessMechanism* handle = stream->mechanism;
    if (UnixDataFile* file = dynamic_cast<UnixDataFile*>(handle))
        file->ReadArrived(stream->buffer, kTextInputBufferSize, &got);
    else
        handle->ReadData(stream->buffer, kTextInputBufferSize, &got);
    stream->bufferPosition = 0;
    stream->bufferFill = got > 0 ? got : 0;
    return stream->bufferFill > 0;
}

// The bytes of a line that runs over more than one fill of the buffer, in
// memory that may fail to grow: a line longer than memory allows is then
// skipped and reported instead of ending the program.
class LineBytes {
public:
    LineBytes() : mData(nullptr), mLength(0), mCapacity(0), mFailed(false) {}
    ~LineBytes()
    {
        if (mData) free(mData);
    }
    LineBytes(const LineBytes&) = delete;
    LineBytes& operator=(const LineBytes&) = delete;

    void Append(const uint8_t* bytes, long count)
    {
        if (mFailed || count <= 0) return;
        if (count > mCapacity - mLength) {
            long capacity = mCapacity ? mCapacity : 4096;
            while (capacity - mLength < count) {
                if (capacity > 0x3FFFFFFF) {
                    Fail();
                    return;
                }
                capacity *= 2;
            }
            void* grown = realloc(mData, (size_t)capacity);
            if (!grown) {
                Fail();
                return;
            }
            mData = static_cast<uint8_t*>(grown);
            mCapacity = capacity;
        }
        memcpy(mData + mLength, bytes, (size_t)count);
        mLength += count;
    }
    bool failed() const { return mFailed; }
    const uint8_t* data() const { return mData; }
    long length() const { return mLength; }

private:
    void Fail()
    {
        mFailed = true;
        free(mData);
        mData = nullptr;
        mLength = mCapacity = 0;
    }
    uint8_t* mData;
    long mLength;
    long mCapacity;
    bool mFailed;
};

// True when one of the word's four bytes is zero.
inline bool HasZeroByte(uint32_t word)
{
    return ((word - 0x01010101u) & ~word & 0x80808080u) != 0;
}

// The first line end (CR or LF) in [from, to) of a byte text, or -1. Lines
// are short: four bytes are looked at a time, without a call. A byte b
// with b | 7 == 0x0F is 8 to 15, among them CR (13) and LF (10); only a
// word that holds one is looked at byte by byte.
long FindByteLineEnd(const uint8_t* buffer, long from, long to)
{
    long at = from;
    for (; at + 4 <= to; at += 4) {
        uint32_t word;
        memcpy(&word, buffer + at, 4);
        if (!HasZeroByte((word | 0x07070707u) ^ 0x0F0F0F0Fu)) continue;
        for (long k = at; k < at + 4; ++k) {
            if (buffer[k] == '\n' || buffer[k] == '\r') return k;
        }
    }
    for (; at < to; ++at) {
        if (buffer[at] == '\n' || buffer[at] == '\r') return at;
    }
    return -1;
}

uint16_t UnitAt(const uint8_t* buffer, long at)
{
    uint16_t unit;
    memcpy(&unit, buffer + at, 2);
    return unit;
}

// The same for 16-bit units from `from`; a last odd byte is no unit.
long FindUnitLineEnd(const uint8_t* buffer, long from, long to)
{
    for (long at = from; at + 1 < to; at += 2) {
        const uint16_t unit = UnitAt(buffer, at);
        if (unit == '\r' || unit == '\n') return at;
    }
    return -1;
}

// The first line end in the unread part of the buffer, or -1.
long FindLineEnd(const TextInputStreamObject* stream, long width)
{
    return width == 2 ? FindUnitLineEnd(stream->buffer, stream->bufferPosition, stream->bufferFill)
                      : FindByteLineEnd(stream->buffer, stream->bufferPosition, stream->bufferFill);
}

// Steps over the line end at `end`, and over an LF that follows a CR,
// refilling first when the CR ended the buffer.
void StepOverLineEnd(TextInputStreamObject* stream, long end, long width)
{
    const uint16_t unit = width == 2 ? UnitAt(stream->buffer, end) : stream->buffer[end];
    stream->bufferPosition = (int32_t)(end + width);
    if (unit != '\r') return;
    if (stream->bufferPosition >= stream->bufferFill && !Refill(stream)) return;
    if (stream->bufferFill - stream->bufferPosition < width) return;
    const uint16_t next = width == 2 ? UnitAt(stream->buffer, stream->bufferPosition)
                                     : stream->buffer[stream->bufferPosition];
    if (next == '\n') stream->bufferPosition += (int32_t)width;
}

// A line that runs past the buffer: gathered over the fills until its end
// or the end of the file.
stringStorage* ReadLongLine(TextInputStreamObject* stream, uint32_t code, long width)
{
    LineBytes gathered;
    for (;;) {
        const long end = FindLineEnd(stream, width);
        const long to = end >= 0 ? end : stream->bufferFill;
        gathered.Append(stream->buffer + stream->bufferPosition, to - stream->bufferPosition);
        if (end >= 0) {
            StepOverLineEnd(stream, end, width);
            break;
        }
        stream->bufferPosition = (int32_t)to;
        if (!Refill(stream)) break;
    }
    if (gathered.failed()) {
        stream->mechanism->lastError = ENOMEM;
        return nullptr;
    }
    return BytesTagged(gathered.data(), gathered.length(), code, stream->mechanism);
}

stringStorage* ReadLine(TextInputStreamObject* stream, RuntimeObject* encoding)
{
    const uint32_t code = encoding ? reinterpret_cast<TextEncodingObject*>(encoding)->code : kEncodingUnknown;
    const long width = code == kEncodingUTF16 ? 2 : 1;
    // Most lines end in the fill of the buffer they start in.
    const long end = FindLineEnd(stream, width);
    if (end < 0) return ReadLongLine(stream, code, width);
    stringStorage* line =
        BytesTagged(stream->buffer + stream->bufferPosition, end - stream->bufferPosition, code, stream->mechanism);
    StepOverLineEnd(stream, end, width);
    return line;
}

stringStorage* Read(TextInputStreamObject* stream, long count, RuntimeObject* encoding)
{
    const long unread = stream->bufferFill - stream->bufferPosition;
    const uint8_t* first = stream->buffer + stream->bufferPosition;
    if (unread >= count) {
        stringStorage* text = TaggedBytes(first, count, encoding, stream->mechanism);
        if (text) stream->bufferPosition += (int32_t)count;
        return text;
    }
    stringStorage* text = ReadString(stream->mechanism, first, unread, count, encoding);
    // The buffer's bytes went into the text; without one (no memory) they
    // stay for the next read.
    if (text) stream->bufferPosition = stream->bufferFill = 0;
    return text;
}

// The place of the next unread byte, in full; -1 when the handle's
// position cannot be found.
long long NextUnread(TextInputStreamObject* stream)
{
    const long long position = StreamPosition(stream->mechanism);
    return position < 0 ? -1 : position + stream->bufferPosition - stream->bufferFill;
}

RuntimeObject* EncodingOrDefault(TextInputStreamObject* stream, RuntimeObject* encoding)
{
    return encoding ? encoding : stream->encoding;
}

void ConstructTextInputStream(RuntimeObject* object)
{
    TextInputStreamObject* stream = AsInput(object);
    stream->encoding = GetEncodingObjectFromCode(kEncodingUTF8);
    stream->lastError = 0;
    stream->bufferPosition = stream->bufferFill = 0;
}

void DestroyTextInputStream(RuntimeObject* object)
{
    TextInputStreamObject* stream = AsInput(object);
    CloseStreamHandle(stream->mechanism, stream->lastError);
    RuntimeUnlockObject(stream->encoding);
    stream->encoding = nullptr;
}

}  // namespace

RuntimeObject* NewTextInputStream(RandomAccessMechanism* handle)
{
    return NewOwningObject(TextInputStreamClass(), handle);
}

extern "C" {

int32_t TextInputStreamGetPosition(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    TextInputStreamObject* stream = OpenInput(object);
    if (!stream) return 0;
    // A place past what the property holds reads -1, as the handle's own
    // position would.
    const long long position = NextUnread(stream);
    if (position > INT32_MAX) {
        stream->mechanism->lastError = EOVERFLOW;
        return -1;
    }
    return position < 0 ? -1 : (int32_t)position;
}

void TextInputStreamSetPosition(RuntimeObject* object, int32_t, int32_t position)
{
    QZ_ENTRY_FRAME();
    TextInputStreamObject* stream = OpenInput(object);
    if (!stream) return;
    stream->mechanism->SeekFromStart(position < 0 ? 0 : position);
    Refill(stream);
}

int32_t TextInputStreamLastErrorGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!object) {
        DisplayRuntimeError(4, kFileAccessSource, __LINE__, "obj", nullptr);
        return 0;
    }
    return StreamLastError(AsInput(object)->mechanism, AsInput(object)->lastError);
}

stringStorage* TextInputStreamRead(RuntimeObject* object, int32_t count, RuntimeObject* encoding)
{
    QZ_ENTRY_FRAME();
    TextInputStreamObject* stream = OpenInput(object);
    if (!stream || count <= 0) return nullptr;
    return Read(stream, count, EncodingOrDefault(stream, encoding));
}

stringStorage* TextInputStreamReadLine(RuntimeObject* object, RuntimeObject* encoding)
{
    QZ_ENTRY_FRAME();
    TextInputStreamObject* stream = OpenInput(object);
    if (!stream) return nullptr;
    return ReadLine(stream, EncodingOrDefault(stream, encoding));
}

stringStorage* TextInputStreamReadAll(RuntimeObject* object, RuntimeObject* encoding)
{
    QZ_ENTRY_FRAME();
    TextInputStreamObject* stream = OpenInput(object);
    if (!stream) return nullptr;
    // A stream that reports no length is read until its end.
    const long long length = StreamLength(stream->mechanism);
    const long long position = NextUnread(stream);
    const long long left = length > 0 ? length - (position >= 0 ? position : 0) : kReadToTheEnd;
    if (left <= 0) return nullptr;
    // No text holds more (nor could the memory of the process).
    if (left > kReadToTheEnd) {
        stream->mechanism->lastError = EFBIG;
        return nullptr;
    }
    return Read(stream, (long)left, EncodingOrDefault(stream, encoding));
}

void TextInputStreamClose(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (object) CloseStreamHandle(AsInput(object)->mechanism, AsInput(object)->lastError);
}

int32_t TextInputStreamEOF(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    TextInputStreamObject* stream = OpenInput(object);
    // Bytes still in the buffer answer without asking the file.
    if (!stream || stream->bufferPosition < stream->bufferFill) return 0;
    return stream->mechanism->IsEOF() ? 1 : 0;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

// The one parameter "encoding As TextEncoding = nil" that ReadLine, ReadAll
// and BinaryStream's ReadPString share.
ObjectParameterTemplate* StreamEncodingParameter()
{
    static ObjectParameterTemplate parameter[1] = {
        {"encoding", nullptr, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    parameter[0].parameterType = TextEncodingClass();
    return parameter;
}

ObjectDefinition* TextInputStreamClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[3] = {
        {5, "Encoding", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(objSetter), offsetof(TextInputStreamObject, encoding),
         0},
        {5, "PositionB", &integerType, QZ_ACCESSOR(TextInputStreamGetPosition),
         QZ_ACCESSOR(TextInputStreamSetPosition), 0, 0},
        {5, "LastErrorCode", &integerType, QZ_ACCESSOR(TextInputStreamLastErrorGetter), nullptr, nullptr, 0, 0},
    };
    properties[0].type = TextEncodingClass();
    static ObjectParameterTemplate readParameters[2] = {
        {"Count", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"encoding", nullptr, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    readParameters[1].parameterType = TextEncodingClass();
    ObjectParameterTemplate* encoding = StreamEncodingParameter();
    static PropertyMethod methods[6];
    SetUpMethod(methods[0], "Read", readParameters, 2, &stringType, QZ_ACCESSOR(TextInputStreamRead), 4);
    SetUpMethod(methods[1], "ReadLine", encoding, 1, &stringType, QZ_ACCESSOR(TextInputStreamReadLine), 4);
    SetUpMethod(methods[2], "ReadAll", encoding, 1, &stringType, QZ_ACCESSOR(TextInputStreamReadAll), 4);
    SetUpMethod(methods[3], "Close", nullptr, 0, nullptr, QZ_ACCESSOR(TextInputStreamClose), 4);
    SetUpMethod(methods[4], "EOF", nullptr, 0, &booleanType, QZ_ACCESSOR(TextInputStreamEOF), 4);
    SetUpMethod(methods[5], "ReadError", nullptr, 0, &booleanType, QZ_ACCESSOR(TextInputStreamLastErrorGetter), 4);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(TextInputStreamObject);
    definition.constructor = ConstructTextInputStream;
    definition.destructor = DestroyTextInputStream;
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, 6);
    definition.addInterface(ReadableInterface());
    definition.className = string("TextInputStream");
    return &definition;
}

void CreateTextInputStreamClass()
{
    addIntrinsicClass("TextInputStream", TextInputStreamClass);
}
