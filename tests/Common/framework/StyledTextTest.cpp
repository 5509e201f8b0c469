// Styled text without a display: the run model (splits, lazy merging,
// mixed reads, runs past the text, run-list operations), the StyledText
// language class on it (text, paragraphs, nil runs) and the classes'
// descriptions.
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/StyledTextBaseImp.h"
#include "Common/framework/StyledTextObjects.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "support/AlertRecorder.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks styled text at two levels. The model tests drive StyledTextBaseImp directly and compare
// its runs through Rows, which looks without merging, so a test can tell the state a setter left
// from the state after StyleRunCount has merged equal neighbours. The class tests call the
// language's entry points on objects from NewStyledText, which hold such a model in `imp`, and
// then compare the class descriptions with the registered entry names. Objects these calls hand
// out are released with RuntimeUnlockObject. A null string reads as empty here, so unset fonts
// print as nothing.
std::string Text(stringStorage* s)
{
    return s ? std::string(reinterpret_cast<const char*>(s->buffer + 1), (size_t)s->length) : std::string();
}

// "text:start+length:b i u:font:size:colour" per run, as the model holds
// them now (no merge).
std::vector<std::string> Rows(const StyledTextBaseImp& imp)
{
    std::vector<std::string> rows;
    // Runs() gives the list as it stands; going through StyleRunCount here would merge first and
    // hide the splits the tests look for.
    const SimpleVector<InternalStyleRunData>& runs = imp.Runs();
    for (unsigned long i = 0; i < runs.count; ++i) {
        const InternalStyleRunData& r = runs.items[i];
        char line[200];
        snprintf(line, sizeof line, "%s:%d+%d:%d%d%d:%s:%d:%06X", Text(r.run->text).c_str(), r.start, r.length,
                 r.run->bold, r.run->italic, r.run->underline, Text(r.run->font).c_str(), r.run->size,
                 r.run->textColor);
        rows.push_back(line);
    }
    return rows;
}

// The caller owns the run and releases it through its header. The length passed on is in bytes, so
// a UTF-8 text counts more here than it has characters.
StyleRunData* NewRun(const char* text, unsigned long encoding = kEncodingASCII)
{
    StyleRunData* run = NewStyleRun();
    SetStyleRunString(run->text, StringFromBytes(text, (long)strlen(text), encoding));
    return run;
}

// A model holding one run of `text`.
void Fill(StyledTextBaseImp& imp, const char* text, unsigned long encoding = kEncodingASCII)
{
    // The model keeps what it needs of the run, so this function's own reference is released right
    // after the append.
    StyleRunData* run = NewRun(text, encoding);
    imp.AppendStyleRun(run);
    RuntimeUnlockObject(&run->header);
    imp.CatRuns();
}

