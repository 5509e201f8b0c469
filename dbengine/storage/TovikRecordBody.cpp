/*
 * Turns a row of values into the bytes of a record body and back. Writing goes in two steps: the
 * body is measured first, then written into a buffer of that size, so the measuring and writing
 * functions must agree byte for byte. Reading has three forms that share the same limits: the
 * whole row, one column as a value, or one column's type and Integer. Since the payloads follow
 * the complete list of descriptions, a reader must get through that list before it can reach a
 * payload, and must pass the earlier payloads one after another.
 */
#include "dbengine/storage/TovikRecordBody.h"

#include <string.h>

#include "Universal/ByteOrder.h"
#include "Universal/FailedAssertion.h"
#include "dbengine/storage/TovikStream.h"

namespace {

// The closing byte of a chunk count is at most 254, so 0xFF can only mean that more follows.
const unsigned char kChunkMore = 0xFF;
const unsigned long kChunkStep = 254;

// The text a text-like payload holds: a String's own text, the bare text of
// the others.
string PayloadText(const TovikValue& value)
{
    return value.GetType() == kTypeString ? value.GetString() : value.GetSaveString();
}

unsigned char* WriteBytes(unsigned char* out, const void* bytes, long length)
{
    if (length > 0)
        memcpy(out, bytes, (size_t)length);
    return out + length;
}

}  // namespace

// ---- Writing ----

long ChunkSize(unsigned long n)
{
    // Subtracting 1 keeps exact multiples from taking an extra byte: 508 gives 507 / 254 + 1 = 2
    // bytes (FF FE), while 509 gives 3 (FF FF 01). Zero still takes one byte.
    return (long)(n > kChunkStep ? (n - 1) / kChunkStep + 1 : 1);
}

unsigned char* WriteChunk(unsigned char* out, unsigned long n)
{
    // The test is "more than", so 254 itself is written as the single byte FE. ChunkSize counts on
    // this same boundary.
    while (n > kChunkStep) {
        *out++ = kChunkMore;
        n -= kChunkStep;
    }
    *out++ = (unsigned char)n;
    return out;
}

unsigned char* EncodeDataType(unsigned char* out, TovikDataType type)
{
    *out++ = type;
    return out;
}

// Has to match WriteValuePayload type by type, because the buffer is sized from these numbers. A
// String of 3 bytes takes 12 + 3 = 15, a Date text of 10 bytes 8 + 10 = 18.
long PayloadSize(const TovikValue& value)
{
    switch (value.GetType()) {
    case kTypeNone:
        return 0;  // an untyped NULL: its type byte alone, read back as NULL
    case kTypeInteger:
        return 4;
    case kTypeBoolean:
        return 1;
    case kTypeDouble:
        return 8;
    case kTypeString:
        return 12 + value.GetString().Length();
    case kTypeDate:
    case kTypeTime:
    case kTypeTimestamp:
    case kTypeBinary:
        return 8 + value.GetSaveString().Length();
    default:
        return -1;
    }
}

// Does not refuse a type: one that PayloadSize answers with -1 would be written here in the text
// form. Callers therefore measure the row first and write only when that succeeded.
unsigned char* WriteValuePayload(unsigned char* out, const TovikValue& value)
{
    TovikDataType type = value.GetType();
    if (type == kTypeInteger) {
        nstorelong(out, (uint32_t)value.GetInteger());
        return out + 4;
    }
    if (type == kTypeBoolean) {
        *out = value.GetInteger() ? 1 : 0;
        return out + 1;
    }
    if (type == kTypeNone)
        return out;
    if (type == kTypeDouble) {
        double number = value.GetDouble();
        nstorebytes(out, &number, 8);
        return out + 8;
    }
    string text = PayloadText(value);
    long length = text.Length();
    nstorelong(out, (uint32_t)length);  // capacity
    nstorelong(out + 4, (uint32_t)length);
    out += 8;
    if (type == kTypeString) {
        nstorelong(out, text.IsEmpty() ? 0 : (uint32_t)text.GetEncoding());
        out += 4;
    }
    // The text is copied by its length, not up to a terminator, so zero bytes inside Binary
    // content are kept.
    return WriteBytes(out, text.CString(), length);
}

