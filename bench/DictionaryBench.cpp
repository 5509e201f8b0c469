// Times the language's Dictionary against std::unordered_map on the same
// keys: 100k Integer keys, then 100k text keys. Each side stores every key
// once, then looks every key up in the order of storing. Keys that follow
// a pattern, looked up in that order, let either side fetch memory ahead;
// so afterwards both sides do it all again, looking the keys up in one
// shuffled order (the same on both sides), where once the table outgrows
// the caches every lookup waits on memory of its own. The shuffled rounds
// come last: how fast the standard map looks keys up in order depends on
// where malloc put its nodes, and making the shuffled copies first changes
// that (it slowed the standard side's ordered lookups twofold here). The
// Dictionary's keys are Variants boxed before the clock starts (compiled
// code hands it boxed keys); the standard side stores the plain int or
// std::string. Prints the time of each side and the ratio (ours /
// standard; below 1 is faster), each the best of five rounds in processor
// time, the sides taking turns to go first.
//
// The main comparison is against the standard map in its best ordinary
// setup: called inline from the loop, as a C++ program would use it.
// Compiled code reaches a Dictionary through one entry-point call per
// lookup or store, which hands back the value with a reference of its own
// that the caller drops; the Integer keys are also timed against the
// standard map reached that same way (a call that is not inlined, the
// value object retained and released), so that both sides do the same
// work per operation but for the boxed key.
//
// The floor of that call convention is timed too: a getter that finds
// nothing, called the same way with the same argument and result types and
// handing back a value with a reference that the caller drops. No lookup
// reached through one call per operation can beat it.
//
// The standard side allocates with malloc, as it would in a program of its
// own: in this process the global operator new is our small-block allocator.
//
//   dictionary_bench [keys]     (default 100000)
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Common/builtins/Dictionary.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/QZString.h"

#include "bench/MallocAllocator.h"

