// The EditField class and its GTK pane: the description; under X, in one
// child process: the events of typing (fed to GTK as the X server sends
// them), text set before and after the window opens, offsets in
// characters whatever the encoding, the clipboard, read-only fields,
// lines and files of multi-line fields, the Mask and the Format on a
// field, text tags and style runs of styled fields, the style stream, and
// a screenshot of styled text in two fonts and colours, long and short
// lines measured in small steps, the vertical scroll bar shown before a
// long text is measured; fields bound to a source commit on losing the
// focus, or on each change with LiveUpdate.
#include "Common/Linux/EditControlGTK.h"
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/TextLayoutSteps.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/framework/StyledTextObjects.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/Linux/SurfacePixels.h"
#include "ControlFixtures.h"
#include "support/FifoRescue.h"
#include "support/FileSizeLimit.h"
#include "support/GtkChecks.h"
#include "support/ProgramRun.h"
#include "support/Screenshot.h"
#include "support/WordText.h"

#include <gdk/gdkkeysyms.h>
#define GTK_TEXT_USE_INTERNAL_UNSUPPORTED_API
#include <gtk/gtktextlayout.h>
#include <gtest/gtest.h>
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace controltest;
using namespace panetest;

namespace {

std::string Text(const string& s)
{
    return std::string(s.CString(), (size_t)s.Length());
}

std::string Owned(stringStorage* s)
{
    return Text(OwningString(s));
}

TEST(EditFieldClass, DescribesItsRecordAndBindsEveryEntryName)
{
    ObjectDefinition* d = EditClass();
    EXPECT_EQ(d->className, string("EditField"));
    EXPECT_EQ(d->super, RectControlClass());
    EXPECT_EQ(d->objectSize, 188);
    EXPECT_EQ(d->destructor, RuntimeEditDestructor);
    EXPECT_EQ(d->hookInstances->function, (void*)EditCreatePane);
    const std::vector<std::string> rows = PropertyRows(d);
    ASSERT_EQ(rows.size(), 43u);
    EXPECT_EQ(rows[0], "Text:editTextGetter:editTextSetter");
    EXPECT_EQ(rows[1], "TextStyleData:editTextStyleDataGetter:-");
    EXPECT_EQ(rows[12], "ScrollBar:editScrollBarGetter:editScrollBarSetter");
    EXPECT_EQ(rows[13], "TextFont:editTextFontGetter:editTextFontSetter");
    EXPECT_EQ(rows[32], "SelTextColor:editSelTextColorGetter:editSelTextColorSetter");
    EXPECT_EQ(rows[41], "Mask:stringGetter:EditMaskSetter");
    EXPECT_EQ(rows[42], "StyledText:StyledTextObjectGetter:StyledTextObjectSetter");
    EXPECT_EQ(HookRows(d), (std::vector<std::string>{
                               "KeyDown(Key As String)Boolean", "GotFocus()", "LostFocus()",
                               "MouseDown(X As Integer, Y As Integer)Boolean", "MouseUp(X As Integer, Y As Integer)",
                               "SelChange()", "TextChange()", "EnableMenuItems()",
                               "ValidationError(InvalidText As String, StartPosition As Integer)"}));
    int methods = 0;
    for (ObjectMethod* m = d->methods; m; m = m->Next()) ++methods;
    EXPECT_EQ(methods, 18);
    ExpectEntryNamesResolve(d);
    // editSetString is also a row of the static table.
    EXPECT_EQ(resolveRelocEntry(string("editSetString"))->code, (void*)editSetString);

    // Without a pane: stored values, and 0, False or nil for the rest.
    CompiledSubclass cls(EditClass());
    RuntimeObject* o = cls.New();
    string text("kept");
    editTextSetter(o, 0, text.GetStringStorage());
    EXPECT_EQ(Owned(editTextGetter(o, 0)), "kept");
    editSelStartSetter(o, 0, 3);
    EXPECT_EQ(editSelStartGetter(o, 0), 0);
    EXPECT_EQ(editSelTextGetter(o, 0), nullptr);
    EXPECT_EQ(editSelBoldGetter(o, 0), 0);
    EXPECT_EQ(editTextStyleDataGetter(o, 0), nullptr);
    EXPECT_EQ(StyledTextObjectGetter(o, 0), nullptr);
    editMultiLineSetter(o, 0, 1);
    EXPECT_EQ(editMultiLineGetter(o, 0), 1);
    RuntimeUnlockObject(o);
}

// The string form of the key press hands the byte form the key's first
// byte in Mac Roman, 0 for no key.
TEST(EditControlDelegate, StringKeyPressGivesTheFirstMacRomanByte)
{
    struct Bytes final : EditControlDelegate {
        bool EditControlHandleKeyPress(EditControl*, unsigned char character, unsigned char keyCode,
                                       short modifiers) override
        {
            seen.push_back(std::to_string(character) + "/" + std::to_string(keyCode) + "/" +
                           std::to_string(modifiers));
            return character == 'q';
        }
        using EditControlDelegate::EditControlHandleKeyPress;
        std::vector<std::string> seen;
    } delegate;
    EditControlDelegate& base = delegate;
    EXPECT_FALSE(base.EditControlHandleKeyPress(nullptr, string(""), 7, 0x200));
    EXPECT_TRUE(base.EditControlHandleKeyPress(nullptr, string("qz"), 1, 0));
    EXPECT_FALSE(base.EditControlHandleKeyPress(nullptr, StringFromBytes("\xC3\xA9", 2, kEncodingUTF8), 0, 0));
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"0/7/512", "113/1/0", "142/0/0"}));
}

// ---------------------------------------------------------------------------
// Under X

bool sKeyDownTakesB = false;
RuntimeObject* sAssignInTextChange = nullptr;

std::string NameOf(RuntimeObject* control)
{
    return string(reinterpret_cast<RuntimeControl*>(control)->mName).CString();
}

int32_t KeyDown(RuntimeObject* field, stringStorage* key)
{
    const std::string k = key ? std::string(reinterpret_cast<const char*>(key->buffer + 1), key->length) : "";
    Events() += "KeyDown " + NameOf(field) + " " + k + ";";
    return sKeyDownTakesB && k == "b";
}

void TextChange(RuntimeObject* field)
{
    Events() += "TextChange " + NameOf(field) + ";";
    if (sAssignInTextChange == field) {
        string inner("inner");
        editTextSetter(field, 0, inner.GetStringStorage());
    }
}

void SelChange(RuntimeObject* field)
{
    Events() += "SelChange " + NameOf(field) + ";";
}

void EnableMenuItems(RuntimeObject* field)
{
    Events() += "EnableMenuItems " + NameOf(field) + ";";
}

void GotFocus(RuntimeObject* field)
{
    Events() += "GotFocus " + NameOf(field) + ";";
}

void ValidationError(RuntimeObject* field, stringStorage* text, int32_t start)
{
    Events() += "ValidationError " + NameOf(field) + " " + Owned(text ? (stringStorage::AddReference(text), text) : nullptr) +
                " " + std::to_string(start) + ";";
}

