// The StyledText, StyleRun, Range and Paragraph classes. A StyledText object
// forwards every member to its implementation: its own StyledTextBaseImp,
// or an edit field's styled text, which the field attaches and keeps.
// Paragraphs are read from the runs' text with every line ending turned
// into CR.
#include "Common/builtins/EndOfLine.h"
#include "Common/builtins/StringFunctions.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/StyledTextBaseImp.h"
#include "Common/framework/StyledTextObjects.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

#include <vector>

// A function and its entry name, as the templates list them.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

// This name and the number each entry point hands to ImpOf are reported together as the place of a
// nil-object error. The numbers are literals in the calls, so they do not move when lines are
// added here.
const char kStyledTextFile[] = "../Common/StyledText";

// Gives the implementation behind a StyledText object, or null after reporting error 4 when the
// object is nil. Callers must test the result before using it. The pointer is borrowed: the
// object, or the edit field it was attached from, keeps ownership.
StyledTextDelegate* ImpOf(RuntimeObject* object, long line)
{
    if (!object) {
        DisplayRuntimeError(4, kStyledTextFile, line, "std", nullptr);
        return nullptr;
    }
    return reinterpret_cast<StyledTextObject*>(object)->imp;
}

// A new object starts with a private implementation and ownsImp set to 1, which is what later
// tells DestroyStyledText to delete it.
void ConstructStyledText(RuntimeObject* object)
{
    StyledTextObject* text = reinterpret_cast<StyledTextObject*>(object);
    text->imp = new StyledTextBaseImp;
    text->ownsImp = 1;
}

void DestroyStyledText(RuntimeObject* object)
{
    StyledTextObject* text = reinterpret_cast<StyledTextObject*>(object);
    // An implementation attached from an edit field has ownsImp 0 and is left alone, since the
    // field still uses it. Deleting through the base pointer relies on StyledTextDelegate's
    // virtual destructor.
    if (text->ownsImp) delete text->imp;
    text->imp = nullptr;
    text->ownsImp = 0;
}

// The run holds one reference on each of its two strings, the ones SetStyleRunString stores, and
// gives them back here. Any further string field in StyleRunData needs the same release.
void DestroyStyleRun(RuntimeObject* object)
{
    StyleRunData* run = reinterpret_cast<StyleRunData*>(object);
    stringStorage::RemoveReference(run->font);
    stringStorage::RemoveReference(run->text);
    run->font = run->text = nullptr;
}

// A paragraph: its first character and its length, in characters of the
// text with CR line endings.
struct ParagraphSpan {
    // Counted from 0. In "ab", CR, CR, "cd" the second paragraph starts at 4, because both CRs
    // take a position.
    long start;
    // Leaves out the separator, so the same text gives the spans {0, 2} and {4, 2}.
    long length;
};

// The whole text of the implementation, run after run.
string WholeText(StyledTextDelegate* imp)
{
    string text;
    // Asking for the count first also makes a StyledTextBaseImp carry out any merge that is due,
    // so the indexes used in the loop refer to the merged list.
    const long count = imp->StyleRunCount();
    for (long i = 0; i < count; ++i) {
        RuntimeObject* run = imp->GetStyleRun(i);
        // The default GetStyleRun of StyledTextDelegate returns null, so a missing run adds
        // nothing to the text.
        if (!run) continue;
        text += string(reinterpret_cast<StyleRunData*>(run)->text);
        // GetStyleRun hands over a reference. It is released only after the run's text has been
        // appended, because the run may be what keeps that text alive.
        RuntimeUnlockObject(run);
    }
    return text;
}