long CalcSchemaAndDataSize(const TovikRow& values)
{
    // Added up in 64 bits and compared with the stream limit after each value, so the sum cannot
    // wrap before it is refused. A body that is too long also gives -1, but without the alert.
    // Example: one String "abc" in column 1 takes 1 (count) + 1 (ID) + 1 (type) + 15 = 18.
    int64_t size = ChunkSize(values.count);
    for (unsigned long i = 0; i < values.count; ++i) {
        const TovikValueWithID* value = values.items[i];
        long payload = PayloadSize(*value);
        if (payload < 0) {
            DisplayRuntimeError(4, "TovikRecordBody", __LINE__, "stored value type", nullptr);
            return -1;
        }
        size += ChunkSize(value->ColumnID()) + 1 + payload;
        if (size > kMaxStreamLength)
            return -1;
    }
    return (long)size;
}

// Makes the same test as CalcSchemaAndDataSize but raises no alert, for rows where such a type is
// an expected result of damage.
bool HoldsOnlyStoredTypes(const TovikRow& values)
{
    for (unsigned long i = 0; i < values.count; ++i)
        if (PayloadSize(*values.items[i]) < 0)
            return false;
    return true;
}

void WriteRecordBody(unsigned char* out, const TovikRow& values)
{
    out = WriteChunk(out, values.count);
    for (unsigned long i = 0; i < values.count; ++i) {
        out = WriteChunk(out, values.items[i]->ColumnID());
        out = EncodeDataType(out, values.items[i]->GetType());
    }
    // A second pass over the same row in the same order: a payload carries no ID of its own and is
    // matched to its description by position alone.
    for (unsigned long i = 0; i < values.count; ++i)
        out = WriteValuePayload(out, *values.items[i]);
}

// ---- Reading ----

bool TovikRecordReader::ReadFromStream(void* buffer, long length)
{
    return mStream->ReadData(buffer, length, nullptr);
}

bool TovikRecordReader::SkipInStream(long length)
{
    // The stream has moved along with the reads so far, so the skip is counted from its current
    // position. Skip has already checked the length against the record's remaining bytes.
    return mStream->SeekFromStart(mStream->GetPosition() + length);
}

namespace {

// A chunk count from the bytes `next` hands out one at a time; false when
// they end inside it or it does not fit in 32 bits.
template <class NextByte>
bool DecodeChunk(NextByte next, unsigned long& n)
{
    // Wider than the result, so a long run of 0xFF bytes is caught by the 32-bit check below
    // instead of wrapping to a small count. On failure `n` is left as the caller set it, and
    // callers here start it at 0.
    uint64_t total = 0;
    unsigned char byte;
    do {
        if (!next(byte))
            return false;
        total += byte == kChunkMore ? kChunkStep : byte;
        if (total > 0xFFFFFFFFULL)
            return false;
    } while (byte == kChunkMore);
    n = (unsigned long)total;
    return true;
}

}  // namespace

bool ByteChunkDecode(TovikRecordReader& in, unsigned long& n)
{
    return DecodeChunk([&in](unsigned char& byte) { return in.Read(&byte, 1); }, n);
}

bool DecodeDataType(TovikRecordReader& in, TovikDataType& type)
{
    // Accepts whatever byte is there. Codes without a known payload are handled by the default
    // branches of the payload functions.
    return in.Read(&type, 1);
}

bool ReadValuePayload(TovikRecordReader& in, TovikValue& value)
{
    // The type must have been set from the description beforehand, as ReadRecordBody does with
    // SetNull. It alone decides how many bytes are taken.
    TovikDataType type = value.GetType();
    unsigned char bytes[12];
    switch (type) {
    case kTypeInteger:
        if (!in.Read(bytes, 4))
            return false;
        // The cast through int32_t restores the sign: FF FF FF FF is read as -1 whatever the width
        // of long.
        value.SetInteger((long)(int32_t)nloadlong(bytes));
        return true;
    case kTypeBoolean:
        if (!in.Read(bytes, 1))
            return false;
        value.SetBoolean(bytes[0] != 0);
        return true;
    case kTypeDouble:
        if (!in.Read(bytes, 8))
            return false;
        value.SetDouble(hloaddouble8(bytes));
        return true;
    case kTypeString:
    case kTypeDate:
    case kTypeTime:
    case kTypeTimestamp:
    case kTypeBinary:
        break;
    default:
        return true;  // no payload: the value stays NULL
    }
    long header = type == kTypeString ? 12 : 8;
    if (!in.Read(bytes, header))
        return false;
    long capacity = (long)(int32_t)nloadlong(bytes);
    long length = (long)(int32_t)nloadlong(bytes + 4);
    unsigned long encoding = type == kTypeString ? nloadlong(bytes + 8) : kEncodingUnknown;
    // Checked before the buffer is allocated, so a damaged length cannot ask for more memory than
    // the record has bytes left. A capacity above the length is accepted: capacity 10 with length
    // 6 reads 6 bytes and then skips 4.
    if (length < 0 || capacity < length || length > in.Remaining())
        return false;
    string text;
    text.AllocateBuffer(length);
    // A text that is still empty after AllocateBuffer has no room to read into, so the value fails
    // before MutableChar is used.
    if (length > 0 && (text.IsEmpty() || !in.Read(text.MutableChar(0), length)))
        return false;
    text.SetEncoding(encoding);
    value.SetText(text, type);
    // The text is already in the value at this point. If the spare capacity runs past the record,
    // the result is false but the value keeps its text.
    return in.Skip(capacity - length);
}