// Setters only split and leave merging for later; StyleRunCount is the call that joins neighbours
// of equal style. Hence the order of the checks: Rows before the count shows the raw splits, Rows
// after it the merged list.
TEST(StyleRunModel, SettingSplitsAndReadingMerges)
{
    StyledTextBaseImp imp;
    EXPECT_EQ(Rows(imp), (std::vector<std::string>{":0+0:000::0:000000"})) << "a new model holds one empty run";
    Fill(imp, "abcdefghij");
    EXPECT_EQ(Rows(imp), (std::vector<std::string>{"abcdefghij:0+10:000::0:000000"}))
        << "the empty run went when the first text came";

    // Characters 2 to 4 turn bold, so the run 0+10 is cut at 2 and at 5 into 0+2, 2+3 and 5+5.
    imp.SetBoldRange(2, 3, true);
    const std::vector<std::string> split = {"ab:0+2:000::0:000000", "cde:2+3:100::0:000000",
                                            "fghij:5+5:000::0:000000"};
    EXPECT_EQ(Rows(imp), split);
    EXPECT_EQ(imp.StyleRunCount(), 3);
    EXPECT_EQ(Rows(imp), split) << "different styles stay apart";

    // All three runs are plain again but still separate, until the count two lines down joins them
    // into 0+10.
    imp.SetBoldRange(2, 3, false);
    EXPECT_EQ(Rows(imp).size(), 3u) << "setting never merges";
    EXPECT_EQ(imp.StyleRunCount(), 1);
    EXPECT_EQ(Rows(imp), (std::vector<std::string>{"abcdefghij:0+10:000::0:000000"}));

    // Every attribute kind splits the same way; a run that has the value
    // already is left alone.
    struct {
        const char* name;
        void (*set)(StyledTextBaseImp&);
        std::vector<std::string> rows;
    } cases[] = {
        {"italic", [](StyledTextBaseImp& m) { m.SetItalicRange(0, 4, true); },
         {"abcd:0+4:010::0:000000", "efghij:4+6:000::0:000000"}},
        {"underline at the end", [](StyledTextBaseImp& m) { m.SetUnderlineRange(8, 2, true); },
         {"abcdefgh:0+8:000::0:000000", "ij:8+2:001::0:000000"}},
        {"font", [](StyledTextBaseImp& m) { m.SetFontRange(3, 1, string("Serif")); },
         {"abc:0+3:000::0:000000", "d:3+1:000:Serif:0:000000", "efghij:4+6:000::0:000000"}},
        {"size", [](StyledTextBaseImp& m) { m.SetSizeRange(0, 10, 18); }, {"abcdefghij:0+10:000::18:000000"}},
        {"colour", [](StyledTextBaseImp& m) { m.SetColorRange(5, 1, 0xFF0000); },
         {"abcde:0+5:000::0:000000", "f:5+1:000::0:FF0000", "ghij:6+4:000::0:000000"}},
    };
    // Each case starts from a fresh ten-character model, so its rows show the cuts of one setter
    // alone. A range touching an end of the text cuts once, one inside it twice, and the size
    // case, covering all ten characters, not at all.
    for (const auto& c : cases) {
        StyledTextBaseImp m;
        Fill(m, "abcdefghij");
        c.set(m);
        EXPECT_EQ(Rows(m), c.rows) << c.name;
    }
}

// A reader covers every run its range touches and reports through `mixed` whether they differ.
// What it returns for a mixed range depends on the kind: true for bold, an empty name for the
// font, -1 for the size and 0xFFFFFFFF for the colour.
TEST(StyleRunModel, MixedReadsFontCaseAndRangesPastTheText)
{
    StyledTextBaseImp imp;
    Fill(imp, "abcdefghij");
    imp.SetBoldRange(0, 3, true);
    imp.SetFontRange(0, 5, string("Serif"));
    imp.SetFontRange(5, 5, string("SERIF"));
    imp.SetColorRange(0, 2, 0x00FF00);
    imp.SetSizeRange(0, 10, 14);
    bool mixed = false;
    EXPECT_TRUE(imp.GetBoldRange(0, 3, &mixed));
    EXPECT_FALSE(mixed);
    // The range covers characters 1 to 5, of which only 1 and 2 are bold.
    EXPECT_TRUE(imp.GetBoldRange(1, 5, &mixed)) << "a mixed range reads as true";
    EXPECT_TRUE(mixed);
    EXPECT_FALSE(imp.GetBoldRange(4, 3, &mixed));
    EXPECT_FALSE(mixed);
    EXPECT_EQ(std::string(imp.GetFontRange(0, 10, &mixed).CString()), "Serif")
        << "names differing in case are one font";
    EXPECT_FALSE(mixed);
    // The mixed flag is optional; null is accepted where the caller does not need it.
    EXPECT_EQ(imp.GetSizeRange(0, 10, nullptr), 14);
    EXPECT_EQ(imp.GetColorRange(0, 2, &mixed), 0x00FF00u);
    // Characters 0 and 1 are green, 2 to 4 still have colour 0.
    EXPECT_EQ(imp.GetColorRange(0, 5, &mixed), 0xFFFFFFFFu) << "mixed colour";
    EXPECT_TRUE(mixed);
    imp.SetFontRange(7, 1, string("Mono"));
    EXPECT_EQ(std::string(imp.GetFontRange(0, 10, &mixed).CString()), "");
    EXPECT_TRUE(mixed);
    // Only the last character differs, which is enough to make the whole range mixed.
    imp.SetSizeRange(9, 1, 9);
    EXPECT_EQ(imp.GetSizeRange(0, 10, &mixed), -1);
    EXPECT_TRUE(mixed);

    // Negative ranges change nothing and read as an empty span.
    const std::vector<std::string> before = Rows(imp);
    imp.SetBoldRange(-1, 3, true);
    imp.SetItalicRange(2, -3, true);
    EXPECT_EQ(Rows(imp), before);
    // Set to true beforehand, so that the check below proves the reader clears the flag even for a
    // range it does not accept.
    mixed = true;
    EXPECT_FALSE(imp.GetBoldRange(-2, 1, &mixed));
    EXPECT_FALSE(mixed);
    // An empty span gives size 0, which keeps it apart from the -1 of a mixed one.
    EXPECT_EQ(imp.GetSizeRange(0, -1, nullptr), 0);

    // Five characters past the end: a run of five without text.
    StyledTextBaseImp tail;
    Fill(tail, "abcdefghij");
    // The range is 8 to 14 while the text ends at 10. After the merge one bold run holds the text
    // "ij" with a length of 7: two characters and five beyond the text. A run's length can
    // therefore be greater than that of its text.
    tail.SetBoldRange(8, 7, true);
    EXPECT_EQ(tail.StyleRunCount(), 2);
    EXPECT_EQ(Rows(tail), (std::vector<std::string>{"abcdefgh:0+8:000::0:000000", "ij:8+7:100::0:000000"}));
}

