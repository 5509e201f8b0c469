// Replace, ReplaceAll, CountFields, NthField and Split: the workers other
// runtime code calls, and the entry points of compiled code. The database
// plug-in binds replaceAll (unmangled) and split by name when it is loaded,
// so their signatures are an interface between the two libraries.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "Universal/StringStorage.h"

// The first / every match of `find` replaced; Replace and ReplaceAll ignore
// case (in the source's encoding), the B forms compare bytes exactly.
// Matches never overlap. An empty source or find gives the source itself.
// (Workers returning a class by value keep their plain names for the
// plug-in, which is built by the same compiler.)
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" string replace(string source, string find, string replacement);
extern "C" string replaceB(string source, string find, string replacement);
extern "C" string replaceAll(string source, string find, string replacement);
extern "C" string replaceAllB(string source, string find, string replacement);
// Fields separated by `delimiter` (case ignored): 0 for an empty source,
// 1 for an empty delimiter; empty fields count.
extern "C" int countFields(string source, string delimiter);
// The n-th field (1-based), or the empty string.
extern "C" string nthField(string source, string delimiter, int n);
#ifdef __clang__
#pragma clang diagnostic pop
#endif

// Appends the fields of `source` to `out` (which is not emptied first). An
// empty delimiter gives one piece per character (16-bit unit in UTF-16).
void split(string source, string delimiter, SimpleVector<string>& out);
// Empties `pieces` (releasing its references), then fills it with the
// fields, one reference each (nil for an empty field).
void splitToVector(const string& source, const string& delimiter, SimpleVector<stringStorage*>& pieces);

struct RuntimeArray;

extern "C" {
stringStorage* StringReplace(stringStorage* source, stringStorage* find, stringStorage* replacement);
stringStorage* StringReplaceAll(stringStorage* source, stringStorage* find, stringStorage* replacement);
stringStorage* StringReplaceB(stringStorage* source, stringStorage* find, stringStorage* replacement);
stringStorage* StringReplaceAllB(stringStorage* source, stringStorage* find, stringStorage* replacement);
int32_t StringCountFields(stringStorage* source, stringStorage* separator);
stringStorage* StringNthField(stringStorage* source, stringStorage* separator, int32_t index);
// Split: a one-dimensional String array of the fields (upper bound -1 for
// an empty source). Join: the elements with the delimiter between them.
RuntimeArray* StringSplit(stringStorage* source, stringStorage* delimiter);
stringStorage* StringJoin(RuntimeArray* fields, stringStorage* delimiter);
}
