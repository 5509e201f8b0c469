// TextOutputStream: text written to a file as the bytes it holds, lines
// ended by the Delimiter property or the platform's end of line, brought to
// each line's encoding.
#include <string.h>

#include "Common/builtins/EndOfLine.h"
#include "Common/files/FileStreams.h"
#include "Common/files/OwningObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"
#include "Universal/TextEncodingConversion.h"

#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

TextOutputStreamObject* AsOutput(RuntimeObject* object)
{
    return reinterpret_cast<TextOutputStreamObject*>(object);
}

// A null object and a stream without a mechanism both come back as null, so callers need only one
// test. Write and WriteLine then quietly do nothing, while Flush reports a runtime error.
TextOutputStreamObject* OpenOutput(RuntimeObject* object)
{
    TextOutputStreamObject* stream = AsOutput(object);
    return stream && stream->mechanism ? stream : nullptr;
}

// The bytes go out as they are held, with no conversion and no delimiter. Empty text never reaches
// the handle.
void WriteBytes(RandomAccessMechanism* handle, const string& text)
{
    if (!text.IsEmpty()) handle->WriteData(text.CString(), (int)text.Length());
}

// The delimiter brought to an encoding. Lines of a file mostly share one
// encoding and one delimiter, so the last conversion is kept.
const string& DelimiterIn(const string& delimiter, unsigned long encoding)
{
    // One conversion is kept for all streams together. The returned reference is to this static
    // string, so a caller must use it before the next call, which may replace its content.
    static string sSource;
    static unsigned long sSourceEncoding;
    static unsigned long sTarget;
    static string sConverted;
    // Identical storage settles the question without comparing text. Otherwise both the encoding
    // and the exact text must match, since the same bytes under another encoding may convert
    // differently.
    const bool same = delimiter.GetStringStorage() == sSource.GetStringStorage() ||
                      (sSourceEncoding == delimiter.GetEncoding() && sSource.CompareWithCase(delimiter) == 0);
    // Null storage in sSource means no conversion has been kept yet. Lines that alternate between
    // two encodings miss here each time, because only the last target is remembered.
    if (sSource.GetStringStorage() && sTarget == encoding && same) return sConverted;
    sConverted = ConvertEncoding(delimiter, encoding);
    sSource = delimiter;
    sSourceEncoding = delimiter.GetEncoding();
    sTarget = encoding;
    return sConverted;
}

const string& PlatformEndOfLine()
{
    // The end of line is fetched on the first call and then shared by every stream that has no
    // Delimiter of its own.
    static const string sEndOfLine = OwningString(RuntimeEndOfLine(nullptr));
    return sEndOfLine;
}

// The line and its delimiter, in one write when they are short.
void WriteLineAndDelimiter(RandomAccessMechanism* handle, const stringStorage* line, const stringStorage* delimiter)
{
    const long lineLength = stringStorage::Length(line);
    const long delimiterLength = stringStorage::Length(delimiter);
    char joined[256];
    // The limit is inclusive: a 254-byte line with a 2-byte delimiter makes 256 and is joined,
    // while a 255-byte line makes 257 and goes out in two writes. An empty part is skipped.
    if (lineLength + delimiterLength > (long)sizeof joined) {
        if (lineLength) handle->WriteData(stringStorage::CString(line), (int)lineLength);
        if (delimiterLength) handle->WriteData(stringStorage::CString(delimiter), (int)delimiterLength);
        return;
    }
    memcpy(joined, stringStorage::CString(line), (size_t)lineLength);
    // The delimiter lands directly after the line, so a 200-byte line puts it at offset 200. The
    // lengths are carried separately and no terminator is needed.
    memcpy(joined + lineLength, stringStorage::CString(delimiter), (size_t)delimiterLength);
    if (lineLength + delimiterLength > 0) handle->WriteData(joined, (int)(lineLength + delimiterLength));
}

// The destroy hook takes the same closing path as the Close method, so it also runs for a stream
// the program has already closed. The stream's reference to its delimiter is given up here as
// well.
void DestroyTextOutputStream(RuntimeObject* object)
{
    TextOutputStreamObject* stream = AsOutput(object);
    CloseStreamHandle(stream->mechanism, stream->lastError);
    stringStorage::RemoveReference(stream->delimiter);
    stream->delimiter = nullptr;
}

}  // namespace

RuntimeObject* NewTextOutputStream(RandomAccessMechanism* handle)
{
    return NewOwningObject(TextOutputStreamClass(), handle);
}

