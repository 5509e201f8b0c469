// Reading the declarations plug-ins give for methods and events, such as
// "LastRowID(tableName as String) As Integer": a name, an optional
// parameter list in parentheses and an optional return type.
#pragma once

#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"

struct ZEFAmethodDefinition;

// The parser keeps per-parameter data in tables of this size; a
// declaration with more parameters does not parse.
const int32_t kMaxPluginParameters = 32;

struct PluginDeclaration {
    string name;
    string parameterText;   // the text between the parentheses, up to the last parameter's end
    string returnTypeName;  // empty for a Sub
    PropertyType* returnType;
    int32_t parameterCount;
    // new[], one record per parameter; names are new[] copies, array
    // types new records. Owned by whoever takes the declaration.
    ObjectParameterTemplate* parameters;
    bool extends;  // on the first parameter
    bool assigns;  // on the last parameter
};

// Parses the declaration. On failure nothing is kept and `out` is cleared.
bool ParsePluginDeclaration(const char* text, PluginDeclaration* out);
// Releases what a parsed declaration's parameters own, and the array.
void FreePluginParameters(ObjectParameterTemplate* parameters, int32_t count);

// Clears the method's record and fills it from the plug-in record's
// declaration: name (a view of the method's name), return type,
// parameters, declaration kind, and the record's function and setter in
// the two implementation slots when they are not 0. False when the
// declaration does not parse.
bool BuildPluginMethodPrototype(ObjectMethod* method, const ZEFAmethodDefinition* record);
// The same for a free-standing prototype text: the name is kept in
// `outName`, whose text the method's name views. A missing method or name
// is reported.
bool ParsePluginPrototype(const char* prototype, PropertyMethod* outMethod, string* outName);
