// The Dictionary as compiled code uses it: growth through the bin table,
// fixed bin counts, key matching across Variant types, positions after
// removal, the exceptions of missing keys and positions, references held
// for keys and values, and language code re-entering a change.
#include "Common/builtins/Dictionary.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/StringEntryPoints.h"

#include "support/EntryStrings.h"
#include "support/HeldObject.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {


// Wraps the text's storage in a Variant that the caller owns with one reference.
// ReferencesOfKeysAndValues relies on that: a key from here counts 2 once a dictionary holds it as
// well.
RuntimeObject* Str(const char* text)
{
    return stringToVariant(string(text).GetStringStorage());
}

RuntimeObject* NewDictionary()
{
    KeyNotFoundExceptionClass();
    return CreateInstance(DictionaryClass());
}

// Boxes both numbers and gives up its own references on return, so afterwards the entry lives on
// the dictionary's references alone. Storing a key that is already present replaces its value and
// leaves its position as it was.
void SetInt(RuntimeObject* d, int32_t key, int32_t value)
{
    HeldObject k(intToVariant(key)), v(intToVariant(value));
    dictionaryValueSetter(d, k, v);
}

// Uses up the caller's reference: the number is read first and the box released after. Pass it
// only results that carry a reference, such as those of dictionaryValueGetter, dictionaryKey and
// dictionaryValueByIndex. A null object skips the release.
int32_t IntOf(RuntimeObject* boxed)
{
    const int32_t value = variantToInt(boxed);
    if (boxed) RuntimeUnlockObject(boxed);
    return value;
}

// The keys by position, as integers.
std::vector<int32_t> Keys(RuntimeObject* d)
{
    std::vector<int32_t> keys;
    // Each dictionaryKey call hands over a reference, which IntOf drops, so listing the keys
    // leaves their counts unchanged.
    for (int32_t i = 0; i < dictionaryCount(d, 0); ++i) keys.push_back(IntOf(dictionaryKey(d, i)));
    return keys;
}

// Makes a fresh instance of a bare class on each call, so two results share a definition and
// differ only in identity.
RuntimeObject* PlainObject()
{
    static ObjectDefinition definition;
    // The definition is static and must outlive its instances. The empty class name marks the
    // first call, so the fields are filled in once.
    if (definition.className.IsEmpty()) {
        definition.objectSize = 24;
        definition.className = string("PlainKey");
    }
    return CreateInstance(&definition);
}

// Walks one dictionary across the growth boundaries, then looks up every key, since a rehash that
// lost or misplaced an entry would show only there. The expected counts fit three quarters rounded
// to the nearest whole: 61 bins give 45.75, so 46 keys still fit and the 47th brings 127, while
// 127 bins give 95.25, so the 96th key already brings 251.
TEST(DictionaryTest, GrowsThroughTheBinTable)
{
    HeldObject d(NewDictionary());
    EXPECT_EQ(dictionaryGetBins(d, 0), 61);
    // The starting step is a quarter of the bins too: 61 / 4 is 15 in whole numbers.
    EXPECT_EQ(reinterpret_cast<DictionaryObject*>(d.object)->entries.step, 15u);
    // {keys stored, bins}: the table grows when the count passes 3/4 of the
    // bins, past 65521 too, so chains stay short for any number of keys.
    const struct {
        int32_t count;
        int32_t bins;
    } steps[] = {{46, 61},       {47, 127},        {95, 127},        {96, 251},       {188, 251},
                 {189, 509},     {382, 509},       {383, 1021},      {1000, 2039},    {49141, 65521},
                 {49142, 131041}, {98281, 131041}, {98282, 262079}};
    // Carries on from one row to the next, so each row adds only the missing keys: the second row
    // stores just key 46.
    int32_t stored = 0;
    for (const auto& step : steps) {
        while (stored < step.count) SetInt(d, stored, stored * 10), ++stored;
        EXPECT_EQ(dictionaryGetBins(d, 0), step.bins) << "after " << step.count << " keys";
    }
    // A quarter of the final 262079 bins would be 65519, so the upper limit decides here.
    EXPECT_EQ(reinterpret_cast<DictionaryObject*>(d.object)->entries.step, 1024u) << "a quarter of the bins, 1024 at most";
    for (int32_t k = 0; k < stored; ++k) {
        HeldObject key(intToVariant(k));
        ASSERT_EQ(IntOf(dictionaryValueGetter(d, key)), k * 10) << k;
    }
    std::vector<int32_t> expected;
    for (int32_t k = 0; k < stored; ++k) expected.push_back(k);
    EXPECT_EQ(Keys(d), expected) << "positions follow the order of storing, through every rehash";
}

