// The EditField's Mask: a pattern of placeholders and literals that the
// text must follow. An edit is applied to a copy of the text, the copy is
// tested, and the part the mask accepts (case conversions applied, the
// mask's next literals appended) becomes the text; a rejected edit raises
// ValidationError, or beeps when nothing handles it. The GTK pane applies
// typing itself, so here the Mask is applied when it is assigned.
#include "Common/builtins/StringFunctions.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"
#include "Universal/NumberFormatting.h"
#include "Universal/Toolbox.h"
#include "Universal/Unicode.h"

namespace {

const char kRunEditControlFile[] = "Common/runEditControl";

// A UTF-8 text read one character at a time.
class Characters {
public:
    explicit Characters(const string& utf8) : mText(utf8)
    {
        if (!mText.IsEmpty() && mText.GetEncoding() != kEncodingUTF8)
            DisplayRuntimeError(4, kRunEditControlFile, 0, "kEncodingUTF8 == s1.Encoding()", nullptr);
        // PString starts with a length byte, hence the + 1. The pointer reaches into mText, the
        // walker's own string, so it does not depend on the caller's argument staying alive.
        mBytes = mText.PString() + 1;
        mLength = mText.Length();
    }
    bool AtEnd() const { return mAt >= mLength; }
    // The character at the position (empty at the end), tagged UTF-8.
    string Current() const
    {
        if (AtEnd()) return string();
        return StringFromBytes(mBytes + mAt, SizeAt(mAt), kEncodingUTF8);
    }
    void Advance()
    {
        if (!AtEnd()) mAt += SizeAt(mAt);
    }
    long Position() const { return mAt; }

private:
    long SizeAt(long at) const
    {
        const unsigned char* cursor = mBytes + at;
        AdvanceUTF8(cursor, mBytes + mLength, 1);
        const long size = cursor - (mBytes + at);
        // A size of at least 1 guarantees progress, so loops that run until AtEnd finish even if
        // AdvanceUTF8 does not move.
        return size > 0 ? size : 1;
    }

    string mText;
    const unsigned char* mBytes;
    long mLength;
    long mAt = 0;
};

bool SameCharacter(const string& a, const string& b)
{
    if (b.GetEncoding() != kEncodingUTF8 && !b.IsEmpty())
        DisplayRuntimeError(4, kRunEditControlFile, 0, "kEncodingUTF8 == s2.Encoding()", nullptr);
    // Two empty strings do not match, so an empty separator or a position past the end accepts
    // nothing.
    return a.Length() == b.Length() && a.Length() > 0 && memcmp(a.CString(), b.CString(), (size_t)a.Length()) == 0;
}

unsigned char FirstByte(const string& c)
{
    return c.IsEmpty() ? 0 : c.PString()[1];
}

bool IsDigit(const string& c)
{
    return c.Length() == 1 && FirstByte(c) >= '0' && FirstByte(c) <= '9';
}

// ASCII letters only: an accented letter takes several bytes in UTF-8 and fails the length test.
bool IsLetter(const string& c)
{
    const unsigned char b = FirstByte(c);
    return c.Length() == 1 && ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'));
}

bool IsControl(const string& c)
{
    const unsigned char b = FirstByte(c);
    return c.Length() == 1 && (b < 32 || b == 127);
}

// The first character of a locale separator.
string FirstCharacter(const string& separator)
{
    return Characters(separator.GetUTF8String().GetEncoding() == kEncodingUTF8
                          ? separator.GetUTF8String()
                          : StringFromBytes(separator.CString(), separator.Length(), kEncodingUTF8))
        .Current();
}

// Mask characters whose result depends on what is typed, plus the case switches and the reserved
// tilde. The search for upcoming literals stops at them.
bool IsPlaceholder(unsigned char m)
{
    switch (m) {
    case '#': case '&': case '9': case '<': case '>': case '?': case 'A': case 'C': case 'a': case '~':
        return true;
    }
    return false;
}

// Text whose conversion does not come back tagged UTF-8 has its bytes retagged, because Characters
// and SameCharacter report an error for other encodings.
string AsUTF8(const string& s)
{
    const string utf8 = s.GetUTF8String();
    return utf8.GetEncoding() == kEncodingUTF8 ? utf8 : StringFromBytes(utf8.CString(), utf8.Length(), kEncodingUTF8);
}

// Characters, not bytes: the unit of the edit positions and of the selection.
long CharacterCount(const string& s)
{
    return StringDBCSLen(s.GetStringStorage());
}

}  // namespace