namespace {

// Passes over a payload as ReadValuePayload reads it; an Integer's value
// goes to `integer`.
bool SkipValuePayload(TovikRecordReader& in, TovikDataType type, long* integer)
{
    // Must accept and refuse the same payloads as ReadValuePayload and consume the same number of
    // bytes, or the readers that skip values would get out of step with the one that reads them
    // all. `integer` is left alone for other types.
    unsigned char bytes[12];
    switch (type) {
    case kTypeInteger:
        if (!in.Read(bytes, 4))
            return false;
        *integer = (long)(int32_t)nloadlong(bytes);
        return true;
    case kTypeBoolean:
        return in.Skip(1);
    case kTypeDouble:
        return in.Skip(8);
    case kTypeString:
    case kTypeDate:
    case kTypeTime:
    case kTypeTimestamp:
    case kTypeBinary:
        break;
    default:
        return true;
    }
    long header = type == kTypeString ? 12 : 8;
    if (!in.Read(bytes, header))
        return false;
    long capacity = (long)(int32_t)nloadlong(bytes);
    long length = (long)(int32_t)nloadlong(bytes + 4);
    if (length < 0 || capacity < length || length > in.Remaining())
        return false;
    return in.Skip(length) && in.Skip(capacity - length);
}

}  // namespace

bool FindRecordValue(const unsigned char* bytes,
                     long length,
                     unsigned long columnID,
                     TovikDataType* type,
                     long* integer)
{
    *type = kTypeNone;
    TovikRecordReader in(bytes, length);
    unsigned long count = 0;
    // A value needs at least two bytes, an ID and a type: with 5 bytes left a count of 3 is
    // refused, since 5 / 2 is 2.
    if (!ByteChunkDecode(in, count) || count > (unsigned long)(in.Remaining() / 2))
        return false;
    // The descriptions are read a second time beside the payloads, which
    // follow them, so that no list of them is kept.
    TovikRecordReader described(bytes + (length - in.Remaining()), in.Remaining());
    // This pass moves `in` to the first payload and proves the descriptions readable, which is why
    // the second pass can ignore the results of its own decoding.
    for (unsigned long i = 0; i < count; ++i) {
        unsigned long id = 0;
        TovikDataType valueType = kTypeNone;
        if (!ByteChunkDecode(in, id) || !DecodeDataType(in, valueType))
            return false;
    }
    bool found = false;
    for (unsigned long i = 0; i < count; ++i) {
        unsigned long id = 0;
        TovikDataType valueType = kTypeNone;
        long value = 0;
        ByteChunkDecode(described, id);
        DecodeDataType(described, valueType);
        if (!SkipValuePayload(in, valueType, &value))
            return false;
        // The first match wins over later duplicates. The walk still goes on to the last payload,
        // because the result speaks for the whole body; a false result can therefore come with
        // `type` and `integer` already filled in.
        if (!found && id == columnID) {
            found = true;
            *type = valueType;
            *integer = value;
        }
    }
    return true;
}

namespace {

// ByteChunkDecode on bytes in memory, from `at` up to `end`.
bool TakeLongChunk(const unsigned char*& at, const unsigned char* end, unsigned long& n)
{
    return DecodeChunk(
        [&at, end](unsigned char& byte) {
            if (at == end)
                return false;
            byte = *at++;
            return true;
        },
        n);
}

inline bool TakeChunk(const unsigned char*& at, const unsigned char* end, unsigned long& n)
{
    // Most counts and column IDs are one byte.
    if (at != end && *at != kChunkMore) {
        n = *at++;
        return true;
    }
    // Reached for a count that starts with 0xFF and also when no bytes are left, which the decoder
    // reports as false.
    return TakeLongChunk(at, end, n);
}

// Passes over a payload in memory, with the checks of SkipValuePayload.
bool PassPayload(const unsigned char*& at, const unsigned char* end, TovikDataType type)
{
    // The payloads of one size, passed at once.
    const long size = type == kTypeInteger ? 4 : type == kTypeDouble ? 8 : type == kTypeBoolean ? 1 : 0;
    // Size 0 stands for the text-like types, whose length is in their header, and for types
    // without a payload. Both go through the general reader below.
    if (size > 0) {
        if (end - at < size)
            return false;
        at += size;
        return true;
    }
    TovikRecordReader in(at, end - at);
    long integer;
    if (!SkipValuePayload(in, type, &integer))
        return false;
    // `end` does not move, so the bytes the reader has left give the new position.
    at = end - in.Remaining();
    return true;
}

}  // namespace

