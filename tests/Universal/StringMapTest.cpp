/*
 * Tests StringMap, a hash table from strings to values, and the plain functions wrapped around it.
 * An entry hangs in a bin chain chosen by its hash and also in a list kept in insertion order;
 * look-ups use the bins, iterators follow the list, and Iterate walks the bins. Adding and
 * deleting must keep both structures in step, which ExpectConsistent verifies after the riskier
 * sequences. The map also keeps track of its iterators, so that deleting an entry moves them on
 * and destroying the map deletes them.
 */
#include "Common/StringMap.h"
#include "Common/StringMapFunctions.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "support/AlertRecorder.h"

namespace {

typedef StringMap<long> Map;

// Takes the length from the string, so the bytes are compared exactly, without the case folding
// the map applies to keys.
std::string BytesOf(const string& s) { return std::string(s.CString(), s.Length()); }

string MacRoman(const char* bytes)
{
    return StringFromBytes(bytes, (long)strlen(bytes), kEncodingMacRoman);
}

// Every entry is in exactly one bin chain and once in the order list, and
// the counts and ends agree.
void ExpectConsistent(const Map& map)
{
    // Filled from the order list first, then used to look up what the bins hold.
    std::set<const Map::Entry*> ordered;
    const Map::Entry* tail = nullptr;
    for (const Map::Entry* e = map.first; e; e = e->orderNext) {
        EXPECT_TRUE(ordered.insert(e).second) << "entry twice in the order list";
        tail = e;
    }
    EXPECT_EQ(tail, map.last);
    EXPECT_EQ(map.entryCount, ordered.size());
    size_t chained = 0;
    // A map that has had no entry has a bin count but no bin array, hence the test of bins.
    for (unsigned long b = 0; map.bins && b < map.binCount; ++b) {
        for (const Map::Entry* e = map.bins[b]; e; e = e->chainNext) {
            EXPECT_EQ(1u, ordered.count(e)) << "bin entry missing from the order list";
            EXPECT_EQ(map.hashString(e->key), e->hash);
            // An entry hung in two bins would fail here for one of them, so together with the
            // equal totals below this shows that each entry is chained once.
            EXPECT_EQ(b, e->hash % map.binCount);
            ++chained;
        }
    }
    EXPECT_EQ(ordered.size(), chained);
}

std::vector<std::string> KeysInOrder(Map& map)
{
    std::vector<std::string> keys;
    // The first Next steps onto the first entry, so no key is skipped. The iterator is registered
    // with the map and must be deleted to leave it.
    StringMapIterator<long>* it = map.NewIterator();
    while (it->Next()) keys.push_back(BytesOf(it->Key()));
    delete it;
    return keys;
}

}  // namespace

TEST(StringMap, HashFoldsAsciiLettersAndTakesBytesAsSigned)
{
    Map map;
    EXPECT_EQ(0u, map.hashString(string()));
    // The running hash is multiplied by 31 before the next byte is added, and letters count as
    // capitals: 65 * 31 + 66 = 2081 for both AB and ab.
    EXPECT_EQ(65u * 31 + 66, map.hashString(string("AB")));
    EXPECT_EQ(map.hashString(string("AB")), map.hashString(string("ab")));
    EXPECT_EQ(0xFFFFFFFFu, map.hashString(MacRoman("\xFF")));
    // The byte 0x8E is 142, which as a signed char is 142 - 256 = -114.
    EXPECT_EQ((unsigned long)(-114), map.hashString(MacRoman("\x8E")));
    // Lower-case e acute is not folded: a different hash from the capital.
    EXPECT_NE(map.hashString(MacRoman("\x8E")), map.hashString(MacRoman("\x83")));
}

