// BinaryStream: typed values, Pascal strings and raw bytes at any position
// of a file. Multi-byte values are stored big-endian unless LittleEndian is
// set; the flag is read at every call.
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
#include "Universal/QZString.h"

// Expands to two initializers, the function's address and its name as text, so one use fills two
// neighbouring fields of a template or two arguments of SetUpMethod.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

// A plain cast with no check of nil or of the class: callers test the object first, and the method
// table below is what ties these functions to BinaryStream objects.
BinaryStreamObject* AsBinary(RuntimeObject* object)
{
    return reinterpret_cast<BinaryStreamObject*>(object);
}

// The stream's open handle; nil when closed, and for a nil stream after
// reporting it.
RandomAccessMechanism* HandleOf(RuntimeObject* object, long line)
{
    // The line comes from the calling accessor's __LINE__, passed down through ReadValue and
    // WriteValue, so the report points at the operation that got the nil stream and not at this
    // helper.
    if (!object) {
        DisplayRuntimeError(4, kFileAccessSource, line, "stream", nullptr);
        return nullptr;
    }
    return AsBinary(object)->mechanism;
}

// The file's byte order and the host's (little-endian) differ unless
// LittleEndian is set.
void ToFileOrder(RuntimeObject* object, uint8_t* bytes, int count)
{
    // Reads the object's flag without a nil test, so it may run only after HandleOf has given a
    // handle. Reversing is its own inverse, which lets reads and writes share it: the long
    // 0x01020304 lies in memory as 04 03 02 01 and becomes 01 02 03 04. For a single byte j starts
    // at 0 and the loop does not run.
    if (AsBinary(object)->littleEndian) return;
    for (int i = 0, j = count - 1; i < j; ++i, --j) {
        const uint8_t b = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = b;
    }
}

// A value read in the file's byte order; 0 unless all its bytes came.
template <class Value>
Value ReadValue(RuntimeObject* object, long line)
{
    RandomAccessMechanism* handle = HandleOf(object, line);
    if (!handle) return 0;
    // Bytes go straight into the value's own storage, so sizeof Value decides how much of the file
    // is taken: 2 for a Short, 8 for a Double. A short read gives 0 instead of a half-filled
    // value. As 0 can also be a stored value, callers tell the two apart by LastErrorCode or EOF.
    Value value = 0;
    int got = 0;
    handle->ReadData(&value, (int)sizeof value, &got);
    if (got != (int)sizeof value) return 0;
    ToFileOrder(object, reinterpret_cast<uint8_t*>(&value), (int)sizeof value);
    return value;
}

// The value is a by-value copy, so turning its bytes round in place leaves the caller's number
// alone. A nil or closed stream drops the value without writing.
template <class Value>
void WriteValue(RuntimeObject* object, Value value, long line)
{
    RandomAccessMechanism* handle = HandleOf(object, line);
    if (!handle) return;
    ToFileOrder(object, reinterpret_cast<uint8_t*>(&value), (int)sizeof value);
    handle->WriteData(&value, (int)sizeof value);
}

// A stream that was closed earlier has a nil handle, for which CloseStreamHandle returns at once,
// so the handle is not deleted twice. An open one is closed here.
void DestroyBinaryStream(RuntimeObject* object)
{
    CloseStreamHandle(AsBinary(object)->mechanism, AsBinary(object)->lastError);
}

}  // namespace

// Asking BinaryStreamClass() for the description builds it if needed, so a stream can be made
// before the class is registered. The handle must not be used by the caller afterwards, whatever
// the result.
RuntimeObject* NewBinaryStream(RandomAccessMechanism* handle)
{
    return NewOwningObject(BinaryStreamClass(), handle);
}