bool ReadRecordColumn(const unsigned char* bytes, long length, unsigned long columnID, TovikValue& value,
                      bool* found)
{
    // The steps and checks of ReadRecordBody, keeping one value.
    *found = false;
    const unsigned char* at = bytes;
    const unsigned char* const end = bytes + length;
    unsigned long declared = 0;
    bool complete = TakeChunk(at, end, declared);
    unsigned long possible = (unsigned long)((end - at) / 2);
    // A count beyond what the bytes can hold is cut down rather than refused, so that a damaged
    // record still yields what it has: 10 declared with 7 bytes left becomes 3, and the result is
    // already false.
    unsigned long count = declared < possible ? declared : possible;
    if (count < declared)
        complete = false;
    const unsigned char* description = at;
    unsigned long described = 0;
    unsigned long wanted = 0;
    for (; described < count; ++described) {
        unsigned long id = 0;
        if (!TakeChunk(at, end, id) || at == end) {
            complete = false;
            break;
        }
        const TovikDataType type = *at++;
        if (!*found && id == columnID) {
            *found = true;
            // The value's position is remembered, not its ID, because the payload pass must pick
            // this one even if the column appears again.
            wanted = described;
            // A payload that cannot be read leaves it a NULL of its type.
            value.SetNull(type);
        }
    }
    // Covers just the descriptions that were read whole, so decoding them again from `description`
    // cannot fail. It continues after the wanted value to check the remaining payloads.
    for (unsigned long i = 0; i < described; ++i) {
        unsigned long id = 0;
        TakeChunk(description, end, id);
        const TovikDataType type = *description++;
        if (*found && i == wanted) {
            if (type == kTypeInteger) {
                // ReadValuePayload's reading of an Integer.
                if (end - at < 4) {
                    complete = false;
                    break;
                }
                value.SetInteger((long)(int32_t)nloadlong(at));
                at += 4;
                continue;
            }
            TovikRecordReader in(at, end - at);
            const bool read = ReadValuePayload(in, value);
            // Set before the result is looked at; `at` again follows from what the reader has
            // left.
            at = end - in.Remaining();
            if (!read) {
                complete = false;
                break;
            }
        } else if (!PassPayload(at, end, type)) {
            complete = false;
            break;
        }
    }
    return complete;
}

bool ReadRecordBody(TovikRecordReader& in, TovikRow& values)
{
    unsigned long declared = 0;
    bool complete = ByteChunkDecode(in, declared);
    // Each value takes at least its column ID and type byte, so the record
    // bounds how many there can be.
    unsigned long possible = (unsigned long)(in.Remaining() / 2);
    unsigned long count = declared < possible ? declared : possible;
    if (count < declared)
        complete = false;
    // The row owns its values: surplus ones are deleted from the end, and those kept are
    // overwritten below. If the count itself could not be read, `declared` is still 0 and the row
    // ends up empty.
    while (values.count > count)
        delete values.items[--values.count];
    while (values.count < count)
        values.push_back(new TovikValueWithID());

    // Values are read as far as the record holds them.
    unsigned long described = 0;
    for (; described < count; ++described) {
        unsigned long columnID = 0;
        TovikDataType type = kTypeNone;
        if (!ByteChunkDecode(in, columnID) || !DecodeDataType(in, type)) {
            complete = false;
            break;
        }
        values.items[described]->SetColumnID(columnID);
        values.items[described]->SetNull(type);
    }
    // Reused objects may still hold an earlier record's values, so those without a description are
    // reset to column 0 and an untyped NULL.
    for (unsigned long i = described; i < count; ++i) {
        values.items[i]->SetColumnID(0);
        values.items[i]->SetNull(kTypeNone);
    }
    // Stops at the first bad payload, since the start of the next one is then unknown. Later
    // values stay NULLs of their described types from the first loop.
    for (unsigned long i = 0; i < described; ++i) {
        if (!ReadValuePayload(in, *values.items[i])) {
            complete = false;
            break;
        }
    }
    return complete;
}