// Walks text and mask side by side. Each pass tests one character against one mask element; the
// mask moves on after every fit, the text only when the character was taken. Text shorter than the
// mask still fits, so "1" passes "###".
bool ValidateMaskedText(const string& textIn, const string& maskIn, string* acceptedOut, string* literalsOut)
{
    const string text = AsUTF8(textIn);
    const string mask = AsUTF8(maskIn);
    string separators[4];
    GetDigitSeparators(&separators[0], &separators[1], &separators[2], &separators[3]);
    for (string& s : separators) s = AsUTF8(s);

    Characters input(text), pattern(mask);
    // Starting with fits and take true makes an empty text fit, so its leading literals are
    // offered: mask "(###)" gives "(".
    bool fits = true, take = true, upper = false, lower = false;
    string accepted = StringFromBytes("", 0, kEncodingUTF8);
    while (!input.AtEnd()) {
        fits = false;
        take = true;
        string c = input.Current();
        // Case is changed before the test, so both the comparison and the accepted text see the
        // converted character. A switch stays in force until the opposite one.
        if (upper)
            c = OwningString(StringUCase(c.GetStringStorage()));
        else if (lower)
            c = OwningString(StringLCase(c.GetStringStorage()));
        // With fits already false, surplus input is rejected while the part before it is kept:
        // "123" under "##" accepts "12" and returns false.
        if (pattern.AtEnd()) break;  // more input than mask
        const string m = pattern.Current();
        // A multi-byte mask character becomes 0 here and so is compared as a literal in the
        // default case.
        const unsigned char mb = m.Length() == 1 ? FirstByte(m) : 0;
        switch (mb) {
        case '#': fits = IsDigit(c); break;
        // An optional digit: any other character skips this position and is tried again on the
        // next. With mask "99-#" and text "1-2", the "-" passes over the second 9, matches the
        // literal, and "1-2" is accepted.
        case '9':
            fits = true;
            take = IsDigit(c);
            break;
        case '?': fits = IsLetter(c); break;
        case 'A': fits = IsLetter(c) || IsDigit(c); break;
        case 'a':
            fits = true;
            take = IsLetter(c) || IsDigit(c);
            break;
        case '&':
        case 'C':
            fits = true;
            take = !IsControl(c);
            break;
        case ',': fits = SameCharacter(c, FirstCharacter(separators[0])); break;
        case '.': fits = SameCharacter(c, FirstCharacter(separators[1])); break;
        case '/': fits = SameCharacter(c, FirstCharacter(separators[2])); break;
        case ':': fits = SameCharacter(c, FirstCharacter(separators[3])); break;
        case '>':
            fits = true;
            take = false;
            upper = true;
            lower = false;
            break;
        case '<':
            fits = true;
            take = false;
            lower = true;
            upper = false;
            break;
        // The next mask character is literal, so "\#" matches "#". The shared Advance below then
        // steps past it; a backslash ending the mask fits nothing.
        case '\\':
            pattern.Advance();
            fits = !pattern.AtEnd() && SameCharacter(c, pattern.Current());
            break;
        case '~':
            RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(),
                                        string("Invalid Mask.  The tilde character (~) is reserved for future use."),
                                        0);
            fits = false;
            break;
        default: fits = SameCharacter(c, m); break;
        }
        if (!fits) break;
        pattern.Advance();
        if (take) {
            accepted += c;
            input.Advance();
        }
    }
    accepted.SetEncoding(kEncodingUTF8);

    if (literalsOut) {
        string literals = StringFromBytes("", 0, kEncodingUTF8);
        if (fits && take) {
            // Gathers fixed characters up to the next placeholder: after "(555" under "(###) ###",
            // literals is ") ".
            while (!pattern.AtEnd()) {
                const string m = pattern.Current();
                const unsigned char mb = m.Length() == 1 ? FirstByte(m) : 0;
                if (IsPlaceholder(mb)) break;
                if (mb == ',' || mb == '.' || mb == '/' || mb == ':') {
                    literals += separators[mb == ',' ? 0 : mb == '.' ? 1 : mb == '/' ? 2 : 3];
                } else if (mb == '\\') {
                    pattern.Advance();
                    if (pattern.AtEnd()) break;
                    literals += pattern.Current();
                } else {
                    literals += m;
                }
                pattern.Advance();
            }
        }
        literals.SetEncoding(kEncodingUTF8);
        *literalsOut = literals;
    }
    if (acceptedOut) *acceptedOut = accepted;
    return fits;
}