extern "C" {

// Serves both the LastErrorCode property and the WriteError method. It goes through AsOutput
// rather than OpenOutput, so a stream without a mechanism can still be asked; a null object raises
// a runtime error and gives 0.
int32_t TextOutputStreamLastErrorGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!object) {
        DisplayRuntimeError(4, kFileAccessSource, __LINE__, "obj", nullptr);
        return 0;
    }
    return StreamLastError(AsOutput(object)->mechanism, AsOutput(object)->lastError);
}

void TextOutputStreamWrite(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (TextOutputStreamObject* stream = OpenOutput(object)) WriteBytes(stream->mechanism, string(text));
}

void TextOutputStreamWriteLine(RuntimeObject* object, stringStorage* line)
{
    QZ_ENTRY_FRAME();
    TextOutputStreamObject* stream = OpenOutput(object);
    if (!stream) return;
    // A null line has no encoding to follow, so its delimiter is brought to ASCII.
    const unsigned long encoding = line ? line->encoding : kEncodingASCII;
    // An empty Delimiter counts as none set and falls back to the platform's end of line. Text
    // that should have nothing after it goes through Write instead.
    const stringStorage* own = stringStorage::Length(stream->delimiter) ? stream->delimiter : nullptr;
    // The Delimiter property is written as it is when it has no encoding
    // or already the line's; the platform's end of line always takes the
    // line's encoding.
    const stringStorage* delimiter;
    // Only the delimiter is ever converted, never the line. With a UTF-8 Delimiter, a UTF-8 line
    // uses it directly and a UTF-16 line gets a converted copy. The pointer is borrowed from the
    // stream or from DelimiterIn's static string, so it is written at once and not kept.
    if (!own)
        delimiter = DelimiterIn(PlatformEndOfLine(), encoding).GetStringStorage();
    else if (own->encoding == kEncodingUnknown || own->encoding == encoding)
        delimiter = own;
    else
        delimiter = DelimiterIn(string(stream->delimiter), encoding).GetStringStorage();
    WriteLineAndDelimiter(stream->mechanism, line, delimiter);
}

// Closing leaves the object alive with its lastError, which the getter can still read. The destroy
// hook calls CloseStreamHandle again later, so that function has to accept a handle that was
// closed here.
void TextOutputStreamClose(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (object) CloseStreamHandle(AsOutput(object)->mechanism, AsOutput(object)->lastError);
}

void TextOutputStreamFlush(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    TextOutputStreamObject* stream = OpenOutput(object);
    if (!stream) {
        DisplayRuntimeError(4, kFileAccessSource, __LINE__, "obj->mechanism", nullptr);
        return;
    }
    stream->mechanism->FlushToDisk();
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectDefinition* TextOutputStreamClass()
{
    static ObjectDefinition definition;
    // A class name that is set marks the description as built, and later calls return the same
    // one.
    if (!definition.className.IsEmpty()) return &definition;
    // Delimiter uses the general string accessors, which find the field by its offset in the
    // object. LastErrorCode has no setter and no offset, as its value comes from the getter.
    static ObjectInstanceTemplate properties[2] = {
        {4, "Delimiter", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(TextOutputStreamObject, delimiter), 0},
        {5, "LastErrorCode", &integerType, QZ_ACCESSOR(TextOutputStreamLastErrorGetter), nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate lineParameters[1] = {
        {"Line", &stringType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // The array size, the entries set below and the count given to FillMethods must agree when a
    // method is added.
    static PropertyMethod methods[5];
    SetUpMethod(methods[0], "WriteLine", lineParameters, 1, nullptr, QZ_ACCESSOR(TextOutputStreamWriteLine), 4);
    SetUpMethod(methods[1], "Write", lineParameters, 1, nullptr, QZ_ACCESSOR(TextOutputStreamWrite), 4);
    SetUpMethod(methods[2], "Close", nullptr, 0, nullptr, QZ_ACCESSOR(TextOutputStreamClose), 4);
    SetUpMethod(methods[3], "Flush", nullptr, 0, nullptr, QZ_ACCESSOR(TextOutputStreamFlush), 4);
    SetUpMethod(methods[4], "WriteError", nullptr, 0, &booleanType, QZ_ACCESSOR(TextOutputStreamLastErrorGetter),
                4);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(TextOutputStreamObject);
    definition.destructor = DestroyTextOutputStream;
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.methods = FillMethods(methods, 5);
    definition.addInterface(WriteableInterface());
    // The name is set last because the test at the top takes a named description as complete.
    definition.className = string("TextOutputStream");
    return &definition;
}

// Registers the function and not its result, so the description is obtained by calling it.
void CreateTextOutputStreamClass()
{
    addIntrinsicClass("TextOutputStream", TextOutputStreamClass);
}
