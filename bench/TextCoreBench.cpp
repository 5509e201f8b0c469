// Times the text core against the C++ standard library doing the same work:
// string concatenation, case-insensitive comparison, a case-insensitive
// map of 100k keys (insert, then look up every key in other case, then look
// up as many absent keys), and Mid, InStr, InStrB and ReplaceAll on a text
// of 1 MB; InStrB's peer is the C library's memmem. Both sides' results are
// compared before a ratio is printed. Prints the time of each side and the
// ratio (ours / standard; below 1 is faster).
//
// The standard side allocates with malloc, as it would in a program of its
// own: in this process the global operator new is our small-block allocator,
// which would otherwise serve both sides.
//
// The sides take turns; see Turns for what cold and warm mean.
//
//   textcore_bench [keys]     (default 100000)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Common/StringMap.h"
#include "Common/builtins/StringFields.h"
#include "Common/builtins/StringFunctions.h"
#include "Universal/ByteStrings.h"
#include "Universal/QZString.h"

#include "bench/MallocAllocator.h"

namespace {

typedef std::basic_string<char, std::char_traits<char>, MallocAllocator<char>> StdString;

double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The machine may be busy with other work: the two sides take turns, the
// one that goes first changing from round to round, so that both meet the
// same conditions. In each turn a side runs twice: the first run starts
// with caches the other side has just filled (cold), the second with its
// own data still cached (warm). The best of each is kept.
struct Best {
    double cold = 1e30, warm = 1e30;
};

void Turns(int turns, const std::function<double()>& ours, const std::function<double()>& standard,
           Best& bestOurs, Best& bestStandard)
{
    for (int r = 0; r < turns; ++r) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (turn + r) % 2;
            const std::function<double()>& run = side == 0 ? ours : standard;
            Best& best = side == 0 ? bestOurs : bestStandard;
            double cold = run(), warm = run();
            if (cold < best.cold) best.cold = cold;
            if (warm < best.warm) best.warm = warm;
        }
    }
}

// `after` runs once the clock has stopped: it checks what the work made
// and drops it, so neither the check nor the freeing is timed.
std::function<double()> Timed(const std::function<void()>& work, const std::function<void()>& after = {})
{
    return [work, after] {
        double start = Now();
        work();
        const double took = Now() - start;
        if (after) after();
        return took;
    };
}

volatile long gSink;  // keeps results alive

int sFailures = 0, sDisagreements = 0;

// A ratio means something only when both sides did the same work: a line
// whose results differ shows no ratio and counts against the run.
bool Agree(const char* what, bool same)
{
    if (!same) {
        printf("%-44s the two sides' results differ: no ratio\n", what);
        ++sDisagreements;
    }
    return same;
}

bool SameText(const string& ours, const StdString& standard)
{
    return ours.Length() == (long)standard.size() && memcmp(ours.CString(), standard.data(), standard.size()) == 0;
}

// The warm ratio is the headline; the cold one is shown for information.
void Report(const char* what, const Best& ours, const Best& standard, bool same, bool headline = true);

void Report(const char* what, double ours, double standard, bool same, bool headline = true)
{
    if (!Agree(what, same)) return;
    double ratio = ours / standard;
    printf("%-44s ours %8.2f ms  std %8.2f ms  ratio %5.2f%s\n", what, ours * 1e3, standard * 1e3,
           ratio, headline ? (ratio > 1.5 ? "  ABOVE 1.5" : "") : "  (for information)");
    if (headline && ratio > 1.5) ++sFailures;
}

void Report(const char* what, const Best& ours, const Best& standard, bool same, bool headline)
{
    Report(what, ours.warm, standard.warm, same, headline);
    if (!same) return;
    std::string cold = std::string("  cold caches: ") + what;
    Report(cold.c_str(), ours.cold, standard.cold, same, false);
}

// Case-insensitive comparison of the standard side: the same fold through
// the Mac Roman upper-case table, over std::string data.
int StdCompareFolded(const StdString& a, const StdString& b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a.data());
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b.data());
    for (size_t i = 0; i < n; ++i) {
        int ca = gMacRomanUpperCase[pa[i]], cb = gMacRomanUpperCase[pb[i]];
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return (a.size() > b.size()) - (a.size() < b.size());
}

