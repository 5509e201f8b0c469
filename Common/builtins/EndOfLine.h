// Line endings: the EndOfLine class, whose values stand for this platform's
// line ending (one LF) and name the three platform families' endings, and
// the normalising of every line ending of a text.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

class ObjectDefinition;

ObjectDefinition* EndOfLineClass();

extern "C" {
RuntimeObject* RuntimeGetEndOfLineObject();
stringStorage* getMacEndOfLine(RuntimeObject* instance, int32_t parameter);
stringStorage* getWin32EndOfLine(RuntimeObject* instance, int32_t parameter);
stringStorage* getUNIXEndOfLine(RuntimeObject* instance, int32_t parameter);
// The platform line ending, a new one-byte LF.
stringStorage* RuntimeEndOfLine(RuntimeObject* instance);
stringStorage* RuntimeEndOfLineAdd(RuntimeObject* instance, stringStorage* value);
stringStorage* RuntimeEndOfLineAddRight(RuntimeObject* instance, stringStorage* value);
int32_t RuntimeEndOfLineCompare(RuntimeObject* instance, stringStorage* value);
// Every CR LF, CR and LF of `source` becomes `replaceWith`.
stringStorage* RuntimeReplaceLineEndings(stringStorage* source, stringStorage* replaceWith);
}