// Asking for an attribute through the reader of another kind gives a neutral value (false, 0 or an
// empty string) and one alert per call. The recorder has to exist before the first such call to
// catch them all.
TEST(StyleRunModel, KindCheckedReadersAndUnknownKinds)
{
    AlertRecorder alerts;
    StyledTextBaseImp imp;
    Fill(imp, "abc");
    EXPECT_FALSE(imp.GetBooleanRange(0, 1, kStyleSize, nullptr));
    EXPECT_EQ(imp.GetNumberRange(0, 1, kStyleBold, nullptr), 0u);
    EXPECT_EQ(std::string(imp.GetStringRange(0, 1, kStyleColor, nullptr).CString()), "");
    imp.SetRange(0, 1, kStyleText, 1, string());
    // An ASSERT, because the lines below index the first four alerts.
    ASSERT_EQ(alerts.count(), 4u);
    EXPECT_EQ(alerts.alerts()[0].message, "Trying to get a boolean range on a non-boolean attribute");
    EXPECT_EQ(alerts.alerts()[1].message, "Trying to get a UInt32 range on a non-UInt32 attribute");
    EXPECT_EQ(alerts.alerts()[2].message, "Trying to get a string range on a non-string attribute");
    EXPECT_EQ(alerts.alerts()[3].message, "Trying to set a range with an unknown attribute.");
    EXPECT_EQ(imp.StyleRunCount(), 1);
}