extern "C" {

// The unnamed second parameter belongs to the property accessor signature, and setters take their
// value after it. A closed stream gives 0, the same as an empty file.
int32_t BinaryStreamGetLength(RuntimeObject* object, int32_t)
{
    RandomAccessMechanism* handle = HandleOf(object, __LINE__);
    return handle ? handle->GetLength() : 0;
}

void BinaryStreamSetLength(RuntimeObject* object, int32_t, int32_t length)
{
    if (RandomAccessMechanism* handle = HandleOf(object, __LINE__)) handle->SetLength(length);
}

int32_t BinaryStreamGetPosition(RuntimeObject* object, int32_t)
{
    RandomAccessMechanism* handle = HandleOf(object, __LINE__);
    return handle ? handle->GetPosition() : 0;
}

// The position counts from the start of the file. On a closed stream the assignment does nothing.
void BinaryStreamSetPosition(RuntimeObject* object, int32_t, int32_t position)
{
    if (RandomAccessMechanism* handle = HandleOf(object, __LINE__)) handle->SeekFromStart(position);
}

int32_t BinaryStreamLastErrorGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    // Does its own nil check instead of using HandleOf, because a nil handle is a normal case
    // here: once the stream is closed, the code saved by CloseStreamHandle is returned.
    if (!object) {
        DisplayRuntimeError(4, kFileAccessSource, __LINE__, "obj", "No binary stream to get last error code on!");
        return 0;
    }
    return StreamLastError(AsBinary(object)->mechanism, AsBinary(object)->lastError);
}

// Unsigned, so the byte FF gives 255 and not -1.
int32_t BinaryStreamReadByte(RuntimeObject* object)
{
    return ReadValue<uint8_t>(object, __LINE__);
}

// Signed, and the sign is carried into the 32-bit result: the big-endian bytes FF FE give -2.
int32_t BinaryStreamReadShort(RuntimeObject* object)
{
    return ReadValue<int16_t>(object, __LINE__);
}

int32_t BinaryStreamReadLong(RuntimeObject* object)
{
    return ReadValue<int32_t>(object, __LINE__);
}

// The four-byte float is widened to double after its bytes are put in order, which loses nothing.
double BinaryStreamReadFloat(RuntimeObject* object)
{
    return ReadValue<float>(object, __LINE__);
}

double BinaryStreamReadDouble(RuntimeObject* object)
{
    return ReadValue<double>(object, __LINE__);
}

// Any byte other than 0 counts as true and is returned as 1. A failed read is false.
int32_t BinaryStreamReadBoolean(RuntimeObject* object)
{
    return ReadValue<uint8_t>(object, __LINE__) != 0 ? 1 : 0;
}

stringStorage* BinaryStreamReadPString(RuntimeObject* object, RuntimeObject* encoding)
{
    RandomAccessMechanism* handle = HandleOf(object, __LINE__);
    if (!handle) return nullptr;
    uint8_t length = 0;
    int got = 0;
    // The length byte is read first and decides how many bytes follow. Without it there is no
    // string.
    handle->ReadData(&length, 1, &got);
    if (got != 1) return nullptr;
    uint8_t bytes[255];
    // Cleared again because no second read happens for a zero length; the 1 left from the length
    // byte would otherwise make TaggedBytes take an unset byte. With 0 it gives nil.
    got = 0;
    if (length) handle->ReadData(bytes, length, &got);
    // Uses the bytes that came and not the stored length: a length of 10 with 4 bytes left in the
    // file gives a 4-byte string.
    return TaggedBytes(bytes, got, encoding, handle);
}

stringStorage* BinaryStreamRead(RuntimeObject* object, int32_t count, RuntimeObject* encoding)
{
    RandomAccessMechanism* handle = HandleOf(object, __LINE__);
    // This class keeps no read buffer, so ReadString is told that no bytes are in hand. A count of
    // 0 or less gives nil.
    return handle ? ReadString(handle, nullptr, 0, count, encoding) : nullptr;
}

// Only the low eight bits are stored: 300 writes 44 and -1 writes 255.
void BinaryStreamWriteByte(RuntimeObject* object, int32_t value)
{
    WriteValue<uint8_t>(object, (uint8_t)value, __LINE__);
}

// Only the low 16 bits are stored: 70000 writes 4464. 40000 keeps its bits but ReadShort gives it
// back as -25536.
void BinaryStreamWriteShort(RuntimeObject* object, int32_t value)
{
    WriteValue<int16_t>(object, (int16_t)value, __LINE__);
}

void BinaryStreamWriteLong(RuntimeObject* object, int32_t value)
{
    WriteValue<int32_t>(object, value, __LINE__);
}

