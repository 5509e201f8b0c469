// The services through which a plug-in lists the methods and properties of
// a run-time class as declarations.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

extern "C" {
int32_t ZEFACountClassMethods(RuntimeClass* cls);
int32_t ZEFAGetClassMethod(RuntimeClass* cls, int32_t index, void** outFunction, stringStorage** outDeclaration);
int32_t ZEFACountClassProperties(RuntimeClass* cls);
int32_t ZEFAGetClassProperty(RuntimeClass* cls, int32_t index, void** outGetter, void** outSetter,
                             int32_t* outParameter, stringStorage** outDeclaration);
}