// Starts, lengths and cuts count characters, not bytes. With the accented letter taking two bytes,
// the text is 0+3 in the model though it is five bytes long.
TEST(StyleRunModel, RunListOperationsCountCharactersOfTheirEncoding)
{
    StyledTextBaseImp imp;
    Fill(imp, "\xC3\xA9t\xC3\xA9", kEncodingUTF8);  // three characters in five bytes
    EXPECT_EQ(Rows(imp), (std::vector<std::string>{"\xC3\xA9t\xC3\xA9:0+3:000::0:000000"}));
    // Character 1 is the third byte; a cut made by bytes would split the first letter in two.
    imp.SetBoldRange(1, 1, true);
    EXPECT_EQ(Rows(imp), (std::vector<std::string>{"\xC3\xA9:0+1:000::0:000000", "t:1+1:100::0:000000",
                                                   "\xC3\xA9:2+1:000::0:000000"}))
        << "texts are cut by characters";

    StyleRunData* inserted = NewRun("XY");
    inserted->italic = 1;
    // The new run goes in before the run at index 1, and the runs behind it move on by its two
    // characters: "t" from 1 to 3, the last letter from 2 to 4.
    imp.InsertStyleRun(inserted, 1);
    EXPECT_EQ(Rows(imp), (std::vector<std::string>{"\xC3\xA9:0+1:000::0:000000", "XY:1+2:010::0:000000",
                                                   "t:3+1:100::0:000000", "\xC3\xA9:4+1:000::0:000000"}));
    // Changing the caller's run after the insert must not show in the model.
    inserted->italic = 0;
    EXPECT_EQ(Rows(imp)[1], "XY:1+2:010::0:000000") << "the run was copied";
    RuntimeUnlockObject(&inserted->header);

    // The argument is the index of a run, not a character position: run 2 is "t", at 3+1. Its end
    // position is start plus length, 4, so it is exclusive.
    RuntimeObject* range = imp.MakeTextRangeForStyle(2);
    ASSERT_NE(range, nullptr);
    RangeObject* r = reinterpret_cast<RangeObject*>(range);
    EXPECT_EQ(r->start, 3);
    EXPECT_EQ(r->length, 1);
    EXPECT_EQ(RangeEndPosGetter(range, 0), 4);
    RuntimeUnlockObject(range);

    // Taking "XY" out moves the later runs back by two, to the positions they had before the
    // insert.
    imp.RemoveStyleRun(1);
    EXPECT_EQ(Rows(imp), (std::vector<std::string>{"\xC3\xA9:0+1:000::0:000000", "t:1+1:100::0:000000",
                                                   "\xC3\xA9:2+1:000::0:000000"}));
    RuntimeObject* copy = imp.GetStyleRun(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(reinterpret_cast<StyleRunData*>(copy)->text), "t");
    EXPECT_EQ(reinterpret_cast<StyleRunData*>(copy)->bold, 1);
    RuntimeUnlockObject(copy);

    // Indexes outside the runs touch nothing.
    for (long bad : {-1L, 3L, 100L}) {
        EXPECT_EQ(imp.GetStyleRun(bad), nullptr) << bad;
        EXPECT_EQ(imp.MakeTextRangeForStyle(bad), nullptr) << bad;
        imp.RemoveStyleRun(bad);
    }
    EXPECT_EQ(imp.StyleRunCount(), 3);

    // Alignment lives on the first run of the span.
    imp.SetAlignmentRange(1, 1, 3);
    EXPECT_EQ(imp.GetAlignmentRange(1, 1), 3);
    EXPECT_EQ(imp.GetAlignmentRange(-1, 1), 0);
}

// ---------------------------------------------------------------------------
// The language class

RuntimeObject* NewStyledText()
{
    // The caller owns the new object and releases it with RuntimeUnlockObject.
    return CreateInstance(StyledTextClass());
}

// Gives 0 for an object whose implementation is gone, which the test of detached objects relies
// on.
int32_t Count(RuntimeObject* o)
{
    return StyledTextRunCountGetter(o, 0);
}