struct Fixture {
    NativeWindow* w;
    WindowObject* windowObject;
    CompiledSubclass* cls;
};

EditFieldControl* Field(RuntimeControl* c)
{
    return reinterpret_cast<EditFieldControl*>(c);
}

EditControlGTK* PaneOf(RuntimeControl* c)
{
    return static_cast<EditControlGTK*>(c->mPane);
}

void White(RuntimeObject* o)
{
    Field(reinterpret_cast<RuntimeControl*>(o))->backColor = 0xFFFFFF;
}

// A multi-line field, which wraps its lines; one with a horizontal scroll
// bar, which does not.
void Wrapping(RuntimeObject* o)
{
    White(o);
    Field(reinterpret_cast<RuntimeControl*>(o))->multiLine = 1;
}

void NotWrapping(RuntimeObject* o)
{
    Wrapping(o);
    Field(reinterpret_cast<RuntimeControl*>(o))->scrollBarHorizontal = 1;
}

void SetText(RuntimeControl* c, const string& text)
{
    editTextSetter(&c->header, 0, text.GetStringStorage());
}

std::string TextOf(RuntimeControl* c)
{
    return Owned(editTextGetter(&c->header, 0));
}

void Typing(Fixture& f)
{
    static const char* sBefore = "before";
    RuntimeControl* typed = NewControl(*f.cls, f.w, f.windowObject, "typed", R(20, 20, 220, 44), White);
    RuntimeControl* before = NewControl(*f.cls, f.w, f.windowObject, "before", R(20, 50, 220, 74), [](RuntimeObject* o) {
        White(o);
        string text(sBefore);
        editTextSetter(o, 0, text.GetStringStorage());
    });
    f.w->Show();
    EXPECT_EQ(Events(), "GotFocus typed;") << "text set before the window opened raised nothing";
    EXPECT_EQ(TextOf(before), "before");
    EXPECT_EQ(Text(PaneOf(before)->GetText(kEncodingUTF8)), "before");

    EXPECT_EQ(GetFocusPane(), typed->mPane) << "the first field took the focus";
    Events().clear();
    Type(f.w, GDK_KEY_a);
    Settle();
    EXPECT_EQ(Events(), "KeyDown typed a;TextChange typed;EnableMenuItems typed;SelChange typed;");
    EXPECT_EQ(TextOf(typed), "a");

    sKeyDownTakesB = true;
    Events().clear();
    Type(f.w, GDK_KEY_b);
    Settle();
    EXPECT_EQ(Events(), "KeyDown typed b;") << "a key KeyDown takes goes no further";
    EXPECT_EQ(TextOf(typed), "a");
    sKeyDownTakesB = false;

    // Assigned afterwards: one TextChange; assigned again inside it: none.
    Events().clear();
    SetText(before, string("after"));
    EXPECT_EQ(Events(), "TextChange before;");
    sAssignInTextChange = &before->header;
    Events().clear();
    SetText(before, string("outer"));
    sAssignInTextChange = nullptr;
    EXPECT_EQ(Events(), "TextChange before;");
    EXPECT_EQ(TextOf(before), "inner");
}