// A bin count set by hand switches automatic growth off, and setting zero switches it on again and
// rehashes at once. Lookups must work at whatever size is set, including one far too small for the
// number of keys.
TEST(DictionaryTest, AssignedBinCountStaysUntilZero)
{
    HeldObject d(NewDictionary());
    dictionarySetBins(d, 0, 100);
    for (int32_t k = 0; k < 300; ++k) SetInt(d, k, k);
    EXPECT_EQ(dictionaryGetBins(d, 0), 100) << "no automatic rehash";
    dictionarySetBins(d, 0, 0);
    // 300 keys are more than the 188 that 251 bins take and fewer than the 382 that 509 take, so
    // 509 is the fitting size.
    EXPECT_EQ(dictionaryGetBins(d, 0), 509);
    for (int32_t k = 300; k < 400; ++k) SetInt(d, k, k);
    // The 383rd key passes the limit of 509 bins, so the last hundred stores cause one more
    // growth.
    EXPECT_EQ(dictionaryGetBins(d, 0), 1021) << "rehashing resumes";
    // 400 keys in 7 bins put about 57 in a chain if spread evenly, so the sampled lookups below
    // have to walk past many other entries.
    dictionarySetBins(d, 0, 7);
    EXPECT_EQ(dictionaryGetBins(d, 0), 7);
    for (int32_t k = 0; k < 400; k += 37) {
        HeldObject key(intToVariant(k));
        EXPECT_EQ(IntOf(dictionaryValueGetter(d, key)), k);
    }
    dictionaryRemoveAll(d);
    EXPECT_EQ(dictionaryGetBins(d, 0), 61);
    EXPECT_EQ(dictionaryCount(d, 0), 0);
    for (int32_t k = 0; k < 47; ++k) SetInt(d, k, k);
    // With 7 bins still fixed, or growth still off, the 47th key would not have brought the table
    // to 127.
    EXPECT_EQ(dictionaryGetBins(d, 0), 127) << "Clear also clears the fixed bin count";
}

// The table must survive a failed resize: the request for 0x7fffffff bins raises, yet the old 61
// bins and the stored entry stay usable. The recorder notes the raise and the test carries on
// after the call, which is how the state afterwards can be checked.
TEST(DictionaryTest, ImpossibleBinCountRaisesAndKeepsTheTable)
{
    RaiseRecorder raises;
    HeldObject d(NewDictionary());
    SetInt(d, 1, 2);
    dictionarySetBins(d, 0, 0x7fffffff);
    EXPECT_EQ(raises.raised(), std::vector<std::string>{"OutOfMemoryException"});
    EXPECT_EQ(dictionaryGetBins(d, 0), 61);
    HeldObject key(intToVariant(1));
    EXPECT_EQ(IntOf(dictionaryValueGetter(d, key)), 2);
}

// Two keys are one only if both hash and comparison agree. The cases build on each other in a
// single dictionary, so every count includes the entries made before it.
TEST(DictionaryTest, KeysMatchByHashAndEquality)
{
    HeldObject d(NewDictionary());
    HeldObject lower(Str("Key")), upper(Str("KEY")), one(intToVariant(1)), oneDouble(doubleToVariant(1.0)),
        a(intToVariant(10)), b(intToVariant(20)), c(intToVariant(30));
    HeldObject plain(PlainObject()), other(PlainObject());
    dictionaryValueSetter(d, lower, a);
    dictionaryValueSetter(d, upper, b);
    EXPECT_EQ(dictionaryCount(d, 0), 1) << "texts differing only in case are one key";
    EXPECT_EQ(dictionaryKey(d, 0), lower.object) << "the entry keeps its first key object";
    // Gives back the reference that the dictionaryKey call in the check above returned.
    RuntimeUnlockObject(lower);
    EXPECT_EQ(IntOf(dictionaryValueGetter(d, lower)), 20);

    dictionaryValueSetter(d, one, a);
    dictionaryValueSetter(d, oneDouble, b);
    EXPECT_EQ(dictionaryCount(d, 0), 3) << "Integer 1 and Double 1.0 hash differently";

    dictionaryValueSetter(d, plain, c);
    EXPECT_TRUE(dictionaryHasKey(d, plain));
    EXPECT_FALSE(dictionaryHasKey(d, other)) << "objects without a hash method match by identity";
    HeldObject nilValue(nullptr);
    dictionaryValueSetter(d, nullptr, nullptr);
    EXPECT_TRUE(dictionaryHasKey(d, nullptr)) << "nil is a key like any other";
    // The five are the text, Integer 1, Double 1.0, the plain object and nil. The second text and
    // the failed lookup of the other object added nothing.
    EXPECT_EQ(dictionaryCount(d, 0), 5);
}