// Separators are maximal sequences of CRs: each separates two paragraphs,
// a leading one makes an empty first paragraph, a trailing one starts
// none. An empty text is one empty paragraph.
std::vector<ParagraphSpan> Paragraphs(StyledTextDelegate* imp)
{
    string text = WholeText(imp);
    // The scan below works on single bytes, and in UTF-16 a byte 0x0D can be half of another
    // character, as in U+010D. In UTF-8 that byte value occurs only as a real CR.
    if (IsUTF16Encoding(text.GetEncoding())) text = text.GetUTF8String();
    string cr("\r");
    // A CR LF pair becomes a single CR here, so it advances the character count by one and not by
    // two.
    text = OwningString(RuntimeReplaceLineEndings(text.GetStringStorage(), cr.GetStringStorage()));
    const bool utf8 = text.GetEncoding() == kEncodingUTF8;
    // The first byte of the Pascal form is not text. The size is taken from Length() and the loop
    // stops there, so text holding zero bytes is scanned to its end.
    const unsigned char* bytes = text.PString() + 1;
    const long length = text.Length();
    std::vector<ParagraphSpan> spans;
    long characters = 0;
    long start = 0;
    bool inSeparator = false;
    for (long i = 0; i < length; ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "é" is C3 A9
        // and adds one. In the other encodings that reach this point each byte counts as one
        // character.
        if (utf8 && (bytes[i] & 0xC0) == 0x80) continue;  // inside one character
        if (bytes[i] == '\r') {
            // Only the first CR of a sequence closes a paragraph; the ones after it just move the
            // count on. A CR at the very start closes {0, 0}, the empty first paragraph.
            if (!inSeparator) spans.push_back(ParagraphSpan{start, characters - start});
            inSeparator = true;
        } else if (inSeparator) {
            inSeparator = false;
            // The count has not yet been raised for this character, so it is the character's own
            // position and thus the start of the new paragraph.
            start = characters;
        }
        ++characters;
    }
    // Closes the paragraph still open at the end of the text. After a trailing CR none is open and
    // nothing is added; for an empty text this adds {0, 0}. The result therefore has at least one
    // element, which ParagraphAt depends on.
    if (!inSeparator || spans.empty()) spans.push_back(ParagraphSpan{start, characters - start});
    return spans;
}

// Makes a Paragraph object that holds plain copies of the numbers and no link to the styled text.
// Later edits of the text do not reach it, and setting its Alignment changes only the object.
// Returns null if no instance can be made; otherwise the caller owns the reference.
ParagraphObject* NewParagraph(const ParagraphSpan& span, long alignment)
{
    RuntimeObject* object = CreateInstance(ParagraphClass());
    if (!object) return nullptr;
    ParagraphObject* paragraph = reinterpret_cast<ParagraphObject*>(object);
    paragraph->range.start = (int32_t)span.start;
    paragraph->range.length = (int32_t)span.length;
    paragraph->range.end = (int32_t)(span.start + span.length);
    paragraph->alignment = (int32_t)alignment;
    return paragraph;
}

// The paragraph of that index; an index past the last gives the last.
ParagraphSpan ParagraphAt(StyledTextDelegate* imp, long index)
{
    const std::vector<ParagraphSpan> spans = Paragraphs(imp);
    if (index < 0) index = 0;
    // With three paragraphs, index 7 becomes 2 and index -1 has already become 0. The subtraction
    // cannot give -1, since Paragraphs never returns an empty list.
    if (index >= (long)spans.size()) index = (long)spans.size() - 1;
    return spans[(size_t)index];
}

}  // namespace

// ---------------------------------------------------------------------------
// Objects made by the runtime.

void SetStyleRunString(stringStorage*& field, const string& value)
{
    // The new storage is obtained before the old one is released, so the exchange also works when
    // both are the same storage. The field takes over the extracted reference, which
    // DestroyStyleRun or the next call of this function releases.
    stringStorage* next = value.ExtractStringStorage();
    stringStorage::RemoveReference(field);
    field = next;
}