void OffsetsAndEncodings(Fixture& f)
{
    RuntimeControl* single = NewControl(*f.cls, f.w, f.windowObject, "offsets", R(20, 80, 220, 104), White);
    RuntimeControl* multi = NewControl(*f.cls, f.w, f.windowObject, "lines", R(240, 20, 440, 120), [](RuntimeObject* o) {
        White(o);
        Field(reinterpret_cast<RuntimeControl*>(o))->multiLine = 1;
        Field(reinterpret_cast<RuntimeControl*>(o))->scrollBarVertical = 1;
    });
    Events().clear();
    struct {
        const char* name;
        string text;
        const char* utf8;
        long characters;
    } cases[] = {
        {"UTF-8", StringFromBytes("h\xC3\xA9llo", 6, kEncodingUTF8), "h\xC3\xA9llo", 5},
        {"Mac Roman", StringFromBytes("h\x8Ello", 5, kEncodingMacRoman), "h\xC3\xA9llo", 5},
        {"Latin-1", StringFromBytes("h\xE9llo", 5, 0x0201), "h\xC3\xA9llo", 5},
        {"UTF-16", StringFromBytes("h\0\xE9\0l\0l\0o\0", 10, kEncodingUTF16), "h\xC3\xA9llo", 5},
        {"not UTF-8 at all", StringFromBytes("a\xFF" "b", 3, kEncodingUTF8), "a\xEF\xBF\xBD" "b", 3},
    };
    for (RuntimeControl* c : {single, multi}) {
        EditControlGTK* pane = PaneOf(c);
        for (const auto& k : cases) {
            SetText(c, k.text);
            EXPECT_EQ(TextOf(c), k.utf8) << k.name;
            EXPECT_EQ(pane->GetTextLength(), k.characters) << k.name;
            pane->SetSelection(1, 3);
            EXPECT_EQ(editSelStartGetter(&c->header, 0), 1) << k.name;
            EXPECT_EQ(editSelLengthGetter(&c->header, 0), 2) << k.name;
        }
        SetText(c, cases[0].text);
        pane->SetSelection(1, 3);
        EXPECT_EQ(Owned(editSelTextGetter(&c->header, 0)), "\xC3\xA9l");
        EXPECT_EQ(Text(pane->GetSelText(kEncodingMacRoman)), "\x8El") << "asked for Mac Roman";
        string replacement = StringFromBytes("\x9F", 1, kEncodingMacRoman);  // ü
        editSelTextSetter(&c->header, 0, replacement.GetStringStorage());
        EXPECT_EQ(TextOf(c), "h\xC3\xBClo");
        // Nothing selected, cursor at 3.
        pane->SetSelStart(3);
        EXPECT_EQ(pane->GetSelStart(), 3);
        EXPECT_EQ(pane->GetSelEnd(), c == single ? 0 : 3);
        EXPECT_EQ(pane->GetSelLength(), 0);
        EXPECT_FALSE(pane->HasSelection());
        pane->SetSelection(2, 100);
        EXPECT_EQ(pane->GetSelEnd(), 4) << "positions past the text are its end";
    }
    // Focus: refused when the pane says so, disabled or hidden.
    EditControlGTK* p = PaneOf(single);
    EXPECT_TRUE(p->AcceptFocus());
    p->mRefusesFocus = 1;
    EXPECT_FALSE(p->AcceptFocus());
    p->mRefusesFocus = 0;
    controlEnabledSetter(&single->header, 0, 0);
    EXPECT_FALSE(p->AcceptFocus());
    controlEnabledSetter(&single->header, 0, 1);
    p->SetTabPanelVisible(0);
    EXPECT_FALSE(p->AcceptFocus()) << "hidden on its tab page";
    p->SetTabPanelVisible(1);
    EXPECT_TRUE(p->AcceptFocus());
    EXPECT_EQ(PaneOf(single)->CharPosAtXY(5, 5), 1);
    EXPECT_EQ(PaneOf(single)->LineNumAtCharPos(3), 0);
    EXPECT_EQ(PaneOf(single)->CharPosAtLineNum(3), 1);
    SetText(multi, string("ab\ncd"));
    EXPECT_EQ(editCharPosAtLineNum(&multi->header, 1), 4);
    EXPECT_EQ(editCharPosAtLineNum(&multi->header, 0), 1);
    EXPECT_EQ(editCharPosAtLineNum(&multi->header, 2), 6);
    EXPECT_EQ(editLineNumAtCharPos(&multi->header, 4), 1);
    Events().clear();
    SetText(multi, string("replaced"));
    EXPECT_EQ(Events(), "TextChange lines;") << "one text change for one assignment";
    SetText(multi, string("ab\ncd"));

    // The multi-line text as a file: its bytes, no styles.
    ScratchFolder folder;
    FolderItemImpUnix out(string((folder / "saved.txt").c_str()), FolderItemImpUnix::kPathAsGiven);
    EXPECT_TRUE(PaneOf(multi)->saveToFile(&out));
    EXPECT_EQ(ReadTestFile(folder / "saved.txt"), "ab\ncd");
    SetText(multi, string(""));
    FolderItemImpUnix empty(string((folder / "empty.txt").c_str()), FolderItemImpUnix::kPathAsGiven);
    EXPECT_TRUE(PaneOf(multi)->saveToFile(&empty));
    EXPECT_EQ(ReadTestFile(folder / "empty.txt"), "") << "an empty field makes an empty file";
    ASSERT_TRUE(WriteTestFile(folder / "in.txt", "loaded\nl\xC3\xAF" "ne"));
    FolderItemImpUnix in(string((folder / "in.txt").c_str()), FolderItemImpUnix::kPathAsGiven);
    EXPECT_TRUE(PaneOf(multi)->loadFromFile(&in));
    EXPECT_EQ(TextOf(multi), "loaded\nl\xC3\xAF" "ne");
    ASSERT_TRUE(WriteTestFile(folder / "one.txt", "abc"));
    FolderItemImpUnix one(string((folder / "one.txt").c_str()), FolderItemImpUnix::kPathAsGiven);
    PaneOf(single)->loadFromFile(&one);
    EXPECT_EQ(TextOf(single), "abc") << "exactly the file's bytes";
    EXPECT_EQ(one.mLastErrorCode, 0);
    FolderItemImpUnix missing(string((folder / "missing.txt").c_str()), FolderItemImpUnix::kPathAsGiven);
    EXPECT_FALSE(PaneOf(single)->loadFromFile(&missing));
    EXPECT_EQ(TextOf(single), "abc") << "no file, no change";
    EXPECT_EQ(missing.mLastErrorCode, ENOENT);
    // A file refused leaves each field as it was and says why in the item's
    // last error (0 before each open), so that the application knows.
    const auto expectRefused = [&](const std::string& path, int error, const std::string& name) {
        FolderItemImpUnix item(string(path.c_str()), FolderItemImpUnix::kPathAsGiven);
        EXPECT_FALSE(PaneOf(single)->loadFromFile(&item)) << name;
        const std::string one = TextOf(single);
        EXPECT_TRUE(one == "abc") << name << ": took " << one.size() << " bytes";
        EXPECT_EQ(item.mLastErrorCode, error) << name << ", single-line";
        item.mLastErrorCode = 0;
        EXPECT_FALSE(PaneOf(multi)->loadFromFile(&item)) << name;
        const std::string many = TextOf(multi);
        EXPECT_TRUE(many == "loaded\nl\xC3\xAF" "ne") << name << ": took " << many.size() << " bytes";
        EXPECT_EQ(item.mLastErrorCode, error) << name << ", multi-line";
    };
    // A file past the bound, one of 2 GiB or more too (its length reads as
    // the largest int). Sparse files: they take no room on the disk.
    for (long long size : {(long long)kMostFileTextBytes + 1, 1LL << 31, (1LL << 32) + 3}) {
        const std::string path = folder / "long.txt";
        ASSERT_TRUE(WriteTestFile(path, "x"));
        ASSERT_EQ(truncate(path.c_str(), (off_t)size), 0) << size;
        expectRefused(path, EFBIG, std::to_string(size) + " bytes");
    }
    // Past the other bounds too: one line more than the field takes, a line
    // one byte longer. And bytes that are no UTF-8, which the widget would
    // hold only as U+FFFD (and save so): a file within every bound as bytes
    // but past them as U+FFFD, three bytes each, is refused for what it is.
    const struct {
        const char* name;
        std::string bytes;
        int error;
    } past[] = {
        {"lines", std::string(kMostFileTextLines + 1, '\n'), EFBIG},
        {"line", std::string(kMostFileLineBytes + 1, 'x'), EOVERFLOW},
        {"Latin-1", "caf\xE9\n", EILSEQ},
        {"a NUL", std::string("a\0b\n", 4), EILSEQ},
        {"a line of bytes that are no UTF-8", std::string(kMostFileLineBytes / 3 + 1, '\xFF'), EILSEQ},
    };
    for (const auto& c : past) {
        ASSERT_TRUE(WriteTestFile(folder / "past.txt", c.bytes));
        expectRefused(folder / "past.txt", c.error, c.name);
    }
    // A FIFO no program writes to, or a folder, leaves the field as it was
    // at once: the open of the FIFO would wait for a writer.
    const std::string pipe = folder / "pipe.txt", inner = folder / "folder.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    for (const std::string& path : {pipe, inner})
        EXPECT_FALSE(CallNeededFifoRescue(pipe, [&] { expectRefused(path, path == pipe ? EINVAL : EISDIR, path); }))
            << path << ": the field waited for a writer";
    // At the bound of a line the file is taken, in a field that wraps and in
    // one with a horizontal scroll bar that does not, a line of words or of
    // bytes with no place to wrap (an encoded block) alike.
    RuntimeControl* unwrapped = NewControl(*f.cls, f.w, f.windowObject, "unwrapped", R(240, 130, 440, 230), NotWrapping);
    std::string encoded(kMostFileLineBytes, 'Q');
    encoded[100] = '/';
    for (const std::string& line : {WordLines(1, kMostFileLineBytes), encoded + "\n"}) {
        ASSERT_TRUE(WriteTestFile(folder / "at.txt", line));
        FolderItemImpUnix at(string((folder / "at.txt").c_str()), FolderItemImpUnix::kPathAsGiven);
        for (RuntimeControl* field : {multi, unwrapped}) {
            SetText(field, string("as before"));
            EXPECT_TRUE(PaneOf(field)->loadFromFile(&at));
            EXPECT_TRUE(TextOf(field) == line) << (field == multi ? "wrapping" : "not wrapping") << ": "
                                               << TextOf(field).size() << " bytes";
        }
        EXPECT_EQ(at.mLastErrorCode, 0);
    }

    // A save that fails says why and leaves the file as it was, the field's
    // text whole: here the process may write no file longer than 64 KiB (a
    // full disk fails the same way).
    {
        ASSERT_TRUE(WriteTestFile(folder / "document.txt", "the document as it was\n"));
        SetText(multi, string(WordLines(100, 1000).c_str()));
        FolderItemImpUnix document(string((folder / "document.txt").c_str()), FolderItemImpUnix::kPathAsGiven);
        bool written;
        {
            FileSizeLimit limit(64 << 10, FileSizeLimit::kThisProcess);
            written = PaneOf(multi)->saveToFile(&document);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(document.mLastErrorCode, EFBIG);
        EXPECT_EQ(ReadTestFile(folder / "document.txt"), "the document as it was\n");
        EXPECT_EQ(TextOf(multi).size(), 100u * 1001);
        DIR* names = opendir(folder.path().c_str());
        ASSERT_NE(names, nullptr);
        while (const dirent* entry = readdir(names))
            EXPECT_TRUE(entry->d_name[0] != '.' || !strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
                << entry->d_name << " left beside the document";
        closedir(names);
        // Without the limit the same save is made.
        document.mLastErrorCode = 0;
        EXPECT_TRUE(PaneOf(multi)->saveToFile(&document));
        EXPECT_EQ(ReadTestFile(folder / "document.txt").size(), 100u * 1001);
        EXPECT_EQ(document.mLastErrorCode, 0);
        // A folder, or a file in a folder that is not there, is not saved to.
        for (const std::string& path : {inner, folder / "nowhere/x.txt"}) {
            FolderItemImpUnix item(string(path.c_str()), FolderItemImpUnix::kPathAsGiven);
            EXPECT_FALSE(PaneOf(multi)->saveToFile(&item)) << path;
            EXPECT_EQ(item.mLastErrorCode, path == inner ? EISDIR : ENOENT) << path;
        }
    }
}

void ClipboardAndReadOnly(Fixture& f)
{
    RuntimeControl* clip = NewControl(*f.cls, f.w, f.windowObject, "clip", R(20, 110, 220, 134), White);
    SetText(clip, string("copy me"));
    EditControlGTK* pane = PaneOf(clip);
    pane->SetSelection(0, 4);
    editCopyToClipboard(&clip->header);
    EXPECT_TRUE(WaitFor([] { return IsTextOnClipboard(); }));
    pane->SetSelStart(7);
    editPasteFromClipboard(&clip->header);
    EXPECT_TRUE(WaitFor([&] { return TextOf(clip) == "copy mecopy"; })) << TextOf(clip);
    pane->SetSelection(5, 7);
    pane->EditCut();
    EXPECT_EQ(TextOf(clip), "copy copy");
    pane->SetSelStart(9);
    pane->EditPaste();
    EXPECT_TRUE(WaitFor([&] { return TextOf(clip) == "copy copyme"; })) << TextOf(clip);

    // Read-only fields never change: typing, cutting, pasting, Tab and
    // Return.
    for (bool multiline : {false, true}) {
        static bool sMulti;
        sMulti = multiline;
        RuntimeControl* ro = NewControl(*f.cls, f.w, f.windowObject, multiline ? "romulti" : "ro",
                                        multiline ? R(240, 130, 440, 200) : R(20, 140, 220, 164),
                                        [](RuntimeObject* o) {
                                            White(o);
                                            Field(reinterpret_cast<RuntimeControl*>(o))->readOnly = 1;
                                            Field(reinterpret_cast<RuntimeControl*>(o))->acceptTabs = 1;
                                            Field(reinterpret_cast<RuntimeControl*>(o))->multiLine = sMulti;
                                        });
        SetText(ro, string("fixed"));
        EditControlGTK* p = PaneOf(ro);
        EXPECT_TRUE(p->IsReadOnly());
        ro->mPane->SetFocus();
        Settle();
        p->SetSelection(0, 2);
        for (guint key : {GDK_KEY_z, GDK_KEY_Return, GDK_KEY_Tab}) {
            if (GetFocusPane() != ro->mPane) ro->mPane->SetFocus();
            Type(f.w, key);
        }
        Settle();
        EXPECT_EQ(TextOf(ro), "fixed") << (multiline ? "multi-line" : "single-line");
        p->SetSelection(0, 2);
        p->EditCut();
        EXPECT_EQ(TextOf(ro), "fixed") << (multiline ? "multi-line" : "single-line");
        // A paste into a writable field at the same time shows when the
        // clipboard's answer has come.
        const std::string before = TextOf(clip);
        pane->SetSelStart(0x7FFF);
        p->EditPaste();
        pane->EditPaste();
        EXPECT_TRUE(WaitFor([&] { return TextOf(clip) != before; }));
        EXPECT_EQ(TextOf(ro), "fixed") << (multiline ? "multi-line" : "single-line");
    }
}

void MaskAndFormat(Fixture& f)
{
    RuntimeControl* masked = NewControl(*f.cls, f.w, f.windowObject, "masked", R(20, 170, 220, 194), White);
    struct {
        const char* text;
        int caret;
        const char* mask;
        const char* shown;
        int selStart;
        const char* events;
    } cases[] = {
        {"", 0, "(###)", "(", 1, "TextChange masked;"},
        {"(555", 4, "(###) ###-####", "(555) ", 6, "TextChange masked;"},
        {"12a", 3, "###", "12", 2, "TextChange masked;ValidationError masked 12a 3;"},
        {"aBC", 0, ">?<??", "Abc", 0, "TextChange masked;"},
    };
    for (const auto& c : cases) {
        string mask("");
        EditMaskSetter(&masked->header, 0, mask.GetStringStorage());
        SetText(masked, string(c.text));
        PaneOf(masked)->SetSelStart(c.caret);
        Events().clear();
        string m(c.mask);
        EditMaskSetter(&masked->header, 0, m.GetStringStorage());
        EXPECT_EQ(TextOf(masked), c.shown) << c.mask;
        EXPECT_EQ(editSelStartGetter(&masked->header, 0), c.selStart) << c.mask;
        EXPECT_EQ(Events(), c.events) << c.mask;
    }

    // A display format, shown while the field is not the focus.
    RuntimeControl* formatted =
        NewControl(*f.cls, f.w, f.windowObject, "formatted", R(20, 200, 220, 224), [](RuntimeObject* o) {
            White(o);
            string format("#,##0.00"), text("1234.5");
            stringSetter(o, offsetof(EditFieldControl, format), format.GetStringStorage());
            editTextSetter(o, 0, text.GetStringStorage());
        });
    EXPECT_EQ(Text(PaneOf(formatted)->GetText(kEncodingUTF8)), "1,234.50") << "formatted when the pane is made";
    EXPECT_EQ(TextOf(formatted), "1,234.50");
    EXPECT_EQ(Owned(stringGetter(&formatted->header, offsetof(EditFieldControl, formattedText))), "1,234.50");
    PaneOf(formatted)->SetSelection(1, 3);
    Events().clear();
    formatted->mPane->SetFocus();
    Settle();
    EXPECT_EQ(TextOf(formatted), "1234.5") << "the unformatted text comes back with the focus";
    EXPECT_EQ(Events(), "GotFocus formatted;");
    // A caret (no selection) is kept as a caret while the format shows.
    PaneOf(formatted)->SetSelStart(2);
    masked->mPane->SetFocus();
    Settle();
    EXPECT_EQ(TextOf(formatted), "1,234.50");
    formatted->mPane->SetFocus();
    Settle();
    EXPECT_EQ(editSelStartGetter(&formatted->header, 0), 2);
    EXPECT_EQ(editSelLengthGetter(&formatted->header, 0), 0);
    masked->mPane->SetFocus();
    Settle();
    SetText(formatted, string("no number"));
    EXPECT_EQ(TextOf(formatted), "0.00") << "text assigned while unfocused is formatted at once";
}

// "text|bold|font|size|colour" per run of the field's StyledText object.
std::vector<std::string> RunRows(RuntimeObject* styled)
{
    std::vector<std::string> rows;
    for (int32_t i = 0; i < StyledTextRunCountGetter(styled, 0); ++i) {
        StyleRunData* run = reinterpret_cast<StyleRunData*>(StyledTextRunGetter(styled, i));
        char colour[8];
        snprintf(colour, sizeof colour, "%06X", run->textColor);
        rows.push_back(Owned(run->text ? (stringStorage::AddReference(run->text), run->text) : nullptr) + "|" +
                       std::to_string(run->bold) + "|" +
                       Owned(run->font ? (stringStorage::AddReference(run->font), run->font) : nullptr) + "|" +
                       std::to_string(run->size) + "|" + colour);
        RuntimeUnlockObject(&run->header);
    }
    return rows;
}

bool HasTag(EditControlGTK* pane, const char* name)
{
    return gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(pane->mBuffer), name) != nullptr;
}

void StyledFields(Fixture& f)
{
    auto styledMulti = [](RuntimeObject* o) {
        White(o);
        EditFieldControl* field = Field(reinterpret_cast<RuntimeControl*>(o));
        field->styled = field->multiLine = field->scrollBarVertical = 1;
        field->font.textSize = 12;
    };
    RuntimeControl* styled = NewControl(*f.cls, f.w, f.windowObject, "styled", R(240, 210, 540, 300), styledMulti);
    EditControlGTK* pane = PaneOf(styled);
    RuntimeObject* text = StyledTextObjectGetter(&styled->header, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(RunRows(text), (std::vector<std::string>{"|0||0|000000"})) << "an empty field has one empty run";

    // Tags by name: colours 0-4 red, then 2-6 blue.
    SetText(styled, string("abcdefgh"));
    pane->SetColorRange(0, 5, 0xFF0000);
    pane->SetColorRange(2, 5, 0x0000FF);
    EXPECT_TRUE(HasTag(pane, "foregroundColorFFFF00000000"));
    EXPECT_TRUE(HasTag(pane, "foregroundColor00000000FFFF"));
    EXPECT_EQ(pane->GetColorRange(0, 2, nullptr), 0xFF0000u);
    EXPECT_EQ(pane->GetColorRange(2, 5, nullptr), 0x0000FFu);
    pane->SetSelection(1, 3);
    QZ::RGBColor colour;
    pane->getSelectionTextColor(&colour);
    EXPECT_EQ(colour.red + colour.green + colour.blue, 0) << "a mixed selection answers black";
    pane->SetSizeRange(0, 1, 12);
    pane->SetSizeRange(1, 1, 0);
    GtkTextTag* size = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(pane->mBuffer), "fontSize9");
    ASSERT_NE(size, nullptr);
    gint pangoSize = 0;
    g_object_get(size, "size", &pangoSize, nullptr);
    EXPECT_EQ(pangoSize, 9216);
    EXPECT_EQ(pane->GetSizeRange(0, 2, nullptr), 12);
    EXPECT_TRUE(HasTag(pane, "bold") && HasTag(pane, "italic") && HasTag(pane, "underline"));
    pane->SetFontRange(0, 1, string("Serif"));
    pane->SetFontRange(1, 1, string("Monospace"));
    pane->SetFontRange(2, 1, string("Serif"));
    EXPECT_TRUE(HasTag(pane, "fontNameSerif"));
    EXPECT_EQ(Text(pane->GetFontRange(0, 3, nullptr)), "") << "A, B, A is mixed";
    EXPECT_EQ(Text(pane->GetFontRange(3, 2, nullptr)), "System");

    // Runs: "abc" with b bold; insertion and ranges count characters.
    SetText(styled, string("abc"));
    StyledTextSetBold(text, 1, 1, 1);
    EXPECT_EQ(RunRows(text),
              (std::vector<std::string>{"a|0|System|12|000000", "b|1|System|12|000000", "c|0|System|12|000000"}));
    StyledTextSetter(text, 0, nullptr);
    for (const char* piece : {"\xC3\xA9\xC3\xA9", "cd"}) {
        StyleRunData* run = NewStyleRun();
        SetStyleRunString(run->text, StringFromBytes(piece, (long)strlen(piece), kEncodingUTF8));
        run->size = 12;
        run->bold = piece[0] == 'c';
        AppendStyledTextRun(text, &run->header);
        RuntimeUnlockObject(&run->header);
    }
    StyleRunData* inserted = NewStyleRun();
    SetStyleRunString(inserted->text, string("X"));
    inserted->textColor = 0x00FF00;
    inserted->size = 12;
    InsertStyledTextRun(text, &inserted->header, 1);
    RuntimeUnlockObject(&inserted->header);
    EXPECT_EQ(TextOf(styled), "\xC3\xA9\xC3\xA9X" "cd") << "inserted after two characters of two bytes";
    RuntimeObject* range = TextRangeGetter(text, 2);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(reinterpret_cast<RangeObject*>(range)->start, 3);
    EXPECT_EQ(reinterpret_cast<RangeObject*>(range)->length, 2);
    EXPECT_EQ(RangeEndPosGetter(range, 0), 5);
    RuntimeUnlockObject(range);

    // The stream restores every style of every character.
    pane->SetItalicRange(0, 2, true);
    pane->SetUnderlineRange(3, 1, true);
    pane->SetFontRange(3, 2, string("Serif"));
    pane->SetSizeRange(4, 1, 20);
    const string stream = pane->GetTextStyle();
    const std::vector<std::string> runsBefore = RunRows(text);
    const string whole = pane->GetText(kEncodingUTF8);
    pane->SetTextAndStyle(string("plain"), string(""));
    EXPECT_EQ(RunRows(text), (std::vector<std::string>{"plain|0|System|12|000000"}));
    pane->SetTextAndStyle(whole, stream);
    EXPECT_EQ(RunRows(text), runsBefore);
    EXPECT_EQ(Text(pane->GetTextStyle()), Text(stream));
    EXPECT_EQ(pane->GetSelStart(), 5) << "the insertion point ends at the end";
    EXPECT_EQ(Owned(editTextStyleDataGetter(&styled->header, 0)), Text(stream));

    // An unstyled single-line "ab" in System 12.
    RuntimeControl* plain =
        NewControl(*f.cls, f.w, f.windowObject, "plainstyle", R(20, 230, 220, 254), [](RuntimeObject* o) {
            White(o);
            Field(reinterpret_cast<RuntimeControl*>(o))->font.textFont = string("System").ExtractStringStorage();
            Field(reinterpret_cast<RuntimeControl*>(o))->font.textSize = 12;
        });
    SetText(plain, string("ab"));
    EXPECT_EQ(Owned(editTextStyleDataGetter(&plain->header, 0)), std::string("\x00\x0C\x00\x0C", 4));

    // Two fonts and two colours, to look at.
    SetText(styled, string("Serif in red, monospace in blue"));
    pane->SetFontRange(0, 12, string("Serif"));
    pane->SetColorRange(0, 12, 0xCC0000);
    pane->SetSizeRange(0, 12, 18);
    pane->SetBoldRange(0, 5, true);
    pane->SetFontRange(14, 17, string("Monospace"));
    pane->SetColorRange(14, 17, 0x0000CC);
    pane->SetSizeRange(14, 17, 14);
    pane->SetItalicRange(27, 4, true);
    Settle();
    EXPECT_TRUE(SaveWindowPNG(GTK_WIDGET(f.w->mGtkWindow), QZ_SCREENSHOT_DIR "/edit_fields.png"));

    // Once the pane closed, the StyledText object reaches nothing.
    styled->mPane->Close();
    EXPECT_EQ(StyledTextRunCountGetter(text, 0), 0);
    StyledTextSetBold(text, 0, 1, 1);
    RuntimeUnlockObject(text);
}

// A warning of the toolkit (an iterator used after the buffer changed, text
// it refuses) is a fault of the field.
void FailOnToolkitWarning(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer)
{
    ADD_FAILURE() << domain << ": " << message;
}

RunMenuItem* Item(const char* name)
{
    RunMenuItem* item = CreateRunMenuItem();
    string text(name);
    RuntimeMenuItemNameSetter(item, 0, text.GetStringStorage());
    return item;
}

// The darkest pixel's x in the row band [top, bottom) of a drawing (read
// back at once: a pixel at a time is a round trip to the X server each), -1
// when nothing there is darker than mid-grey.
int FirstDarkColumn(const Pixels& drawn, int left, int right, int top, int bottom)
{
    for (int x = left; x < right; ++x) {
        for (int y = top; y < bottom; ++y) {
            const uint32_t c = drawn.At(x, y);
            if ((c >> 16) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80) return x;
        }
    }
    return -1;
}

// How many pixels inside `r` are not white.
int PaintedPixels(const Pixels& drawn, const QZ::Rect& r)
{
    return drawn.CountOther(r.left, r.top, r.right, r.bottom, 0xFFFFFF);
}

void MenuCommandsSettingsAndDrawing(Fixture& f)
{
    // The intrinsic edit items: a password field neither cuts nor copies;
    // a read-only one only copies; Paste needs text on the clipboard.
    RuntimeControl* pw = NewControl(*f.cls, f.w, f.windowObject, "pw", R(20, 260, 220, 284), [](RuntimeObject* o) {
        White(o);
        Field(reinterpret_cast<RuntimeControl*>(o))->password = 1;
    });
    RuntimeControl* ro = NewControl(*f.cls, f.w, f.windowObject, "ro2", R(20, 290, 220, 314), [](RuntimeObject* o) {
        White(o);
        Field(reinterpret_cast<RuntimeControl*>(o))->readOnly = 1;
    });
    RunMenuItem* cut = Item("EditCut");
    RunMenuItem* copy = Item("EditCopy");
    RunMenuItem* clear = Item("EditClear");
    RunMenuItem* paste = Item("editPASTE");
    SetText(pw, string("secret"));
    PaneOf(pw)->SetSelection(0, 3);
    EXPECT_FALSE(PaneOf(pw)->HandleRuntimeMenuCommand(cut));
    EXPECT_FALSE(PaneOf(pw)->HandleRuntimeMenuCommand(copy));
    EXPECT_TRUE(PaneOf(pw)->HandleRuntimeMenuCommand(clear));
    EXPECT_EQ(TextOf(pw), "ret");
    SetText(ro, string("fixed"));
    PaneOf(ro)->SetSelection(0, 2);
    EXPECT_FALSE(PaneOf(ro)->HandleRuntimeMenuCommand(cut));
    EXPECT_FALSE(PaneOf(ro)->HandleRuntimeMenuCommand(clear));
    EXPECT_FALSE(PaneOf(ro)->HandleRuntimeMenuCommand(paste));
    EXPECT_TRUE(PaneOf(ro)->HandleRuntimeMenuCommand(copy));
    EXPECT_TRUE(WaitFor([] { return IsTextOnClipboard(); }));
    gtk_clipboard_clear(GTKHelper::GetClipboard());
    EXPECT_FALSE(IsTextOnClipboard());
    PaneOf(pw)->SetSelStart(3);
    EXPECT_FALSE(PaneOf(pw)->HandleRuntimeMenuCommand(paste)) << "nothing to paste: not handled";
    gtk_clipboard_set_text(GTKHelper::GetClipboard(), "ABC", 3);
    EXPECT_TRUE(PaneOf(pw)->HandleRuntimeMenuCommand(paste));
    EXPECT_TRUE(WaitFor([&] { return TextOf(pw) == "retABC"; })) << TextOf(pw);
    for (RunMenuItem* item : {cut, copy, clear, paste}) RuntimeUnlockObject(item);

    // Settings of single-line and multi-line fields.
    EditControlGTK* single = PaneOf(pw);
    single->setLimitText(4);
    EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(single->mWidget)), 4);
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(single->mWidget))) << "a password field hides its characters";
    single->setLimitText(0);
    RuntimeControl* wrapped = NewControl(*f.cls, f.w, f.windowObject, "wrapped", R(240, 310, 340, 340),
                                         [](RuntimeObject* o) { Field(reinterpret_cast<RuntimeControl*>(o))->multiLine = 1; });
    RuntimeControl* unwrapped =
        NewControl(*f.cls, f.w, f.windowObject, "unwrapped", R(350, 310, 450, 340), [](RuntimeObject* o) {
            Field(reinterpret_cast<RuntimeControl*>(o))->multiLine = 1;
            Field(reinterpret_cast<RuntimeControl*>(o))->scrollBarHorizontal = 1;
        });
    EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(PaneOf(wrapped)->mTextView)), GTK_WRAP_WORD);
    EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(PaneOf(unwrapped)->mTextView)), GTK_WRAP_NONE);
    EditControlGTK* multi = PaneOf(wrapped);
    multi->mRunsStale = 0;
    multi->SetAlignment(3);
    EXPECT_EQ(multi->mRunsStale, 1);
    EXPECT_EQ(gtk_text_view_get_justification(GTK_TEXT_VIEW(multi->mTextView)), GTK_JUSTIFY_RIGHT);
    multi->mRunsStale = 0;
    multi->SetAlignment(3);
    EXPECT_EQ(multi->mRunsStale, 0) << "the same alignment again changes nothing";
    multi->SetAlignment(5);
    EXPECT_EQ(multi->mAlignment, 5);
    EXPECT_EQ(gtk_text_view_get_justification(GTK_TEXT_VIEW(multi->mTextView)), GTK_JUSTIFY_RIGHT);
    EXPECT_EQ(multi->getPrintingObject(nullptr, 100), nullptr) << "no StyledTextPrinter on this platform";

    // Drawn into a picture, a single-line field's text starts at x = 4
    // whatever its alignment.
    RuntimeControl* drawn = NewControl(*f.cls, f.w, f.windowObject, "drawn", R(240, 350, 440, 374), White);
    SetText(drawn, string("W"));
    EditAlignmentSetter(&drawn->header, 0, 3);
    DrawablePane* picture = new DrawablePane(QZ::Rect{0, 0, 420, 660}, 24, 0);
    Graphics* g = picture->getGraphics();
    g->SetOrigin(0, 0);
    drawn->mPane->DrawIntoOffscreen(g);
    const int x = FirstDarkColumn(Pixels(picture), 240, 440, 352, 372);
    EXPECT_GE(x, 244);
    EXPECT_LE(x, 248);

    // A multi-line field's scroll bars are painted in 16-pixel strips along
    // its bottom and right edges, leaving the corner between them bare.
    RuntimeControl* barred =
        NewControl(*f.cls, f.w, f.windowObject, "barred", R(460, 300, 600, 400), [](RuntimeObject* o) {
            White(o);
            EditFieldControl* field = Field(reinterpret_cast<RuntimeControl*>(o));
            field->multiLine = 1;
            field->scrollBarHorizontal = 1;
            field->scrollBarVertical = 1;
        });
    barred->mPane->DrawIntoOffscreen(g);
    const Pixels barredPixels(picture);
    EXPECT_GT(PaintedPixels(barredPixels, R(460, 384, 580, 400)), 200) << "the horizontal bar";
    EXPECT_GT(PaintedPixels(barredPixels, R(584, 300, 600, 380)), 200) << "the vertical bar";
    EXPECT_EQ(PaintedPixels(barredPixels, R(584, 384, 600, 400)), 0) << "the corner";
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, picture->mPixmap, gdk_rgb_get_colormap(), 220, 290, 0,
                                                   0, 400, 120);
    g_mkdir_with_parents(QZ_SCREENSHOT_DIR, 0755);
    gdk_pixbuf_save(shot, QZ_SCREENSHOT_DIR "/edit_fields_drawn.png", "png", nullptr, nullptr);
    g_object_unref(shot);
    g->Release();
    picture->removeReference();
}