struct FoldedHash {
    size_t operator()(const StdString& s) const
    {
        size_t h = 0;
        for (unsigned char c : s) h = h * 31 + (size_t)(signed char)(c >= 'a' && c <= 'z' ? c - 0x20 : c);
        return h;
    }
};

struct FoldedEqual {
    bool operator()(const StdString& a, const StdString& b) const
    {
        return a.size() == b.size() && StdCompareFolded(a, b) == 0;
    }
};

typedef std::unordered_map<StdString, unsigned long, FoldedHash, FoldedEqual,
                           MallocAllocator<std::pair<const StdString, unsigned long>>>
    StdFoldedMap;
// The library's own string hash.
struct PlainHash {
    size_t operator()(const StdString& s) const
    {
        return std::hash<std::string_view>()(std::string_view(s.data(), s.size()));
    }
};

typedef std::unordered_map<StdString, unsigned long, PlainHash, std::equal_to<StdString>,
                           MallocAllocator<std::pair<const StdString, unsigned long>>>
    StdPlainMap;

std::string Upper(const std::string& s)
{
    std::string u = s;
    for (char& c : u) c = (char)gMacRomanUpperCase[(unsigned char)c];
    return u;
}

struct Texts {
    std::vector<string> ours;
    std::vector<StdString> standard;
    void Add(const std::string& s)
    {
        ours.push_back(StringFromBytes(s.data(), (long)s.size(), kEncodingASCII));
        standard.push_back(StdString(s.data(), s.size()));
    }
};

void BenchConcatenation(int n)
{
    Texts a, b;
    char text[64];
    for (int i = 0; i < n; ++i) {
        // Identifiers and short phrases of 6 to 40 bytes.
        snprintf(text, sizeof text, "%.*sField%d", i % 30, "The quick brown fox jumps over", i);
        a.Add(text);
        snprintf(text, sizeof text, "_%x", i * 2654435761u);
        b.Add(text);
    }
    Best ours, standard;
    long oursTotal = 0, standardTotal = 0;
    Turns(
        5,
        Timed([&] {
            long total = 0;
            for (int i = 0; i < n; ++i) {
                string c = a.ours[i] + b.ours[i];
                total += c.Length();
            }
            gSink = oursTotal = total;
        }),
        Timed([&] {
            long total = 0;
            for (int i = 0; i < n; ++i) {
                StdString c = a.standard[i] + b.standard[i];
                total += (long)c.size();
            }
            gSink = standardTotal = total;
        }),
        ours, standard);
    // The texts themselves, compared once, untimed.
    bool same = oursTotal == standardTotal;
    for (int i = 0; i < n && same; ++i) same = SameText(a.ours[i] + b.ours[i], a.standard[i] + b.standard[i]);
    Report("concatenation a + b (new value)", ours, standard, same);

    // Growing one text piece by piece.
    const int pieces = 20000;
    ours = standard = Best();
    StdString expected;
    for (int i = 0; i < pieces; ++i) expected += b.standard[i % n];
    string oursGrown;
    StdString standardGrown;
    bool sameGrown = true;
    Turns(
        5,
        Timed(
            [&] {
                string s;
                for (int i = 0; i < pieces; ++i) s += b.ours[i % n];
                gSink = s.Length();
                oursGrown = std::move(s);
            },
            [&] {
                sameGrown = sameGrown && SameText(oursGrown, expected);
                oursGrown = string();
            }),
        Timed(
            [&] {
                StdString s;
                for (int i = 0; i < pieces; ++i) s += b.standard[i % n];
                gSink = (long)s.size();
                standardGrown.swap(s);
            },
            [&] {
                sameGrown = sameGrown && standardGrown == expected;
                StdString().swap(standardGrown);
            }),
        ours, standard);
    Report("append s += piece, 20k pieces", ours, standard, sameGrown);
}