TEST(StringMap, KeysMatchWithoutRegardToCaseAndAcrossEncodings)
{
    Map map;
    EXPECT_EQ(256u, map.binCount);
    EXPECT_EQ(nullptr, map.bins);  // bins come with the first entry
    string key("Window1");
    map.AddEntry(key, 1);
    // One reference belongs to the local variable and one to the map's entry.
    EXPECT_EQ(2, key.GetStringStorage()->refCount) << "the key is held by reference";
    // A key that matches replaces the value in the existing entry, so the entry count stays at 1.
    map.AddEntry(string("WINDOW1"), 2);
    EXPECT_EQ(1u, map.entryCount);
    long value = 0;
    ASSERT_TRUE(map.GetEntry(StringFromBytes("window1", 7, kEncodingUTF8), value));
    EXPECT_EQ(2, value);
    EXPECT_EQ("Window1", BytesOf(map.first->key)) << "the first spelling stays";
    EXPECT_TRUE(map.HasEntry(string("wInDoW1")));
    EXPECT_FALSE(map.HasEntry(string("Window")));
    // A failed look-up must leave the caller's variable as it was; 77 would show a stray write.
    value = 77;
    EXPECT_FALSE(map.GetEntry(string("Window2"), value));
    EXPECT_EQ(77, value);
    ExpectConsistent(map);
}

TEST(StringMap, KeysDifferingInTheCaseOfANonAsciiLetterAreTwoKeys)
{
    Map map;
    map.AddEntry(MacRoman("caf\x8E"), 1);  // cafe with lower-case e acute
    // The first three letters fold alike, so the two hashes differ only by the last byte: 142 -
    // 131 = 11.
    map.AddEntry(MacRoman("CAF\x83"), 2);  // CAFE with capital E acute
    EXPECT_EQ(2u, map.entryCount);
    long value = 0;
    ASSERT_TRUE(map.GetEntry(MacRoman("caf\x8E"), value));
    EXPECT_EQ(1, value);
    ASSERT_TRUE(map.GetEntry(MacRoman("CAF\x83"), value));
    EXPECT_EQ(2, value);

    // Also when they share a bin: a map of one bin.
    Map narrow(1);
    narrow.AddEntry(MacRoman("caf\x8E"), 1);
    // Adding an entry can double the bins, so the map is brought back to one bin. The second key
    // is then looked for in the chain that holds the first, where only the differing hash keeps
    // them apart.
    narrow.ResizeBinArray(1);
    narrow.AddEntry(MacRoman("CAF\x83"), 2);
    EXPECT_EQ(2u, narrow.entryCount);
    ASSERT_TRUE(narrow.GetEntry(MacRoman("caf\x8E"), value));
    EXPECT_EQ(1, value);
    ExpectConsistent(narrow);

    // The same rule for one text stored in two encodings: its bytes hash
    // apart, so it is two keys, whether or not the bins they fall in are
    // shared (which the bin count, and so the map's size, would decide).
    const string utf8 = StringFromBytes("\xC3\xA9", 2, kEncodingUTF8);
    // UTF-16 text is taken in the machine's own byte order, so the unit is passed as it lies in
    // memory.
    const unsigned short unit = 0xE9;
    const string utf16 = StringFromBytes((const char*)&unit, 2, kEncodingUTF16);
    ASSERT_EQ(0, utf8.Compare(utf16));
    // The texts compare as equal, but hashing works on stored bytes: C3 A9 gives -61 * 31 - 87 =
    // -1978, while the other text has different bytes.
    ASSERT_NE(narrow.hashString(utf8), narrow.hashString(utf16));
    narrow.AddEntry(utf8, 3);
    narrow.ResizeBinArray(1);  // both in one bin
    narrow.AddEntry(utf16, 4);
    EXPECT_EQ(4u, narrow.entryCount);
    ASSERT_TRUE(narrow.GetEntry(utf8, value));
    EXPECT_EQ(3, value);
    ASSERT_TRUE(narrow.GetEntry(utf16, value));
    EXPECT_EQ(4, value);
    ExpectConsistent(narrow);
}

TEST(StringMap, DeletingRemovesTheEntryTheBinsHoldEvenWhenAnotherKeyAlsoMatches)
{
    // The two keys are equal under the comparison but live in different
    // bins. Deleting the second must free the second, not the first one
    // that a search of the order list by key would meet first.
    Map map;
    map.AddEntry(MacRoman("caf\x8E"), 1);
    map.AddEntry(string("other"), 3);
    map.AddEntry(MacRoman("CAF\x83"), 2);
    // With hashes 11 apart and 256 bins, the two keys cannot share a bin. Removing the wrong one
    // from the order list would leave a freed entry hanging in its bin.
    EXPECT_TRUE(map.DeleteEntry(MacRoman("CAF\x83")));
    ExpectConsistent(map);
    long value = 0;
    EXPECT_FALSE(map.GetEntry(MacRoman("CAF\x83"), value));
    ASSERT_TRUE(map.GetEntry(MacRoman("caf\x8E"), value));
    EXPECT_EQ(1, value);
    EXPECT_EQ((std::vector<std::string>{"caf\x8E", "other"}), KeysInOrder(map));

    // And the other way round, deleting the older one.
    map.AddEntry(MacRoman("CAF\x83"), 2);
    EXPECT_TRUE(map.DeleteEntry(MacRoman("caf\x8E")));
    ExpectConsistent(map);
    ASSERT_TRUE(map.GetEntry(MacRoman("CAF\x83"), value));
    EXPECT_EQ(2, value);
    // A key added again after its deletion goes to the end of the order list, so it now follows
    // other.
    EXPECT_EQ((std::vector<std::string>{"other", "CAF\x83"}), KeysInOrder(map));
}