// Drawn into a picture, a multi-line field lays out only what shows of its
// text: one 64 times longer draws about as fast (the fastest of a few
// draws of each, so that a loaded machine does not decide), and still
// shows its first line.
void DrawingALongText(Fixture& f)
{
    RuntimeControl* field = NewControl(*f.cls, f.w, f.windowObject, "long", R(240, 380, 440, 410), [](RuntimeObject* o) {
        White(o);
        Field(reinterpret_cast<RuntimeControl*>(o))->multiLine = 1;
    });
    DrawablePane* picture = new DrawablePane(QZ::Rect{0, 0, 420, 660}, 24, 0);
    Graphics* g = picture->getGraphics();
    g->SetOrigin(0, 0);
    auto fastestDraw = [&](int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) text += "a line of words that wraps in a narrow field\n";
        SetText(field, string(text.c_str()));
        double fastest = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            field->mPane->DrawIntoOffscreen(g);
            fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return fastest;
    };
    const double shortText = fastestDraw(100), longText = fastestDraw(6400);
    EXPECT_LT(longText, shortText * 8) << shortText << " s for 100 lines, " << longText << " s for 6,400";
    EXPECT_GT(PaintedPixels(Pixels(picture), R(244, 383, 436, 396)), 20) << "the first line is drawn";
    g->Release();
    picture->removeReference();
}