// Narrowing to float rounds, so 0.1 does not read back as exactly the same double.
void BinaryStreamWriteFloat(RuntimeObject* object, double value)
{
    WriteValue<float>(object, (float)value, __LINE__);
}

void BinaryStreamWriteDouble(RuntimeObject* object, double value)
{
    WriteValue<double>(object, value, __LINE__);
}

void BinaryStreamWriteBoolean(RuntimeObject* object, int32_t value)
{
    WriteValue<uint8_t>(object, value ? 1 : 0, __LINE__);
}

void BinaryStreamWritePString(RuntimeObject* object, stringStorage* text)
{
    RandomAccessMechanism* handle = HandleOf(object, __LINE__);
    if (!handle) return;
    const long length = stringStorage::Length(text);
    // One length byte and at most 255 bytes of text, the largest string this form can hold.
    uint8_t bytes[256];
    bytes[0] = StringLengthByte(length);
    // The copy is bounded by the stored length byte and not by the text's length, so it cannot run
    // past the buffer and the prefix agrees with the bytes after it. A length byte of 3 gives a
    // write of 4 bytes.
    memcpy(bytes + 1, stringStorage::CString(text), bytes[0]);
    handle->WriteData(bytes, bytes[0] + 1);
}

void BinaryStreamWrite(RuntimeObject* object, stringStorage* text)
{
    RandomAccessMechanism* handle = HandleOf(object, __LINE__);
    // Writes the bare bytes, with no length before them and no change of byte order. The length
    // test comes before text->length is touched, and an empty text makes no write.
    if (handle && stringStorage::Length(text) > 0) handle->WriteData(stringStorage::CString(text), text->length);
}

void BinaryStreamClose(RuntimeObject* object)
{
    // Closing twice is harmless: the second call finds a nil handle and leaves the saved error as
    // it was. For a nil stream HandleOf is called only for its report.
    if (object) CloseStreamHandle(AsBinary(object)->mechanism, AsBinary(object)->lastError);
    else HandleOf(object, __LINE__);
}

void BinaryStreamFlush(RuntimeObject* object)
{
    if (RandomAccessMechanism* handle = HandleOf(object, __LINE__)) handle->FlushToDisk();
}