void BenchComparison(int n)
{
    Texts a, b;
    char text[64];
    for (int i = 0; i < n; ++i) {
        snprintf(text, sizeof text, "%s%d", i % 2 ? "windowTitleSetter" : "ListBox", i);
        a.Add(text);
        std::string other = Upper(text);
        if (i % 4 == 3) other.back() ^= 1;  // a quarter differ in the last byte
        b.Add(other);
    }
    auto ourCompare = Timed([&] {
        long total = 0;
        for (int i = 0; i < n; ++i) total += a.ours[i].Compare(b.ours[i]);
        gSink = total;
    });
    Best ours, standard, libc;
    Turns(9, ourCompare, Timed([&] {
              long total = 0;
              for (int i = 0; i < n; ++i) total += StdCompareFolded(a.standard[i], b.standard[i]);
              gSink = total;
          }),
          ours, standard);
    // Every pair orders the same way on both sides (checked once, untimed).
    auto sign = [](long v) { return (v > 0) - (v < 0); };
    bool sameOrder = true, sameOrderLibc = true;
    for (int i = 0; i < n; ++i) {
        const int mine = sign(a.ours[i].Compare(b.ours[i]));
        sameOrder = sameOrder && mine == sign(StdCompareFolded(a.standard[i], b.standard[i]));
        sameOrderLibc = sameOrderLibc && mine == sign(strcasecmp(a.standard[i].c_str(), b.standard[i].c_str()));
    }
    Report("case-insensitive compare", ours, standard, sameOrder);
    ours = Best();
    Turns(9, ourCompare, Timed([&] {
              long total = 0;
              for (int i = 0; i < n; ++i) total += strcasecmp(a.standard[i].c_str(), b.standard[i].c_str());
              gSink = total;
          }),
          ours, libc);
    Report("case-insensitive compare vs strcasecmp", ours.warm, libc.warm, sameOrderLibc, false);
}

// One run of a map: insert every key, then look up every key in upper case
// and as many absent keys. Returns the insert time, stores the lookup time
// in `find` and the sum of the values found in `found`.
template <class Insert, class Find>
double MapRun(int n, Insert insert, Find find, double& findTime, unsigned long& found)
{
    double start = Now();
    for (int i = 0; i < n; ++i) insert(i);
    double inserted = Now();
    found = 0;
    for (int i = 0; i < n; ++i) found += find(i);
    double looked = Now();
    gSink = (long)found;
    findTime = looked - inserted;
    return inserted - start;
}

void BenchMap(int n)
{
    Texts keys, lookups, absent;
    char text[64];
    for (int i = 0; i < n; ++i) {
        snprintf(text, sizeof text, "%sControl%d", i % 3 ? "push" : "EditField", i);
        keys.Add(text);
        lookups.Add(Upper(text));
        snprintf(text, sizeof text, "missing%d", i);
        absent.Add(text);
    }

    // Each side's insert and lookup times, measured in the same runs; the
    // three maps take turns at going first. Each run also sums the values
    // it found, which must agree.
    Best insertBest[3], findBest[3];
    unsigned long found[3] = {};
    auto keep = [](Best& best, double t, bool warm) {
        double& slot = warm ? best.warm : best.cold;
        if (t < slot) slot = t;
    };
    for (int r = 0; r < 6; ++r) {
        for (int turn = 0; turn < 3; ++turn) {
            const int side = (turn + r) % 3;
            for (int pass = 0; pass < 2; ++pass) {
                double insert, find;
                if (side == 0) {
                    StringMap<unsigned long>* map = new StringMap<unsigned long>(256);
                    insert = MapRun(
                        n, [&](int i) { map->AddEntry(keys.ours[i], (unsigned long)i); },
                        [&](int i) {
                            unsigned long value = 0, missing = 0;
                            map->GetEntry(lookups.ours[i], value);
                            map->GetEntry(absent.ours[i], missing);
                            return value + missing;
                        },
                        find, found[side]);
                    delete map;
                } else if (side == 1) {
                    StdFoldedMap* map = new StdFoldedMap;
                    insert = MapRun(
                        n, [&](int i) { (*map)[keys.standard[i]] = (unsigned long)i; },
                        [&](int i) {
                            auto it = map->find(lookups.standard[i]);
                            return (it != map->end() ? it->second : 0) +
                                   (map->find(absent.standard[i]) != map->end());
                        },
                        find, found[side]);
                    delete map;
                } else {
                    // The standard map with its own hash and case-sensitive
                    // keys, for scale.
                    StdPlainMap* map = new StdPlainMap;
                    insert = MapRun(
                        n, [&](int i) { (*map)[keys.standard[i]] = (unsigned long)i; },
                        [&](int i) {
                            auto it = map->find(keys.standard[i]);
                            return (it != map->end() ? it->second : 0) +
                                   (map->find(absent.standard[i]) != map->end());
                        },
                        find, found[side]);
                    delete map;
                }
                keep(insertBest[side], insert, pass == 1);
                keep(findBest[side], find, pass == 1);
            }
        }
    }
    Report("map insert (case-insensitive)", insertBest[0], insertBest[1], found[0] == found[1]);
    Report("map lookup, hit + miss (case-insensitive)", findBest[0], findBest[1], found[0] == found[1]);
    Report("map insert vs case-sensitive std map", insertBest[0].warm, insertBest[2].warm, found[0] == found[2], false);
    Report("map lookup vs case-sensitive std map", findBest[0].warm, findBest[2].warm, found[0] == found[2], false);
}