// What the lines a text view's layout measured cost: the lines of each
// range that the layout reports changed as it measures, each line its
// cost as the steps count it (TextLayoutLineCost).
// Their height in pixels too, and the tallest line's.
struct Measured {
    size_t lines = 0, cost = 0;
    int height = 0, tallest = 0;
};

void AddMeasured(GtkTextLayout* layout, gint y, gint, gint newHeight, gpointer measured)
{
    Measured* m = static_cast<Measured*>(measured);
    m->height += newHeight;
    GtkTextIter line;
    gint top = 0, height = 0;
    for (gtk_text_layout_get_line_at_y(layout, &line, y, &top); top < y + std::max(newHeight, 1);) {
        ++m->lines;
        m->cost += TextLayoutLineCost(line);
        gtk_text_layout_get_line_yrange(layout, &line, nullptr, &height);
        m->tallest = std::max(m->tallest, height);
        if (!gtk_text_iter_forward_line(&line)) break;
        gtk_text_layout_get_line_yrange(layout, &line, &top, nullptr);
    }
}

// Gives the field `text`, then runs the main loop one iteration at a time
// (each runs the sources of one priority), as long as a loaded machine
// needs, until the field's view has measured every line; what was measured
// in all, and the most in one turn (the assignment one of them).
void MeasureTurnByTurn(RuntimeControl* field, const std::string& text, Measured& all, Measured& most)
{
    GtkTextLayout* layout = GTK_TEXT_VIEW(PaneOf(field)->mTextView)->layout;
    ASSERT_NE(layout, nullptr);
    Measured turn;
    const gulong counting = g_signal_connect(layout, "changed", G_CALLBACK(AddMeasured), &turn);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    for (bool first = true; first || (!gtk_text_layout_is_valid(layout) && std::chrono::steady_clock::now() < deadline);
         first = false) {
        turn = Measured();
        if (first)
            SetText(field, string(text.c_str()));
        else
            g_main_context_iteration(nullptr, FALSE);
        all.lines += turn.lines;
        all.cost += turn.cost;
        all.height += turn.height;
        all.tallest = std::max(all.tallest, turn.tallest);
        if (turn.cost > most.cost) most = turn;
    }
    g_signal_handler_disconnect(layout, counting);
    EXPECT_TRUE(gtk_text_layout_is_valid(layout)) << "every line measured";
}