// Follows the reference counts through storing, replacing, reading and the end of the dictionary.
// Each HeldObject accounts for one reference, so any count above 1 comes from the dictionary or
// from a getter's result.
TEST(DictionaryTest, ReferencesOfKeysAndValues)
{
    HeldObject key(Str("k")), first(intToVariant(1)), second(intToVariant(2)), newKey(Str("K"));
    {
        // The inner scope ends the dictionary before the keys and values do, so the last checks
        // can still read their counts.
        HeldObject d(NewDictionary());
        dictionaryValueSetter(d, key, first);
        EXPECT_EQ(key.object->refCount, 2);
        EXPECT_EQ(first.object->refCount, 2);
        // "K" matches the stored "k", so only the value changes hands: the first drops back to 1,
        // the second rises to 2, and the new key object gains nothing.
        dictionaryValueSetter(d, newKey, second);
        EXPECT_EQ(first.object->refCount, 1) << "the replaced value is released";
        EXPECT_EQ(second.object->refCount, 2);
        EXPECT_EQ(newKey.object->refCount, 1) << "the second key object is not kept";
        RuntimeObject* got = dictionaryValueGetter(d, key);
        EXPECT_EQ(got, second.object);
        EXPECT_EQ(second.object->refCount, 3) << "one reference for the caller";
        RuntimeUnlockObject(got);
    }
    EXPECT_EQ(key.object->refCount, 1) << "the dictionary's end releases its keys";
    EXPECT_EQ(second.object->refCount, 1) << "and its values";
}

TEST(DictionaryTest, IntegerKeyLookupsHandBackWhatTheChainsWould)
{
    // While every key is an Integer the getters answer from the Integer
    // index; nil keys and values, references and misses behave as ever,
    // and so they do while a nil key sends lookups to the chains.
    RaiseRecorder raises;
    HeldObject d(NewDictionary());
    HeldObject one(intToVariant(1)), two(intToVariant(2)), missing(intToVariant(3)), value(Str("v"));
    // The rounds run without, with and again without a nil key. The third shows that lookups are
    // still right once the nil key has come and gone.
    for (bool nilKeyStored : {false, true, false}) {
        SCOPED_TRACE(nilKeyStored);
        dictionaryValueSetter(d, one, value);
        dictionaryValueSetter(d, two, nullptr);
        if (nilKeyStored) dictionaryValueSetter(d, nullptr, one);
        RuntimeObject* got = dictionaryValueGetter(d, one);
        EXPECT_EQ(got, value.object);
        // The three are the test's own reference, the dictionary's and the one just returned.
        // Storing the same value again in later rounds must not add a fourth.
        EXPECT_EQ(value.object->refCount, 3) << "one reference for the caller";
        RuntimeUnlockObject(got);
        EXPECT_TRUE(dictionaryHasKey(d, two));
        EXPECT_EQ(dictionaryValueGetter(d, two), nullptr) << "a nil value";
        EXPECT_FALSE(dictionaryHasKey(d, missing));
        EXPECT_EQ(dictionaryHasKey(d, nullptr) != 0, nilKeyStored);
        EXPECT_TRUE(raises.raised().empty());
        EXPECT_EQ(dictionaryValueGetter(d, missing), nullptr);
        RuntimeObject* byNil = dictionaryValueGetter(d, nullptr);
        EXPECT_EQ(byNil, nilKeyStored ? one.object : nullptr);
        if (byNil) RuntimeUnlockObject(byNil);
        // The absent Integer 3 raises in every round. The nil lookup raises only while nil is not
        // stored, which makes two misses without it and one with it.
        const std::vector<std::string> misses(nilKeyStored ? 1 : 2, "KeyNotFoundException");
        EXPECT_EQ(raises.raised(), misses);
        // Must be emptied before the next round, which first checks that its successful lookups
        // raised nothing.
        raises.clear();
        if (nilKeyStored) dictionaryRemove(d, nullptr);
    }
}