namespace {

typedef std::basic_string<char, std::char_traits<char>, MallocAllocator<char>> Text;
struct TextHash {
    size_t operator()(const Text& t) const { return std::hash<std::string_view>()(std::string_view(t)); }
};

// Processor time of this process: other programs sharing the machine do
// not count against either side.
double Now()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Times {
    double insert;
    double lookup;
};

// Ours: store every key, then read every value back by key, in the order
// of `lookups`.
Times TimeDictionary(const std::vector<RuntimeObject*>& keys, const std::vector<RuntimeObject*>& lookups,
                     RuntimeObject* value, long* checksum)
{
    RuntimeObject* d = CreateInstance(DictionaryClass());
    double t0 = Now();
    for (RuntimeObject* key : keys) dictionaryValueSetter(d, key, value);
    double t1 = Now();
    for (RuntimeObject* key : lookups) {
        RuntimeObject* got = dictionaryValueGetter(d, key);
        *checksum += got == value;
        if (got) RuntimeUnlockObject(got);
    }
    double t2 = Now();
    *checksum += dictionaryCount(d, 0);
    RuntimeUnlockObject(d);
    return {t1 - t0, t2 - t1};
}

template <class Key, class Hash>
Times TimeStandard(const std::vector<Key, MallocAllocator<Key>>& keys,
                   const std::vector<Key, MallocAllocator<Key>>& lookups, long* checksum)
{
    typedef std::unordered_map<Key, int32_t, Hash, std::equal_to<Key>, MallocAllocator<std::pair<const Key, int32_t>>>
        Map;
    Map map;
    double t0 = Now();
    for (const Key& key : keys) map[key] = 1;
    double t1 = Now();
    for (const Key& key : lookups) {
        auto found = map.find(key);
        *checksum += found != map.end() ? found->second : 0;
    }
    double t2 = Now();
    *checksum += (long)map.size();
    return {t1 - t0, t2 - t1};
}

typedef std::unordered_map<int32_t, RuntimeObject*, std::hash<int32_t>, std::equal_to<int32_t>,
                           MallocAllocator<std::pair<const int32_t, RuntimeObject*>>>
    ObjectMap;

// The standard map's counterpart of the Dictionary's getter.
__attribute__((noinline)) RuntimeObject* StandardValue(const ObjectMap& map, int32_t key)
{
    auto found = map.find(key);
    if (found == map.end())
        return nullptr;
    RuntimeLockObject(found->second);
    return found->second;
}

__attribute__((noinline)) void StandardSetValue(ObjectMap& map, int32_t key, RuntimeObject* value)
{
    RuntimeObject*& slot = map[key];
    RuntimeLockObject(value);
    if (slot)
        RuntimeUnlockObject(slot);
    slot = value;
}

Times TimeStandardCalled(const std::vector<int32_t, MallocAllocator<int32_t>>& keys, RuntimeObject* value,
                         long* checksum)
{
    ObjectMap map;
    double t0 = Now();
    for (int32_t key : keys) StandardSetValue(map, key, value);
    double t1 = Now();
    for (int32_t key : keys) {
        RuntimeObject* got = StandardValue(map, key);
        *checksum += got == value;
        if (got) RuntimeUnlockObject(got);
    }
    double t2 = Now();
    *checksum += (long)map.size();
    for (auto& entry : map) RuntimeUnlockObject(entry.second);
    return {t1 - t0, t2 - t1};
}

// A getter doing no lookup: hands back the value it is given, with a
// reference. Kept a plain call (no inlining, no change of convention).
__attribute__((noipa)) RuntimeObject* EmptyGetter(RuntimeObject* value, RuntimeObject* key)
{
    (void)key;
    LockObjectReference(value);
    return value;
}

double TimeCallFloor(const std::vector<RuntimeObject*>& keys, RuntimeObject* value, long* checksum)
{
    double t0 = Now();
    for (RuntimeObject* key : keys) {
        RuntimeObject* got = EmptyGetter(value, key);
        *checksum += got != nullptr;
        if (got) RuntimeUnlockObject(got);
    }
    return Now() - t0;
}

void Best(Times& best, const Times& round)
{
    if (round.insert < best.insert) best.insert = round.insert;
    if (round.lookup < best.lookup) best.lookup = round.lookup;
}

// The shuffled rounds store the keys as the first ones did: only their
// lookups are shown.
void Report(const char* what, const Times& ours, const Times& standard, bool withInsert = true)
{
    if (withInsert)
        printf("%-14s insert  ours %8.2f ms  std %8.2f ms  ratio %5.2f\n", what, ours.insert * 1e3,
               standard.insert * 1e3, ours.insert / standard.insert);
    printf("%-14s lookup  ours %8.2f ms  std %8.2f ms  ratio %5.2f\n", what, ours.lookup * 1e3, standard.lookup * 1e3,
           ours.lookup / standard.lookup);
}

// A warming round of each side, whose times are not kept, then five
// rounds of each, the standard side going first in every other round.
template <class Ours, class Standard>
void TakeTurns(Ours ours, Standard standard)
{
    ours(false);
    standard(false);
    for (int round = 0; round < 5; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0)
                ours(true);
            else
                standard(true);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? atol(argv[1]) : 100000;
    if (count <= 0) {
        fprintf(stderr, "usage: dictionary_bench [keys]\n");
        return 2;
    }
    RuntimeObject* value = intToVariant(1);
    long ourSum = 0, stdSum = 0;

    std::vector<RuntimeObject*> intKeys;
    std::vector<int32_t, MallocAllocator<int32_t>> plainInts;
    for (long i = 0; i < count; ++i) {
        // Spread the keys as identifiers or record numbers would be.
        const int32_t k = (int32_t)(i * 2654435761u);
        intKeys.push_back(intToVariant(k));
        plainInts.push_back(k);
    }
    std::vector<RuntimeObject*> textKeys;
    std::vector<Text, MallocAllocator<Text>> plainTexts;
    char buffer[32];
    for (long i = 0; i < count; ++i) {
        snprintf(buffer, sizeof buffer, "key-%ld", i * 7919);
        textKeys.push_back(stringToVariant(string(buffer).GetStringStorage()));
        plainTexts.push_back(Text(buffer));
    }

    Times ours[2] = {{1e9, 1e9}, {1e9, 1e9}}, standard[2] = {{1e9, 1e9}, {1e9, 1e9}}, called = {1e9, 1e9};
    long calledSum = 0, intSum = 0, floorSum = 0;
    double floor = 1e9;
    Times unused = {1e9, 1e9};  // where the warming rounds go
    TakeTurns(
        [&](bool counted) {
            long before = ourSum;
            Best(counted ? ours[0] : unused, TimeDictionary(intKeys, intKeys, value, &ourSum));
            intSum = ourSum - before;
            Best(counted ? ours[1] : unused, TimeDictionary(textKeys, textKeys, value, &ourSum));
        },
        [&](bool counted) {
            Best(counted ? standard[0] : unused,
                 TimeStandard<int32_t, std::hash<int32_t>>(plainInts, plainInts, &stdSum));
            calledSum = 0;
            Best(counted ? called : unused, TimeStandardCalled(plainInts, value, &calledSum));
            const double round = TimeCallFloor(intKeys, value, &floorSum);
            if (counted && round < floor) floor = round;
            Best(counted ? standard[1] : unused, TimeStandard<Text, TextHash>(plainTexts, plainTexts, &stdSum));
        });
    // Both sides found every key they stored, before any ratio is shown.
    if (ourSum != stdSum || calledSum != intSum) {
        fprintf(stderr, "the two sides disagree: %ld against %ld (called %ld against %ld)\n", ourSum, stdSum,
                calledSum, intSum);
        return 1;
    }
    Report("integer keys", ours[0], standard[0]);
    Report("  std called", ours[0], called);  // the same calls and references on both sides
    printf("%-14s lookup  floor %7.2f ms  std %8.2f ms  ratio %5.2f  (ours / floor %5.2f)\n", "  call floor",
           floor * 1e3, standard[0].lookup * 1e3, floor / standard[0].lookup, ours[0].lookup / floor);
    Report("text keys", ours[1], standard[1]);

    // The same again, the keys looked up in one shuffled order.
    std::vector<long> order((size_t)count);
    for (long i = 0; i < count; ++i) order[(size_t)i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(20261216));
    std::vector<RuntimeObject*> intShuffled, textShuffled;
    std::vector<int32_t, MallocAllocator<int32_t>> plainIntsShuffled;
    std::vector<Text, MallocAllocator<Text>> plainTextsShuffled;
    for (long at : order) {
        intShuffled.push_back(intKeys[(size_t)at]);
        textShuffled.push_back(textKeys[(size_t)at]);
        plainIntsShuffled.push_back(plainInts[(size_t)at]);
        plainTextsShuffled.push_back(plainTexts[(size_t)at]);
    }
    Times oursShuffled[2] = {{1e9, 1e9}, {1e9, 1e9}}, standardShuffled[2] = {{1e9, 1e9}, {1e9, 1e9}};
    ourSum = stdSum = 0;
    TakeTurns(
        [&](bool counted) {
            Best(counted ? oursShuffled[0] : unused, TimeDictionary(intKeys, intShuffled, value, &ourSum));
            Best(counted ? oursShuffled[1] : unused, TimeDictionary(textKeys, textShuffled, value, &ourSum));
        },
        [&](bool counted) {
            Best(counted ? standardShuffled[0] : unused,
                 TimeStandard<int32_t, std::hash<int32_t>>(plainInts, plainIntsShuffled, &stdSum));
            Best(counted ? standardShuffled[1] : unused,
                 TimeStandard<Text, TextHash>(plainTexts, plainTextsShuffled, &stdSum));
        });
    if (ourSum != stdSum) {
        fprintf(stderr, "the two sides disagree in shuffled order: %ld against %ld\n", ourSum, stdSum);
        return 1;
    }
    printf("shuffled order:\n");
    Report("integer keys", oursShuffled[0], standardShuffled[0], false);
    Report("text keys", oursShuffled[1], standardShuffled[1], false);
    for (RuntimeObject* key : intKeys) RuntimeUnlockObject(key);
    for (RuntimeObject* key : textKeys) RuntimeUnlockObject(key);
    RuntimeUnlockObject(value);
    return 0;
}
