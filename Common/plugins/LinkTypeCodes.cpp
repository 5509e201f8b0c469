/*
 * Reads one-letter type codes as source type names and as generic field accessors. The two
 * functions share no state: TypeNameOfCode moves the caller's pointer along a code string, while
 * PropertyAccessorOf takes a single letter already picked out.
 */
#include "Common/plugins/LinkTypeCodes.h"

#include "Common/kernel/FieldAccessors.h"
#include "Universal/TextEncodings.h"

string TypeNameOfCode(const char*& codes, const char* end)
{
    if (codes >= end) return string();
    const char code = *codes++;
    switch (code) {
    case 'b': return string("Boolean");
    case 'c': return string("Color");
    case 'd': return string("Double");
    case 'f': return string("Single");
    case 'i': return string("Integer");
    case 's': return string("String");
    case 'o': {
        if (codes >= end || *codes != '<') return string();
        const char* name = ++codes;
        while (codes < end && *codes != '>') ++codes;
        // For "o<Foo>i" the name starts at F and the scan stops at ">", giving three bytes, "Foo";
        // stepping over ">" leaves "i" for the next call.
        string result = StringFromBytes(name, codes - name, kEncodingASCII);
        if (codes < end) ++codes;
        return result;
    }
    default: return string();
    }
}

void* PropertyAccessorOf(void* word, char code, bool setter)
{
    // Any word but 1, null included, is returned before the code is looked at.
    if (word != (void*)1) return word;
    switch (code) {
    case 'b': return setter ? (void*)boolSetter : (void*)boolGetter;
    case 'c': case 'i': return setter ? (void*)intSetter : (void*)intGetter;
    case 'd': return setter ? (void*)doubleSetter : (void*)doubleGetter;
    case 'f': return setter ? (void*)singleSetter : (void*)singleGetter;
    case 's': return setter ? (void*)stringSetter : (void*)stringGetter;
    case 'o': return setter ? (void*)objSetter : (void*)objGetter;
    default: return nullptr;
    }
}
