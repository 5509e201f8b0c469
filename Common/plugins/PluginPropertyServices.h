// The services through which a plug-in reads and writes an object's
// properties by name. Each answers 0 when it found and used the property.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

extern "C" {
int32_t ZEFAGetPropValueInt(RuntimeObject* object, const char* name, int32_t* value);
int32_t ZEFAGetPropValueDouble(RuntimeObject* object, const char* name, double* value);
int32_t ZEFAGetPropValueString(RuntimeObject* object, const char* name, stringStorage** value);
int32_t ZEFAGetPropValueObject(RuntimeObject* object, const char* name, RuntimeObject** value);
int32_t ZEFAGetPropValueBool(RuntimeObject* object, const char* name, bool* value);
int32_t ZEFASetPropValueInt(RuntimeObject* object, const char* name, int32_t value);
int32_t ZEFASetPropValueDouble(RuntimeObject* object, const char* name, double value);
int32_t ZEFASetPropValueString(RuntimeObject* object, const char* name, stringStorage* value);
int32_t ZEFASetPropValueObject(RuntimeObject* object, const char* name, RuntimeObject* value);
int32_t ZEFASetPropValueBoolean(RuntimeObject* object, const char* name, bool value);
}