// Removing fills the gap with the last entry instead of shifting the rest. Taking key 2 out of 1,
// 2, 3, 4 puts 4 into position 1 and gives 1, 4, 3, so positions held across a removal may then
// mean another key.
TEST(DictionaryTest, RemovalMovesTheLastEntryIntoThePosition)
{
    RaiseRecorder raises;
    HeldObject d(NewDictionary());
    for (int32_t k : {1, 2, 3, 4}) SetInt(d, k, k * 100);
    HeldObject two(intToVariant(2)), three(intToVariant(3)), missing(intToVariant(99));
    dictionaryRemove(d, two);
    EXPECT_EQ(Keys(d), (std::vector<int32_t>{1, 4, 3}));
    EXPECT_EQ(IntOf(dictionaryValueByIndex(d, 1)), 400);
    SetInt(d, 3, 333);
    EXPECT_EQ(Keys(d), (std::vector<int32_t>{1, 4, 3})) << "a new value keeps the position";
    dictionaryRemove(d, three);
    EXPECT_EQ(Keys(d), (std::vector<int32_t>{1, 4})) << "removing the last position";
    EXPECT_FALSE(dictionaryHasKey(d, three));
    EXPECT_TRUE(raises.raised().empty());

    dictionaryRemove(d, missing);
    EXPECT_EQ(dictionaryValueGetter(d, missing), nullptr);
    EXPECT_EQ(dictionaryKey(d, -1), nullptr);
    EXPECT_EQ(dictionaryKey(d, 2), nullptr);
    EXPECT_EQ(dictionaryValueByIndex(d, 2), nullptr);
    // The removal and the lookup of 99 give the two key exceptions. Position -1 and position 2,
    // asked once for a key and once for a value with two entries left, give the other three.
    EXPECT_EQ(raises.raised(), (std::vector<std::string>{"KeyNotFoundException", "KeyNotFoundException",
                                                         "OutOfBoundsException", "OutOfBoundsException",
                                                         "OutOfBoundsException"}));
    EXPECT_EQ(dictionaryCount(d, 0), 2);
}

TEST(DictionaryTest, ManyRemovalsKeepPositionsAndChainsConsistent)
{
    HeldObject d(NewDictionary());
    for (int32_t k = 0; k < 2000; ++k) SetInt(d, k, k);
    for (int32_t k = 0; k < 2000; k += 3) {
        HeldObject key(intToVariant(k));
        dictionaryRemove(d, key);
    }
    const DictionaryObject* dict = reinterpret_cast<DictionaryObject*>(d.object);
    // The multiples of 3 from 0 to 1998 are 667 keys, which leaves 1333.
    ASSERT_EQ(dict->entries.count, 2000u - 667u);
    // Each entry records its own position. A removal that moved an entry without updating this
    // would make a later removal of that entry act on the wrong position.
    for (unsigned long i = 0; i < dict->entries.count; ++i) ASSERT_EQ(dict->entries.items[i]->index, (int32_t)i);
    for (int32_t k = 0; k < 2000; ++k) {
        HeldObject key(intToVariant(k));
        ASSERT_EQ(dictionaryHasKey(d, key) != 0, k % 3 != 0) << k;
    }
}

// A value whose destructor stores into the dictionary that releases it.
RuntimeObject* gTarget;
int gDestroyed;
// Runs while the dictionary is letting go of the value, and tries to store key 7 in that same
// dictionary. gTarget must therefore be set before the value can be destroyed.
void StoreFromDestructor(RuntimeObject*)
{
    ++gDestroyed;
    SetInt(gTarget, 7, 7);
}

