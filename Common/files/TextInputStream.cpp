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
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"
#include "Universal/TextEncodings.h"

#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

// Counts up to this size are read into a string of that size at once;
// larger ones are first held against what the file still has, so that a
// huge count never asks for memory the file cannot fill.
const long kReadWithoutSizing = 64 * 1024;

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

// Reads the next fill of the buffer; false when nothing came.
bool Refill(TextInputStreamObject* stream)
{
    int got = 0;
    stream->mechanism->ReadData(stream->buffer, kTextInputBufferSize, &got);
    stream->bufferPosition = 0;
    stream->bufferFill = got > 0 ? got : 0;
    return stream->bufferFill > 0;
}

// The bytes of a line that runs over more than one fill of the buffer, in
// memory that may fail to grow: a line longer than memory allows is then
// skipped and reported instead of ending the program.
class LineBytes {
public:
    LineBytes() : mData(nullptr), mLength(0), mCapacity(0), mFailed(false), mUsed(false) {}
    ~LineBytes() { free(mData); }
    LineBytes(const LineBytes&) = delete;
    LineBytes& operator=(const LineBytes&) = delete;

    void Append(const uint8_t* bytes, long count)
    {
        mUsed = true;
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
    bool used() const { return mUsed; }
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
    bool mUsed;
};

// The first line end (CR or LF) in [from, to) of a byte text, or -1.
long FindByteLineEnd(const uint8_t* buffer, long from, long to)
{
    const void* lf = memchr(buffer + from, '\n', (size_t)(to - from));
    const long lfAt = lf ? static_cast<const uint8_t*>(lf) - buffer : to;
    const void* cr = memchr(buffer + from, '\r', (size_t)(lfAt - from));
    if (cr) return static_cast<const uint8_t*>(cr) - buffer;
    return lf ? lfAt : -1;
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

// Steps over an LF that follows a CR, refilling first when the CR ended
// the buffer.
void SkipLineFeedAfterReturn(TextInputStreamObject* stream, long width)
{
    if (stream->bufferPosition >= stream->bufferFill && !Refill(stream)) return;
    if (stream->bufferFill - stream->bufferPosition < width) return;
    const uint16_t next = width == 2 ? UnitAt(stream->buffer, stream->bufferPosition)
                                     : stream->buffer[stream->bufferPosition];
    if (next == '\n') stream->bufferPosition += (int32_t)width;
}

stringStorage* ReadLine(TextInputStreamObject* stream, RuntimeObject* encoding)
{
    const bool units = GetEncodingFromTEObject(encoding) == kEncodingUTF16;
    const long width = units ? 2 : 1;
    LineBytes gathered;
    for (;;) {
        const long from = stream->bufferPosition;
        const long to = stream->bufferFill;
        const long end = units ? FindUnitLineEnd(stream->buffer, from, to) : FindByteLineEnd(stream->buffer, from, to);
        if (end < 0) {
            gathered.Append(stream->buffer + from, to - from);
            stream->bufferPosition = (int32_t)to;
            if (!Refill(stream)) break;
            continue;
        }
        const bool isReturn = (units ? UnitAt(stream->buffer, end) : stream->buffer[end]) == '\r';
        stringStorage* line = nullptr;
        if (!gathered.used())
            line = TaggedBytes(stream->buffer + from, end - from, encoding, stream->mechanism);
        else
            gathered.Append(stream->buffer + from, end - from);
        stream->bufferPosition = (int32_t)(end + width);
        if (isReturn) SkipLineFeedAfterReturn(stream, width);
        if (!gathered.used()) return line;
        break;
    }
    if (gathered.failed()) {
        stream->mechanism->lastError = ENOMEM;
        return nullptr;
    }
    return TaggedBytes(gathered.data(), gathered.length(), encoding, stream->mechanism);
}

// A string record of `count` bytes with the text not yet filled in, for a
// read; nil, with ENOMEM recorded, when the memory cannot be had.
stringStorage* ReadTarget(long count, RandomAccessMechanism* handle)
{
    stringStorage* text = stringStorage::Allocate(count);
    if (!text) handle->lastError = ENOMEM;
    return text;
}

stringStorage* Read(TextInputStreamObject* stream, long count, RuntimeObject* encoding)
{
    RandomAccessMechanism* handle = stream->mechanism;
    const long unread = stream->bufferFill - stream->bufferPosition;
    if (unread >= count) {
        stringStorage* text = TaggedBytes(stream->buffer + stream->bufferPosition, count, encoding, handle);
        if (text) stream->bufferPosition += (int32_t)count;
        return text;
    }
    if (count > kReadWithoutSizing) {
        const long length = handle->GetLength();
        if (length >= 0) {
            const long left = length - handle->GetPosition();
            if (unread + (left > 0 ? left : 0) < count) count = unread + (left > 0 ? left : 0);
        }
    }
    stringStorage* text = ReadTarget(count, handle);
    if (!text) return nullptr;
    memcpy(text->buffer + 1, stream->buffer + stream->bufferPosition, (size_t)unread);
    stream->bufferPosition = stream->bufferFill = 0;
    int got = 0;
    if (count > unread) handle->ReadData(text->buffer + 1 + unread, (int)(count - unread), &got);
    const long total = unread + (got > 0 ? got : 0);
    if (total == count) {
        text->encoding = GetEncodingFromTEObject(encoding);
        return text;
    }
    // A short read: the bytes that came, in a record of their size.
    stringStorage* fitted = TaggedBytes(text->buffer + 1, total, encoding, handle);
    stringStorage::RemoveReference(text);
    return fitted;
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
    if (!handle) return nullptr;
    RuntimeObject* object = CreateInstance(TextInputStreamClass());
    if (!object) {
        delete handle;
        return nullptr;
    }
    AsInput(object)->mechanism = handle;
    return object;
}

extern "C" {

int32_t TextInputStreamGetPosition(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    TextInputStreamObject* stream = OpenInput(object);
    if (!stream) return 0;
    return stream->mechanism->GetPosition() + stream->bufferPosition - stream->bufferFill;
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
    const long left = (long)stream->mechanism->GetLength() - TextInputStreamGetPosition(object, 0);
    if (left <= 0) return nullptr;
    return Read(stream, left, EncodingOrDefault(stream, encoding));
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
    addIntrinsicClass(TextInputStreamClass());
}