TEST(StringMap, DeleteEntryReportsWhetherTheKeyWasThere)
{
    Map map;
    EXPECT_FALSE(map.DeleteEntry(string("none")));  // no bins yet
    map.AddEntry(string("a"), 1);
    map.AddEntry(string("b"), 2);
    map.AddEntry(string("c"), 3);
    EXPECT_FALSE(map.DeleteEntry(string("d")));
    // Deleting the tail must move last back to b; deleting the head below must move first on to b.
    EXPECT_TRUE(map.DeleteEntry(string("C")));  // the last one
    EXPECT_EQ("b", BytesOf(map.last->key));
    EXPECT_TRUE(map.DeleteEntry(string("A")));  // the first one
    EXPECT_EQ("b", BytesOf(map.first->key));
    EXPECT_FALSE(map.DeleteEntry(string("a")));
    EXPECT_TRUE(map.DeleteEntry(string("b")));
    // With the final entry gone both ends must be null, or the next AddEntry would link to a freed
    // entry.
    EXPECT_EQ(nullptr, map.first);
    EXPECT_EQ(nullptr, map.last);
    EXPECT_EQ(0u, map.entryCount);
    map.AddEntry(string("e"), 5);  // the emptied map still works
    ExpectConsistent(map);
}

TEST(StringMap, BinsDoubleAboveThreeQuartersAndKeepInsertionOrder)
{
    Map map;
    char name[16];
    std::vector<std::string> inserted;
    for (int i = 0; i < 193; ++i) {
        snprintf(name, sizeof name, "Key%d", i * 7919);
        inserted.push_back(name);
        map.AddEntry(string(name), i);
        // Three quarters of 256 is 192, which still fits; the 193rd entry goes over the limit and
        // doubles the bins to 512.
        EXPECT_EQ(i < 192 ? 256u : 512u, map.binCount) << "after " << i + 1 << " entries";
    }
    for (int i = 0; i < 193; ++i) {
        long value = -1;
        ASSERT_TRUE(map.GetEntry(string(inserted[i].c_str()), value)) << inserted[i];
        EXPECT_EQ(i, value);
    }
    EXPECT_EQ(inserted, KeysInOrder(map));
    ExpectConsistent(map);
}

TEST(StringMap, ResizingToZeroBinsIsRefused)
{
    Map map;
    map.AddEntry(string("x"), 1);
    // Created after the map has been filled, so that only the refused resize is recorded.
    AlertRecorder alerts;
    map.ResizeBinArray(0);
    EXPECT_TRUE(alerts.firedOnce("../Common/StringMap", 582, "newSize > 0"));
    EXPECT_EQ(256u, map.binCount);
    EXPECT_TRUE(map.HasEntry(string("x")));
}

TEST(StringMap, NextAndDeleteVisitEveryEntryOnce)
{
    Map map;
    for (long i = 0; i < 10; ++i) map.AddEntry(string(std::to_string(i).c_str()), i);
    StringMapIterator<long>* it = map.NewIterator();
    std::vector<long> seen;
    long value;
    while (it->Next(value)) {
        seen.push_back(value);
        // The iterator is still in use after its entry is gone: the next call to Next must give
        // the following entry, neither skipping nor repeating one.
        if (value % 3 != 1) it->Delete();  // keep 1, 4 and 7
    }
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), seen);
    EXPECT_FALSE(it->Next()) << "stays at the end";
    EXPECT_FALSE(it->Value(value));
    delete it;
    EXPECT_EQ((std::vector<std::string>{"1", "4", "7"}), KeysInOrder(map));
    ExpectConsistent(map);
}