// A change begun inside another change raises RuntimeException and stores nothing. The refusal
// lasts only as long as the outer change: the store of key 2 afterwards goes through.
TEST(DictionaryTest, ChangesFromLanguageCodeInsideAChangeAreRefused)
{
    RaiseRecorder raises;
    static ObjectDefinition definition;
    if (definition.className.IsEmpty()) {
        definition.objectSize = 24;
        definition.destructor = StoreFromDestructor;
        definition.className = string("StoringValue");
    }
    HeldObject d(NewDictionary());
    gTarget = d;
    gDestroyed = 0;
    HeldObject key(intToVariant(1));
    RuntimeObject* value = CreateInstance(&definition);
    dictionaryValueSetter(d, key, value);
    // Leaves the dictionary with the only reference, so dictionaryRemoveAll is what runs the
    // destructor.
    RuntimeUnlockObject(value);
    dictionaryRemoveAll(d);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(raises.raised(), std::vector<std::string>{"RuntimeException"});
    // A count of 1 here would mean that the destructor's key 7 had got in.
    EXPECT_EQ(dictionaryCount(d, 0), 0);
    SetInt(d, 2, 2);
    EXPECT_EQ(dictionaryCount(d, 0), 1) << "the dictionary takes changes again";
}

// Integer keys whose language hash is one and the same: the two halves of
// each key differ by the same bits.
int32_t SameHashKey(int32_t n)
{
    // For n = 1 the halves are 0x0001 and 0x1235, which differ by 0x1234 as they do for every n
    // below 65536. The upper half is n itself, so the keys stay distinct within that range.
    return (int32_t)(((uint32_t)n << 16) | ((uint32_t)n ^ 0x1234u));
}

// The positions a Dictionary must show, kept the plain way: the order of
// first storing, the last entry moving into a removed one's position.
struct ModelKey {
    // Part of a key's identity: text "t3" and Integer 3 share the number 3 but are different keys.
    bool text;
    int32_t number;
    bool operator==(const ModelKey& other) const { return text == other.text && number == other.number; }
};

// Number 3 becomes the text "t3" or a boxed Integer 3. KeyAt undoes this, so the two must change
// together.
RuntimeObject* MakeKey(const ModelKey& key)
{
    return key.text ? Str(("t" + std::to_string(key.number)).c_str()) : intToVariant(key.number);
}

// Reads the key at a position back into its model form. Every text key is taken to be "t" followed
// by digits, as MakeKey writes it; other text would make std::stoi throw or give a wrong number.
ModelKey KeyAt(RuntimeObject* d, int32_t index)
{
    HeldObject key(dictionaryKey(d, index));
    if (VarType(key) == VariantObject::kString) {
        const std::string text = TakeText(variantToString(key));
        return {true, std::stoi(text.substr(1))};
    }
    return {false, variantToInt(key)};
}