// GTK measures a screenful of rows at once between two events: in a field
// that does not wrap, a hundred lines and more, however long; and laying
// out any line costs Pango about as much as a hundred bytes of a long one.
// The field measures its lines first, in steps that cost no more than
// kTextLayoutStepBytes and one line, so that the main loop answers between
// two of them, whether its lines are long or short; nor more pixels of
// lines than GTK's own step (in a field that wraps, a long line is many
// rows high). Every line gets measured.
void LinesMeasuredInSteps(Fixture& f)
{
    // A step of short lines holds the loop as long as one of long lines
    // only if every line counts for what laying any line out costs: 16 KiB
    // of 30-byte lines, over five hundred of them, took a quarter of a
    // second and more where programs run emulated, some sixty of them a
    // few hundredths.
    const size_t kMostShortLinesATurn = 64;
    const struct {
        const char* name;
        bool wraps;
        size_t lines, length;
        size_t mostLines;  // in one turn; 0: bounded by their cost alone
    } cases[] = {
        {"long lines, not wrapping", false, 400, 2048, 0},
        {"short lines, wrapping", true, 4000, 30, kMostShortLinesATurn},
        // Each some 80 rows high: a step of 16 KiB of them held the loop
        // four times as long as GTK's step of 2000 pixels.
        {"long lines, wrapping", true, 60, 2200, 0},
    };
    for (const auto& c : cases) {
        RuntimeControl* field =
            NewControl(*f.cls, f.w, f.windowObject, c.name, R(450, 20, 650, 120), c.wraps ? Wrapping : NotWrapping);
        Settle();
        Measured all, most;
        MeasureTurnByTurn(field, WordLines(c.lines, c.length), all, most);
        EXPECT_GT(most.lines, 0u) << c.name;
        EXPECT_LE(most.cost, kTextLayoutStepBytes + c.length + 1 + kTextLayoutLineBytes)
            << c.name << ": the most measured in one turn, " << most.lines << " lines";
        if (c.mostLines) {
            EXPECT_LE(most.lines, c.mostLines) << c.name << ": lines measured in one turn";
        }
        EXPECT_LT(most.height, kTextLayoutStepPixels + all.tallest)
            << c.name << ": pixels of lines measured in one turn, " << most.lines << " lines";
    }
}

