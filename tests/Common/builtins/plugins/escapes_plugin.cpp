// A library built on its own, as a plug-in is: it carries no copy of the
// core library and binds the escape and key/value functions by their plain
// names to the program that loads it. The image calls it through this
// plain C interface.
#include "Common/builtins/BackslashEscapes.h"

extern "C" {

stringStorage* EscapesPluginEncode(stringStorage* text)
{
    return EncodeBackslashEscape(string(text)).ExtractStringStorage();
}

stringStorage* EscapesPluginDecode(stringStorage* text)
{
    return DecodeBackslashEscape(string(text)).ExtractStringStorage();
}

// "<count>" followed by " key:value" for every pair found.
stringStorage* EscapesPluginPairs(stringStorage* text, stringStorage* keyValueSeparator,
                                  stringStorage* pairSeparator)
{
    string* keys = nullptr;
    string* values = nullptr;
    const int32_t count =
        ExtractKeyValuePairs(string(text), string(keyValueSeparator), string(pairSeparator), &keys, &values);
    const char digit[2] = {(char)('0' + count), 0};
    string listed(digit);
    for (int32_t i = 0; i < count; ++i) {
        listed += " ";
        listed += keys[i];
        listed += ":";
        listed += values[i];
    }
    delete[] keys;
    delete[] values;
    return listed.ExtractStringStorage();
}
}