// Returns a new run with one reference owned by the caller, or null if the instance cannot be
// made. Code that passes the run to a list still has to release its own reference, as
// StyledTextSetter does.
StyleRunData* NewStyleRun()
{
    return reinterpret_cast<StyleRunData*>(CreateInstance(StyleRunClass()));
}

// Makes a separate run with the same style and text, so that changing one leaves the other as it
// was. The source must not be null. A field added to StyleRunData has to be copied here too, or
// copies will lose it.
StyleRunData* CopyStyleRun(const StyleRunData* run)
{
    StyleRunData* copy = NewStyleRun();
    if (!copy) return nullptr;
    copy->bold = run->bold;
    copy->italic = run->italic;
    copy->underline = run->underline;
    copy->textColor = run->textColor;
    copy->size = run->size;
    SetStyleRunString(copy->font, string(run->font));
    SetStyleRunString(copy->text, string(run->text));
    return copy;
}

// The end is exclusive: start 3 and length 4 give end 7, the position after the last character.
// The values are narrowed to 32 bits, and the caller owns the returned object.
RangeObject* NewRange(long start, long length)
{
    RangeObject* range = reinterpret_cast<RangeObject*>(CreateInstance(RangeClass()));
    if (!range) return nullptr;
    range->start = (int32_t)start;
    range->length = (int32_t)length;
    range->end = (int32_t)(start + length);
    return range;
}

// The default members let an implementation override just what it supports. The setters do
// nothing, the readers return false, 0, null or an empty string, and the readers leave `mixed`
// unwritten, so a caller that passes it must initialise it first.
StyledTextDelegate::~StyledTextDelegate() = default;
void StyledTextDelegate::SetBoldRange(long, long, bool) {}
void StyledTextDelegate::SetItalicRange(long, long, bool) {}
void StyledTextDelegate::SetUnderlineRange(long, long, bool) {}
void StyledTextDelegate::SetFontRange(long, long, string) {}
void StyledTextDelegate::SetSizeRange(long, long, long) {}
void StyledTextDelegate::SetColorRange(long, long, unsigned long) {}
bool StyledTextDelegate::GetBoldRange(long, long, bool*) { return false; }
bool StyledTextDelegate::GetItalicRange(long, long, bool*) { return false; }
bool StyledTextDelegate::GetUnderlineRange(long, long, bool*) { return false; }
string StyledTextDelegate::GetFontRange(long, long, bool*) { return string(""); }
long StyledTextDelegate::GetSizeRange(long, long, bool*) { return 0; }
unsigned long StyledTextDelegate::GetColorRange(long, long, bool*) { return 0; }
long StyledTextDelegate::StyleRunCount() { return 0; }
RuntimeObject* StyledTextDelegate::GetStyleRun(long) { return nullptr; }
void StyledTextDelegate::InsertStyleRun(StyleRunData*, long) {}
void StyledTextDelegate::AppendStyleRun(StyleRunData*) {}
void StyledTextDelegate::RemoveStyleRun(long) {}
RuntimeObject* StyledTextDelegate::MakeTextRangeForStyle(long) { return nullptr; }
long StyledTextDelegate::GetAlignmentRange(long, long) { return 0; }
void StyledTextDelegate::SetAlignmentRange(long, long, long) {}

// ---------------------------------------------------------------------------
// Entry points.

extern "C" {

// Returns the runs' text joined together with its line endings as stored; the change to CR is made
// only for paragraphs. A nil object gives a null string after the error has been reported.
stringStorage* StyledTextGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 91);
    return imp ? ReturnedString(WholeText(imp)) : nullptr;
}

void StyledTextSetter(RuntimeObject* object, int32_t, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 100);
    if (!imp) return;
    // Setting the text drops every style.
    for (long count = imp->StyleRunCount(); count > 0; --count) imp->RemoveStyleRun(0);
    // The replacement is a newly made run that takes nothing from the removed ones, so the whole
    // text ends up in one run with the initial style.
    StyleRunData* run = NewStyleRun();
    if (!run) return;
    SetStyleRunString(run->text, string(value));
    imp->AppendStyleRun(run);
    // The list keeps a reference of its own to the run, so the one from NewStyleRun is dropped
    // here; otherwise the run would never be freed.
    RuntimeUnlockObject(&run->header);
}

