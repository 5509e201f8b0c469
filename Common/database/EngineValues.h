// Engine values (a data pointer, a column type code and a length, as a
// cursor's valueOp hands them out) converted to the language's values. A
// value whose data is missing or shorter than its type needs reads as the
// empty value, as do the codes without a form.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

struct EngineValue {
    const uint8_t* data;
    uint8_t type;
    int32_t length;
};

// StringValue: numbers in decimal, dates as SQL text, bytes as text of
// unknown encoding.
string EngineValueText(const EngineValue& value);
double EngineValueDouble(const EngineValue& value);
bool EngineValueBoolean(const EngineValue& value);
// A Variant (one reference) of the value's own kind; nil for no value. A
// date or timestamp whose date is unset (0000-00-00) is the String of its
// text.
RuntimeObject* EngineValueVariant(const EngineValue& value);
// A Date (one reference) for the date, time and timestamp codes, else nil;
// nil too for a date left unset (0000-00-00), which is no day.
RuntimeObject* EngineValueDate(const EngineValue& value);
// The value's bytes whatever its type, as text of unknown encoding (the
// bytes of the string a code-18 value points to).
string EngineValueBytes(const EngineValue& value);
// The bytes of a text-like value (codes 5, 14, 15, 16), which may hold a
// picture; false for other codes.
bool EngineValuePictureBytes(const EngineValue& value, string& bytes);

// A value as a cursor's valueOp hands it out, where a string handed over by
// pointer (code 18) becomes a text (code 5) of that string's bytes, kept in
// `held` (the pointer would not outlive the cursor's row). Any other value
// is left as it is.
void StringObjectAsText(const void*& data, uint8_t& type, int32_t& length, string& held);

// The pending (edited) texts of a field read as Boolean: true when the text
// reads as a non-zero number, or begins with "t" or "T" as "true" does.
bool PendingTextBoolean(const string& text);
