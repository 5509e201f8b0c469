// The generic field accessors: one getter and setter per field type, shared
// by every property that is a plain field of its object. The parameter word
// is the field's byte offset in the object. Compiled code binds them by name
// and calls getter(object, offset) and setter(object, offset, value), so they
// are plain cdecl: Single and Double come back in ST(0).
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

extern "C" {

int32_t intGetter(RuntimeObject* object, int32_t offset);
void intSetter(RuntimeObject* object, int32_t offset, int32_t value);
// Signed 16-bit field, sign-extended; the setter stores the low 16 bits.
int32_t shortGetter(RuntimeObject* object, int32_t offset);
void shortSetter(RuntimeObject* object, int32_t offset, int32_t value);
// 8-bit field; the setter stores the low byte.
int32_t boolGetter(RuntimeObject* object, int32_t offset);
void boolSetter(RuntimeObject* object, int32_t offset, int32_t value);
float singleGetter(RuntimeObject* object, int32_t offset);
void singleSetter(RuntimeObject* object, int32_t offset, float value);
double doubleGetter(RuntimeObject* object, int32_t offset);
void doubleSetter(RuntimeObject* object, int32_t offset, double value);
// A stringStorage pointer field: the getter returns it with one more
// reference; the setter takes a reference to the new value before it
// releases the old one.
stringStorage* stringGetter(RuntimeObject* object, int32_t offset);
void stringSetter(RuntimeObject* object, int32_t offset, stringStorage* value);
// A `string` field.
stringStorage* StringToSSGetter(RuntimeObject* object, int32_t offset);
void SSToStringSetter(RuntimeObject* object, int32_t offset, stringStorage* value);
// An object pointer field: the getter returns it locked; the setter locks
// the new object before it unlocks the old one.
RuntimeObject* objGetter(RuntimeObject* object, int32_t offset);
void objSetter(RuntimeObject* object, int32_t offset, RuntimeObject* value);

// Numeric conversions of compiled code: truncation toward zero, and values
// outside the signed 32-bit range give -2147483648.
int32_t FPToInt(double value);
int32_t SingleToInt(float value);
double IntToFP(int32_t value);

}