// Defines a getter and a setter whose names, and the delegate members they call, are built from
// NAME. The getter reports LINE and the setter LINE + 1, so Bold uses 120 and 121. The getter
// passes null for `mixed`, so a caller does not learn that a range has several values. The setter
// looks only at the low byte of the value: 0x100 counts as false.
#define QZ_STYLED_TEXT_BOOLEAN(NAME, LINE)                                                         \
    int32_t StyledTextGet##NAME(RuntimeObject* object, int32_t start, int32_t length)              \
    {                                                                                              \
        QZ_ENTRY_FRAME();                                                                          \
        StyledTextDelegate* imp = ImpOf(object, LINE);                                             \
        return imp && imp->Get##NAME##Range(start, length, nullptr) ? 1 : 0;                       \
    }                                                                                              \
    void StyledTextSet##NAME(RuntimeObject* object, int32_t start, int32_t length, int32_t value)  \
    {                                                                                              \
        QZ_ENTRY_FRAME();                                                                          \
        if (StyledTextDelegate* imp = ImpOf(object, LINE + 1)) imp->Set##NAME##Range(start, length, value & 0xff); \
    }

// Yields StyledTextGetBold and StyledTextSetBold. The method table in StyledTextClass refers to
// these generated names, so a change of the macro argument must be made there as well.
QZ_STYLED_TEXT_BOOLEAN(Bold, 120)
QZ_STYLED_TEXT_BOOLEAN(Italic, 130)
QZ_STYLED_TEXT_BOOLEAN(Underline, 140)

stringStorage* StyledTextGetFont(RuntimeObject* object, int32_t start, int32_t length)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 150);
    return imp ? ReturnedString(imp->GetFontRange(start, length, nullptr)) : nullptr;
}

void StyledTextSetFont(RuntimeObject* object, int32_t start, int32_t length, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    if (StyledTextDelegate* imp = ImpOf(object, 151)) imp->SetFontRange(start, length, string(value));
}

int32_t StyledTextGetSize(RuntimeObject* object, int32_t start, int32_t length)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 160);
    return imp ? (int32_t)imp->GetSizeRange(start, length, nullptr) : 0;
}

void StyledTextSetSize(RuntimeObject* object, int32_t start, int32_t length, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (StyledTextDelegate* imp = ImpOf(object, 161)) imp->SetSizeRange(start, length, value);
}

// The colour is returned as a signed 32-bit integer with its bit pattern unchanged, so a colour
// with the top bit set comes back negative.
int32_t StyledTextGetColor(RuntimeObject* object, int32_t start, int32_t length)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 170);
    return imp ? (int32_t)imp->GetColorRange(start, length, nullptr) : 0;
}

void StyledTextSetColor(RuntimeObject* object, int32_t start, int32_t length, int32_t value)
{
    QZ_ENTRY_FRAME();
    // The cast to uint32_t stops sign extension where unsigned long has 64 bits: 0xFF000000
    // arrives as a negative int32_t and would otherwise become 0xFFFFFFFFFF000000.
    if (StyledTextDelegate* imp = ImpOf(object, 171)) imp->SetColorRange(start, length, (uint32_t)value);
}

// With a StyledTextBaseImp, neighbouring runs of one style are merged before they are counted, so
// the result can be lower than the number of runs that were appended.
int32_t StyledTextRunCountGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 180);
    return imp ? (int32_t)imp->StyleRunCount() : 0;
}

// The reference obtained from GetStyleRun goes on to the caller, so it is not released here as it
// is in WholeText.
RuntimeObject* StyledTextRunGetter(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 187);
    return imp ? imp->GetStyleRun(index) : nullptr;
}

