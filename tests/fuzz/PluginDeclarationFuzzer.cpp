// Feeds any text to the reader of plug-in declarations and to the scanner
// beneath it: the token buffer and the parameter tables must hold whatever
// a plug-in writes. A declaration that parses is checked for what the
// parser promises, then released, so nothing is kept from one input to the
// next.
#include "Common/plugins/DeclarationTokenizer.h"
#include "Common/plugins/PluginDeclaration.h"
#include "Universal/FailedAssertion.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// The parser reports through its result only.
static void AbortOnAlert(short, const char*, long, const char*, const char*) { abort(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    if (size > 65536) return 0;
    char* text = new char[size + 1];
    if (size) memcpy(text, data, size);
    text[size] = 0;

    PluginDeclaration parsed;
    if (ParsePluginDeclaration(text, &parsed)) {
        if (parsed.name.IsEmpty() || parsed.parameterCount < 0 || parsed.parameterCount > kMaxPluginParameters)
            abort();
        if ((parsed.parameterCount == 0) != (parsed.parameters == nullptr)) abort();
        for (int32_t i = 0; i < parsed.parameterCount; ++i) {
            if (!parsed.parameters[i].name || !parsed.parameters[i].parameterType) abort();
        }
        if (parsed.parameterText.Length() > (long)size) abort();
        FreePluginParameters(parsed.parameters, parsed.parameterCount);
    }

    // Every token's text fits its buffer and every token moves on.
    start_parse(text);
    long previous = -1;
    for (int code = yylex_ex(); code != kTokenEnd; code = yylex_ex()) {
        if (strlen(yytext()) >= (size_t)kTokenBufferSize) abort();
        long start = 0, end = 0;
        last_token_span(&start, &end);
        if (end <= previous || end > (long)size) abort();
        previous = end;
        numberValue(yytext());
    }
    delete[] text;
    return 0;
}
