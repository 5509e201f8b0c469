// The built-in property types: one exported record each, with the text
// conversions and (for String) the reference operations their values need.
#pragma once

#include "Common/kernel/ObjectDefinition.h"

extern "C" {
extern BuiltinPropertyType stringType;
extern BuiltinPropertyType integerType;
extern BuiltinPropertyType booleanType;
extern BuiltinPropertyType singleType;
extern BuiltinPropertyType doubleType;
extern BuiltinPropertyType formType;
extern BuiltinPropertyType colourType;
extern BuiltinPropertyType externalPtrType;
extern BuiltinPropertyType externalWindowPtrType;
extern BuiltinPropertyType externalOSTypeType;
extern BuiltinPropertyType externalCStringType;
extern BuiltinPropertyType externalPStringType;
extern BuiltinPropertyType externalShortType;
}

// Fills twelve slots, in the order String, Integer, Boolean, Single, Double,
// Color, Ptr, WindowPtr, OSType, CString, PString, Short.
void FillSpawnTypeTable(PropertyType** table);