// Applies the same random stores, removals and lookups to the dictionary and to a plain vector,
// then compares positions, keys and values. The vector is searched from end to end, so it shares
// no hashing or chaining with the code under test.
TEST(DictionaryTest, IntegerLookupsAgreeWithTheModelThroughStoresRemovalsAndMixedKeys)
{
    // Automatic bins, and seven fixed bins that make every chain long.
    for (int32_t fixedBins : {0, 7}) {
        SCOPED_TRACE(fixedBins);
        HeldObject d(NewDictionary());
        if (fixedBins) dictionarySetBins(d, 0, fixedBins);
        std::vector<std::pair<ModelKey, int32_t>> model;
        // The fixed seed draws the same sequence on every run, so a failing step number can be
        // reproduced.
        std::mt19937 random(52);
        auto find = [&](const ModelKey& key) {
            return std::find_if(model.begin(), model.end(), [&](const auto& entry) { return entry.first == key; });
        };
        auto comparePositions = [&]() {
            ASSERT_EQ(dictionaryCount(d, 0), (int32_t)model.size());
            for (size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(KeyAt(d, (int32_t)i), model[i].first) << "position " << i;
                ASSERT_EQ(IntOf(dictionaryValueByIndex(d, (int32_t)i)), model[i].second) << "position " << i;
            }
        };
        for (int32_t step = 0; step < 6000; ++step) {
            // Keys of one hash, spread keys, and now and then a text key,
            // which sends Integer lookups back to the chains while it stays.
            const uint32_t kind = random() % 20;
            // Of 20 draws, 9 take one of 400 keys with a common hash, 10 take one of 800 spread
            // keys and 1 takes one of 8 text keys. The small ranges make keys come back, so
            // replacing and removing happen often.
            ModelKey key = kind < 9    ? ModelKey{false, SameHashKey((int32_t)(random() % 400))}
                           : kind < 19 ? ModelKey{false, (int32_t)(random() % 800) * 40503}
                                       : ModelKey{true, (int32_t)(random() % 8)};
            HeldObject object(MakeKey(key));
            auto found = find(key);
            // Half of the draws store, a quarter remove and a quarter look up, so the contents
            // grow while entries keep moving.
            const uint32_t action = random() % 8;
            if (action < 4) {
                HeldObject value(intToVariant(step));
                dictionaryValueSetter(d, object, value);
                if (found == model.end())
                    model.push_back({key, step});
                else
                    found->second = step;
            } else if (action < 6) {
                // Removing an absent key would raise KeyNotFoundException.
                if (found == model.end()) continue;
                dictionaryRemove(d, object);
                *found = model.back();
                model.pop_back();
            } else {
                ASSERT_EQ(dictionaryHasKey(d, object) != 0, found != model.end()) << step;
                if (found != model.end()) {
                    ASSERT_EQ(IntOf(dictionaryValueGetter(d, object)), found->second) << step;
                }
            }
            if (step % 1000 == 999) comparePositions();
            if (step == 3000) {
                dictionaryRemoveAll(d);
                model.clear();
            }
        }
        comparePositions();
        for (const auto& entry : model) {
            HeldObject object(MakeKey(entry.first));
            ASSERT_EQ(IntOf(dictionaryValueGetter(d, object)), entry.second);
        }
    }
}

// A key of another type may find, replace or remove an entry made with an Integer, and the
// reverse, as long as hash and comparison agree. The entry keeps the key object it was made with
// either way.
TEST(DictionaryTest, KeysOfOtherTypesStillMatchIntegerEntries)
{
    HeldObject d(NewDictionary());
    HeldObject five(intToVariant(5)), six(intToVariant(6)), colorFive(colorToVariant(5)), a(intToVariant(10)),
        b(intToVariant(20)), c(intToVariant(30));
    dictionaryValueSetter(d, five, a);
    dictionaryValueSetter(d, six, b);
    // A Color hashes as the Integer of its value and compares as an Integer.
    EXPECT_TRUE(dictionaryHasKey(d, colorFive));
    dictionaryValueSetter(d, colorFive, c);
    EXPECT_EQ(dictionaryCount(d, 0), 2) << "the Color found the Integer's entry";
    EXPECT_EQ(dictionaryKey(d, 0), five.object) << "which keeps its first key object";
    RuntimeUnlockObject(five);
    EXPECT_EQ(IntOf(dictionaryValueGetter(d, five)), 30);
    dictionaryRemove(d, colorFive);
    EXPECT_FALSE(dictionaryHasKey(d, five));

    // The other way round: an Integer finds the entry a Color made.
    HeldObject colorSeven(colorToVariant(7)), seven(intToVariant(7)), eight(intToVariant(8));
    dictionaryValueSetter(d, colorSeven, a);
    EXPECT_TRUE(dictionaryHasKey(d, seven));
    dictionaryValueSetter(d, seven, b);
    EXPECT_EQ(dictionaryCount(d, 0), 2);
    // Only key 6 was left after the removal above, so the Color's entry took position 1.
    EXPECT_EQ(dictionaryKey(d, 1), colorSeven.object);
    RuntimeUnlockObject(colorSeven);
    dictionaryRemove(d, seven);
    EXPECT_FALSE(dictionaryHasKey(d, colorSeven));
    dictionaryValueSetter(d, eight, c);
    EXPECT_EQ(IntOf(dictionaryValueGetter(d, eight)), 30) << "Integer keys alone again";

    // False hashes and compares as the Integer 0.
    HeldObject zero(intToVariant(0)), no(booleanToVariant(0));
    dictionaryValueSetter(d, zero, a);
    EXPECT_EQ(IntOf(dictionaryValueGetter(d, no)), 10);
}