TEST(StringMap, IteratorDeleteRemovesItsOwnEntryNotAnotherThatMatches)
{
    Map map;
    map.AddEntry(MacRoman("caf\x8E"), 1);
    map.AddEntry(MacRoman("CAF\x83"), 2);
    StringMapIterator<long>* it = map.NewIterator();
    long value;
    ASSERT_TRUE(it->Next(value));
    ASSERT_TRUE(it->Next(value));
    EXPECT_EQ(2, value);
    // The iterator stands on the second key. A deletion that searched by comparison alone would
    // meet the first key, which compares as equal, and remove that instead.
    it->Delete();
    EXPECT_FALSE(it->Next());
    delete it;
    ExpectConsistent(map);
    EXPECT_EQ((std::vector<std::string>{"caf\x8E"}), KeysInOrder(map));
}

TEST(StringMap, DeletingTheEntryUnderAnotherIteratorMovesItOn)
{
    Map map;
    map.AddEntry(string("a"), 1);
    map.AddEntry(string("b"), 2);
    map.AddEntry(string("c"), 3);
    StringMapIterator<long>* started = map.NewIterator();
    StringMapIterator<long>* fresh = map.NewIterator();  // stands on "a", not started
    long value;
    ASSERT_TRUE(started->Next(value));
    ASSERT_TRUE(started->Next(value));
    EXPECT_EQ(2, value);
    // The iterator standing on b is moved to c but marked as not started. Value therefore fails,
    // and the next Next delivers c instead of stepping past it.
    EXPECT_TRUE(map.DeleteEntry(string("B")));
    EXPECT_FALSE(started->Value(value)) << "not started again until Next";
    ASSERT_TRUE(started->Next(value));
    EXPECT_EQ(3, value);

    // An iterator not yet started stands on its first entry too.
    EXPECT_TRUE(map.DeleteEntry(string("a")));
    ASSERT_TRUE(fresh->Next(value));
    EXPECT_EQ(3, value);
    EXPECT_EQ("c", BytesOf(fresh->Key()));
    EXPECT_FALSE(fresh->Next());
    delete started;
    delete fresh;
    // Deleting an iterator takes it off the map's list, so the list is empty once both are gone.
    EXPECT_EQ(nullptr, map.iterators);
}

TEST(StringMap, IterateGoesInBinOrderAndStopsOnFalse)
{
    Map map;
    // Without bins nothing is called, and a walk that was not stopped reports true, even though
    // this callback would return false.
    EXPECT_TRUE(map.Iterate([](string, long, long) { return false; }, 0)) << "no bins yet";
    map.AddEntry(string("B"), 2);  // bin 66
    map.AddEntry(string("A"), 1);  // bin 65
    // The literal is split so that the A is not read as part of the hexadecimal escape.
    map.AddEntry(string("\x01" "A"), 3);  // 31 + 65 = 96
    std::vector<long> order;
    // Insertion order would give 2, 1, 3; bins 65, 66 and 96 give 1, 2, 3. The callback cannot
    // capture anything, so the vector's address travels in the long argument, which must be wide
    // enough for a pointer.
    EXPECT_TRUE(map.Iterate(
        [](string key, long value, long data) {
            EXPECT_EQ(2, key.GetStringStorage()->refCount) << "the callback's own reference";
            reinterpret_cast<std::vector<long>*>(data)->push_back(value);
            return true;
        },
        reinterpret_cast<long>(&order)));
    EXPECT_EQ((std::vector<long>{1, 2, 3}), order);

    int calls = 0;
    EXPECT_FALSE(map.Iterate(
        [](string, long, long data) {
            ++*reinterpret_cast<int*>(data);
            return false;
        },
        reinterpret_cast<long>(&calls)));
    // The map holds three entries, so a single call shows that the first false ended the walk.
    EXPECT_EQ(1, calls);
}

namespace {

int sDestroyedIterators = 0;

// Counts deletions made by the map through a base pointer, which reach this destructor because the
// base class destructor is virtual.
struct CountedIterator : StringMapIterator<long> {
    explicit CountedIterator(Map* map) : StringMapIterator<long>(map) {}
    ~CountedIterator() override { ++sDestroyedIterators; }
};

}  // namespace

