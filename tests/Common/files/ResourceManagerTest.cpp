/*
 * Exercises a table of resources, each entry holding a type, an id, a pointer to its bytes, their
 * length and a file offset. The tests fill a fresh table through Add, then read it back by type
 * and id, by zero-based index, or as a text or picture by id. An entry gives back the very pointer
 * it was added with, so the bytes must outlive the table. A failed lookup gives a zeroed entry, an
 * empty text or a null picture, and an index past the end also raises an alert.
 */
#include "Common/files/ResourceManager.h"

#include "Universal/TextEncodingConversion.h"
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

namespace {

const uint32_t kText = 0x54455854;  // 'TEXT'
const uint32_t kPlugin = 0x515A506C;  // 'QZPl'

TEST(ResourceManagerTest, LookupsFindTheFirstEntryOfATypeAndId)
{
    ResourceManager resources;
    static const char kFirst[] = "first", kSecond[] = "second", kPluginBytes[] = "plug";
    // Add returns the count after adding, so an entry's index is that result less one: the third
    // Add returns 3 and its entry is read at index 2 below.
    EXPECT_EQ(resources.Add(kText, 128, kFirst, 5, 100), 1);
    // 0xFFFF is the largest 16-bit id; it has to be found again without turning into -1 on the
    // way.
    EXPECT_EQ(resources.Add(kPlugin, 0xFFFF, kPluginBytes, 4, 200), 2);
    // A repeated type and id is neither refused nor replaces the earlier entry. Lookups by id keep
    // finding the first, and the second is reached by its index.
    EXPECT_EQ(resources.Add(kText, 128, kSecond, 6, 300), 3);
    EXPECT_EQ(resources.GetCount(), 3);

    const ResourceEntry text = resources.GetResource(kText, 128);
    EXPECT_EQ(text.data, kFirst);
    EXPECT_EQ(text.length, 5u);
    EXPECT_EQ(text.fileOffset, 100u);
    EXPECT_EQ(resources.GetResource(kPlugin, 0xFFFF).data, kPluginBytes);

    const ResourceEntry missing = resources.GetResource(kText, 129);
    EXPECT_EQ(missing.type, 0u);
    EXPECT_EQ(missing.data, nullptr);
    EXPECT_EQ(missing.length, 0u);

    EXPECT_EQ(resources.GetResourceByIndex(2).data, kSecond);
}

TEST(ResourceManagerTest, AnIndexOutsideTheTableIsReported)
{
    ResourceManager resources;
    resources.Add(kText, 1, "x", 1, 0);
    AlertRecorder alerts;
    // With one entry the count is 1 and the valid index is 0, so this asks for the first place
    // past the end.
    const ResourceEntry entry = resources.GetResourceByIndex(resources.GetCount());
    EXPECT_EQ(entry.data, nullptr);
    EXPECT_EQ(entry.type, 0u);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].file, "Common/ResourceManagerCommon");
    EXPECT_EQ(alerts.alerts()[0].condition, "index < GetCount()");
}

TEST(ResourceManagerTest, TheTableGrowsToManyEntries)
{
    ResourceManager resources;
    static const char kData[] = "d";
    // Id and file offset both follow the counter, so an entry lost or moved while the table grows
    // shows up as a wrong number.
    for (int i = 0; i < 1000; ++i) resources.Add(kText, (uint16_t)i, kData, 1, (uint32_t)i);
    EXPECT_EQ(resources.GetCount(), 1000);
    EXPECT_EQ(resources.GetResource(kText, 999).fileOffset, 999u);
    EXPECT_EQ(resources.GetResourceByIndex(500).id, 500);
}

TEST(ResourceManagerTest, TextsAreTheResourceBytesInTheSystemEncoding)
{
    ResourceManager resources;
    static const char kBytes[] = "line one\rline two";
    // The terminating NUL is left out: 8 bytes, a carriage return and 8 more make 17. The carriage
    // return must come back as it is, not as a line feed.
    resources.Add(kText, 300, kBytes, sizeof kBytes - 1, 0);
    const string text = resources.GetText(300);
    EXPECT_EQ(text.Length(), (long)sizeof kBytes - 1);
    EXPECT_STREQ(text.CString(), kBytes);
    EXPECT_EQ(text.GetEncoding(), GetSystemEncoding());
    EXPECT_EQ(resources.GetText(301).Length(), 0);
}

TEST(ResourceManagerTest, PicturesNeedADecodableBitmapResource)
{
    ResourceManager resources;
    // Cut short inside the file header.
    static const char kNotABitmap[] = "BM\x40";
    // Three bytes carry the bitmap signature but end well short of the 14-byte file header.
    resources.Add(0x424D5020, 5, kNotABitmap, sizeof kNotABitmap - 1, 0);  // 'BMP '
    resources.Add(kText, 6, kNotABitmap, sizeof kNotABitmap - 1, 0);
    EXPECT_EQ(resources.GetPicture(5), nullptr);
    EXPECT_EQ(resources.GetPicture(6), nullptr) << "only 'BMP ' resources are pictures";
}

}  // namespace