// A field whose vertical scroll bar comes when needed, given more lines
// than it has rows, shows the bar before it measures a line: the bar would
// otherwise come once the lines on screen were measured and make the view
// narrower, and GTK would measure every line again (and those on screen at
// once). So each line is measured once. Given a short text again, the bar
// goes.
void ScrollBarBeforeLongText(Fixture& f)
{
    RuntimeControl* field = NewControl(*f.cls, f.w, f.windowObject, "bar", R(450, 130, 650, 230), [](RuntimeObject* o) {
        White(o);
        Field(reinterpret_cast<RuntimeControl*>(o))->multiLine = 1;
        Field(reinterpret_cast<RuntimeControl*>(o))->scrollBarVertical = 1;
    });
    GtkWidget* bar = GTK_SCROLLED_WINDOW(PaneOf(field)->mWidget)->vscrollbar;
    SetText(field, string("short"));
    Settle();
    EXPECT_FALSE(gtk_widget_get_visible(bar)) << "one line fits";
    // The widths the view measures lines at.
    struct Look {
        GtkTextLayout* layout;
        std::vector<int> widths;
    } look = {GTK_TEXT_VIEW(PaneOf(field)->mTextView)->layout, {}};
    GtkTextLayout* layout = look.layout;
    const gulong looking = g_signal_connect_swapped(
        layout, "changed", G_CALLBACK(+[](Look* l) { l->widths.push_back(l->layout->screen_width); }), &look);
    Measured all, most;
    MeasureTurnByTurn(field, WordLines(300, 40), all, most);
    g_signal_handler_disconnect(layout, looking);
    ASSERT_FALSE(look.widths.empty());
    EXPECT_EQ(std::count(look.widths.begin(), look.widths.end(), layout->screen_width), (long)look.widths.size())
        << "lines measured at the width the view keeps, " << layout->screen_width << " pixels";
    EXPECT_EQ(all.lines, (size_t)gtk_text_buffer_get_line_count(PaneOf(field)->mBuffer))
        << "lines measured (each once)";
    SetText(field, string("short"));
    Settle();
    EXPECT_FALSE(gtk_widget_get_visible(bar)) << "one line fits again";
}

