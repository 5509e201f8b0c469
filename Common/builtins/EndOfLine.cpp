/*
 * Supplies line-ending texts, the operators that let an EndOfLine value act as a string, and the
 * replacement of line endings in a text. EndOfLineClass ties the getters and operators to the
 * class; none of them reads its instance. The getters each keep one static string and return its
 * record locked, while the operators start from a fresh line feed and give away the record of
 * their result. RuntimeReplaceLineEndings stands apart from the class and works on string records
 * alone.
 */
#include "Common/builtins/EndOfLine.h"

#include <string.h>

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodingConversion.h"

namespace {

// The shared property texts, made on first use and released at exit.
stringStorage* SharedText(string& text, const char* bytes)
{
    if (text.IsEmpty()) text = string(bytes);
    stringStorage* record = text.GetStringStorage();
    record->encoding = kEncodingASCII;
    // The lock is for the caller, so the static string keeps its own hold on the record between
    // reads.
    return RuntimeLockString(record);
}

string LineFeed()
{
    string text("\n");
    text.SetEncoding(kEncodingASCII);
    return text;
}

// UTF-16 text is walked in 16-bit units, everything else in bytes.
bool HasWideUnits(unsigned long encoding)
{
    // Only the low 16 bits are compared, so a code that differs from UTF-16 in its upper half
    // alone counts as wide too. The test of the whole code keeps UTF-8 out.
    return (encoding & 0xFFFF) == kEncodingUTF16 && encoding != kEncodingUTF8;
}

}  // namespace

extern "C" RuntimeObject* RuntimeGetEndOfLineObject()
{
    return CreateInstance(EndOfLineClass());
}

extern "C" stringStorage* getMacEndOfLine(RuntimeObject*, int32_t)
{
    static string text;
    return SharedText(text, "\r");
}

extern "C" stringStorage* getWin32EndOfLine(RuntimeObject*, int32_t)
{
    static string text;
    return SharedText(text, "\r\n");
}

extern "C" stringStorage* getUNIXEndOfLine(RuntimeObject*, int32_t)
{
    static string text;
    return SharedText(text, "\n");
}

extern "C" stringStorage* RuntimeEndOfLine(RuntimeObject*)
{
    // Extracting takes the record out of the temporary string, which is destroyed at the end of
    // this statement.
    return LineFeed().ExtractStringStorage();
}

// The instance is the left operand, so "abc" gives LF followed by abc; RuntimeEndOfLineAddRight
// gives abc followed by LF.
extern "C" stringStorage* RuntimeEndOfLineAdd(RuntimeObject*, stringStorage* value)
{
    return (LineFeed() + string(value)).ExtractStringStorage();
}

extern "C" stringStorage* RuntimeEndOfLineAddRight(RuntimeObject*, stringStorage* value)
{
    return (string(value) + LineFeed()).ExtractStringStorage();
}

// Compares with the line feed on the left and case respected. The result is folded to its sign, so
// an order of -7 is returned as -1.
extern "C" int32_t RuntimeEndOfLineCompare(RuntimeObject*, stringStorage* value)
{
    const int order = LineFeed().CompareWithCase(string(value));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// One pass does what replacing CR LF by LF, then CR by LF, then LF by the
// replacement would: each CR LF, lone CR and LF becomes one replacement.
extern "C" stringStorage* RuntimeReplaceLineEndings(stringStorage* sourceRecord, stringStorage* replaceRecord)
{
    if (!sourceRecord) return nullptr;
    const string source(sourceRecord);
    const unsigned long encoding = source.GetEncoding();
    // Converted once, up front, so that the loop can copy its bytes as they are among the units of
    // the source.
    const string replacement = ConvertEncoding(string(replaceRecord), encoding);
    const bool wide = HasWideUnits(encoding);
    const long unit = wide ? 2 : 1;
    const unsigned char* bytes = source.PString() + 1;
    // Rounded down to whole units: 7 bytes of UTF-16 text give 6 here, and byte text keeps its
    // full length.
    const long length = source.Length() - source.Length() % unit;
    auto unitAt = [&](long i) -> unsigned {
        if (!wide) return bytes[i];
        // Copied out because the address may be odd. The unit is read in the machine's own byte
        // order.
        uint16_t u;
        memcpy(&u, bytes + i, 2);
        return u;
    };

    // First pass measures, second writes.
    const unsigned char* with = replacement.PString() + 1;
    const long withLength = replacement.Length();
    unsigned char* out = nullptr;
    long outLength = 0;
    // Both passes run the same loop, so the size measured is the size written. While out is null,
    // put only counts.
    for (int pass = 0; pass < 2; ++pass) {
        long o = 0;
        auto put = [&](const unsigned char* from, long count) {
            if (out) memcpy(out + o, from, (size_t)count);
            o += count;
        };
        for (long i = 0; i < length;) {
            const unsigned u = unitAt(i);
            // Whole units are compared, so the single UTF-16 unit 0x0D0A is not mistaken for CR
            // LF.
            if (u == '\r' || u == '\n') {
                put(with, withLength);
                i += unit;
                // Skips the LF of a pair, so CR CR LF LF yields three replacements. The bound is
                // tested first, as a CR may be the last unit.
                if (u == '\r' && i < length && unitAt(i) == '\n') i += unit;
            } else {
                put(bytes + i, unit);
                i += unit;
            }
        }
        // A trailing odd byte of UTF-16 text stays as it was.
        put(bytes + length, source.Length() - length);
        outLength = o;
        // Having a buffer turns the second pass into the writing one. The extra byte keeps the
        // size above zero when the result is empty.
        if (pass == 0) out = new unsigned char[outLength + 1];
    }
    string result;
    result.ConstructFromBuffer(out, outLength);
    delete[] out;
    result.SetEncoding(encoding);
    return result.ExtractStringStorage();
}

// Built once, with the class name as the mark of a filled definition; hence the name comes last,
// already carrying its encoding.
ObjectDefinition* EndOfLineClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    const int32_t kConsole = 4;
    static ObjectInstanceTemplate properties[] = {
        {kConsole, "Macintosh", &stringType, (void*)getMacEndOfLine, "getMacEndOfLine", nullptr, nullptr, 0, 0},
        {kConsole, "Windows", &stringType, (void*)getWin32EndOfLine, "getWin32EndOfLine", nullptr, nullptr, 0, 0},
        {kConsole, "UNIX", &stringType, (void*)getUNIXEndOfLine, "getUNIXEndOfLine", nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate valueParameter[1] = {};
    valueParameter[0].name = "value";
    valueParameter[0].parameterType = &stringType;
    static PropertyMethod methods[4];
    SetUpMethod(methods[0], "Operator_Convert", nullptr, 0, &stringType, (void*)RuntimeEndOfLine,
                "RuntimeEndOfLine", kConsole);
    SetUpMethod(methods[1], "Operator_Add", valueParameter, 1, &stringType, (void*)RuntimeEndOfLineAdd,
                "RuntimeEndOfLineAdd", kConsole);
    SetUpMethod(methods[2], "Operator_AddRight", valueParameter, 1, &stringType, (void*)RuntimeEndOfLineAddRight,
                "RuntimeEndOfLineAddRight", kConsole);
    SetUpMethod(methods[3], "Operator_Compare", valueParameter, 1, &integerType, (void*)RuntimeEndOfLineCompare,
                "RuntimeEndOfLineCompare", kConsole);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    // Four bytes more than the 24 of the object header; no function here reads them.
    definition.objectSize = 28;
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, 4);
    string name("EndOfLine");
    name.SetEncoding(kEncodingASCII);
    definition.className = name;
    return &definition;
}