RuntimeObject* TextRangeGetter(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 194);
    return imp ? imp->MakeTextRangeForStyle(index) : nullptr;
}

// The object is checked before the run, so a nil object is reported first even if both are nil.
// The index goes to the implementation unchanged, and the caller's reference to the run is not
// released here.
void InsertStyledTextRun(RuntimeObject* object, RuntimeObject* run, int32_t index)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 201);
    if (!imp) return;
    if (!run) {
        RaiseNilObjectException();
        return;
    }
    imp->InsertStyleRun(reinterpret_cast<StyleRunData*>(run), index);
}

void AppendStyledTextRun(RuntimeObject* object, RuntimeObject* run)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 212);
    if (!imp) return;
    if (!run) {
        RaiseNilObjectException();
        // Leaving here keeps a null run from reaching AppendStyleRun.
        return;
    }
    imp->AppendStyleRun(reinterpret_cast<StyleRunData*>(run));
}

// Unlike the paragraph entry points, this one does not clamp the index; what an index outside the
// list does is up to the implementation.
void RemoveStyledTextRun(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    if (StyledTextDelegate* imp = ImpOf(object, 223)) imp->RemoveStyleRun(index);
}

// Joins and scans the whole text on every call, so a loop should read the count once. An object
// with an empty text still gives 1; 0 means the object was nil.
int32_t StyledTextParagraphCountGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 229);
    return imp ? (int32_t)Paragraphs(imp).size() : 0;
}

RuntimeObject* StyledTextParagraphGetter(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 236);
    if (!imp) return nullptr;
    const ParagraphSpan span = ParagraphAt(imp, index);
    // Alignment is kept with the runs and not with paragraphs, so it is looked up through the
    // character range that Paragraphs worked out.
    ParagraphObject* paragraph = NewParagraph(span, imp->GetAlignmentRange(span.start, span.length));
    return paragraph ? &paragraph->range.header : nullptr;
}

// Turns the paragraph index into a character range and sets the alignment there. ParagraphAt
// clamps the index, so one past the end changes the last paragraph. The alignment is passed on
// unchecked; the Paragraph class names the values 0 to 3.
void StyledTextSetAlignment(RuntimeObject* object, int32_t index, int32_t alignment)
{
    QZ_ENTRY_FRAME();
    StyledTextDelegate* imp = ImpOf(object, 246);
    if (!imp) return;
    const ParagraphSpan span = ParagraphAt(imp, index);
    imp->SetAlignmentRange(span.start, span.length, alignment);
}

// Stores the text through the same setter and offset as the Text property. A nil object is skipped
// without an error.
void StyleRunQZConstructor(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (object) stringSetter(object, offsetof(StyleRunData, text), text);
}

// Computed at each read because StartPos and Length can be set and their setters write only their
// own fields. A range made with start 2 and length 3 ends at 5; after Length is set to 10 this
// gives 12, while the stored `end` is still 5.
int32_t RangeEndPosGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!object) return 0;
    const RangeObject* range = reinterpret_cast<RangeObject*>(object);
    return range->start + range->length;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* StyleRunClass()
{
    static ObjectDefinition definition;
    // The class name is filled in last, so a name that is not empty means the definition is
    // complete and every later call returns the same object. The other class functions below work
    // the same way, and setting the name earlier would expose a half-built definition.
    if (!definition.className.IsEmpty()) return &definition;
    // The table is static because the definition built from it outlives this call. QZ_ACCESSOR
    // supplies two initialisers, the function and its name, which is why an absent accessor is
    // written as two nulls. The array size must agree with the count given to FillInstances.
    static ObjectInstanceTemplate properties[7] = {
        {0, "Bold", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter), offsetof(StyleRunData, bold), 0},
        {0, "Italic", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter), offsetof(StyleRunData, italic),
         0},
        {0, "Underline", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(StyleRunData, underline), 0},
        {0, "TextColor", &colourType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         offsetof(StyleRunData, textColor), 0},
        {0, "Size", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter), offsetof(StyleRunData, size), 0},
        {0, "Font", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter), offsetof(StyleRunData, font),
         0},
        {0, "Text", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter), offsetof(StyleRunData, text),
         0},
    };
    static ObjectParameterTemplate textParameter[1] = {};
    textParameter[0].name = "v";
    textParameter[0].parameterType = &stringType;
    textParameter[0].hasDefault = 1;  // the empty text
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "StyleRun", textParameter, 1, nullptr, QZ_ACCESSOR(StyleRunQZConstructor));
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(StyleRunData);
    definition.destructor = DestroyStyleRun;
    definition.SetPropertyListHead(FillInstances(properties, 7));
    definition.methods = FillMethods(methods, 1);
    definition.className = string("StyleRun");
    return &definition;
}