// Paragraphs are spans of characters without their line ends. Line ends in a row separate only
// once, and those at the end of the text open no further paragraph, but one at the very start
// leaves an empty first paragraph.
TEST(StyledTextClass, TextDropsStylingAndParagraphsSplitAtCRSequences)
{
    RuntimeObject* o = NewStyledText();
    string bold("bold text");
    StyledTextSetter(o, 0, bold.GetStringStorage());
    StyledTextSetBold(o, 0, 9, 1);
    EXPECT_EQ(StyledTextGetBold(o, 0, 4), 1);
    // Blue on the first four of nine bold characters makes two runs, so the count of 1 below can
    // only come from the text being replaced.
    StyledTextSetColor(o, 0, 4, 0x0000FF);
    string plain("new");
    StyledTextSetter(o, 0, plain.GetStringStorage());
    EXPECT_EQ(Count(o), 1) << "setting the text drops all styling";
    EXPECT_EQ(StyledTextGetBold(o, 0, 1), 0);
    EXPECT_EQ(StyledTextGetColor(o, 0, 1), 0);
    EXPECT_EQ(Text(StyledTextGetter(o, 0)), "new");

    // In "a\r\rb" the letter b is character 3, after two line ends, so its span is {3, 1}. In
    // "one\r\ntwo\nthree" the second paragraph starts at 4, not 5: CR LF takes up one character.
    // An empty text still has one paragraph, {0, 0}.
    struct {
        const char* text;
        int32_t count;
        std::vector<std::pair<int32_t, int32_t>> spans;
    } cases[] = {
        {"", 1, {{0, 0}}},
        {"a\r\rb", 2, {{0, 1}, {3, 1}}},
        {"a\r", 1, {{0, 1}}},
        {"\ra", 2, {{0, 0}, {1, 1}}},
        {"one\r\ntwo\nthree", 3, {{0, 3}, {4, 3}, {8, 5}}},
        {"x\r\r\r", 1, {{0, 1}}},
    };
    for (const auto& c : cases) {
        string text(c.text);
        StyledTextSetter(o, 0, text.GetStringStorage());
        EXPECT_EQ(StyledTextParagraphCountGetter(o, 0), c.count) << c.text;
        for (size_t i = 0; i < c.spans.size(); ++i) {
            RuntimeObject* p = StyledTextParagraphGetter(o, (int32_t)i);
            ASSERT_NE(p, nullptr);
            // A paragraph can be read as a RangeObject because its class derives from Range, which
            // the test of the descriptions checks.
            EXPECT_EQ(reinterpret_cast<RangeObject*>(p)->start, c.spans[i].first) << c.text << " " << i;
            EXPECT_EQ(reinterpret_cast<RangeObject*>(p)->length, c.spans[i].second) << c.text << " " << i;
            RuntimeUnlockObject(p);
        }
    }
    // Past the last paragraph: the last; alignment set through its index.
    string two("first\rsecond");
    StyledTextSetter(o, 0, two.GetStringStorage());
    // The 1 is the index of a paragraph and the 2 the alignment. The getter below is asked for
    // index 7 and gives paragraph 1, which starts at 6, after "first" and its line end.
    StyledTextSetAlignment(o, 1, 2);
    RuntimeObject* last = StyledTextParagraphGetter(o, 7);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(reinterpret_cast<RangeObject*>(last)->start, 6);
    EXPECT_EQ(reinterpret_cast<ParagraphObject*>(last)->alignment, 2);
    RuntimeUnlockObject(last);
    RuntimeUnlockObject(o);
}

// Three kinds of absence are told apart: a nil run raises NilObjectException, an object without an
// implementation quietly does nothing, and a nil object alerts and gives 0.
TEST(StyledTextClass, NilRunsRaiseAndObjectsWithoutImplementationDoNothing)
{
    RaiseRecorder raises;
    RuntimeObject* o = NewStyledText();
    AppendStyledTextRun(o, nullptr);
    InsertStyledTextRun(o, nullptr, 0);
    EXPECT_EQ(raises.raised(), (std::vector<std::string>{"NilObjectException", "NilObjectException"}));
    StyleRunData* run = NewStyleRun();
    string text("styled");
    // The constructor is called by hand, since NewStyleRun takes no text.
    StyleRunQZConstructor(&run->header, text.GetStringStorage());
    run->underline = 1;
    AppendStyledTextRun(o, &run->header);
    EXPECT_EQ(Text(StyledTextGetter(o, 0)), "styled");
    EXPECT_EQ(StyledTextGetUnderline(o, 2, 2), 1);
    RuntimeObject* range = TextRangeGetter(o, 0);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(reinterpret_cast<RangeObject*>(range)->length, 6);
    RuntimeUnlockObject(range);
    RemoveStyledTextRun(o, 0);
    EXPECT_EQ(Text(StyledTextGetter(o, 0)), "");
    RuntimeUnlockObject(&run->header);

    // Detached (as after its edit field closed): nothing, and no alert.
    StyledTextObject* object = reinterpret_cast<StyledTextObject*>(o);
    // The pointer is cleared and ownsImp reset along with the delete, so that releasing the object
    // at the end does not free the model a second time.
    delete object->imp;
    object->imp = nullptr;
    object->ownsImp = 0;
    StyledTextSetter(o, 0, text.GetStringStorage());
    EXPECT_EQ(StyledTextGetter(o, 0), nullptr);
    EXPECT_EQ(Count(o), 0);
    EXPECT_EQ(StyledTextParagraphGetter(o, 0), nullptr);
    RuntimeUnlockObject(o);

    AlertRecorder alerts;
    EXPECT_EQ(StyledTextGetBold(nullptr, 0, 1), 0);
    // The count is tested first, so the alert is not indexed when none was recorded.
    EXPECT_TRUE(alerts.count() == 1 && alerts.alerts()[0].condition == "std");
}

