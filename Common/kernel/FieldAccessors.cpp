// Generic field accessors (see FieldAccessors.h).
#include "Common/kernel/FieldAccessors.h"

#include <string.h>

#include "Universal/QZString.h"

namespace {

// Fields may sit at any offset an image chooses: read and write them
// without assuming alignment.
template <class T>
T ReadField(RuntimeObject* object, int32_t offset)
{
    T value;
    // The address is formed without a check, so the caller must pass a non-null object and an
    // offset whose sizeof(T) bytes lie inside it.
    memcpy(&value, reinterpret_cast<char*>(object) + offset, sizeof(T));
    return value;
}

// Overwrites the bytes and releases nothing, so a setter whose field owns a reference has to
// release the old value before calling this.
template <class T>
void WriteField(RuntimeObject* object, int32_t offset, T value)
{
    memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}

}  // namespace

extern "C" {

int32_t intGetter(RuntimeObject* object, int32_t offset)
{
    return ReadField<int32_t>(object, offset);
}

void intSetter(RuntimeObject* object, int32_t offset, int32_t value)
{
    WriteField<int32_t>(object, offset, value);
}

int32_t shortGetter(RuntimeObject* object, int32_t offset)
{
    // Widening from int16_t keeps the sign: stored bytes FF FF come back as -1.
    return ReadField<int16_t>(object, offset);
}

void shortSetter(RuntimeObject* object, int32_t offset, int32_t value)
{
    // The cast drops the high half: 70000 is stored as 4464.
    WriteField<int16_t>(object, offset, (int16_t)value);
}

int32_t boolGetter(RuntimeObject* object, int32_t offset)
{
    // Reading as unsigned keeps the result within 0 to 255.
    return ReadField<uint8_t>(object, offset);
}

void boolSetter(RuntimeObject* object, int32_t offset, int32_t value)
{
    // The value is cut, not normalised to 0 or 1: 2 is stored as 2.
    WriteField<uint8_t>(object, offset, (uint8_t)value);
}

float singleGetter(RuntimeObject* object, int32_t offset)
{
    return ReadField<float>(object, offset);
}

void singleSetter(RuntimeObject* object, int32_t offset, float value)
{
    WriteField<float>(object, offset, value);
}

double doubleGetter(RuntimeObject* object, int32_t offset)
{
    return ReadField<double>(object, offset);
}

void doubleSetter(RuntimeObject* object, int32_t offset, double value)
{
    WriteField<double>(object, offset, value);
}

stringStorage* stringGetter(RuntimeObject* object, int32_t offset)
{
    stringStorage* value = ReadField<stringStorage*>(object, offset);
    // This reference belongs to the caller; the field keeps its own.
    stringStorage::AddReference(value);
    return value;
}

void stringSetter(RuntimeObject* object, int32_t offset, stringStorage* value)
{
    // Storing the value the field already holds takes a count of 1 to 2 and back to 1; releasing
    // first could free it before it is stored again.
    stringStorage::AddReference(value);
    stringStorage::RemoveReference(ReadField<stringStorage*>(object, offset));
    WriteField<stringStorage*>(object, offset, value);
}

stringStorage* StringToSSGetter(RuntimeObject* object, int32_t offset)
{
    return reinterpret_cast<string*>(reinterpret_cast<char*>(object) + offset)->ExtractStringStorage();
}

// Assigning a temporary string leaves the old contents to the string class, where WriteField would
// overwrite them unreleased.
void SSToStringSetter(RuntimeObject* object, int32_t offset, stringStorage* value)
{
    *reinterpret_cast<string*>(reinterpret_cast<char*>(object) + offset) = string(value);
}

RuntimeObject* objGetter(RuntimeObject* object, int32_t offset)
{
    RuntimeObject* value = ReadField<RuntimeObject*>(object, offset);
    RuntimeLockObject(value);
    return value;
}

void objSetter(RuntimeObject* object, int32_t offset, RuntimeObject* value)
{
    RuntimeLockObject(value);
    // The old pointer has to be read here, since the write below destroys the field's only copy of
    // it.
    RuntimeUnlockObject(ReadField<RuntimeObject*>(object, offset));
    WriteField<RuntimeObject*>(object, offset, value);
}

}