ObjectDefinition* RangeClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // EndPos has no setter, which makes it read-only, and its getter works from the start and
    // length, so its offset stays 0.
    static ObjectInstanceTemplate properties[3] = {
        {0, "StartPos", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter), offsetof(RangeObject, start), 0},
        {0, "EndPos", &integerType, QZ_ACCESSOR(RangeEndPosGetter), nullptr, nullptr, 0, 0},
        {0, "Length", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter), offsetof(RangeObject, length),
         0},
    };
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(RangeObject);
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.className = string("Range");
    return &definition;
}

ObjectDefinition* ParagraphClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[1] = {
        {0, "Alignment", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         offsetof(ParagraphObject, alignment), 0},
    };
    static ObjectConstantTemplate constants[4] = {
        {0, "AlignDefault", 1, "0"},
        {0, "AlignLeft", 1, "1"},
        {0, "AlignCenter", 1, "2"},
        {0, "AlignRight", 1, "3"},
    };
    // Paragraph inherits StartPos, EndPos and Length. Their offsets are those of RangeObject, so
    // ParagraphObject must keep its range as the first member. The call also builds the Range
    // class if that has not happened yet.
    definition.super = RangeClass();
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(ParagraphObject);
    definition.SetPropertyListHead(FillInstances(properties, 1));
    FillConstants(&definition, constants, 4);
    definition.className = string("Paragraph");
    return &definition;
}

