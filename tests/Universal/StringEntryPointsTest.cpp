/*
 * Exercises the runtime functions that work on bare stringStorage pointers: locking, unlocking,
 * joining and comparing. Record supplies a record holding one reference, and the test balances
 * every further reference by hand through RuntimeUnlockString. Reference counts are read between
 * the calls to tell borrowed arguments from results the caller must release. A null pointer stands
 * for an empty string and is accepted throughout.
 */
#include "Universal/StringEntryPoints.h"

#include <gtest/gtest.h>

#include <string.h>

#include "Universal/QZString.h"

namespace {

// A record with one reference for the test, as compiled code would hold it.
stringStorage* Record(const std::string& bytes, unsigned long encoding)
{
    // Extracting the storage takes the reference out of the temporary string, so the caller must
    // unlock it. The length comes from the std::string, so zero bytes inside UTF-16 text are kept.
    return StringFromBytes(bytes.data(), (long)bytes.size(), encoding).ExtractStringStorage();
}

}  // namespace

TEST(StringEntryPoints, LockingCountsReferences)
{
    stringStorage* s = Record("abc", kEncodingASCII);
    EXPECT_EQ(s, RuntimeLockString(s));
    EXPECT_EQ(2, s->refCount);
    RuntimeUnlockString(s);
    EXPECT_EQ(1, s->refCount);
    EXPECT_EQ(nullptr, RuntimeLockString(nullptr));
    RuntimeUnlockString(nullptr);

    // Assigning a variable: the new value locked, then the old one unlocked;
    // assigning a value to itself changes nothing.
    stringStorage* t = Record("def", kEncodingASCII);
    // The extra reference keeps s alive through the next call, which gives one up, so its count
    // can still be read.
    RuntimeLockString(s);
    // The first argument gains a reference and the second loses one: t goes from 1 to 2, s from 2
    // to 1.
    RuntimeLockUnlockStrings(t, s);
    EXPECT_EQ(2, t->refCount);
    EXPECT_EQ(1, s->refCount);
    RuntimeLockUnlockStrings(t, t);
    EXPECT_EQ(2, t->refCount);
    RuntimeLockUnlockStrings(nullptr, t);
    EXPECT_EQ(1, t->refCount);
    RuntimeUnlockString(t);
    RuntimeUnlockString(s);
}

TEST(StringEntryPoints, AddStringBorrowsItsArgumentsAndGivesOneReference)
{
    stringStorage* a = Record("ab", kEncodingASCII);
    stringStorage* b = Record("\xC3\xA9", kEncodingUTF8);
    // Joining ASCII with UTF-8 gives a UTF-8 record of 2 + 2 = 4 bytes.
    stringStorage* sum = RuntimeAddString(a, b);
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(1, sum->refCount);
    EXPECT_EQ(1, a->refCount);
    EXPECT_EQ(1, b->refCount);
    EXPECT_EQ(std::string("ab\xC3\xA9"), std::string(stringStorage::CString(sum), sum->length));
    EXPECT_EQ(kEncodingUTF8, sum->encoding);

    // An empty side: the other record, with a reference for the caller.
    stringStorage* same = RuntimeAddString(a, nullptr);
    EXPECT_EQ(a, same);
    EXPECT_EQ(2, a->refCount);
    RuntimeUnlockString(same);
    EXPECT_EQ(nullptr, RuntimeAddString(nullptr, nullptr));

    RuntimeUnlockString(sum);
    RuntimeUnlockString(a);
    RuntimeUnlockString(b);
}

TEST(StringEntryPoints, CompareIgnoresCaseAfterACommonEncoding)
{
    stringStorage* lower = Record("abc", kEncodingASCII);
    stringStorage* upper = Record("ABC", kEncodingASCII);
    stringStorage* longer = Record("abcd", kEncodingASCII);
    stringStorage* emptyRecord = Record("x", kEncodingASCII);
    // Null sorts before this record and this record before any text in the table, so the two kinds
    // of empty are not equal.
    emptyRecord->length = 0;  // a record of length 0, as compiled code may hold
    emptyRecord->buffer[0] = 0;
    emptyRecord->buffer[1] = 0;
    stringStorage* utf8 = Record("\xC3\xA9t\xC3\xA9", kEncodingUTF8);
    stringStorage* latin = Record("\xC9T\xC9", kEncodingISOLatin1);
    stringStorage* utf16 = Record(std::string("\xC9\0T\0\xC9\0", 6), kEncodingUTF16);
    stringStorage* utf16b = Record(std::string("\xE9\0u\0", 4), kEncodingUTF16);

    // The results are exactly -1, 0 or 1. Text decides before length: utf16 against utf16b matches
    // on the first letter, then T comes before u, although utf16 is the longer one.
    const struct { stringStorage* a; stringStorage* b; int order; } cases[] = {
        {lower, lower, 0},         {nullptr, nullptr, 0},   {nullptr, emptyRecord, -1},
        {emptyRecord, nullptr, 1}, {lower, upper, 0},       {lower, longer, -1},
        {longer, upper, 1},        {utf8, latin, 0},        {latin, utf16, 0},
        {utf16, utf16b, -1},       {utf8, utf16, 0},        {emptyRecord, lower, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.order, RuntimeStringCompare(c.a, c.b));
    // The arguments are only borrowed.
    EXPECT_EQ(1, utf8->refCount);
    // Comparing with Latin-1 and UTF-16 text must leave the record in its own encoding.
    EXPECT_EQ(kEncodingUTF8, utf8->encoding);

    for (stringStorage* s : {lower, upper, longer, emptyRecord, utf8, latin, utf16, utf16b})
        RuntimeUnlockString(s);
}
