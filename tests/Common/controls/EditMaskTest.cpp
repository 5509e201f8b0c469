// The EditField's mask test on its own: which texts fit, the part taken
// (with case conversions), the literals the mask expects next, and the
// reserved "~".
#include "Common/controls/EditFieldControl.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const string& s)
{
    return std::string(s.CString(), (size_t)s.Length());
}

TEST(EditMask, ValidateMaskedTextTable)
{
    struct {
        const char* mask;
        const char* text;
        bool fits;
        const char* accepted;
        const char* literals;
    } cases[] = {
        {"(###)", "", true, "", "("},
        {"(###) ###-####", "(555", true, "(555", ") "},
        {"(###) ###-####", "(555) 123-4567", true, "(555) 123-4567", ""},
        {"###", "12a", false, "12", ""},
        {"###", "1234", false, "123", ""},  // more input than mask
        {">?<??", "aBC", true, "Abc", ""},
        {"99#", "5", true, "5", ""},
        {"99#", "a", false, "", ""},
        {"99#", "123", true, "123", ""},
        {"A-A", "A-B", true, "A-B", ""},
        {"A-A", "AB", false, "A", ""},
        {"\\#", "#", true, "#", ""},
        {"\\#", "1", false, "", ""},
        {"#\\", "1", true, "1", ""},
        {"#\\", "12", false, "1", ""},
        {"?", "\xC3\xA9", false, "", ""},              // an accented letter is no ASCII letter
        {"&&", "\xC3\xA9x", true, "\xC3\xA9x", ""},    // any character, non-ASCII too
        {"C#", "\t5", false, "", ""},  // a control character skips the position, and # refuses it
        {"\xC3\xA9#", "\xC3\xA9" "7", true, "\xC3\xA9" "7", ""},  // non-ASCII literals
        {"##/##", "12", true, "12", "/"},
        {"#.#", "1,5", false, "1", ""},
        {"aa#", "-", false, "", ""},
        {"#:##", "1:30", true, "1:30", ""},
        {"9,999", "1", true, "1", ","},
    };
    for (const auto& c : cases) {
        string accepted, literals;
        const bool fits = ValidateMaskedText(string(c.text).GetUTF8String(), string(c.mask), &accepted, &literals);
        EXPECT_EQ(fits, c.fits) << c.mask << " / " << c.text;
        EXPECT_EQ(Text(accepted), c.accepted) << c.mask << " / " << c.text;
        EXPECT_EQ(Text(literals), c.literals) << c.mask << " / " << c.text;
        EXPECT_TRUE(accepted.IsEmpty() || accepted.GetEncoding() == kEncodingUTF8) << c.mask;
    }
}

TEST(EditMask, TildeIsReservedAndRejects)
{
    RaiseRecorder raises;
    UnsupportedFormatExceptionClass();
    string accepted;
    EXPECT_FALSE(ValidateMaskedText(string("12"), string("#~"), &accepted, nullptr));
    EXPECT_EQ(Text(accepted), "1");
    ASSERT_EQ(raises.raised(), (std::vector<std::string>{"UnsupportedFormatException"}));
    EXPECT_EQ(raises.messages()[0], "Invalid Mask.  The tilde character (~) is reserved for future use.");
}

}  // namespace