// The language's functions on a text of 1 MB: words of a small
// vocabulary, with a needle near the end.
void BenchLargeText()
{
    const char* words[] = {"quick ", "brown ", "fox ", "jumps ", "over ", "the ", "lazy ", "dog ", "and ", "runs "};
    std::string text;
    unsigned seed = 14;
    while (text.size() < (1u << 20)) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % 10];
    }
    text.insert(text.size() - text.size() / 20, "NeedleInTheHaystack over the Needle ");
    const StdString standard(text.data(), text.size());
    stringStorage* ours = StringFromBytes(text.data(), (long)text.size(), kEncodingASCII).ExtractStringStorage();
    stringStorage* needle = StringFromBytes("needleinthehaystack", 19, kEncodingASCII).ExtractStringStorage();
    const StdString stdNeedle("needleinthehaystack");
    const int kRuns = 20;

    Best mine, theirs;
    long oursTotal = 0, standardTotal = 0;
    Turns(
        5,
        Timed([&] {
            long total = 0;
            for (int r = 0; r < kRuns; ++r) {
                stringStorage* piece = StringMid3(ours, 1000 + r, 500000);
                total += piece->length;
                stringStorage::RemoveReference(piece);
            }
            gSink = oursTotal = total;
        }),
        Timed([&] {
            long total = 0;
            for (int r = 0; r < kRuns; ++r) total += (long)standard.substr(999 + r, 500000).size();
            gSink = standardTotal = total;
        }),
        mine, theirs);
    // The pieces themselves, compared once, untimed.
    bool same = oursTotal == standardTotal;
    for (int r = 0; r < kRuns && same; ++r) {
        stringStorage* piece = StringMid3(ours, 1000 + r, 500000);
        same = SameText(string(piece), standard.substr(999 + r, 500000));
        stringStorage::RemoveReference(piece);
    }
    Report("Mid of 500 kB out of 1 MB", mine, theirs, same);

    // Positions: ours counts from 1, 0 when absent; the standard side's
    // are turned into the same.
    auto position = [&](const char* at) { return at ? (long)(at - standard.data()) + 1 : 0L; };
    long oursAt = -1, standardAt = -2;
    mine = theirs = Best();
    auto folded = [](char a, char b) { return gMacRomanUpperCase[(unsigned char)a] == gMacRomanUpperCase[(unsigned char)b]; };
    Turns(
        5, Timed([&] { gSink = oursAt = StringInStr(1, ours, needle); }),
        Timed([&] {
            auto at = std::search(standard.begin(), standard.end(), stdNeedle.begin(), stdNeedle.end(), folded);
            gSink = standardAt = at == standard.end() ? 0 : position(&*at);
        }),
        mine, theirs);
    Report("InStr ignoring case in 1 MB", mine, theirs, oursAt == standardAt && oursAt > 0);

    // InStrB against glibc's memmem, the fastest ordinary byte search of a
    // C program. Needles whose first byte is all over the text, so that no
    // search can skip to a rare byte: one found near the end, one found
    // nowhere.
    struct Search {
        const char* what;
        const char* find;
        bool found;
    };
    for (const Search& search : {Search{"InStrB in 1 MB, found at the end", "over the Needle", true},
                                 Search{"InStrB in 1 MB, not found", "the lazy cat", false}}) {
        const size_t m = strlen(search.find);
        stringStorage* find = StringFromBytes(search.find, (long)m, kEncodingASCII).ExtractStringStorage();
        oursAt = -1, standardAt = -2;
        mine = theirs = Best();
        Turns(
            5, Timed([&] { gSink = oursAt = StringInStrB(1, ours, find); }),
            Timed([&] {
                gSink = standardAt =
                    position(static_cast<const char*>(memmem(standard.data(), standard.size(), search.find, m)));
            }),
            mine, theirs);
        Report(search.what, mine, theirs, oursAt == standardAt && (oursAt > 0) == search.found);
        stringStorage::RemoveReference(find);
    }

    // ReplaceAll, each side's result checked against the same expected
    // text once the clock has stopped.
    const string oursText(ours), wolf("wolf");
    auto replaceAllOf = [&](const char* what, const char* find, bool ignoringCase) {
        auto occurrence = [&](StdString::const_iterator from) {
            const size_t m = strlen(find);
            return ignoringCase ? std::search(from, standard.end(), find, find + m, folded)
                                : std::search(from, standard.end(), find, find + m);
        };
        StdString expected;
        for (auto from = standard.begin();;) {
            auto at = occurrence(from);
            expected.append(from, at);
            if (at == standard.end()) break;
            expected += "wolf";
            from = at + (long)strlen(find);
        }
        const string oursFind(find);
        string oursReplaced;
        StdString standardReplaced;
        bool same = true;
        mine = theirs = Best();
        Turns(
            5,
            Timed(
                [&] {
                    oursReplaced = ignoringCase ? replaceAll(oursText, oursFind, wolf)
                                                : replaceAllB(oursText, oursFind, wolf);
                    gSink = oursReplaced.Length();
                },
                [&] {
                    same = same && SameText(oursReplaced, expected);
                    oursReplaced = string();
                }),
            Timed(
                [&] {
                    // The search the standard library offers for each: find
                    // for exact bytes, std::search with a folding
                    // comparison otherwise.
                    StdString result;
                    result.reserve(standard.size() + standard.size() / 16);
                    const size_t m = strlen(find);
                    if (!ignoringCase) {
                        size_t from = 0;
                        for (size_t at = standard.find(find, 0, m); at != StdString::npos;
                             at = standard.find(find, from, m)) {
                            result.append(standard, from, at - from);
                            result += "wolf";
                            from = at + m;
                        }
                        result.append(standard, from, StdString::npos);
                    } else {
                        for (auto from = standard.begin();;) {
                            auto at = std::search(from, standard.end(), find, find + m, folded);
                            result.append(from, at);
                            if (at == standard.end()) break;
                            result += "wolf";
                            from = at + (long)m;
                        }
                    }
                    gSink = (long)result.size();
                    standardReplaced.swap(result);
                },
                [&] {
                    same = same && standardReplaced == expected;
                    StdString().swap(standardReplaced);
                }),
            mine, theirs);
        Report(what, mine, theirs, same);
    };
    replaceAllOf("ReplaceAllB in 1 MB", "fox", false);
    replaceAllOf("ReplaceAll ignoring case in 1 MB", "FOX", true);
    for (stringStorage* s : {ours, needle}) stringStorage::RemoveReference(s);
}

}  // namespace

int main(int argc, char** argv)
{
    int n = argc > 1 ? atoi(argv[1]) : 100000;
    if (n < 1) n = 100000;
    printf("text core against the standard library, %d keys/pairs (best of several runs)\n", n);
    BenchConcatenation(n);
    BenchComparison(n);
    BenchMap(n);
    BenchLargeText();
    printf("%d headline ratio(s) above 1.5\n", sFailures);
    if (sDisagreements) {
        printf("%d line(s) where the two sides' results differ\n", sDisagreements);
        return 1;
    }
    return 0;
}