// Values that note the order in which they go.
std::vector<int32_t> gGone;
// Reads the number stored directly behind the object header, where
// ClearReleasesBinByBinNewestFirst writes it. Only instances whose definition reserves those four
// extra bytes may use this destructor.
void NoteGone(RuntimeObject* object)
{
    gGone.push_back(*reinterpret_cast<int32_t*>(object + 1));
}

// Fixes the order in which values are destroyed when everything is removed: bins from the lowest
// up, and within a bin the latest stored first. Language code can see this order through
// destructors, as the noted numbers do here.
TEST(DictionaryTest, ClearReleasesBinByBinNewestFirst)
{
    static ObjectDefinition definition;
    if (definition.className.IsEmpty()) {
        definition.objectSize = sizeof(RuntimeObject) + 4;
        definition.destructor = NoteGone;
        definition.className = string("NotedValue");
    }
    HeldObject d(NewDictionary());
    const int32_t count = 100;  // through one growth of the bins
    for (int32_t k = 0; k < count; ++k) {
        HeldObject key(intToVariant(k * 3));
        RuntimeObject* value = CreateInstance(&definition);
        *reinterpret_cast<int32_t*>(value + 1) = k * 3;
        dictionaryValueSetter(d, key, value);
        // With the test's reference gone, removing all entries destroys each value at that moment
        // and so notes its number in order.
        RuntimeUnlockObject(value);
    }
    const uint32_t bins = (uint32_t)dictionaryGetBins(d, 0);
    // The expected order depends on the bin count, and 100 keys are past the 95 that 127 bins
    // take.
    ASSERT_EQ(bins, 251u);
    std::vector<int32_t> expected;
    for (uint32_t bin = 0; bin < bins; ++bin)
        for (int32_t k = count - 1; k >= 0; --k) {
            HeldObject key(intToVariant(k * 3));
            if ((uint32_t)VariantHash(key) % bins == bin) expected.push_back(k * 3);
        }
    gGone.clear();
    dictionaryRemoveAll(d);
    EXPECT_EQ(gGone, expected);
}

// The worst case for chains: spreading over more bins cannot separate keys of one hash, so removal
// and lookup must not depend on walking the chain.
TEST(DictionaryTest, ManyKeysOfOneHashStayQuickAndOrdered)
{
    HeldObject d(NewDictionary());
    const int32_t count = 65536;  // every key of one hash: past 65521 bins, all in one chain
    for (int32_t n = 0; n < count; ++n) SetInt(d, SameHashKey(n), n);
    EXPECT_EQ(dictionaryGetBins(d, 0), 131041);
    // Removed oldest first, from deep in the chain; each removal moves the
    // last entry into the removed one's position.
    std::vector<int32_t> model(count), positionOf(count);
    // model maps a position to its n and positionOf maps n back to its position. Both start out
    // equal because storing order is position order.
    for (int32_t n = 0; n < count; ++n) model[n] = positionOf[n] = n;
    for (int32_t n = 0; n < count; n += 2) {
        HeldObject key(intToVariant(SameHashKey(n)));
        dictionaryRemove(d, key);
        // Removing n = 0 moves 65535 into position 0, and n = 2 then moves 65534 into position 2.
        // When n = 65534 is removed in its turn, positionOf finds it there.
        const int32_t last = model.back();
        model[positionOf[n]] = last;
        positionOf[last] = positionOf[n];
        model.pop_back();
    }
    ASSERT_EQ(dictionaryCount(d, 0), count / 2);
    for (int32_t i = 0; i < count / 2; i += 97) {
        ASSERT_EQ(IntOf(dictionaryKey(d, i)), SameHashKey(model[i]));
        ASSERT_EQ(IntOf(dictionaryValueByIndex(d, i)), model[i]);
    }
    for (int32_t n = 0; n < count; ++n) {
        HeldObject key(intToVariant(SameHashKey(n)));
        ASSERT_EQ(dictionaryHasKey(d, key) != 0, n % 2 == 1) << n;
    }
    // The chain still holds the rest, as a key of another type that takes
    // the chain road shows.
    HeldObject color(colorToVariant(SameHashKey(count - 1)));
    EXPECT_EQ(IntOf(dictionaryValueGetter(d, color)), count - 1);
}

}  // namespace
