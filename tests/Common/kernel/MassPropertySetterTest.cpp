// Setting properties from a byte string, on heap strings exactly as long as
// their bytes, so that a read past the end shows in the sanitizer build.
// The image test (ControlsImageTest) covers the same records from compiled
// code.
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RectControl.h"
#include "support/AlertRecorder.h"
#include "support/TestPanes.h"
#include "Universal/TextEncodings.h"

#include <gtest/gtest.h>

#include <string>

// Applies the records in a byte string to an object. Each record is a two-byte property index
// followed by a value whose length depends on the property's type; nothing separates the records.
extern "C" void RuntimeMassPropertySetter(RuntimeObject* object, stringStorage* values);

namespace {

// Property indexes of a RectControl.
enum { kName = 0, kMouseX = 3, kHelpTag = 7, kMouseCursor = 10, kVisible = 11, kLeft = 12, kEnabled = 16 };

// Gives the index as two bytes, high byte first, so kEnabled (16) becomes 00 10. The bytes can
// include zeros, so the result must be passed on with its length and not as a C string.
std::string Index(int index)
{
    return std::string{(char)(index >> 8), (char)(index & 0xFF)};
}

// Gives a text value: a four-byte count of bytes, high byte first, then the bytes with no
// terminator. "abcd" becomes 00 00 00 04 61 62 63 64, and an empty text is four zero bytes.
std::string Text(const std::string& bytes)
{
    const uint32_t n = (uint32_t)bytes.size();
    return std::string{(char)(n >> 24), (char)(n >> 16), (char)(n >> 8), (char)n} + bytes;
}

class MassProperties : public ::testing::Test {
protected:
    // Both members point at the same instance; the destructor gives back the one reference that
    // CreateInstance made.
    MassProperties() : object(CreateInstance(RectControlClass())), control(reinterpret_cast<RuntimeControl*>(object))
    {
    }
    ~MassProperties() override { RuntimeUnlockObject(object); }

    void Set(const std::string& bytes)
    {
        // The explicit length carries zero bytes through. The setter borrows the storage, which
        // `values` keeps alive until the call has returned.
        string values = StringFromBytes(bytes.data(), (long)bytes.size(), kEncodingUnknown);
        RuntimeMassPropertySetter(object, values.GetStringStorage());
    }

    RuntimeObject* object;
    RuntimeControl* control;
};

TEST_F(MassProperties, RecordsSetTheirPropertiesInOrder)
{
    AlertRecorder alerts;
    // The literal with zero bytes needs its length of 4; without it the string would end at the
    // first zero.
    Set(Index(kName) + Text("Gr\xC3\xBC\xC3\x9F") + Index(kLeft) + std::string("\x00\x00\x01\x02", 4) +
        Index(kVisible) + std::string(1, '\x01') + Index(kHelpTag) + Text("") + Index(kEnabled) +
        std::string(1, '\x00'));
    EXPECT_STREQ(stringStorage::CString(control->mName), "Gr\xC3\xBC\xC3\x9F");
    // The input had no known encoding, yet the stored name is marked as UTF-8.
    EXPECT_EQ(control->mName->encoding, kEncodingUTF8);
    // The value bytes 00 00 01 02 are read high byte first: 0x102, or 258.
    EXPECT_EQ(ctlPosGetter(object, kControlLeft), 0x102);
    EXPECT_EQ(control->mVisible, 1);
    EXPECT_EQ(control->mHelpTag, nullptr);
    EXPECT_EQ(control->mEnabled, 0);
    EXPECT_EQ(alerts.count(), 0u);

    RuntimeMassPropertySetter(nullptr, string("\x00\x0B").GetStringStorage());
    RuntimeMassPropertySetter(object, nullptr);
    Set("");
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(MassProperties, FaultyRecordsAreReportedAndWriteNothing)
{
    const std::string truncated = "Mass property input ends inside a record.";
    const struct {
        const char* what;
        std::string bytes;
        long line;
        const char* condition;
        const char* message;
    } cases[] = {
        {"lone byte", std::string(1, '\x00'), 1425, "valueEnd <= inputEnd", truncated.c_str()},
        {"cut integer", Index(kLeft) + std::string("\x00\x00\x01", 3), 1425, "valueEnd <= inputEnd",
         truncated.c_str()},
        {"missing Boolean", Index(kVisible), 1425, "valueEnd <= inputEnd", truncated.c_str()},
        {"cut count", Index(kName) + std::string("\x00\x00", 2), 1425, "valueEnd <= inputEnd", truncated.c_str()},
        {"text past the end", Index(kName) + std::string("\x00\x00\x00\x05", 4) + "abcd", 1425,
         "valueEnd <= inputEnd", truncated.c_str()},
        {"huge count", Index(kName) + std::string("\xFF\xFF\xFF\xFF", 4) + "ab", 1425, "valueEnd <= inputEnd",
         truncated.c_str()},
        {"index past the table", Index(25) + std::string(1, '\x01'), 1420, "destIndex < propTableCount", nullptr},
        {"read-only property", Index(kMouseX) + std::string(4, '\x00') + Index(kVisible) + std::string(1, '\x01'),
         1422, "destProperty->setter", "Assignment to a read-only property."},
    };
    // The cases share one object, so a write by one case also fails those after it. In the
    // read-only case a valid Visible record follows the refused one; mVisible staying 0 shows that
    // the setter stops there.
    for (const auto& c : cases) {
        AlertRecorder alerts;
        Set(c.bytes);
        EXPECT_TRUE(alerts.firedOnce("../Common/runctl", c.line, c.condition, c.message)) << c.what;
        EXPECT_EQ(control->mName, nullptr) << c.what;
        EXPECT_EQ(control->mVisible, 0) << c.what;
        EXPECT_EQ(ctlPosGetter(object, kControlLeft), 0) << c.what;
    }
}

TEST_F(MassProperties, AnIllegalTypeLetterSkipsOnlyTheIndex)
{
    AlertRecorder alerts;
    // MouseCursor is an object: its letter is "o". The Visible record
    // right after its index is read.
    Set(Index(kMouseCursor) + Index(kVisible) + std::string(1, '\x05'));
    EXPECT_TRUE(alerts.firedOnce("../Common/runctl", 1550, "0", "Illegal type in mass property input."));
    // The byte was 5, but a Boolean is stored as 1 for a value other than zero.
    EXPECT_EQ(control->mVisible, 1);
}

}  // namespace
