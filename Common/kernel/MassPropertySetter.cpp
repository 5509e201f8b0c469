// Setting many properties of an object from one byte string: compiled code
// sets the initial properties of windows and controls this way (the
// language's _SetProperties). The string is a run of records, each a
// 16-bit big-endian index into the object's property table, then the
// property's value in the encoding its type letter gives (the letter after
// the "%" of the entry's link name):
//   b  1 byte, non-zero = true
//   c  3 bytes red, green, blue: the color 0xRRGGBB
//   d  8 bytes, an IEEE double, most significant byte first
//   f  4 bytes, an IEEE single, most significant byte first
//   i  4 bytes, a signed integer, most significant byte first
//   s  a 32-bit big-endian byte count, then that many bytes of UTF-8 text
// A record whose type letter is none of these is reported and reading goes
// on right after its index. A record that does not fit in what is left of
// the string, an index outside the table and a property without setter are
// reported and end the reading: nothing after them is set.
#include <stdint.h>
#include <string.h>

#include "Common/kernel/RuntimeObject.h"
#include "Common/plugins/LinkTypeCodes.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"
#include "Universal/TextEncodings.h"

namespace {

const char kControlFile[] = "../Common/runctl";

typedef void (*IntegerSetter)(RuntimeObject*, int32_t, int32_t);
typedef void (*DoubleSetter)(RuntimeObject*, int32_t, double);
typedef void (*SingleSetter)(RuntimeObject*, int32_t, float);
typedef void (*StringSetter)(RuntimeObject*, int32_t, stringStorage*);

uint32_t BigEndian32(const unsigned char* bytes)
{
    return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
}

char TypeLetter(const stringStorage* linkName)
{
    const char* text = stringStorage::CString(linkName);
    const char* percent = strchr(text, '%');
    return percent ? percent[1] : 0;
}

// The reader of one values string; `at` never passes `end`.
struct Input {
    const unsigned char* at;
    const unsigned char* end;

    bool Has(uint32_t count) const { return count <= (uint32_t)(end - at); }
};

void ReportTruncated()
{
    DisplayRuntimeError(4, kControlFile, 1425, "valueEnd <= inputEnd", "Mass property input ends inside a record.");
}

// Reads the value of one record and calls the setter; false when the value
// runs past the end of the input.
bool SetValue(RuntimeObject* object, const RuntimePropertyEntry& entry, char letter, Input& input)
{
    // An entry's setter word 1 stands for the generic setter of its type.
    void* const setter = PropertyAccessorOf(entry.setter, letter, true);
    switch (letter) {
    case 'b': {
        if (!input.Has(1)) return false;
        const int32_t value = *input.at++ != 0;
        ((IntegerSetter)setter)(object, entry.parameter, value);
        return true;
    }
    case 'c': {
        if (!input.Has(3)) return false;
        const int32_t color = input.at[0] << 16 | input.at[1] << 8 | input.at[2];
        input.at += 3;
        ((IntegerSetter)setter)(object, entry.parameter, color);
        return true;
    }
    case 'i': {
        if (!input.Has(4)) return false;
        const int32_t value = (int32_t)BigEndian32(input.at);
        input.at += 4;
        ((IntegerSetter)setter)(object, entry.parameter, value);
        return true;
    }
    case 'f': {
        if (!input.Has(4)) return false;
        const uint32_t bits = BigEndian32(input.at);
        input.at += 4;
        float value;
        memcpy(&value, &bits, sizeof value);
        ((SingleSetter)setter)(object, entry.parameter, value);
        return true;
    }
    case 'd': {
        if (!input.Has(8)) return false;
        const uint64_t bits = (uint64_t)BigEndian32(input.at) << 32 | BigEndian32(input.at + 4);
        input.at += 8;
        double value;
        memcpy(&value, &bits, sizeof value);
        ((DoubleSetter)setter)(object, entry.parameter, value);
        return true;
    }
    case 's': {
        if (!input.Has(4)) return false;
        const uint32_t count = BigEndian32(input.at);
        input.at += 4;
        if (!input.Has(count)) return false;
        const string text = StringFromBytes(input.at, (long)count, kEncodingUTF8);
        input.at += count;
        ((StringSetter)setter)(object, entry.parameter, text.GetStringStorage());
        return true;
    }
    }
    return false;
}

bool IsValueLetter(char letter)
{
    return letter && strchr("bcdfis", letter) != nullptr;
}

}  // namespace

extern "C" void RuntimeMassPropertySetter(RuntimeObject* object, stringStorage* values)
{
    if (!object || !values) return;
    const RuntimeClass* cls = object->objectClass;
    const int32_t propertyCount = cls ? cls->propertyCount : 0;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(stringStorage::CString(values));
    Input input = {text, text + stringStorage::Length(values)};
    while (input.at < input.end) {
        if (!input.Has(2)) {
            ReportTruncated();
            return;
        }
        const int32_t index = input.at[0] << 8 | input.at[1];
        input.at += 2;
        if (index >= propertyCount) {
            DisplayRuntimeError(4, kControlFile, 1420, "destIndex < propTableCount", nullptr);
            return;
        }
        const RuntimePropertyEntry& entry = cls->propertyTable[index];
        if (!entry.setter) {
            DisplayRuntimeError(4, kControlFile, 1422, "destProperty->setter", "Assignment to a read-only property.");
            return;
        }
        const char letter = TypeLetter(entry.linkName);
        if (!IsValueLetter(letter)) {
            DisplayRuntimeError(4, kControlFile, 1550, "0", "Illegal type in mass property input.");
            continue;
        }
        if (!SetValue(object, entry, letter, input)) {
            ReportTruncated();
            return;
        }
    }
}