bool RuntimeEditRouter::EditControlTextChanging(EditControl* pane, long deleteStart, long deleteCount,
                                                long insertAt, string inserted, bool keepSelected)
{
    EditFieldControl* field = Field();
    const string mask(field->mask);
    if (mask.IsEmpty()) return false;
    string t = AsUTF8(pane->GetText(kEncodingUTF8));
    const string insertedText = AsUTF8(inserted);
    if (deleteCount != 0) {
        // Mid2 counts from 1, so + 1 names the first character kept. Deleting 3 from position 2 of
        // "abcdef" joins "ab" and "f".
        t = OwningString(StringDBCSLeft(t.GetStringStorage(), (int32_t)deleteStart)) +
            OwningString(StringDBCSMid2(t.GetStringStorage(), (int32_t)(deleteStart + deleteCount + 1)));
        // insertAt is applied to the text after the deletion; with nothing selected, the insertion
        // goes where the deleted part began.
        if (pane->GetSelLength() == 0) insertAt = deleteStart;
    }
    if (!insertedText.IsEmpty()) {
        t = OwningString(StringDBCSLeft(t.GetStringStorage(), (int32_t)insertAt)) + insertedText +
            OwningString(StringDBCSMid2(t.GetStringStorage(), (int32_t)(insertAt + 1)));
    }
    t = AsUTF8(t);
    string accepted, literals;
    const bool fits = ValidateMaskedText(t, mask, &accepted, &literals);
    long n = CharacterCount(insertedText);
    // A pure deletion gets no literals, or deleting the "-" of "12-" under "##-##" would put it
    // straight back.
    if (!(deleteCount > 0 && insertedText.IsEmpty())) {
        accepted += literals;
        n += CharacterCount(literals);
    }
    pane->SetText(accepted);
    // Once SetText has run, the pane is used further only if the router still watches it;
    // otherwise selection and ValidationError are skipped.
    if (WatchedPane() != pane) return true;
    // The caret lands after the insertion and its added literals: typing "2" after "1" under
    // "##-##" gives "12-" with n = 2 and the caret at 3.
    pane->SetSelStart((int)(insertAt + (keepSelected ? 0 : n)));
    pane->SetSelLength(keepSelected ? (int)n : 0);
    if (!fits) {
        void* handler = FindObjectCode(&mControl->header, EditHooks[kEditValidationError].hook);
        // The handler gets the whole attempted text and the 1-based position of the first refused
        // character: "1x" under "##" passes 2. Literals are empty on a rejection, so they do not
        // shift it.
        if (handler)
            CallEventHandlerFromRuntime<void>(handler, &mControl->header, t.GetStringStorage(),
                                              (int32_t)(CharacterCount(accepted) + 1));
        else
            QZ::SysBeep(1);
    }
    return true;
}

extern "C" void EditMaskSetter(RuntimeObject* object, int32_t, stringStorage* mask)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Stored first, since the router reads the mask from the field; without a pane or router,
    // storing is all that happens.
    stringSetter(object, offsetof(EditFieldControl, mask), mask);
    EditFieldControl* field = reinterpret_cast<EditFieldControl*>(object);
    EditControl* pane = static_cast<EditControl*>(field->control.mPane);
    if (!field->router || !pane) return;
    // Held across the call because a ValidationError handler may run inside it.
    RuntimeLockObject(object);
    // An edit that changes nothing, used to put the current text through the new mask. It can cut
    // the text at the first misfit or append literals; an empty mask leaves it as it is.
    field->router->EditControlTextChanging(pane, 0, 0, pane->GetSelStart(), string(), false);
    RuntimeUnlockObject(object);
}
