// The records of the styled-text language classes: StyledText, StyleRun,
// Range, Paragraph and StyledTextPrinter. Compiled images read the fields
// through the generic accessors by byte offset, so the layouts are fixed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

class StyledTextDelegate;

// One run's text and attributes: a language StyleRun object.
struct StyleRunData {
    RuntimeObject header;
    uint8_t bold;
    uint8_t italic;
    uint8_t underline;
    uint8_t unused;
    uint32_t textColor;  // 0xRRGGBB
    stringStorage* font;
    int32_t size;
    stringStorage* text;
};
static_assert(sizeof(StyleRunData) == 44, "a StyleRun is 44 bytes");
static_assert(offsetof(StyleRunData, bold) == 24 && offsetof(StyleRunData, italic) == 25 &&
                  offsetof(StyleRunData, underline) == 26 && offsetof(StyleRunData, textColor) == 28 &&
                  offsetof(StyleRunData, font) == 32 && offsetof(StyleRunData, size) == 36 &&
                  offsetof(StyleRunData, text) == 40,
              "StyleRun: styles, colour, font, size, text");

struct RangeObject {
    RuntimeObject header;
    int32_t start;
    int32_t end;  // written, never read: EndPos is start + length
    int32_t length;
};
static_assert(sizeof(RangeObject) == 36, "a Range is 36 bytes");
static_assert(offsetof(RangeObject, start) == 24 && offsetof(RangeObject, end) == 28 &&
                  offsetof(RangeObject, length) == 32,
              "Range: start, end, length");

struct ParagraphObject {
    RangeObject range;
    int32_t alignment;  // 0 default, 1 left, 2 centre, 3 right
};
static_assert(sizeof(ParagraphObject) == 40 && offsetof(ParagraphObject, alignment) == 36,
              "a Paragraph is a Range and its alignment");

struct StyledTextObject {
    RuntimeObject header;
    StyledTextDelegate* imp;  // none: every member does nothing
    uint8_t ownsImp;          // the destroy hook deletes only an own implementation
    uint8_t unused[3];
};
static_assert(sizeof(StyledTextObject) == 32, "a StyledText is 32 bytes");
static_assert(offsetof(StyledTextObject, imp) == 24 && offsetof(StyledTextObject, ownsImp) == 28,
              "StyledText: implementation, ownership");

struct StyledTextPrinterObject {
    RuntimeObject header;
    RuntimeObject* graphics;
    int32_t width;
    int32_t unused[5];
};
static_assert(sizeof(StyledTextPrinterObject) == 52 && offsetof(StyledTextPrinterObject, width) == 28,
              "a StyledTextPrinter is 52 bytes with its Width at 28");

ObjectDefinition* StyledTextClass();
ObjectDefinition* StyleRunClass();
ObjectDefinition* RangeClass();
ObjectDefinition* ParagraphClass();

// A new StyleRun object (one reference) with every attribute zero or
// empty; null when it cannot be made.
StyleRunData* NewStyleRun();
// A new StyleRun object with the attributes and text of `run`.
StyleRunData* CopyStyleRun(const StyleRunData* run);
// A new Range object: StartPos, Length and EndPos = StartPos + Length.
RangeObject* NewRange(long start, long length);
// Replaces the string in a field (the old released, the new retained).
void SetStyleRunString(stringStorage*& field, const string& value);

extern "C" {
// StyledText members (the implementation is reached through the object).
stringStorage* StyledTextGetter(RuntimeObject* styledText, int32_t);
void StyledTextSetter(RuntimeObject* styledText, int32_t, stringStorage* text);
int32_t StyledTextGetBold(RuntimeObject* styledText, int32_t start, int32_t length);
void StyledTextSetBold(RuntimeObject* styledText, int32_t start, int32_t length, int32_t value);
int32_t StyledTextGetItalic(RuntimeObject* styledText, int32_t start, int32_t length);
void StyledTextSetItalic(RuntimeObject* styledText, int32_t start, int32_t length, int32_t value);
int32_t StyledTextGetUnderline(RuntimeObject* styledText, int32_t start, int32_t length);
void StyledTextSetUnderline(RuntimeObject* styledText, int32_t start, int32_t length, int32_t value);
stringStorage* StyledTextGetFont(RuntimeObject* styledText, int32_t start, int32_t length);
void StyledTextSetFont(RuntimeObject* styledText, int32_t start, int32_t length, stringStorage* value);
int32_t StyledTextGetSize(RuntimeObject* styledText, int32_t start, int32_t length);
void StyledTextSetSize(RuntimeObject* styledText, int32_t start, int32_t length, int32_t value);
int32_t StyledTextGetColor(RuntimeObject* styledText, int32_t start, int32_t length);
void StyledTextSetColor(RuntimeObject* styledText, int32_t start, int32_t length, int32_t value);
int32_t StyledTextRunCountGetter(RuntimeObject* styledText, int32_t);
RuntimeObject* StyledTextRunGetter(RuntimeObject* styledText, int32_t index);
RuntimeObject* TextRangeGetter(RuntimeObject* styledText, int32_t index);
void InsertStyledTextRun(RuntimeObject* styledText, RuntimeObject* run, int32_t index);
void AppendStyledTextRun(RuntimeObject* styledText, RuntimeObject* run);
void RemoveStyledTextRun(RuntimeObject* styledText, int32_t index);
int32_t StyledTextParagraphCountGetter(RuntimeObject* styledText, int32_t);
RuntimeObject* StyledTextParagraphGetter(RuntimeObject* styledText, int32_t index);
void StyledTextSetAlignment(RuntimeObject* styledText, int32_t index, int32_t alignment);
// StyleRun, Range.
void StyleRunQZConstructor(RuntimeObject* run, stringStorage* text);
int32_t RangeEndPosGetter(RuntimeObject* range, int32_t);
// StyledTextPrinter: nothing can be printed this way on this platform.
void styledPrinterDrawBlock(RuntimeObject* printer, int32_t x, int32_t y, int32_t height);
void styledPrinterWidthSetter(RuntimeObject* printer, int32_t, int32_t width);
int32_t styledPrinterEOF(RuntimeObject* printer, int32_t);
void StyledTextDestructor(RuntimeObject* printer);
}