// What the fields' bound sources were given: "<source> <text>;".
std::string& Commits()
{
    static std::string log;
    return log;
}

void SetString(RuntimeObject* source, stringStorage* text)
{
    Commits() += std::string(ReceiverClass::NameOf(source)) + " " +
                 Owned(text ? (stringStorage::AddReference(text), text) : nullptr) + ";";
}

// A field bound to a string source gives it its text when the field loses
// the focus, and with LiveUpdate on every change as well.
void BoundFields(Fixture& f)
{
    ReceiverClass sources(StringInterfaceClass(), "setString", (void*)SetString);
    RuntimeControl* bound = NewControl(*f.cls, f.w, f.windowObject, "bound", R(20, 320, 220, 344), White);
    RuntimeControl* live = NewControl(*f.cls, f.w, f.windowObject, "live", R(20, 350, 220, 374), [](RuntimeObject* o) {
        White(o);
        Field(reinterpret_cast<RuntimeControl*>(o))->liveUpdate = 1;
    });
    RuntimeObject* boundSource = sources.New("boundSource");
    RuntimeObject* liveSource = sources.New("liveSource");
    editBindValue(&bound->header, boundSource);
    editBindValue(&live->header, liveSource);
    bound->mPane->SetFocus();
    Settle();
    Commits().clear();
    Type(f.w, GDK_KEY_x);
    Type(f.w, GDK_KEY_y);
    Settle();
    EXPECT_EQ(TextOf(bound), "xy");
    EXPECT_EQ(Commits(), "") << "without LiveUpdate typing commits nothing";
    live->mPane->SetFocus();
    Settle();
    EXPECT_EQ(Commits(), "boundSource xy;") << "losing the focus commits";

    Commits().clear();
    Type(f.w, GDK_KEY_a);
    Type(f.w, GDK_KEY_b);
    Settle();
    EXPECT_EQ(Commits(), "liveSource a;liveSource ab;") << "LiveUpdate commits each change";
    bound->mPane->SetFocus();
    Settle();
    EXPECT_EQ(Commits(), "liveSource a;liveSource ab;liveSource ab;");
    editBindValue(&bound->header, nullptr);
    editBindValue(&live->header, nullptr);
    RuntimeUnlockObject(boundSource);
    RuntimeUnlockObject(liveSource);
}

void EditFieldsUnderX()
{
    for (const char* domain : {"Gtk", "Gdk", "GLib-GObject", "Pango"})
        g_log_set_handler(domain, (GLogLevelFlags)(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL), FailOnToolkitWarning,
                          nullptr);
    GTKHelper::Init();
    auto* w = new NativeWindow("edits", R(100, 100, 660, 420));
    WindowObject windowObject;
    CompiledSubclass cls(EditClass());
    Handle(cls, EditHooks[kEditKeyDown], (void*)KeyDown);
    Handle(cls, EditHooks[kEditTextChange], (void*)TextChange);
    Handle(cls, EditHooks[kEditSelChange], (void*)SelChange);
    Handle(cls, EditHooks[kEditEnableMenuItems], (void*)EnableMenuItems);
    Handle(cls, EditHooks[kEditGotFocus], (void*)GotFocus);
    Handle(cls, EditHooks[kEditValidationError], (void*)ValidationError);
    Fixture f = {w, &windowObject, &cls};
    Events().clear();
    Typing(f);
    OffsetsAndEncodings(f);
    ClipboardAndReadOnly(f);
    MaskAndFormat(f);
    StyledFields(f);
    MenuCommandsSettingsAndDrawing(f);
    DrawingALongText(f);
    LinesMeasuredInSteps(f);
    ScrollBarBeforeLongText(f);
    BoundFields(f);
    w->Close();
    Settle();
}

TEST(EditFieldDeathTest, UnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(EditFieldsUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
