// The plug-in's wrappers of the runtime services, driven through a counting
// fake resolver: every wrapper of the table, called as the plug-in calls
// it, asks for its own entry once and then calls what it found; a service
// the runtime lacks is asked for again on every call and answers 0.
#include "dbengine/storage/TovikServices.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "Universal/QZString.h"

namespace {

std::map<std::string, int> gLookups;
std::set<std::string> gMissing;
int gCalls;

// Stand-ins for every service: cdecl callers clean up their own arguments,
// so one function serves every signature of its result kind.
extern "C" int32_t FakeWordService()
{
    ++gCalls;
    return 7;
}
extern "C" double FakeDoubleService()
{
    ++gCalls;
    return 7.0;
}

// Which stand-in answers an entry: the double one for the services that
// return a double.
std::set<std::string>& DoubleEntries()
{
    static std::set<std::string> entries;
    return entries;
}

void* CountingResolver(const char* name)
{
    ++gLookups[name];
    if (gMissing.count(name)) return nullptr;
    return DoubleEntries().count(name) ? (void*)FakeDoubleService : (void*)FakeWordService;
}

// One call of a wrapper with zero arguments; its result as a number.
template <typename Result, typename... Parameters>
double CallWithZeros(Result (*wrapper)(Parameters...))
{
    if constexpr (std::is_void_v<Result>) {
        wrapper(Parameters{}...);
        return 0;
    } else if constexpr (std::is_pointer_v<Result>) {
        return (double)(intptr_t)wrapper(Parameters{}...);
    } else {
        return (double)wrapper(Parameters{}...);
    }
}

struct Row {
    std::string entry;
    bool returnsDouble;
    bool returnsVoid;
    double (*call)();
};

std::vector<Row> ServiceRows()
{
    std::vector<Row> rows;
#define TOVIK_SERVICE(result, key, wrapper, entry, parameters, arguments)                              \
    rows.push_back({entry, std::is_floating_point_v<result>, std::is_void_v<result>,                   \
                    [] { return CallWithZeros(static_cast<result(*) parameters>(&wrapper)); }});
#include "dbengine/storage/TovikServiceList.inc"
#undef TOVIK_SERVICE
    return rows;
}

class TovikServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLookups.clear();
        gMissing.clear();
        gCalls = 0;
        DoubleEntries().clear();
        for (const Row& row : ServiceRows())
            if (row.returnsDouble) DoubleEntries().insert(row.entry);
        SetTovikResolver(CountingResolver);
    }
    void TearDown() override { SetTovikResolver(nullptr); }
};

TEST_F(TovikServices, TheTableHasOneSlotPerWrapper)
{
    const std::vector<Row> rows = ServiceRows();
    ASSERT_EQ((long)rows.size(), TovikServiceCount());
    // 53 wrappers under their own entry names, 79 under others, and the two
    // looked up outside the family.
    EXPECT_EQ(134u, rows.size());
    for (long i = 0; i < TovikServiceCount(); ++i) EXPECT_EQ(rows[i].entry, TovikServiceEntryName(i)) << i;
    EXPECT_EQ(nullptr, TovikServiceEntryName(TovikServiceCount()));
}

TEST_F(TovikServices, EachServiceIsResolvedOnceAndThenCalledDirectly)
{
    const std::vector<Row> rows = ServiceRows();
    for (const Row& row : rows) {
        gCalls = 0;
        const double first = row.call();
        const double second = row.call();
        EXPECT_EQ(2, gCalls) << row.entry;
        if (!row.returnsVoid) {
            EXPECT_EQ(7.0, first) << row.entry;
            EXPECT_EQ(7.0, second) << row.entry;
        }
    }
    // Overloads share an entry name but not a slot: each asks once.
    std::map<std::string, int> expected;
    for (const Row& row : rows) ++expected[row.entry];
    EXPECT_EQ(expected, gLookups);
}

TEST_F(TovikServices, AMissingServiceIsAskedForAgainAndAnswersZero)
{
    for (const Row& row : ServiceRows()) {
        gMissing = {row.entry};
        gLookups.clear();
        gCalls = 0;
        EXPECT_EQ(0.0, row.call()) << row.entry;
        EXPECT_EQ(0.0, row.call()) << row.entry;
        EXPECT_EQ(0, gCalls) << row.entry;
        EXPECT_EQ(2, gLookups[row.entry]) << row.entry;
    }
    // Found later, it is kept.
    gMissing.clear();
    gLookups.clear();
    EXPECT_EQ(7.0, ZEFAGetQZVersion());
    EXPECT_EQ(7.0, ZEFAGetQZVersion());
    EXPECT_EQ(1, gLookups["ZEFAGetQZVersion"]);
}

TEST_F(TovikServices, ANewResolverForgetsWhatTheOldOneFound)
{
    ZEFAinRuntime();
    SetTovikResolver(CountingResolver);
    ZEFAinRuntime();
    EXPECT_EQ(2, gLookups["ZEFAinRuntime"]);
    SetTovikResolver(nullptr);
    EXPECT_EQ(0, ZEFAinRuntime());
}

TEST_F(TovikServices, SoundDescriptionsAreNeverOffered)
{
    EXPECT_EQ(0, ZEFALockSoundDescription(nullptr, nullptr));
    EXPECT_EQ(0, ZEFAUnlockSoundDescription(nullptr));
    EXPECT_TRUE(gLookups.empty());
}

TEST(TovikServiceHelpers, FourCharacterCodesTakeTheTextsFirstBytesInMemoryOrder)
{
    struct Case {
        const char* text;
        const char bytes[5];
    } cases[] = {{"ab", "ab  "}, {"", "    "}, {"TEXT", "TEXT"}, {"abcdef", "abcd"}};
    for (const Case& c : cases) {
        const string text(c.text);
        const uint32_t code = ZEFAstringToOSType(text.GetStringStorage());
        EXPECT_EQ(0, memcmp(&code, c.bytes, 4)) << c.text;
    }
    const uint32_t none = ZEFAstringToOSType(nullptr);
    EXPECT_EQ(0, memcmp(&none, "    ", 4));
}

TEST(TovikServiceHelpers, InstanceDataLiesAtTheOffsetTheRuntimeWrote)
{
    RuntimeObject object[4];
    ZEFAclassDefinition definition{};
    definition.dataOffset = 24;
    EXPECT_EQ((char*)object + 24, ZEFAGetClassData(object, &definition));
    ZEFAcontrol control{};
    control.dataOffset = 104;
    EXPECT_EQ((char*)object + 104, ZEFAGetControlData(object, &control));
}

TEST(TovikServiceHelpers, StringViewsAnswerForNil)
{
    const string text("hello");
    EXPECT_EQ(5, ZEFAstringStruct::Length(text.GetStringStorage()));
    EXPECT_STREQ("hello", ZEFAstringStruct::CString(text.GetStringStorage()));
    EXPECT_EQ(5, ZEFAstringStruct::PString(text.GetStringStorage())[0]);
    EXPECT_EQ(0, ZEFAstringStruct::Length(nullptr));
    EXPECT_STREQ("", ZEFAstringStruct::CString(nullptr));
    EXPECT_EQ(0, ZEFAstringStruct::PString(nullptr)[0]);
}

}  // namespace
