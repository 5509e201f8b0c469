// Times the text core against the C++ standard library doing the same work:
// string concatenation, case-insensitive comparison, and a case-insensitive
// map of 100k keys (insert, then look up every key in other case, then look
// up as many absent keys). Prints the time of each side and the ratio
// (ours / standard; below 1 is faster).
//
// The standard side allocates with malloc, as it would in a program of its
// own: in this process the global operator new is our small-block allocator,
// which would otherwise serve both sides.
//
// Each side's best of several runs is kept; the sides take turns.
//
//   textcore_bench [keys]     (default 100000)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Common/StringMap.h"
#include "Universal/ByteStrings.h"
#include "Universal/QZString.h"

namespace {

template <class T>
struct MallocAllocator {
    typedef T value_type;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = malloc(n * sizeof(T));
        if (!p) abort();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { free(p); }
    template <class U>
    bool operator==(const MallocAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const MallocAllocator<U>&) const { return false; }
};

typedef std::basic_string<char, std::char_traits<char>, MallocAllocator<char>> StdString;

double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double Time(const std::function<void()>& work)
{
    double start = Now();
    work();
    return Now() - start;
}

// The machine may be busy with other work: the two sides take turns, so
// that both meet the same conditions, and each keeps its best run.
void BestOfTurns(int runs, const std::function<void()>& ours, const std::function<void()>& standard,
                 double& bestOurs, double& bestStandard)
{
    bestOurs = bestStandard = 1e30;
    for (int r = 0; r < runs; ++r) {
        double t = Time(ours);
        if (t < bestOurs) bestOurs = t;
        t = Time(standard);
        if (t < bestStandard) bestStandard = t;
    }
}

volatile long gSink;  // keeps results alive

int sFailures = 0;

void Report(const char* what, double ours, double standard, bool headline = true)
{
    double ratio = ours / standard;
    printf("%-44s ours %8.2f ms  std %8.2f ms  ratio %5.2f%s\n", what, ours * 1e3, standard * 1e3,
           ratio, headline ? (ratio > 1.5 ? "  ABOVE 1.5" : "") : "  (for information)");
    if (headline && ratio > 1.5) ++sFailures;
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
    double ours, standard;
    BestOfTurns(
        7,
        [&] {
            long total = 0;
            for (int i = 0; i < n; ++i) {
                string c = a.ours[i] + b.ours[i];
                total += c.Length();
            }
            gSink = total;
        },
        [&] {
            long total = 0;
            for (int i = 0; i < n; ++i) {
                StdString c = a.standard[i] + b.standard[i];
                total += (long)c.size();
            }
            gSink = total;
        },
        ours, standard);
    Report("concatenation a + b (new value)", ours, standard);

    // Growing one text piece by piece.
    const int pieces = 20000;
    BestOfTurns(
        7,
        [&] {
            string s;
            for (int i = 0; i < pieces; ++i) s += b.ours[i % n];
            gSink = s.Length();
        },
        [&] {
            StdString s;
            for (int i = 0; i < pieces; ++i) s += b.standard[i % n];
            gSink = (long)s.size();
        },
        ours, standard);
    Report("append s += piece, 20k pieces", ours, standard);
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
    auto ourCompare = [&] {
        long total = 0;
        for (int i = 0; i < n; ++i) total += a.ours[i].Compare(b.ours[i]);
        gSink = total;
    };
    double ours, standard, libc;
    BestOfTurns(
        11, ourCompare,
        [&] {
            long total = 0;
            for (int i = 0; i < n; ++i) total += StdCompareFolded(a.standard[i], b.standard[i]);
            gSink = total;
        },
        ours, standard);
    Report("case-insensitive compare", ours, standard);
    BestOfTurns(
        11, ourCompare,
        [&] {
            long total = 0;
            for (int i = 0; i < n; ++i) total += strcasecmp(a.standard[i].c_str(), b.standard[i].c_str());
            gSink = total;
        },
        ours, libc);
    Report("case-insensitive compare vs strcasecmp", ours, libc, false);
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

    // One run of each side: insert every key, then look up every key in
    // upper case and as many absent keys; the best insert and lookup times.
    struct Timing {
        double insert = 1e30, find = 1e30;
        void Keep(double i, double f)
        {
            if (i < insert) insert = i;
            if (f < find) find = f;
        }
    } ours, folded, plain;
    for (int r = 0; r < 7; ++r) {
        {
            StringMap<unsigned long>* map = new StringMap<unsigned long>(256);
            double start = Now();
            for (int i = 0; i < n; ++i) map->AddEntry(keys.ours[i], (unsigned long)i);
            double inserted = Now();
            unsigned long found = 0, value;
            for (int i = 0; i < n; ++i) found += map->GetEntry(lookups.ours[i], value) ? value : 0;
            for (int i = 0; i < n; ++i) found += map->GetEntry(absent.ours[i], value);
            double looked = Now();
            gSink = (long)found;
            delete map;
            ours.Keep(inserted - start, looked - inserted);
        }
        {
            StdFoldedMap* map = new StdFoldedMap;
            double start = Now();
            for (int i = 0; i < n; ++i) (*map)[keys.standard[i]] = (unsigned long)i;
            double inserted = Now();
            unsigned long found = 0;
            for (int i = 0; i < n; ++i) {
                auto it = map->find(lookups.standard[i]);
                found += it != map->end() ? it->second : 0;
            }
            for (int i = 0; i < n; ++i) found += map->find(absent.standard[i]) != map->end();
            double looked = Now();
            gSink = (long)found;
            delete map;
            folded.Keep(inserted - start, looked - inserted);
        }
        {
            // The standard map with its own hash and case-sensitive keys,
            // for scale.
            StdPlainMap* map = new StdPlainMap;
            double start = Now();
            for (int i = 0; i < n; ++i) (*map)[keys.standard[i]] = (unsigned long)i;
            double inserted = Now();
            unsigned long found = 0;
            for (int i = 0; i < n; ++i) {
                auto it = map->find(keys.standard[i]);
                found += it != map->end() ? it->second : 0;
            }
            for (int i = 0; i < n; ++i) found += map->find(absent.standard[i]) != map->end();
            double looked = Now();
            gSink = (long)found;
            delete map;
            plain.Keep(inserted - start, looked - inserted);
        }
    }
    Report("map insert (case-insensitive)", ours.insert, folded.insert);
    Report("map lookup, hit + miss (case-insensitive)", ours.find, folded.find);
    Report("map insert vs case-sensitive std map", ours.insert, plain.insert, false);
    Report("map lookup vs case-sensitive std map", ours.find, plain.find, false);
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
    printf("%d headline ratio(s) above 1.5\n", sFailures);
    return 0;
}
