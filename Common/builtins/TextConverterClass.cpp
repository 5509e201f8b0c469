// TextConverter: a fixed conversion from one encoding to another. It reads
// a text's bytes as its input encoding whatever code the text carries.
#include "Common/builtins/TextEncodingClass.h"

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"

namespace {

TextConverterObject* Converter(RuntimeObject* object)
{
    return reinterpret_cast<TextConverterObject*>(object);
}

// The code a converter uses for an encoding: its base, with the UTF-8 form
// of Unicode counted as UTF-8.
uint32_t ConverterCode(RuntimeObject* object)
{
    const TextEncodingObject* e = reinterpret_cast<TextEncodingObject*>(object);
    return e->base == (int32_t)kEncodingUTF16 && e->format == 2 ? kEncodingUTF8 : (uint32_t)e->base;
}

}  // namespace

extern "C" RuntimeObject* getTextConverter(RuntimeObject* inputEncoding, RuntimeObject* outputEncoding)
{
    if (!inputEncoding || !outputEncoding) return nullptr;
    RuntimeObject* object = CreateInstance(TextConverterClass());
    if (!object) return nullptr;
    // Only the two codes are kept, so the converter needs no reference to the encoding objects and
    // later conversions do not look at them.
    Converter(object)->input = ConverterCode(inputEncoding);
    Converter(object)->output = ConverterCode(outputEncoding);
    return object;
}

extern "C" stringStorage* textConverterConvert(RuntimeObject* converter, stringStorage* text)
{
    if (stringStorage::Length(text) == 0) return nullptr;
    const TextConverterObject* c = Converter(converter);
    // Three cases: different codes convert the bytes; equal codes with a text that already carries
    // the output code give the same storage back with one more reference; equal codes with another
    // mark copy the bytes under the output code. A UTF-8 to UTF-8 converter thus turns text marked
    // ASCII into the same bytes marked UTF-8.
    if (c->input != c->output) return ConvertTextUnix(text, c->input, c->output);
    if (text->encoding == c->output) return RuntimeLockString(text);
    return StringFromBytes(stringStorage::PString(text) + 1, text->length, c->output).ExtractStringStorage();
}

// There is nothing to reset, because textConverterConvert keeps no state between calls.
extern "C" void textConverterClear(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

ObjectDefinition* TextConverterClass()
{
    static ObjectDefinition definition;
    // The class name is set last, so a name that is not empty means the definition is complete and
    // the set-up below is skipped.
    if (!definition.className.IsEmpty()) return &definition;
    const int32_t kConsole = 4;
    static ObjectParameterTemplate textParameter[1] = {};
    textParameter[0].name = "text";
    textParameter[0].parameterType = &stringType;
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "convert", textParameter, 1, &stringType, (void*)textConverterConvert,
                "textConverterConvert", kConsole);
    SetUpMethod(methods[1], "clear", nullptr, 0, nullptr, (void*)textConverterClear, "textConverterClear",
                kConsole);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    // getTextConverter writes its two fields straight into the new instance, so this size has to
    // follow the struct.
    definition.objectSize = sizeof(TextConverterObject);
    definition.methods = FillMethods(methods, 2);
    definition.className = string("TextConverter");
    return &definition;
}