int32_t BinaryStreamEOF(RuntimeObject* object)
{
    // A nil or closed stream counts as being at its end, so a loop that reads until EOF stops.
    if (!object) {
        HandleOf(object, __LINE__);
        return 1;
    }
    RandomAccessMechanism* handle = AsBinary(object)->mechanism;
    return !handle || handle->IsEOF() ? 1 : 0;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectDefinition* BinaryStreamClass()
{
    static ObjectDefinition definition;
    // The name is assigned last, so a non-empty one marks a finished description, and later calls
    // return the same object.
    if (!definition.className.IsEmpty()) return &definition;
    // LittleEndian goes through the generic accessors by its offset in the record, so an
    // assignment changes the very byte that ToFileOrder tests. LastErrorCode has no setter and is
    // read-only.
    static ObjectInstanceTemplate properties[4] = {
        {4, "LittleEndian", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(BinaryStreamObject, littleEndian), 0},
        {4, "Length", &integerType, QZ_ACCESSOR(BinaryStreamGetLength), QZ_ACCESSOR(BinaryStreamSetLength), 0, 0},
        {4, "Position", &integerType, QZ_ACCESSOR(BinaryStreamGetPosition), QZ_ACCESSOR(BinaryStreamSetPosition), 0,
         0},
        {5, "LastErrorCode", &integerType, QZ_ACCESSOR(BinaryStreamLastErrorGetter), nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate readParameters[2] = {
        {"byteCount", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"encoding", nullptr, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    readParameters[1].parameterType = TextEncodingClass();
    static ObjectParameterTemplate integerValue[1] = {{"value", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate stringValue[1] = {{"value", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate doubleValue[1] = {{"value", &doubleType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate booleanValue[1] = {{"value", &booleanType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    ObjectParameterTemplate* encoding = StreamEncodingParameter();
    // The array size, the indexes and the count given to FillMethods must change together when a
    // method is added.
    static PropertyMethod methods[21];
    SetUpMethod(methods[0], "ReadByte", nullptr, 0, &integerType, QZ_ACCESSOR(BinaryStreamReadByte), 4);
    SetUpMethod(methods[1], "ReadShort", nullptr, 0, &integerType, QZ_ACCESSOR(BinaryStreamReadShort), 4);
    SetUpMethod(methods[2], "ReadLong", nullptr, 0, &integerType, QZ_ACCESSOR(BinaryStreamReadLong), 4);
    SetUpMethod(methods[3], "ReadPString", encoding, 1, &stringType, QZ_ACCESSOR(BinaryStreamReadPString), 4);
    SetUpMethod(methods[4], "ReadSingle", nullptr, 0, &doubleType, QZ_ACCESSOR(BinaryStreamReadFloat), 4);
    SetUpMethod(methods[5], "ReadDouble", nullptr, 0, &doubleType, QZ_ACCESSOR(BinaryStreamReadDouble), 4);
    SetUpMethod(methods[6], "ReadBoolean", nullptr, 0, &booleanType, QZ_ACCESSOR(BinaryStreamReadBoolean), 4);
    SetUpMethod(methods[7], "Read", readParameters, 2, &stringType, QZ_ACCESSOR(BinaryStreamRead), 4);
    SetUpMethod(methods[8], "WriteByte", integerValue, 1, nullptr, QZ_ACCESSOR(BinaryStreamWriteByte), 4);
    SetUpMethod(methods[9], "WriteShort", integerValue, 1, nullptr, QZ_ACCESSOR(BinaryStreamWriteShort), 4);
    SetUpMethod(methods[10], "WriteLong", integerValue, 1, nullptr, QZ_ACCESSOR(BinaryStreamWriteLong), 4);
    SetUpMethod(methods[11], "WritePString", stringValue, 1, nullptr, QZ_ACCESSOR(BinaryStreamWritePString), 4);
    SetUpMethod(methods[12], "WriteSingle", doubleValue, 1, nullptr, QZ_ACCESSOR(BinaryStreamWriteFloat), 4);
    SetUpMethod(methods[13], "WriteDouble", doubleValue, 1, nullptr, QZ_ACCESSOR(BinaryStreamWriteDouble), 4);
    SetUpMethod(methods[14], "WriteBoolean", booleanValue, 1, nullptr, QZ_ACCESSOR(BinaryStreamWriteBoolean), 4);
    SetUpMethod(methods[15], "Write", stringValue, 1, nullptr, QZ_ACCESSOR(BinaryStreamWrite), 4);
    SetUpMethod(methods[16], "Close", nullptr, 0, nullptr, QZ_ACCESSOR(BinaryStreamClose), 4);
    SetUpMethod(methods[17], "Flush", nullptr, 0, nullptr, QZ_ACCESSOR(BinaryStreamFlush), 4);
    // WriteError and ReadError share the getter of LastErrorCode, so both show the same last
    // error, whichever kind of operation set it.
    SetUpMethod(methods[18], "WriteError", nullptr, 0, &booleanType, QZ_ACCESSOR(BinaryStreamLastErrorGetter), 4);
    SetUpMethod(methods[19], "EOF", nullptr, 0, &booleanType, QZ_ACCESSOR(BinaryStreamEOF), 4);
    SetUpMethod(methods[20], "ReadError", nullptr, 0, &booleanType, QZ_ACCESSOR(BinaryStreamLastErrorGetter), 4);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    // Must be the full record size, as the accessors above reach the handle, the flag and the
    // saved error by their places in it.
    definition.objectSize = sizeof(BinaryStreamObject);
    definition.destructor = DestroyBinaryStream;
    definition.SetPropertyListHead(FillInstances(properties, 4));
    definition.methods = FillMethods(methods, 21);
    definition.addInterface(ReadableInterface());
    definition.addInterface(WriteableInterface());
    definition.className = string("BinaryStream");
    return &definition;
}

void CreateBinaryStreamClass()
{
    // Passes the builder itself, not a finished description. The name is the one the builder
    // stores in className.
    addIntrinsicClass("BinaryStream", BinaryStreamClass);
}