ObjectDefinition* StyledTextClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[3] = {
        {0, "Text", &stringType, QZ_ACCESSOR(StyledTextGetter), QZ_ACCESSOR(StyledTextSetter), 0, 0},
        {0, "StyleRunCount", &integerType, QZ_ACCESSOR(StyledTextRunCountGetter), nullptr, nullptr, 0, 0},
        {0, "ParagraphCount", &integerType, QZ_ACCESSOR(StyledTextParagraphCountGetter), nullptr, nullptr, 0, 0},
    };
    // Start and Length; Length defaults to 1.
    static ObjectParameterTemplate range[2] = {};
    // The six attribute rows below share this one parameter list, so a change to it affects them
    // all.
    range[0].name = "Start";
    range[0].parameterType = &integerType;
    range[1].name = "Length";
    range[1].parameterType = &integerType;
    range[1].hasDefault = 1;
    range[1].defaultValue = 1;
    static ObjectParameterTemplate index[1] = {};
    // Shared by the run and paragraph rows that take nothing but an index.
    index[0].name = "Index";
    index[0].parameterType = &integerType;
    static ObjectParameterTemplate insert[2] = {};
    insert[0].name = "Run";
    insert[0].parameterType = StyleRunClass();
    insert[1].name = "Index";
    insert[1].parameterType = &integerType;
    static ObjectParameterTemplate append[1] = {};
    append[0].name = "Run";
    append[0].parameterType = StyleRunClass();

    // One row describes either an indexed property, with a getter, a setter or both, or a plain
    // method, whose function sits in the getter columns with a null setter.
    struct Row {
        const char* name;
        ObjectParameterTemplate* parameters;
        int32_t count;
        PropertyType* result;
        void* getter;
        const char* getterName;
        void* setter;
        const char* setterName;
    };
    // The rows need not be static, because their values are copied into `methods` below.
    // ParagraphAlignment has only a setter; the alignment is read through the object that
    // Paragraph returns.
    const Row rows[] = {
        {"Bold", range, 2, &booleanType, QZ_ACCESSOR(StyledTextGetBold), QZ_ACCESSOR(StyledTextSetBold)},
        {"Italic", range, 2, &booleanType, QZ_ACCESSOR(StyledTextGetItalic), QZ_ACCESSOR(StyledTextSetItalic)},
        {"Underline", range, 2, &booleanType, QZ_ACCESSOR(StyledTextGetUnderline),
         QZ_ACCESSOR(StyledTextSetUnderline)},
        {"Font", range, 2, &stringType, QZ_ACCESSOR(StyledTextGetFont), QZ_ACCESSOR(StyledTextSetFont)},
        {"Size", range, 2, &integerType, QZ_ACCESSOR(StyledTextGetSize), QZ_ACCESSOR(StyledTextSetSize)},
        {"TextColor", range, 2, &colourType, QZ_ACCESSOR(StyledTextGetColor), QZ_ACCESSOR(StyledTextSetColor)},
        {"StyleRun", index, 1, StyleRunClass(), QZ_ACCESSOR(StyledTextRunGetter), nullptr, nullptr},
        {"StyleRunRange", index, 1, RangeClass(), QZ_ACCESSOR(TextRangeGetter), nullptr, nullptr},
        {"InsertStyleRun", insert, 2, nullptr, QZ_ACCESSOR(InsertStyledTextRun), nullptr, nullptr},
        {"AppendStyleRun", append, 1, nullptr, QZ_ACCESSOR(AppendStyledTextRun), nullptr, nullptr},
        {"RemoveStyleRun", index, 1, nullptr, QZ_ACCESSOR(RemoveStyledTextRun), nullptr, nullptr},
        {"Paragraph", index, 1, ParagraphClass(), QZ_ACCESSOR(StyledTextParagraphGetter), nullptr, nullptr},
        {"ParagraphAlignment", index, 1, &integerType, nullptr, nullptr, QZ_ACCESSOR(StyledTextSetAlignment)},
    };
    // Taken from the table, so a new row enlarges `methods` and the loop without another edit.
    const int kMethods = sizeof(rows) / sizeof(rows[0]);
    static PropertyMethod methods[kMethods];
    for (int i = 0; i < kMethods; ++i) {
        SetUpMethod(methods[i], rows[i].name, rows[i].parameters, rows[i].count, rows[i].result, rows[i].getter,
                    rows[i].getterName);
        // SetUpMethod is given the getter or plain function; the setter goes into the second
        // implementation slot and is null for rows without one.
        methods[i].implementations[1].function = rows[i].setter;
        methods[i].implementations[1].entryName = rows[i].setterName;
    }
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(StyledTextObject);
    // The two functions belong together: the constructor creates the implementation that the
    // destructor deletes if the object still owns it.
    definition.constructor = ConstructStyledText;
    definition.destructor = DestroyStyledText;
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, kMethods);
    definition.className = string("StyledText");
    return &definition;
}

// Registers the four classes by their builder functions. The order of the rows does not matter for
// building, since StyledTextClass and ParagraphClass call the builders of the classes they need.
void InitStyledTextClass()
{
    static const IntrinsicClassBuilder kClasses[] = {
        {"StyledText", StyledTextClass},
        {"StyleRun", StyleRunClass},
        {"Paragraph", ParagraphClass},
        {"Range", RangeClass},
    };
    addIntrinsicClasses(kClasses);
}