TEST(StringMap, DestroyingAMapDeletesItsIteratorsAndReleasesKeys)
{
    string key("kept");
    Map* map = new Map;
    map->AddEntry(key, 1);
    map->AddEntry(string("other"), 2);
    // The pointer is not kept: the constructor registers the iterator with the map, which then has
    // to delete it.
    new CountedIterator(map);
    new CountedIterator(map);
    sDestroyedIterators = 0;
    delete map;
    EXPECT_EQ(2, sDestroyedIterators);
    // Back to the local variable's own reference, so the map gave up the one it held for the
    // entry.
    EXPECT_EQ(1, key.GetStringStorage()->refCount);
}

TEST(StringMap, IteratorsWithoutAMapAreReported)
{
    AlertRecorder alerts;
    // The constructor raises an alert but still yields an object, on which Next simply returns
    // false.
    StringMapIterator<long>* it = new StringMapIterator<long>(nullptr);
    EXPECT_TRUE(alerts.firedOnce("../Common/StringMap", 614, "p"));
    EXPECT_FALSE(it->Next());
    // Clears the constructor's alert, since firedOnce must find just the one raised by the
    // destructor.
    alerts.clear();
    delete it;
    EXPECT_TRUE(alerts.firedOnce("../Common/StringMap", 633, "map"));
}

TEST(StringMapFunctions, PlainFunctionsOverAnUnsignedLongMap)
{
    StringMap<unsigned long>* map = newStringMap();
    EXPECT_EQ(256u, map->binCount);
    // An absent key gives 0, so a caller cannot tell it from an entry whose value is 0.
    EXPECT_EQ(0u, getStringMapEntry(map, string("absent")));
    addStringMapEntry(map, string("Select"), 10);
    addStringMapEntry(map, string("From"), 11);
    addStringMapEntry(map, string("where"), 12);
    EXPECT_EQ(10u, getStringMapEntry(map, string("SELECT")));

    StringMapIterator<unsigned long>* it = getStringMapIterator(map);
    // Before the first Next the iterator has no current entry to report, so it answers 0 and an
    // empty ASCII key.
    EXPECT_EQ(0u, smIteratorValue(it));
    EXPECT_EQ("", BytesOf(smIteratorKey(it)));
    EXPECT_EQ(kEncodingASCII, smIteratorKey(it).GetEncoding());
    ASSERT_TRUE(smIteratorNext(it));
    EXPECT_EQ(10u, smIteratorValue(it));
    EXPECT_EQ("Select", BytesOf(smIteratorKey(it)));
    smIteratorDelete(it);
    ASSERT_TRUE(smIteratorNext(it));
    EXPECT_EQ("From", BytesOf(smIteratorKey(it)));
    smDisposeIterator(it);
    smDisposeIterator(nullptr);

    EXPECT_TRUE(deleteStringMapEntry(map, string("WHERE")));
    EXPECT_FALSE(deleteStringMapEntry(map, string("where")));
    // Select and where are gone, so this gives the map a second entry beside From; the iteration
    // below needs two, one to answer 1 and one to answer 2.
    addStringMapEntry(map, string("Order"), 13);

    // Only the byte 1 goes on.
    int calls = 0;
    EXPECT_FALSE(iterateStringMap(
        map,
        [](string, unsigned long, long data) -> unsigned char {
            // The first call returns 1 and goes on; the second returns 2, which is nonzero and
            // still stops the walk.
            return ++*reinterpret_cast<int*>(data) == 1 ? 1 : 2;
        },
        reinterpret_cast<long>(&calls)));
    EXPECT_EQ(2, calls);
    EXPECT_TRUE(iterateStringMap(
        map, [](string, unsigned long, long) -> unsigned char { return 1; }, 0));
    disposeStringMap(map);
    disposeStringMap(nullptr);
}

TEST(StringMapFunctions, AnIteratorOnANullMapIsReported)
{
    AlertRecorder alerts;
    StringMapIterator<unsigned long>* it = getStringMapIterator(nullptr);
    EXPECT_TRUE(alerts.firedOnce("../Common/StringMap", 614, "p"));
    EXPECT_FALSE(smIteratorNext(it));
    alerts.clear();
    // Disposing of an iterator without a map raises an alert of its own; the earlier one was
    // cleared, so the count is 1.
    smDisposeIterator(it);
    EXPECT_EQ(1u, alerts.count());
}