// Names, sizes and entry points have to agree with what the runtime looks up by name. Each
// function named in a description must resolve to the very pointer stored beside that name.
TEST(StyledTextClass, DescriptionsAndEntryNames)
{
    struct {
        ObjectDefinition* d;
        const char* name;
        int32_t size;
    } classes[] = {
        {StyledTextClass(), "StyledText", 32}, {StyleRunClass(), "StyleRun", 44},  {RangeClass(), "Range", 36},
        {ParagraphClass(), "Paragraph", 40},   {StyledTextPrinterClass(), "StyledTextPrinter", 52},
    };
    for (const auto& c : classes) {
        EXPECT_EQ(c.d->className, string(c.name));
        EXPECT_EQ(c.d->objectSize, c.size) << c.name;
        // Registered first, because the lookup on the next line finds a class only by its name and
        // must return this same definition.
        addIntrinsicClass(c.d);
        EXPECT_EQ(getIntrinsicClass(string(c.name)), c.d);
        for (InstanceVariable* p = c.d->GetPropertyListHead(); p; p = p->Next()) {
            // A property may lack a getter or setter name; only the names that are there are
            // resolved.
            if (p->getterName) {
                EXPECT_EQ(resolveRelocEntry(string(p->getterName))->code, p->getter) << p->getterName;
            }
            if (p->setterName) {
                EXPECT_EQ(resolveRelocEntry(string(p->setterName))->code, p->setter) << p->setterName;
            }
        }
        for (ObjectMethod* m = c.d->methods; m; m = m->Next()) {
            // A method has two slots, the first for reading or calling and the second for
            // assigning; an empty slot has no entry name.
            for (const MethodImplementation& impl : m->record.implementations) {
                if (impl.entryName) {
                    EXPECT_EQ(resolveRelocEntry(string(impl.entryName))->code, impl.function);
                }
            }
        }
    }
    EXPECT_EQ(ParagraphClass()->super, RangeClass());
    // Written as "name:first slot:second slot", with "-" for an empty one. Bold has both, StyleRun
    // can only be read and ParagraphAlignment only be assigned. The comparison covers the order of
    // the list too, so a method added or moved in the class needs the same change here.
    std::vector<std::string> methods;
    for (ObjectMethod* m = StyledTextClass()->methods; m; m = m->Next())
        methods.push_back(std::string(m->name.CString()) + ":" +
                          (m->record.implementations[0].entryName ? m->record.implementations[0].entryName : "-") +
                          ":" + (m->record.implementations[1].entryName ? m->record.implementations[1].entryName : "-"));
    EXPECT_EQ(methods, (std::vector<std::string>{
                           "Bold:StyledTextGetBold:StyledTextSetBold",
                           "Italic:StyledTextGetItalic:StyledTextSetItalic",
                           "Underline:StyledTextGetUnderline:StyledTextSetUnderline",
                           "Font:StyledTextGetFont:StyledTextSetFont",
                           "Size:StyledTextGetSize:StyledTextSetSize",
                           "TextColor:StyledTextGetColor:StyledTextSetColor",
                           "StyleRun:StyledTextRunGetter:-",
                           "StyleRunRange:TextRangeGetter:-",
                           "InsertStyleRun:InsertStyledTextRun:-",
                           "AppendStyleRun:AppendStyledTextRun:-",
                           "RemoveStyleRun:RemoveStyledTextRun:-",
                           "Paragraph:StyledTextParagraphGetter:-",
                           "ParagraphAlignment:-:StyledTextSetAlignment",
                       }));
    // Nothing prints on this platform: EOF ends a print loop at once.
    EXPECT_EQ(styledPrinterEOF(nullptr, 0), 1);
}

}  // namespace
